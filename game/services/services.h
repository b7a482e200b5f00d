// The service layer: the system service (start-up order, save record, level events, settings,
// the A/B draw), analytics and the attribution tracker, the CPI test kit and the ad keys, the
// wrappers the game core finds them through, and the parts the system service calls through
// service_parts.h: the ad front, the interstitial pacing (with the store-review flow), the
// automatic resolution and quality, and the overlays (debug menu, FPS view, offline notice).
// The file utilities live here too.
//
// RegisterGameServicesComponents() registers this module's components, the vibration toggle
// button of the audio-input module, and the build's ad-key class; the app and the tests call it
// once before loading a scene. Calling it again is harmless.
#pragma once

#include "game/services/ad_keys.h"
#include "game/services/ad_service.h"
#include "game/services/analytics.h"
#include "game/services/cpi_test_kit.h"
#include "game/services/debug_menu.h"
#include "game/services/file_storage.h"
#include "game/services/interstitial_pacing.h"
#include "game/services/no_connection.h"
#include "game/services/resolution.h"
#include "game/services/save_data.h"
#include "game/services/save_record.h"
#include "game/services/service_overlays.h"
#include "game/services/service_parts.h"
#include "game/services/service_wrappers.h"
#include "game/services/system_service.h"

void RegisterGameServicesComponents();
