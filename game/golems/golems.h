// Golems: enemies of voxel blocks held together by gum lines, taken apart link by link.
#pragma once

#include "game/golems/golem_gum_manager.h"
#include "game/golems/golem_manager.h"
#include "game/golems/golem_voxel_manager.h"

void RegisterGameGolemsComponents();
