// The service layer, part one: the system service (start-up order, save record, level events,
// settings, the A/B draw), analytics and the attribution tracker, the CPI test kit and the ad
// keys, and the wrappers the game core finds them through. The ad front, pacing, resolution and
// the overlays plug into the sockets of service_plugs.h.
//
// RegisterGameServicesComponents() registers this module's components, the vibration toggle
// button of the audio-input module, and the build's ad-key class; the app and the tests call it
// once before loading a scene. Calling it again is harmless.
#pragma once

#include "game/services/ad_keys.h"
#include "game/services/analytics.h"
#include "game/services/cpi_test_kit.h"
#include "game/services/save_data.h"
#include "game/services/service_plugs.h"
#include "game/services/service_wrappers.h"
#include "game/services/system_service.h"

void RegisterGameServicesComponents();
