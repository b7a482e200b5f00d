// Kept apart from async.cpp so that code using only the waits does not pull in the timeline
// player.
#include "engine/anim/timeline.h"
#include "game/core/async.h"

namespace Moldwork {

namespace {
engine::Routine PlayWrapper(engine::Ref<engine::TimelinePlayer> director) {
  if (!director) co_return;
  director->Play();
  engine::WaitWhile playing{[director] { return director && director->isPlaying(); }};
  co_await playing;
}
}  // namespace

Awaitable Promise::PlayAsync(engine::TimelinePlayer* director, CancellationToken token) {
  return GetAwaiter(PlayWrapper(engine::Ref<engine::TimelinePlayer>(director)), token);
}

}  // namespace Moldwork
