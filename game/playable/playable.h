// Playable-ad support: the pieces that let the game run as a playable advertisement inside a
// playable-ad runtime. A projected-texture shadow caster for renderers without real-time
// shadow maps (ShadowCaster) with its render-texture double buffer (DoubleBuffer), text forms of
// vectors (PlayableSupport), the two calls a playable makes to its runtime
// (PlayableRuntimeUtils), and the flow of the playable build's one level (PlayableFlow).
//
// RegisterGamePlayableComponents() registers the components for templates.
#pragma once

#include "game/playable/double_buffer.h"
#include "game/playable/playable_flow.h"
#include "game/playable/playable_support.h"
#include "game/playable/shadow_caster.h"

void RegisterGamePlayableComponents();
