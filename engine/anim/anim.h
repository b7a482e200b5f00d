// Engine animation: curves, clips, the animator, timelines, tweens and the shared humanoid.
//
// RegisterAnimComponents() registers the components (Animator, TimelinePlayer) and the asset
// loaders of this module, each reading JSON under content/: AnimationClip, CurveAsset,
// TimelineAsset and SkeletonDefinition. The app and the test harness call it once; calling it
// again is harmless.
//
// Per frame (see engine/core/world.h): physics-step tweens run in Phase::FixedTweens; animators,
// then timelines, then frame tweens run in Phase::Animation.
#pragma once

#include "engine/anim/animated_float.h"
#include "engine/anim/animator.h"
#include "engine/anim/clip.h"
#include "engine/anim/curve.h"
#include "engine/anim/humanoid.h"
#include "engine/anim/skeleton.h"
#include "engine/anim/timeline.h"
#include "engine/anim/tween.h"

namespace engine {

void RegisterAnimComponents();

}  // namespace engine
