// Figures from the real templates under a holder object, on a ground, with the part sounds of
// the gimmicks library installed; helpers that name parts and list the broken joints.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/template.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "game/gimmicks/gimmicks.h"
#include "tests/game/characters/character_fixture.h"

namespace chartest {

using engine::Vec3;

inline constexpr float kBreakForce = 11500;   // maxBreakForce 10000 x 1.15
inline constexpr float kFullStrength = 3100;  // N/m, the gum at full strength
inline constexpr float kLinkDamper = 0.1f;    // the link manager's damper

class Ragdolls : public chartest::CharacterWorld {
 protected:
  void SetUp() override {
    CharacterWorld::SetUp();
    RegisterGameGimmicksComponents();
    engine::GameObject* ground = Make("Ground");
    ground->transform()->SetPosition(Vec3(0, -0.5f, 0));
    ground->AddComponent<engine::BoxCollider>()->SetSize(Vec3(60, 1, 60));
  }
  void TearDown() override {
    engine::Time::timeScale = 1;
    CharacterWorld::TearDown();
  }
  // A figure under a holder object, with template fields of its FragileRagdoll overridden.
  FragileRagdoll* Spawn(const std::string& look, Vec3 at = Vec3(0), engine::Json fields = engine::Json::object()) {
    auto t = std::make_shared<engine::Template>();
    engine::Json child = {{"template", "Prefabs/Characters/Humanoid_" + look},
                          {"name", look},
                          {"position", {at.x, at.y, at.z}},
                          {"rotation", {{"euler", {0, 180, 0}}}}};
    if (!fields.empty())
      child["overrides"] = {{{"path", ""}, {"component", "FragileRagdoll"}, {"index", 0}, {"fields", fields}}};
    t->doc = {{"name", "Holder"}, {"children", {child}}};
    t->file = "test";
    engine::GameObject* holder = engine::InstantiateOrThrow(t);
    h->Step();
    return holder->transform()->GetChild(0)->GetComponent<FragileRagdoll>();
  }
  // A kinematic post at `at` for links to pull towards.
  engine::Rigidbody* Post(Vec3 at) {
    engine::GameObject* g = Make("Post");
    g->transform()->SetPosition(at);
    g->AddComponent<engine::SphereCollider>()->SetRadius(0.1f);
    auto* rb = g->AddComponent<engine::Rigidbody>();
    rb->SetIsKinematic(true);
    return rb;
  }
  // A link at full strength between the two bodies' origins, as the link manager would make it.
  engine::SpringJoint* Link(engine::Rigidbody* from, engine::Rigidbody* to) {
    auto* j = from->gameObject()->AddComponent<engine::SpringJoint>();
    j->SetConnectedBody(to);
    j->SetAutoConfigureConnectedAnchor(false);
    j->SetEnableCollision(true);
    j->SetSpring(kFullStrength);
    j->SetDamper(kLinkDamper);
    j->SetAnchor(Vec3(0));
    j->SetConnectedAnchor(Vec3(0));
    return j;
  }
  static engine::Rigidbody* Part(FragileRagdoll* r, const std::string& name) {
    for (auto& p : r->Parts())
      if (p.Rigidbody && p.Rigidbody->name() == name) return p.Rigidbody.get();
    ADD_FAILURE() << "no part " << name;
    return nullptr;
  }
  static engine::CharacterJoint* JointOf(FragileRagdoll* r, const std::string& name) {
    return Part(r, name)->GetComponent<engine::CharacterJoint>();
  }
  // Names of the parts whose joint is gone.
  static std::vector<std::string> Broken(FragileRagdoll* r) {
    std::vector<std::string> out;
    for (auto& p : r->Parts())
      if (p.Rigidbody && p.Rigidbody->name() != "Pelvis" && !p.Rigidbody->GetComponent<engine::CharacterJoint>())
        out.push_back(p.Rigidbody->name());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Goes ragdoll through a link's hit and lets the joints arm.
  void MakePhysical(FragileRagdoll* r) {
    r->ReceiveAttack(Part(r, "Pelvis"), 1, {});
    h->Step(2);
  }
  int CountLooks(int priority) {
    auto n = std::make_shared<int>(0);
    Moldwork::EventEmitter::Singleton().On<HeadActor::LookAtData>([n, priority](const HeadActor::LookAtData& d) {
      if (d.Priority == priority) ++*n;
    });
    looks_.push_back(n);
    return static_cast<int>(looks_.size()) - 1;
  }
  int Looks(int counter) const { return *looks_[static_cast<size_t>(counter)]; }
  std::vector<std::shared_ptr<int>> looks_;
};

}  // namespace chartest
