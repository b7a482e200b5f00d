// The service layer, part two: the ad front and the interstitial pacing (with the store-review
// flow), the automatic resolution and quality, the offline notice and the file utilities, and
// the debug menu with its overlays. These parts plug into the system service's sockets
// (service_plugs.h): the ad front through its adService field, the others as components on
// the service's own object.
//
// RegisterGameServicesIIComponents() registers this part's components; the app and the tests
// call it once, beside RegisterGameServicesComponents(), before loading a scene.
#pragma once

#include "game/services/ad_service.h"
#include "game/services/debug_menu.h"
#include "game/services/file_storage.h"
#include "game/services/interstitial_pacing.h"
#include "game/services/no_connection.h"
#include "game/services/resolution.h"
#include "game/services/service_overlays.h"

void RegisterGameServicesIIComponents();
