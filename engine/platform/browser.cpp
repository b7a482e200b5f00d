/*
 * Passes the address to SDL and turns a failure into false plus SDL's error text, if `why` is
 * given.
 */
#include "engine/platform/browser.h"

#include <SDL.h>

namespace engine {

bool OpenUrlInBrowser(const std::string& url, std::string* why) {
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  if (why) *why = SDL_GetError();
  return false;
}

}  // namespace engine
