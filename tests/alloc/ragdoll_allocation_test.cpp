// Whether a torn figure's frames reach the heap. This binary replaces the global allocation
// functions with counting ones (which is why it is a program of its own): every allocation on
// the main thread while a counter is open is counted, whatever library makes it.
//
// The figure goes ragdoll through a hit and two full-strength links tear one forearm off; the
// frames after that first break are counted: a hit breaks a shin's joint, the links keep
// pulling, the pieces fall and tumble, each break starting the main system's hit stop. No frame
// may allocate, whether it breaks a joint or not.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "game/core/main_system.h"
#include "tests/game/characters/ragdoll_fixture.h"

namespace {

thread_local bool tCounting = false;
std::atomic<long> gAllocations{0};

void* Allocate(std::size_t n, std::size_t align = 0) {
  if (tCounting) gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (n == 0) n = 1;
  void* p =
      align > alignof(std::max_align_t) ? std::aligned_alloc(align, (n + align - 1) / align * align) : std::malloc(n);
  if (!p) throw std::bad_alloc();
  return p;
}

// Allocations made on this thread while it lives.
class CountAllocations {
 public:
  CountAllocations() : from_(gAllocations.load()) { tCounting = true; }
  ~CountAllocations() { tCounting = false; }
  long count() const { return gAllocations.load() - from_; }

 private:
  long from_;
};

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return Allocate(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return Allocate(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using engine::Vec3;

constexpr float kLinkLength = 3.6f;  // m: just below a joint's limit per link

TEST(CountAllocations, SeesAnAllocationOfAnyLibrary) {
  CountAllocations n;
  auto* v = new std::vector<int>(100);
  delete v;
  EXPECT_EQ(n.count(), 2);  // the vector and its storage
}

class TornFigure : public chartest::Ragdolls {
 protected:
  // Tears the left forearm off with two links, then hits `part` and counts 180 frames.
  void CountAfterTheFirstBreak(const char* part, float damage) {
    figure = Spawn("Clerk", Vec3(0));
    MakeMainSystem();
    auto breaks = std::make_shared<int>(0);
    for (auto& p : figure->Parts())
      if (p.Joint)
        p.Rigidbody->GetComponent<JointBreakEvent>()->OnJointBreakEvent() +=
            [breaks](engine::Joint*, float) { ++*breaks; };
    MakePhysical(figure);
    PullApart(Part(figure, "LowerArm_L"));
    ASSERT_TRUE(h->StepUntil([&] { return *breaks > 0; }, 120)) << "the links did not tear the arm";
    h->Step();  // the frame of the first break runs to its end

    long allocations = 0;
    int breakFrames = 0, slowFrames = 0;
    for (int i = 0; i < 180; ++i) {
      const int before = *breaks;
      CountAllocations n;
      if (i == 0) figure->ReceiveAttack(Part(figure, part), damage, {});
      h->Step();
      allocations += n.count();
      breakFrames += *breaks > before;
      slowFrames += Moldwork::MainSystem::isInSlowMotion;
    }
    EXPECT_GE(breakFrames, 1) << "the counted frames broke nothing";
    EXPECT_GE(slowFrames, 1) << "no break started a hit stop";
    EXPECT_EQ(allocations, 0);
  }
  FragileRagdoll* figure = nullptr;

  void PullApart(engine::Rigidbody* limb) {
    const Vec3 at = limb->transform()->position();
    Link(limb, Post(at + Vec3(-1, kLinkLength - 0.15f, 0)));
    Link(limb, Post(at + Vec3(1, kLinkLength - 0.15f, 0)));
  }
};

// A second hit lands after the first break, and the frames from it on are counted.
TEST_F(TornFigure, FramesAfterTheFirstBreakAllocateNothing) {
  CountAfterTheFirstBreak("LowerLeg_R", FragileRagdoll::SINGLE_JOINT_DAMAGE);
  EXPECT_TRUE(figure->IsAlive);
}

// The second hit takes the head: the frames run through the death, its longer hit stop and the
// dead colours.
TEST_F(TornFigure, ADeathAfterTheFirstBreakAllocatesNothing) {
  CountAfterTheFirstBreak("Head", FragileRagdoll::WHOLE_PIECE_DAMAGE);
  EXPECT_FALSE(figure->IsAlive);
}

}  // namespace
