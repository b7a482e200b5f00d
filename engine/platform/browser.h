// Opening a web address in the host's browser (the playable-ad stand-in's install page).
#pragma once

#include <string>

namespace engine {

// Hands `url` to the host's handler for web addresses; false with the reason in `why` when the
// host has none or refused it.
bool OpenUrlInBrowser(const std::string& url, std::string* why);

}  // namespace engine
