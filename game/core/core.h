// The game core: start-up and the level cycle (MainSystem), the level base, level lists and
// resource lookups, awaitable waits, the event bus, pools, tweens, randomness, utilities, and
// the interfaces through which it reaches the services, the HUD, the A/B tests, the touch input
// and the camera shaker above it.
//
// RegisterGameCoreComponents() registers this module's components and the loaders of its data
// assets (LevelMasterData, KumiteData, ResourceList); the app and the tests call it once before
// loading the main scene. Calling it again is harmless.
#pragma once

#include "game/core/async.h"
#include "game/core/console.h"
#include "game/core/event.h"
#include "game/core/event_emitter.h"
#include "game/core/instant_tween.h"
#include "game/core/interfaces.h"
#include "game/core/level.h"
#include "game/core/level_data.h"
#include "game/core/main_system.h"
#include "game/core/po_pool.h"
#include "game/core/randomize.h"
#include "game/core/run_stats.h"
#include "game/core/utils.h"

void RegisterGameCoreComponents();
