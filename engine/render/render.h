// The renderer's interface in one include: cameras, meshes, materials, textures, renderers,
// lights and sky, lines, particles, quality tiers, post effects and the render system.
#pragma once

#include "engine/render/camera.h"
#include "engine/render/gl_context.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/overlay.h"
#include "engine/render/particle_system.h"
#include "engine/render/post_effects.h"
#include "engine/render/quality.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace engine {

// Registers the render components (Camera, MeshFilter, MeshRenderer, SkinnedMeshRenderer,
// Light, Skybox, LineRenderer, ParticleSystem, Volume), the Resources loaders for textures
// (png, jpg), cubemaps (cubemap), meshes (mesh), materials (mat, json) and post profiles
// (postfx, json), and the built-in meshes "Builtin/Cube", "Builtin/Sphere", ... Idempotent.
void RegisterRenderComponents();

}  // namespace engine
