// The shared humanoid: bone names and paths of every character skeleton, and the names of the
// character clips. One definition serves the clips (content/Animations/Humanoid/*.json), the
// enemy templates, the tests and the benchmarks; content/Characters/HumanoidSkeleton.json holds
// the numbers (rest pose, masses, colliders, joint limits) and is written by tools/clips together
// with the clips, from the same table.
//
// The tree, with paths relative to the object that carries the Animator (the skeleton root):
//
//   Pelvis                                   root part (no joint; clips move and turn it)
//   Pelvis/Chest                             part, joint to Pelvis
//   Pelvis/Chest/Head                        part, joint to Chest
//   Pelvis/Chest/UpperArm_L                  part, joint to Chest (shoulder)
//   Pelvis/Chest/UpperArm_L/LowerArm_L       part, joint to UpperArm_L (elbow)
//   Pelvis/Chest/UpperArm_L/LowerArm_L/Hand_L        bone riding on LowerArm_L's body
//   Pelvis/Chest/UpperArm_R ... Hand_R       mirrored
//   Pelvis/UpperLeg_L                        part, joint to Pelvis (hip)
//   Pelvis/UpperLeg_L/LowerLeg_L             part, joint to UpperLeg_L (knee)
//   Pelvis/UpperLeg_L/LowerLeg_L/Foot_L      bone riding on LowerLeg_L's body
//   Pelvis/UpperLeg_R ... Foot_R             mirrored
//
// Conventions: the figure faces +Z with +Y up (left-handed, so its left is -X). Every rest
// rotation is identity; limbs hang along their local -Y, chest and head point along +Y. Clips
// animate local rotations of every bone and the local position of Pelvis only, so a ragdoll
// built from the same tree never stretches when it takes over a pose. "_L" / "_R" are the
// figure's own left and right.
//
// Joints: a bone's joint sits at its origin, with the bone's rest axes (skeleton.h explains the
// angles). Signs, for reading the limits: +swingX bends chest and head forward and knees back;
// -swingX lifts arms and thighs forward and bends elbows; -swingZ takes the left arm and leg
// out to the side (+swingZ the right ones); twistY turns a limb about its own length.
#pragma once

#include <array>
#include <string_view>

namespace engine::humanoid {

enum class Bone : int {
  Pelvis,
  Chest,
  Head,
  UpperArm_L,
  LowerArm_L,
  Hand_L,
  UpperArm_R,
  LowerArm_R,
  Hand_R,
  UpperLeg_L,
  LowerLeg_L,
  Foot_L,
  UpperLeg_R,
  LowerLeg_R,
  Foot_R,
};
inline constexpr int kBoneCount = 15;
// Bones that become rigid bodies of a ragdoll (all but hands and feet).
inline constexpr int kPartCount = 11;

inline constexpr std::array<std::string_view, kBoneCount> kBoneNames = {
    "Pelvis", "Chest",      "Head",       "UpperArm_L", "LowerArm_L", "Hand_L",     "UpperArm_R", "LowerArm_R",
    "Hand_R", "UpperLeg_L", "LowerLeg_L", "Foot_L",     "UpperLeg_R", "LowerLeg_R", "Foot_R"};

inline constexpr std::array<std::string_view, kBoneCount> kBonePaths = {
    "Pelvis",
    "Pelvis/Chest",
    "Pelvis/Chest/Head",
    "Pelvis/Chest/UpperArm_L",
    "Pelvis/Chest/UpperArm_L/LowerArm_L",
    "Pelvis/Chest/UpperArm_L/LowerArm_L/Hand_L",
    "Pelvis/Chest/UpperArm_R",
    "Pelvis/Chest/UpperArm_R/LowerArm_R",
    "Pelvis/Chest/UpperArm_R/LowerArm_R/Hand_R",
    "Pelvis/UpperLeg_L",
    "Pelvis/UpperLeg_L/LowerLeg_L",
    "Pelvis/UpperLeg_L/LowerLeg_L/Foot_L",
    "Pelvis/UpperLeg_R",
    "Pelvis/UpperLeg_R/LowerLeg_R",
    "Pelvis/UpperLeg_R/LowerLeg_R/Foot_R",
};

// Parent bone index, -1 for the root.
inline constexpr std::array<int, kBoneCount> kBoneParents = {-1, 0, 1, 1, 3, 4, 1, 6, 7, 0, 9, 10, 0, 12, 13};

// The rigid body a bone belongs to in a ragdoll: itself for parts, the lower limb for hands/feet.
inline constexpr std::array<int, kBoneCount> kBoneBody = {0, 1, 2, 3, 4, 4, 6, 7, 7, 9, 10, 10, 12, 13, 13};

constexpr int Index(Bone b) { return static_cast<int>(b); }
constexpr std::string_view Name(Bone b) { return kBoneNames[static_cast<size_t>(b)]; }
constexpr std::string_view Path(Bone b) { return kBonePaths[static_cast<size_t>(b)]; }
constexpr bool IsPart(Bone b) { return kBoneBody[static_cast<size_t>(b)] == static_cast<int>(b); }

// Resource paths.
inline constexpr std::string_view kSkeletonResource = "Characters/HumanoidSkeleton";
inline constexpr std::string_view kClipFolder = "Animations/Humanoid/";  // + clip name

// The character clips, in the order of the game's AnimationType values (value = index + 1;
// AnimationType None = 0 is no clip). A clip's resource is kClipFolder + its name.
inline constexpr int kClipCount = 59;
// clang-format off
inline constexpr std::array<std::string_view, kClipCount> kClipNames = {
    "Angry", "BaseballCatcherIdle", "BaseballUmpireIdle", "BmxRider", "Boudachi",
    "BoxingIdle", "Clapping", "DancingMaraschino", "FallingDown", "Fight",
    "Flair", "GangnamStyle", "GiveMoney", "GoalKeeperIdle", "GodFlying",
    "GoofyRunning", "Guitar", "Hanging", "HangingIdle", "HeadShake",
    "HeadSpinning", "Idle1", "Idle2", "JumpingJacks", "Kneeling",
    "MeleeAttackCombo", "NeutralIdle", "OverheadSquat", "Peek", "Praying",
    "PrayingDown", "Punching", "SittingIdle", "SittingPraying", "Situps",
    "SwingSword", "SwordImpact", "Talking1", "Talking2", "Talking3",
    "Talking4", "Terrified", "TreadingWater", "Walk", "SittingScared",
    "Surprised", "BackingAway", "Surprised2", "Victory", "SurprisedSitUp",
    "SwordRun", "SwordAndShieldWalk", "PouncerPounceShort", "PouncerFire", "PouncerForward",
    "PouncerPounce", "Dying", "LayingShrugging", "Laying",
};
// clang-format on

}  // namespace engine::humanoid
