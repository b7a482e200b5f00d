/*
 * Watches one level and ends the run in two phases: it first notes that the level has finished,
 * then counts real time up to the delay and signals the end.
 */
#include "game/playable/playable_flow.h"

#include "engine/assets/archive.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/core/level.h"
#include "game/playable/playable_support.h"
#include "game/ui/level_complete.h"

void PlayableFlow::Start() {
  // A level set in the scene wins; the search only fills a gap.
  if (!level) level.Reset(gameObject()->world()->FindObjectOfType<Moldwork::PlayableLevel>());
  if (!level) engine::Log::Warning("PlayableFlow: no playable level in the scene");
}

void PlayableFlow::Update() {
  if (ended_ || !level) return;
  if (!completed_) {
    if (!level->IsFinished) return;
    completed_ = true;
    if (badge && !level->IsFailed) badge->Show();
    engine::Log::Info(level->IsFailed ? "playable: level failed" : "playable: level complete");
  }
  // The frame that sees the finish falls through to here, so its own delta already counts towards
  // the delay.
  since_ += engine::Time::unscaledDeltaTime;
  if (since_ < endDelay) return;
  ended_ = true;
  PlayableRuntimeUtils::EndGame();
}

void PlayableFlow::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("level", level);
  ar.Field("badge", badge);
  ar.Field("endDelay", endDelay);
}
