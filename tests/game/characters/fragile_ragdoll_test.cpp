// The fragile ragdoll on the real figure templates and the real physics: it stands until the
// first counting hit, arms its joints 10 ms later, breaks by hits and by stress, dies when it
// loses its head or chest, glows, smokes, takes dead colours and fades out.
#include <cmath>
#include <memory>
#include <string>

#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "game/abtests/ab_test_units.h"
#include "tests/game/characters/ragdoll_fixture.h"

using engine::Vec3;

namespace {

using chartest::kBreakForce;
using chartest::Ragdolls;

TEST_F(Ragdolls, SetsUpEveryPartFromTheTemplateStandingAndUnbreakable) {
  FragileRagdoll* r = Spawn("Punk");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->Parts().size(), 11u);  // hands and feet ride on the forearms and shins; the sword is a weapon
  EXPECT_FLOAT_EQ(r->maxBreakForce, kBreakForce);
  EXPECT_FLOAT_EQ(r->maxBreakTorque, kBreakForce);
  int jointed = 0;
  for (auto& p : r->Parts()) {
    SCOPED_TRACE(p.Rigidbody->name());
    EXPECT_TRUE(p.Rigidbody->isKinematic());
    EXPECT_FALSE(p.Rigidbody->CompareTag("Weapon"));
    EXPECT_TRUE(p.Relationships);
    auto* material = p.Rigidbody->GetComponent<ObjectMaterial>();
    ASSERT_TRUE(material);
    EXPECT_EQ(material->groupId, FragileRagdoll::PART_MATERIAL_GROUP);
    EXPECT_TRUE(p.Rigidbody->GetComponent<ObjectSoundSource>());
    EXPECT_FALSE(p.Rigidbody->GetComponent<HPModule>());  // maxHP -1: no hit points
    if (!p.Joint) continue;
    ++jointed;
    EXPECT_TRUE(std::isinf(p.Joint->breakForce()));
    EXPECT_TRUE(std::isinf(p.Joint->breakTorque()));
    EXPECT_TRUE(p.Rigidbody->GetComponent<JointBreakEvent>());
  }
  EXPECT_EQ(jointed, 10);
  EXPECT_EQ(r->Mapper().GetStakeholders(Part(r, "LowerArm_L")).size(), 11u);
  // Without a main system the first pass through the levels shows no hair.
  for (auto& hair : r->hairs) EXPECT_FALSE(hair->activeSelf());
  EXPECT_EQ(r->importantParts.size(), 2u);
  auto* parent = r->GetComponent<FragileRagdollParent>();
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent->FragileRagdoll(), r);
  ASSERT_TRUE(r->GetComponent<LocalFragileRagdoll>());
  EXPECT_EQ(r->GetComponent<LocalFragileRagdoll>()->body.get(), r);
}

TEST_F(Ragdolls, ALinkTurnsAStandingFigurePhysicalArmsAfterTheWaitAndBreaksNothing) {
  FragileRagdoll* r = Spawn("Clerk");
  int ragdollEvents = 0;
  r->onRagdoll += [&] { ++ragdollEvents; };
  const int firstLinkLooks = CountLooks(1);
  auto* listener = r->GetComponent<LocalFragileRagdoll>();
  engine::Rigidbody* arm = Part(r, "LowerArm_L");
  listener->HandleLinked(arm, nullptr);
  EXPECT_FALSE(arm->isKinematic());  // free at once
  EXPECT_TRUE(arm->useGravity());
  EXPECT_TRUE(std::isinf(JointOf(r, "LowerArm_L")->breakForce()));  // armed only after 10 ms
  EXPECT_EQ(Looks(firstLinkLooks), 1);
  h->Step();
  EXPECT_FLOAT_EQ(JointOf(r, "LowerArm_L")->breakForce(), kBreakForce);
  EXPECT_FLOAT_EQ(JointOf(r, "Head")->breakTorque(), kBreakForce);
  EXPECT_EQ(ragdollEvents, 1);
  // A second link still counts as a hit, but the figure is physical already: no second
  // announcement, no second onRagdoll.
  listener->HandleLinked(Part(r, "LowerArm_R"), nullptr);
  h->Step(120);
  EXPECT_EQ(Looks(firstLinkLooks), 1);
  EXPECT_EQ(ragdollEvents, 1);
  EXPECT_TRUE(Broken(r).empty());
  EXPECT_TRUE(r->IsAlive);
  EXPECT_TRUE(r->headActor->IsRagdollBody);
}

TEST_F(Ragdolls, ALinkReactionWithoutItsBodyDoesNothing) {
  FragileRagdoll* r = Spawn("Clerk");
  auto* listener = r->GetComponent<LocalFragileRagdoll>();
  listener->body.Reset();
  const int looks = CountLooks(1);
  listener->HandleLinked(Part(r, "Head"), nullptr);
  h->Step();
  EXPECT_TRUE(Part(r, "Head")->isKinematic());
  EXPECT_EQ(Looks(looks), 0);
}

// Optional references that are missing skip their step: the figure still goes ragdoll, breaks
// and dies, and a hair piece knocked off without an owner just falls where it is.
TEST_F(Ragdolls, MissingReferencesSkipTheirStep) {
  Moldwork::MainSystem* main = MakeMainSystem();
  ASSERT_FALSE(main->MainCameraShaker());
  FragileRagdoll* noPlayer = Spawn("Brawler", Vec3(0), {{"animationPlayer", nullptr}});
  noPlayer->SetAnimation(AnimationType::Fight);
  noPlayer->ReceiveAttack(Part(noPlayer, "LowerArm_R"), 50, {});
  h->Step(3);
  EXPECT_FALSE(Part(noPlayer, "Chest")->isKinematic());
  EXPECT_EQ(Broken(noPlayer), std::vector<std::string>{"LowerArm_R"});  // broke without a camera shaker
  FragileRagdoll* noParts = Spawn("Clerk", Vec3(4, 0, 0), {{"jointContainer", nullptr}});
  EXPECT_TRUE(noParts->Parts().empty());
  engine::Rigidbody* head = noParts->headActor->GetComponent<engine::Rigidbody>();
  noParts->ReceiveAttack(head, 100, {});
  h->Step(3);
  EXPECT_TRUE(head->isKinematic());  // not one of its parts: no hit
  noParts->HandleDead();
  EXPECT_FALSE(noParts->IsAlive);
  auto* hair = noParts->hairs[0]->GetComponent<HairManager>();
  ASSERT_FALSE(hair->Parent());
  engine::Transform* holder = hair->transform()->parent();
  hair->HandleLinked(hair->GetComponent<engine::Rigidbody>(), nullptr);
  EXPECT_FALSE(hair->GetComponent<engine::Rigidbody>()->isKinematic());
  EXPECT_EQ(hair->transform()->parent(), holder);
}

struct HitCase {
  const char* name;
  const char* part;
  float damage;
  std::vector<std::string> broken;  // parts whose joint went, sorted
  bool alive;
};

class RagdollHits : public Ragdolls, public ::testing::WithParamInterface<HitCase> {};

TEST_P(RagdollHits, BreakWhatTheDamageReaches) {
  const HitCase& c = GetParam();
  FragileRagdoll* r = Spawn("Brawler");
  int completions = 0;
  r->OnComplete() += [&] { ++completions; };
  r->ReceiveAttack(Part(r, c.part), c.damage, {});
  h->Step(3);
  EXPECT_EQ(Broken(r), c.broken);
  EXPECT_EQ(r->IsAlive, c.alive);
  EXPECT_EQ(completions, c.alive ? 0 : 1);
  EXPECT_EQ(r->headActor->IsBrokenBody, !c.broken.empty());
}

INSTANTIATE_TEST_SUITE_P(Damage, RagdollHits,
                         ::testing::Values(HitCase{"JustBelowOneJoint", "LowerArm_L", 49.9f, {}, true},
                                           HitCase{"OneJointDetachesThePart", "LowerArm_L", 50, {"LowerArm_L"}, true},
                                           HitCase{"OneJointOfTheHeadKills", "Head", 50, {"Head"}, false},
                                           HitCase{
                                               "WholePieceTearsEveryJoint",
                                               "LowerArm_L",
                                               100,
                                               {"Chest", "Head", "LowerArm_L", "LowerArm_R", "LowerLeg_L", "LowerLeg_R",
                                                "UpperArm_L", "UpperArm_R", "UpperLeg_L", "UpperLeg_R"},
                                               false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Ragdolls, HitsOnWeaponsAndHairAreIgnored) {
  FragileRagdoll* r = Spawn("Brawler");
  engine::Rigidbody* weapon = nullptr;
  for (auto* rb : r->GetComponentsInChildren<engine::Rigidbody>(true))
    if (rb->CompareTag("Weapon")) weapon = rb;
  ASSERT_TRUE(weapon);
  engine::Rigidbody* hair = r->hairs[0]->GetComponent<engine::Rigidbody>();
  ASSERT_TRUE(hair);
  for (engine::Rigidbody* b : {weapon, hair}) r->ReceiveAttack(b, 100, {});
  h->Step(3);
  EXPECT_TRUE(Part(r, "Chest")->isKinematic());
  EXPECT_TRUE(Broken(r).empty());
}

// A gum on a part is a spring joint on the part's object: detaching the part leaves it holding.
TEST_F(Ragdolls, BreakingALinkedPartLeavesItsLink) {
  FragileRagdoll* r = Spawn("Clerk");
  MakePhysical(r);
  engine::Rigidbody* forearm = Part(r, "LowerArm_L");
  engine::GameObject* post = Make("Post");
  post->transform()->SetPosition(forearm->transform()->position() + Vec3(0, 1, 0));
  auto* anchor = post->AddComponent<engine::Rigidbody>();
  anchor->SetIsKinematic(true);
  auto* link = forearm->gameObject()->AddComponent<engine::SpringJoint>();
  link->SetConnectedBody(anchor);
  link->SetSpring(100);
  engine::Ref<engine::SpringJoint> held(link);
  r->ReceiveAttack(forearm, 50, {});
  h->Step(3);
  EXPECT_EQ(Broken(r), std::vector<std::string>{"LowerArm_L"});
  ASSERT_TRUE(held);
  EXPECT_TRUE(std::isinf(held->breakForce()));
  r->BreakAllJoints();
  h->Step(3);
  EXPECT_TRUE(held);
}

TEST_F(Ragdolls, HitPointsTakeHalfOfEachHitAndBreakThePartAtZero) {
  FragileRagdoll* r = Spawn("Clerk", Vec3(0), {{"maxHP", 3}});
  engine::Rigidbody* shin = Part(r, "LowerLeg_R");
  auto* hp = shin->GetComponent<HPModule>();
  ASSERT_TRUE(hp);
  EXPECT_FALSE(Part(r, "Pelvis")->GetComponent<HPModule>());  // the root has no joint to lose
  r->ReceiveAttack(shin, 5, {});
  h->Step(3);
  EXPECT_EQ(hp->CurrentHP(), 1);
  EXPECT_TRUE(Broken(r).empty());
  r->ReceiveAttack(shin, 5, {});
  h->Step(3);
  EXPECT_EQ(hp->CurrentHP(), 0);
  EXPECT_EQ(Broken(r), std::vector<std::string>{"LowerLeg_R"});
  r->ReceiveAttack(shin, 200, {});  // hit points decide, not the size of the hit
  h->Step(3);
  EXPECT_EQ(Broken(r), std::vector<std::string>{"LowerLeg_R"});
}

// During a hit stop (time scale 0.1) ten frames pass between physics steps, and the 10 ms wait
// of a hit ends inside them: arming must not give back the limit the hit lowered.
TEST_F(Ragdolls, AHitBetweenPhysicsStepsStillBreaksAfterTheArmingWait) {
  FragileRagdoll* r = Spawn("Clerk");
  MakePhysical(r);
  engine::Time::timeScale = 0.1f;
  r->ReceiveAttack(Part(r, "LowerArm_R"), 50, {});
  h->Step(30);
  EXPECT_EQ(Broken(r), std::vector<std::string>{"LowerArm_R"});
  // And a hit that came while an earlier hit's wait was running.
  r->ReceiveAttack(Part(r, "LowerArm_L"), 1, {});
  h->Step(2);
  r->ReceiveAttack(Part(r, "LowerLeg_L"), 50, {});
  h->Step(30);
  EXPECT_EQ(Broken(r), (std::vector<std::string>{"LowerArm_R", "LowerLeg_L"}));
}

TEST_F(Ragdolls, DiesOnceAndColoursEveryPartDead) {
  FragileRagdoll* r = Spawn("Clerk");
  int completions = 0;
  r->OnComplete() += [&] { ++completions; };
  const int shocked = CountLooks(2);
  r->HandleDead();
  r->HandleDead();
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Looks(shocked), 1);
  EXPECT_FALSE(r->headActor->IsAliveBody);
  for (auto& p : r->Parts()) EXPECT_TRUE(p.Relationships->HasChangedDeadColor) << p.Rigidbody->name();
  // A dead ragdoll still breaks.
  r->ReceiveAttack(Part(r, "UpperArm_L"), 50, {});
  h->Step(2);
  EXPECT_EQ(Broken(r), std::vector<std::string>{"UpperArm_L"});
}

TEST_F(Ragdolls, ABurningHitOnThePieceWithTheHeadKillsAndAnElectricOneSparksOnce) {
  FragileRagdoll* r = Spawn("Punk");
  DamageSource::Attribute electric{true, DamageSource::DamageType::Electric};
  r->ReceiveAttack(Part(r, "LowerArm_L"), 1, electric);
  EXPECT_FALSE(r->IsAlive);  // nothing broke, but the burn reached the head
  EXPECT_TRUE(r->HasSpark());
  EXPECT_TRUE(Broken(r).empty());
  auto& chest = Part(r, "Chest")->GetComponent<JointRelationships>()->Materials();
  int burned = 0;
  for (auto& m : chest) burned += m->HasProperty("_BurnProgress") && m->GetFloat("_BurnProgress") == 0.15f;
  EXPECT_GT(burned, 0);
  auto sparks = [&] { return r->meshContainer->GetComponentsInChildren<engine::ParticleSystem>(true).size(); };
  const size_t first = sparks();
  EXPECT_GT(first, 0u);
  r->ReceiveAttack(Part(r, "LowerArm_L"), 1, electric);
  EXPECT_EQ(sparks(), first);
}

// Hung by the pelvis, each leg pulls its hip with its own weight (12.5 kg, 123 N) and the upper
// body bears on the spine with more: against a measuring limit of 200 N that is strain (ratio
// 0.5 and above) every frame; the forearms (1.5 kg with the hand) are not.
TEST_F(Ragdolls, StrainedPartsGlowWithTheirRatioAndSmokeAfterTenFrames) {
  FragileRagdoll* r = Spawn("Clerk", Vec3(0, 3, 0));
  MakePhysical(r);
  Part(r, "Pelvis")->SetIsKinematic(true);
  h->Step(60);  // hanging still
  r->maxBreakForce = 200;
  h->Step(12);
  auto smokeOn = [&](const char* part) { return Part(r, part)->GetComponentInChildren<engine::ParticleSystem>(); };
  EXPECT_TRUE(smokeOn("UpperLeg_L"));
  EXPECT_TRUE(smokeOn("UpperLeg_R"));
  EXPECT_TRUE(smokeOn("Chest"));
  EXPECT_FALSE(smokeOn("LowerArm_L"));
  EXPECT_EQ(r->SmokeEffects().size(), 3u);
  // The hip's joint piece glows with the ratio of this frame.
  engine::CharacterJoint* hip = JointOf(r, "UpperLeg_L");
  float ratio =
      std::max(glm::length(hip->currentForce()) / 200.f, glm::length(hip->currentTorque()) / r->maxBreakTorque);
  EXPECT_GT(ratio, 0.5f);
  std::shared_ptr<engine::Material> glow;
  for (auto& rend : Part(r, "UpperLeg_L")->GetComponent<JointRelationships>()->renderers)
    if (rend->name().find("Joint") != std::string::npos) glow = rend->materials()[0];
  ASSERT_TRUE(glow);
  EXPECT_NEAR(glow->GetFloat("_BurnProgress"), ratio * 0.03f, 1e-4f);
  // Without a force limit to measure against, only the torque ratio counts (no infinite glow).
  r->maxBreakForce = 0;
  h->Step();
  EXPECT_TRUE(std::isfinite(glow->GetFloat("_BurnProgress")));
  EXPECT_LT(glow->GetFloat("_BurnProgress"), 0.03f);
  r->HandleDead();
  for (auto& s : r->SmokeEffects()) EXPECT_FALSE(s->main.loop);
  // After death the glow falls off by 0.17 per second.
  const float before = glow->GetFloat("_BurnProgress");
  h->Step(6);
  EXPECT_NEAR(glow->GetFloat("_BurnProgress"), std::max(0.f, before - 6 * 0.17f / 60), 1e-4f);
}

TEST_F(Ragdolls, WithFewerThanTwoSmokeTemplatesAStrainedPartDoesNotSmoke) {
  FragileRagdoll* r = Spawn("Clerk", Vec3(0, 3, 0));
  r->smokeEffectPrefabs.resize(1);
  MakePhysical(r);
  Part(r, "Pelvis")->SetIsKinematic(true);
  h->Step(60);
  r->maxBreakForce = 200;
  h->Step(12);
  EXPECT_TRUE(r->SmokeEffects().empty());
  for (auto& p : r->Parts()) {
    if (p.Rigidbody->name() != "UpperLeg_L") continue;
    EXPECT_GE(p.damageCount, 10);  // it was strained
  }
}

TEST_F(Ragdolls, DeadColoursDarkenWarmColoursAndKeepBluishOnes) {
  FragileRagdoll* r = Spawn("Clerk");
  auto warm = std::make_shared<engine::Material>("Lit");
  warm->SetColor("_BaseColor", engine::Color(0.8f, 0.4f, 0.05f, 0.5f));
  warm->SetColor("_Emission", engine::Color(1, 1, 1, 1));
  auto bluish = std::make_shared<engine::Material>("Lit");
  bluish->SetColor("_BaseColor", engine::Color(0.2f, 0.3f, 0.1f, 1));
  bluish->SetColor("_Emission", engine::Color(1, 1, 1, 1));
  r->ApplyDeadColor(warm.get());
  r->ApplyDeadColor(bluish.get());
  // hue 0.0778 kept, saturation 0.9375 -> 0.703, value 0.8 -> 0.6: (0.6, 0.375, 0.178), alpha 1
  const engine::Color w = warm->GetColor("_BaseColor");
  EXPECT_NEAR(w.r, 0.6f, 1e-4f);
  EXPECT_NEAR(w.g, 0.375f, 1e-4f);
  EXPECT_NEAR(w.b, 0.178125f, 1e-4f);
  EXPECT_FLOAT_EQ(w.a, 1);
  EXPECT_EQ(bluish->GetColor("_BaseColor"), engine::Color(0.2f, 0.3f, 0.1f, 1));
  EXPECT_EQ(bluish->GetColor("_Emission"), engine::Color(0, 0, 0, 1));
  EXPECT_EQ(warm->GetColor("_Emission"), engine::Color(0, 0, 0, 1));
}

// After death the figure fades over its duration and the whole enemy is removed, also when
// nothing can fade or no root marker names it.
struct FadeCase {
  const char* name;
  bool keepMarker;
  bool keepMaterials;
};
class RagdollFades : public Ragdolls, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(RagdollFades, FadesOverItsDurationAndRemovesTheEnemy) {
  const FadeCase& c = GetParam();
  FragileRagdoll* r = Spawn("Clerk");
  engine::Ref<engine::GameObject> enemy(r->gameObject());
  engine::Ref<engine::GameObject> holder(r->transform()->parent()->gameObject());
  std::shared_ptr<engine::Material> skin = Part(r, "Head")->GetComponent<JointRelationships>()->Materials()[0];
  const float startAlpha = skin->GetColor("_BaseColor").a;
  if (!c.keepMarker) world().Destroy(r->GetComponent<FragileRagdollParent>());
  if (!c.keepMaterials)
    for (auto* rel : r->GetComponentsInChildren<JointRelationships>(true)) world().Destroy(rel);
  h->Step();
  r->HandleDead();
  r->StartFadeOut(0, 2);
  h->Step(60);  // one second of two
  if (c.keepMaterials) {
    EXPECT_NEAR(skin->GetColor("_BaseColor").a, startAlpha * 0.5f, 0.02f);
    EXPECT_EQ(skin->renderQueue(), 3000);
  }
  EXPECT_TRUE(enemy);
  h->Step(65);
  EXPECT_FALSE(enemy);
  EXPECT_TRUE(holder);  // only the enemy goes, not what holds it
}

INSTANTIATE_TEST_SUITE_P(Fade, RagdollFades,
                         ::testing::Values(FadeCase{"Whole", true, true}, FadeCase{"NoRootMarker", false, true},
                                           FadeCase{"NoMaterials", true, false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Ragdolls, MaterialInstancesGoWithTheFigure) {
  FragileRagdoll* r = Spawn("Clerk");
  std::weak_ptr<engine::Material> skin = Part(r, "Head")->GetComponent<JointRelationships>()->Materials()[0];
  r->HandleDead();
  r->StartFadeOut(0, 10);  // a fade still running when the figure goes
  h->Step(10);
  world().Destroy(r->transform()->parent()->gameObject());
  h->Step(2);
  EXPECT_TRUE(skin.expired());
}

// A figure on a ledge turns towards a disturbance below it about the vertical only.
TEST_F(Ragdolls, TurningTowardsADisturbanceStaysUpright) {
  FragileRagdoll* r = Spawn("Clerk", Vec3(0, 4, 0));
  r->ReactTo(Vec3(5, 0, 0));
  h->Step(20);
  engine::Transform* t = r->transform();
  EXPECT_NEAR(glm::dot(t->up(), Vec3(0, 1, 0)), 1.f, 1e-4f);
  EXPECT_NEAR(glm::dot(t->forward(), Vec3(1, 0, 0)), 1.f, 1e-4f);
  EXPECT_FALSE(r->IsTurning());
}

TEST_F(Ragdolls, ALoneFigureIsFrightenedOnceByItsFirstStartle) {
  FragileRagdoll* alone = Spawn("Clerk", Vec3(0));
  FragileRagdoll* a = Spawn("Brawler", Vec3(20, 0, 0));
  FragileRagdoll* b = Spawn("Punk", Vec3(21.5f, 0, 0));
  FragileRagdoll* angry = Spawn("Clerk", Vec3(-20, 0, 0), {{"reactionName", "Angry"}});
  a->ScanNearbyRagdolls();  // b came after a had started
  EXPECT_TRUE(alone->NearbyRagdolls().empty());
  ASSERT_EQ(a->NearbyRagdolls().size(), 1u);
  EXPECT_EQ(a->NearbyRagdolls()[0].get(), b);
  ASSERT_EQ(b->NearbyRagdolls().size(), 1u);
  // Alone, the default reaction keeps its own fright; another reaction becomes the fright.
  EXPECT_EQ(alone->ChickenAnimationType(), AnimationType::Surprised2);
  EXPECT_EQ(angry->ChickenAnimationType(), AnimationType::Angry);
  alone->reactionName = AnimationType::None;  // never turns, but is still frightened once
  HeadActor::LookAtData d;
  engine::GameObject* target = Make("Target");
  target->transform()->SetPosition(Vec3(3, 1.5f, -3));
  d.Target.Reset(target->transform());
  d.Strength = 0.9f;
  d.Duration = 1;
  Moldwork::EventEmitter::Singleton().Emit(d);
  h->Step(5);
  EXPECT_TRUE(alone->HasChicken());
  EXPECT_FALSE(alone->IsTurning());
  EXPECT_FALSE(a->HasChicken());  // it has a neighbour
}

}  // namespace

// The first pass through the level list shows no hair; the second shows one, coloured, and a
// link on it knocks it off the head as a loose object.
TEST_F(Ragdolls, HairIsChosenOnOddPassesAndALinkKnocksItOff) {
  Moldwork::MainSystem* main = MakeMainSystem();
  main->levelMasterData = std::make_shared<Moldwork::LevelMasterData>();
  main->levelMasterData->leveList = {"A", "B"};
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    main->CurrentLevelIndex = pass * 2 + 1;
    FragileRagdoll* r = Spawn("Brawler", Vec3(pass * 4.f, 0, 0));
    int shown = 0;
    for (auto& hair : r->hairs) shown += hair->activeSelf();
    EXPECT_EQ(shown, pass);
    if (pass == 0) {
      EXPECT_FALSE(r->ActiveHair());
      continue;
    }
    ASSERT_TRUE(r->ActiveHair());
    auto* manager = r->ActiveHair()->GetComponent<HairManager>();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->Parent(), r);
    auto* body = r->ActiveHair()->GetComponent<engine::Rigidbody>();
    const float onHead = body->transform()->position().y;
    manager->HandleLinked(body, nullptr);
    EXPECT_FALSE(body->isKinematic());
    EXPECT_EQ(r->ActiveHair()->transform()->parent(), r->transform()->parent());
    // Loose, it rests on the standing head until something moves it: the link's pull, here a
    // sideways shove of the same size.
    body->SetVelocity(engine::Vec3(2, 0, 0));
    h->Step(60);
    EXPECT_LT(body->transform()->position().y, onHead - 0.3f);  // it fell off the head
    EXPECT_TRUE(Part(r, "Chest")->isKinematic());               // a hit on hair is no hit on the figure
  }
}

// Under the kumite test's case "On" a standing figure falls by itself where there is no ground.
class KumiteRagdolls : public Ragdolls {
 protected:
  void SetUp() override {
    Ragdolls::SetUp();
    Moldwork::MainSystem* main = MakeMainSystem();
    auto* unit = main->gameObject()->AddComponent<KumiteTest>();
    unit->Assign("On");
    auto* manager = main->gameObject()->AddComponent<AbTestManager>();
    manager->units.push_back({"Kumite", engine::Ref<IAbTestUnit>(unit)});
    main->abTestManager.Reset(manager);
    engine::GameObject* cam = Make("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition(Vec3(100, 2, -40));
    cam->AddComponent<engine::Camera>();
  }
};

TEST_F(KumiteRagdolls, AStandingFigureOffTheGroundFallsAtMostAtTerminalSpeed) {
  // The ray starts inside the chest and passes the pelvis before it could meet any ground.
  FragileRagdoll* r = Spawn("Clerk", Vec3(100, 60, 0), {{"rayOriginOffset", 1.2}, {"rayLength", 1.3}});
  const float start = r->transform()->position().y;
  h->Step(30);
  EXPECT_LT(r->VerticalVelocity(), -4.f);
  EXPECT_LT(r->transform()->position().y, start - 1);
  h->Step(150);
  EXPECT_FLOAT_EQ(r->VerticalVelocity(), -25.f);
  EXPECT_TRUE(Part(r, "Chest")->isKinematic());  // still standing, only falling
}

// It walks towards the camera off its piece of ground onto a death zone.
TEST_F(KumiteRagdolls, AWalkerThatLandsInADeathZoneDiesAndStopsWalking) {
  engine::GameObject* walkway = Make("Walkway");
  walkway->transform()->SetPosition(Vec3(100, -0.5f, 0));
  walkway->AddComponent<engine::BoxCollider>()->SetSize(Vec3(4, 1, 4));
  engine::GameObject* zone = Make("Pit");
  zone->SetTag("DeathZone");
  zone->transform()->SetPosition(Vec3(100, -0.49f, -5));  // a little above the walkway, overlapping it
  zone->AddComponent<engine::BoxCollider>()->SetSize(Vec3(4, 1, 6.2f));
  FragileRagdoll* r = Spawn("Punk", Vec3(100, 0, 1));
  int completions = 0;
  r->OnComplete() += [&] { ++completions; };
  r->SetKumiteMode(true);
  h->Step(20);
  EXPECT_TRUE(r->IsAlive);  // still on the walkway
  EXPECT_LT(r->transform()->position().z, 0.f);
  ASSERT_TRUE(h->StepUntil([&] { return !r->IsAlive; }, 60));
  EXPECT_EQ(completions, 1);
  // Every joint goes at the next physics step, which the death's hit stop (time scale 0.1) delays.
  EXPECT_TRUE(h->StepUntil([&] { return Broken(r).size() == 10u; }, 12));
  const Vec3 where = r->transform()->position();
  EXPECT_LT(where.z, -1.9f);
  h->Step(30);
  const Vec3 now = r->transform()->position();
  EXPECT_LT(glm::distance(Vec3(now.x, 0, now.z), Vec3(where.x, 0, where.z)), 1e-4f);  // no further step
}

// Reaching the camera is measured across the ground: under a camera high above the floor the
// walker stops cameraMin in front of it instead of walking on beneath it.
TEST_F(KumiteRagdolls, AWalkerStopsInFrontOfARaisedCamera) {
  engine::Camera::main()->transform()->SetPosition(Vec3(0, 30, -10));
  FragileRagdoll* r = Spawn("Brawler", Vec3(0, 0, 0));
  r->SetKumiteMode(true);
  ASSERT_TRUE(h->StepUntil([&] { return r->HasReach(); }, 120));
  const Vec3 stop = r->transform()->position();
  EXPECT_NEAR(glm::distance(Vec3(stop.x, 0, stop.z), Vec3(0, 0, -10)), r->cameraMin, 0.2f);
  h->Step(60);
  const Vec3 now = r->transform()->position();
  EXPECT_LT(glm::distance(Vec3(now.x, 0, now.z), Vec3(stop.x, 0, stop.z)), 1e-4f);  // no jitter to and fro
  EXPECT_TRUE(r->IsAlive);
}
