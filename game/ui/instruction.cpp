/*
 * Turns a running clock into a looping slide and fade of one image. Show rewinds the clock,
 * ManualUpdate moves it on while the root is active, and Pose maps it to a position and an alpha
 * without touching any state.
 */
#include "game/ui/instruction.h"

#include <cmath>

#include "engine/assets/archive.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace Corvel::HyperCasual {

engine::GameObject* Instruction::Root() const { return root ? root.get() : gameObject(); }

bool Instruction::Visible() const { return Root()->activeInHierarchy(); }

void Instruction::Show() {
  Root()->SetActive(true);
  time = 0;
  // A zero step puts the image on its start at full alpha at once. The root has to be active by
  // now, because ManualUpdate returns early otherwise.
  ManualUpdate(0);
}

void Instruction::Hide() { Root()->SetActive(false); }

void Instruction::Pose(float time, float moveDuration, float& along, float& alpha) {
  // The negated test sends a NaN duration down this branch too.
  if (!(moveDuration > 0)) {
    along = 1;
    alpha = 0;
    return;
  }
  float x = time / moveDuration;
  // With time 1.5 and moveDuration 1, the fraction is 0.5 and g is 0.5, so along is 0.75 and alpha
  // 0.25.
  float g = 1.f - (x - std::trunc(x));
  along = std::clamp(1.f - g * g, 0.f, 1.f);
  alpha = g * g;
}

void Instruction::ManualUpdate(float dt) {
  if (!Visible()) return;
  time += dt;
  if (!fingerImage) return;
  float along, alpha;
  Pose(time, moveDuration, along, alpha);
  if (auto* rt = fingerImage->rectTransform()) rt->SetAnchoredPosition(start + (end - start) * along);
  engine::Color c = fingerImage->color();
  c.a = alpha;
  fingerImage->SetColor(c);
}

void Instruction::Serialize(engine::Archive& ar) {
  engine::Behaviour::Serialize(ar);
  ar.Field("start", start);
  ar.Field("end", end);
  ar.Field("moveDuration", moveDuration);
  ar.Field("root", root);
  ar.Field("fingerImage", fingerImage);
}

}  // namespace Corvel::HyperCasual
