// Rigid-body physics on Bullet 3.24: bodies, colliders, joints, contacts, triggers, queries.
//
// One PhysicsWorld service per engine World (world.Service<PhysicsWorld>()) owns a
// btDiscreteDynamicsWorld, single-threaded. Hooks: Phase::Physics steps once per fixed step
// (Time::fixedDeltaTime) and then dispatches events; Phase::KinematicSync pushes transforms
// that scripts, animation or tweens moved; every query syncs moved transforms first (detected
// through Transform::version()). Layer names, the collision matrix and gravity come from content
// "Settings/Physics" (PhysicsSettings::LoadFromContent, called once at start-up).
//
// Decisions:
// - Bullet never calls game code. After each step the world reads joint feedback, breaks
//   joints, diffs contact manifolds against the previous step and dispatches, in this order:
//   contact enter/stay/exit, trigger enter/stay/exit (each sorted by the pair's collider
//   creation order), then joint breaks (joint creation order). Handlers may destroy objects,
//   toggle kinematic or change joint limits; all of it applies at once or at the next step.
// - Our own broadphase filter and dispatcher replace Bullet's group/mask rules: the layer
//   matrix decides, colliders of one body never meet, a pair needs a trigger or a dynamic body
//   (static/kinematic-only pairs make no contacts, but do report triggers), and triggers,
//   kinematic bodies and body-less colliders never deactivate. Kinematic, layer and trigger
//   changes re-add the object so pairs are re-filtered.
// - A body is one btRigidBody whose shape is its single collider (centred at the centre of
//   mass) or a compound of several. Trigger colliders and body-less colliders are their own
//   collision objects; a trigger on a body follows the body after every step.
// - Centre of mass and inertia come from the colliders with uniform density. A body that
//   carries or anchors a non-spring joint gets 30x its inertia about the two axes across its
//   long axis (the one with the smallest moment): thin limbs otherwise come apart numerically
//   under tip loads of a few kN; with it a jointed arm holds 15 kN.
// - Capsule height is tip to tip; the cylinder Bullet gets is max(0, height - 2 radius).
// - Explosion falloff is linear in the distance to the centre of mass, pushing from the
//   centre lowered by upwardsModifier, applied at the centre of mass (no spin).
// - Queries: a ray starting inside a collider ignores it; a sphere cast ignores colliders the
//   sphere overlaps at its start. Contacts count while the gap is under 1 cm.
// - Collision.relativeVelocity is the other body's velocity minus this side's, both taken
//   before the solver; Collision.gameObject is the other body's object when it has a body.
// - Contact and trigger exits are not sent for a collider that leaves the world (disabled,
//   deactivated, destroyed); it comes back with a fresh enter.
// - Drag: v *= 1 / (1 + drag * dt) per step. Sleep: below 0.1 m/s and 0.1 rad/s for 2 s.
// - Spring joints are point-to-point links whose three solver rows are rewritten after
//   convertJoints (implicit soft constraint): they deliver spring * stretch and stay stable
//   from spring 100 to past 3000 on 0.1 to 10 kg bodies at 60 Hz.
// - Deep contacts are pushed apart with Bullet's split impulse, and the rigid joint rows bind
//   that push too (zero target), so penetration recovery never drags a body off its joints; a
//   body shoved off its hinge is otherwise wedged into the contact by the hinge's correction
//   and held by friction after the force that pushed it in is gone.
// - A joint that keeps its bodies from colliding (enableCollision off) drops the contact they
//   already have when it is built, so bodies joined while touching are not pushed by it.
// - Joint breaking compares |force| and |torque about the anchor| from Bullet's joint feedback
//   (zeroed before each step) with breakForce / breakTorque; Bullet's own impulse threshold is
//   not used. A broken joint is disabled at once, told (OnJointBreak, with the joint itself and its
//   break force) and destroyed.
#pragma once

#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/joints.h"
#include "engine/physics/physic_material.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

// Registers Rigidbody, the colliders and the joints with the component registry, and the
// PhysicMaterial loader (json) with Resources. Safe to call more than once.
void RegisterPhysicsComponents();

}  // namespace engine
