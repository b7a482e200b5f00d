/*
 * Keeps one shared Console, found or created through Singleton, which returns null when there is
 * no current world. Destroying the registered instance empties the slot, so the next access
 * creates a new one.
 */
#include "game/core/console.h"

#include "engine/assets/archive.h"
#include "engine/core/world.h"

namespace Moldwork {

engine::Ref<Console>& Console::instance() {
  static engine::Ref<Console> i;
  return i;
}

Console* Console::Singleton() {
  if (!instance()) {
    engine::World* w = engine::World::Current();
    if (!w) return nullptr;
    engine::GameObject* go = w->CreateObject("Console");
    instance().Reset(go->AddComponent<Console>());
  }
  return instance().get();
}

void Console::Awake() {
  if (!instance()) instance().Reset(this);
}

void Console::OnDestroy() {
  if (instance().raw() == this) instance().Reset();
}

// Only the display settings are archived; the active flag, queue and stored values are not.
void Console::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("opacity", opacity);
  ar.Field("backgroundColor", backgroundColor);
  ar.Field("fontSize", fontSize);
  ar.Field("fontColor", fontColor);
  ar.Field("maxLine", maxLine);
}

}  // namespace Moldwork
