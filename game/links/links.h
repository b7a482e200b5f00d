// Link mechanics: the gum link manager, link strengthening, cutting and link listeners.
#pragma once

#include "game/links/gum_event.h"
#include "game/links/gum_manager.h"
#include "game/links/link_listener.h"
#include "game/links/release_by_link.h"
#include "game/links/spring_manager.h"

void RegisterGameLinksComponents();
