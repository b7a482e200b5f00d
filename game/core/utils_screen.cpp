/*
 * Answers the screen size, using the fixed frame also when the platform reports an empty side.
 */
#include "engine/platform/platform.h"
#include "game/core/utils.h"

namespace Moldwork {

engine::IVec2 Utils::ScreenSize() {
  if (engine::Platform* p = engine::Platform::Current()) {
    engine::IVec2 s = p->screenSize();
    if (s.x > 0 && s.y > 0) return s;
  }
  return {1080, 1920};
}

}  // namespace Moldwork
