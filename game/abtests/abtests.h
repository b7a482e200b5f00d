// A/B tests: the framework (entries, the stored-value reader), the scene's manager and the unit
// catalogue. The app and the tests call RegisterGameAbtestsComponents() once.
#pragma once

#include "game/abtests/ab_test_framework.h"
#include "game/abtests/ab_test_manager.h"
#include "game/abtests/ab_test_units.h"

// Registers AbTestManager and the seventeen unit components.
void RegisterGameAbtestsComponents();
