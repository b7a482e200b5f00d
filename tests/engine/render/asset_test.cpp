// Materials, meshes, textures and the render components as content: properties, instances,
// loaders and their error messages.
#include <fstream>

#include "engine/assets/registry.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "render_fixture.h"

namespace engine::rendertest {
namespace {

// Runs materials, meshes, textures and render components through their loaders, using small JSON
// documents written in the tests and real files under GUMLAB_CONTENT. The fixture points the
// content root there, so names such as Textures/Gum resolve. Tests of single types come first,
// covering values, sharing between renderers and errors that name the file and the place in it.
// Later ones cover late decoding and how long the Resources cache keeps an asset, and the last
// builds a whole object tree from a template.
class AssetTest : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    Paths::SetContent(GUMLAB_CONTENT);
  }
};

TEST_F(AssetTest, MaterialStartsWithItsShadersPropertiesAndKeepsOthersItIsGiven) {
  // Nothing is set by hand yet: white and 1 below are the defaults that come with the Lit shader.
  Material m("Lit");
  EXPECT_TRUE(m.HasProperty("_BaseColor"));
  EXPECT_TRUE(m.HasProperty("_BurnProgress"));
  EXPECT_FALSE(m.HasProperty("_Color"));
  EXPECT_EQ(m.GetColor("_BaseColor"), colors::white);
  EXPECT_EQ(m.GetInt("_ZWrite"), 1);
  // Setting a name the material lacks adds it, whereas reading one, as with _Missing below, does
  // not fail.
  m.SetFloat("_Custom", 2.5f);
  EXPECT_TRUE(m.HasProperty("_Custom"));
  EXPECT_FLOAT_EQ(m.GetFloat("_Custom"), 2.5f);
  EXPECT_FLOAT_EQ(m.GetFloat("_Missing"), 0.f) << "unknown properties read as zero, never throw";
  m.SetTextureScale("_BaseMap", {2, 3});
  m.SetTextureOffset("_BaseMap", {0.5f, 0});
  // Scale and offset share one vector, scale in xy and offset in zw: (2, 3) and (0.5, 0) give (2,
  // 3, 0.5, 0).
  EXPECT_EQ(m.GetVector("_BaseMap_ST"), Vec4(2, 3, 0.5f, 0));
  Material ui("UI");
  EXPECT_TRUE(ui.HasProperty("_Color"));
  ui.SetColor(colors::red);
  EXPECT_EQ(ui.GetColor("_Color"), colors::red) << "the colour shortcut picks the shader's own name";
}

TEST_F(AssetTest, KeywordsAndQueueDecideVariantAndTransparency) {
  Material m("Lit");
  EXPECT_EQ(m.renderQueue(), 2000);
  EXPECT_FALSE(m.transparent());
  uint32_t plain = m.variantMask();
  m.EnableKeyword("_SURFACE_TYPE_TRANSPARENT");
  // Stored like the other keyword but unknown to Lit, so it must add nothing to the variant mask;
  // otherwise stray keywords would multiply shader variants.
  m.EnableKeyword("_NOT_A_LIT_KEYWORD");
  EXPECT_NE(m.variantMask(), plain);
  uint32_t withKw = m.variantMask();
  m.DisableKeyword("_NOT_A_LIT_KEYWORD");
  EXPECT_EQ(m.variantMask(), withKw) << "keywords the shader ignores do not make variants";
  EXPECT_TRUE(m.IsKeywordEnabled("_SURFACE_TYPE_TRANSPARENT"));
  m.SetRenderQueue(3000);
  EXPECT_TRUE(m.transparent());
  // -1 removes the override, and the queue falls back to the shader's own: 2000 for Lit, 3000 for
  // Particle.
  m.SetRenderQueue(-1);
  EXPECT_EQ(m.renderQueue(), 2000);
  EXPECT_EQ(Material("Particle").renderQueue(), 3000);
}

TEST_F(AssetTest, RendererInstancesAreMadeOnceAndLeaveTheSharedMaterialAlone) {
  auto shared = std::make_shared<Material>(std::string("Lit"));
  shared->SetName("Skin");
  auto* a = MakeMesh(PrimitiveType::Cube, {0, 0, 0}, shared);
  auto* b = MakeMesh(PrimitiveType::Cube, {1, 0, 0}, shared);
  // The first call copies the shared material and puts the copy in this renderer's slot. Edits
  // through it reach only this renderer; b has not asked for an instance and still draws with the
  // shared one.
  std::shared_ptr<Material> inst = a->material();
  EXPECT_NE(inst, shared);
  EXPECT_EQ(a->material(), inst) << "made on first access only";
  EXPECT_EQ(inst->name(), "Skin (Instance)");
  inst->SetColor("_BaseColor", colors::red);
  EXPECT_EQ(shared->GetColor("_BaseColor"), colors::white);
  EXPECT_EQ(b->activeMaterials()[0], shared);
  EXPECT_EQ(a->activeMaterials()[0], inst);
  EXPECT_EQ(a->sharedMaterial(), inst) << "after instancing the slot holds the instance";
  // Assigning a shared material again drops the instance; the next access makes a new one.
  auto other = std::make_shared<Material>(std::string("Unlit"));
  b->SetSharedMaterial(other);
  EXPECT_EQ(b->sharedMaterial(), other);
  auto second = b->material();
  EXPECT_NE(second, other);
  EXPECT_EQ(second->shader(), other->shader());
  b->SetSharedMaterials({shared});
  // The variable second still owns the old instance, so a new one cannot reuse its address and the
  // pointer comparison is meaningful.
  EXPECT_NE(b->material(), second);

  std::weak_ptr<Material> weak = inst;
  // The test's own reference must go first, or it would keep the instance alive after its
  // renderer.
  inst.reset();
  Destroy(a->gameObject());
  // Gives the engine a frame to carry out the Destroy before the weak pointer is read.
  h_->Step(1);
  EXPECT_TRUE(weak.expired()) << "the instance dies with its renderer";
  EXPECT_FALSE(shared->name().empty());
}

TEST_F(AssetTest, MaterialJsonLoadsPropertiesKeywordsAndTextures) {
  // Covers the value forms side by side: a hex string for a colour, a plain number, a texture path
  // without extension, arrays of four, and an object that marks an integer.
  auto m = Material::FromJson(Json::parse(R"({
      "shader": "Lit", "renderQueue": 2450, "keywords": ["_EMISSION"],
      "properties": {"_BaseColor": "#FF000080", "_Smoothness": 0.25, "_BaseMap": "Textures/Gum",
                     "_BaseMap_ST": [2, 1, 0, 0], "_ZWrite": {"int": 0}, "_Extra": [1, 2, 3, 4]}})"),
                              "Materials/Gum.json");
  EXPECT_EQ(m->renderQueue(), 2450);
  EXPECT_TRUE(m->IsKeywordEnabled("_EMISSION"));
  // The last two hex digits are alpha: 0x80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(m->GetColor("_BaseColor").a, 128 / 255.f, 1e-3f);
  EXPECT_FLOAT_EQ(m->GetFloat("_Smoothness"), 0.25f);
  // GetTexture returns the base type, so the size has to be read through a cast; the assert stops
  // the test before a null pointer is used.
  auto tex = std::dynamic_pointer_cast<Texture2D>(m->GetTexture("_BaseMap"));
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->size(), IVec2(64, 16));
  EXPECT_EQ(m->GetTextureScale("_BaseMap"), Vec2(2, 1));
  EXPECT_EQ(m->GetInt("_ZWrite"), 0);
  EXPECT_EQ(m->GetVector("_Extra"), Vec4(1, 2, 3, 4));
}

TEST_F(AssetTest, MaterialJsonErrorsNameTheFileAndPointer) {
  struct Case {
    const char* json;
    const char* pointer;
  };
  // Each document has a single fault, so the pointer in the message can only come from that value.
  for (Case c : {Case{R"({"shader": "NoSuchShader"})", "/shader"},
                 Case{R"({"shader": "Lit", "properties": {"_BaseColor": "red"}})", "/properties/_BaseColor"},
                 Case{R"({"shader": "Lit", "properties": {"_Smoothness": "high"}})", "/properties/_Smoothness"},
                 Case{R"({"shader": "Lit", "keywords": "_EMISSION"})", "/keywords"},
                 Case{R"({"shader": "Lit", "renderQueue": "late"})", "/renderQueue"}}) {
    try {
      Material::FromJson(Json::parse(c.json), "Materials/Bad.json");
      // ADD_FAILURE records the miss and lets the other cases run, where FAIL would leave the test
      // at the first one.
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const ContentError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find("Materials/Bad.json"), std::string::npos) << what;
      EXPECT_NE(what.find(c.pointer), std::string::npos) << what;
    }
  }
}

TEST_F(AssetTest, PrimitivesHaveTheirSizesAndOutwardFrontFaces) {
  struct Case {
    PrimitiveType t;
    Vec3 size;
  };
  for (Case c : {Case{PrimitiveType::Cube, {1, 1, 1}}, Case{PrimitiveType::Sphere, {1, 1, 1}},
                 Case{PrimitiveType::Capsule, {1, 2, 1}}, Case{PrimitiveType::Cylinder, {1, 2, 1}},
                 Case{PrimitiveType::Plane, {10, 0, 10}}, Case{PrimitiveType::Quad, {1, 1, 0}}}) {
    auto m = Mesh::Create(c.t);
    SCOPED_TRACE(m->name());
    Vec3 s = m->bounds().size();
    EXPECT_NEAR(s.x, c.size.x, 1e-4f);
    EXPECT_NEAR(s.y, c.size.y, 1e-4f);
    EXPECT_NEAR(s.z, c.size.z, 1e-4f);
    ASSERT_EQ(m->normals.size(), m->vertices.size());
    auto tris = m->GetTriangles();
    ASSERT_EQ(tris.size() % 3, 0u);
    for (size_t i = 0; i < tris.size(); i += 3) {
      const Vec3 &a = m->vertices[tris[i]], &b = m->vertices[tris[i + 1]], &cc = m->vertices[tris[i + 2]];
      Vec3 face = glm::cross(b - a, cc - a);    // clockwise front: this points out of the front
      // A triangle collapsed at a pole has no area and so no direction; its dot product would be 0
      // and fail the check below.
      if (glm::length(face) < 1e-8f) continue;  // pole triangles
      // The plain sum is enough, since only the sign of the dot product matters.
      Vec3 n = m->normals[tris[i]] + m->normals[tris[i + 1]] + m->normals[tris[i + 2]];
      ASSERT_GT(glm::dot(face, n), 0.f) << "triangle " << i / 3 << " winds against its normals";
      // The solids surround the origin, so a triangle's centre, taken as a vector, points outwards
      // and must agree with its face. Flat shapes have no inside to measure from.
      if (c.t != PrimitiveType::Plane && c.t != PrimitiveType::Quad) {
        Vec3 centre = (a + b + cc) / 3.f;
        ASSERT_GT(glm::dot(face, centre), 0.f) << "triangle " << i / 3 << " faces inwards";
      }
    }
  }
  EXPECT_LT(Mesh::Create(PrimitiveType::Quad)->normals[0].z, 0.f) << "a quad faces a camera looking along +Z";
}

TEST_F(AssetTest, MeshJsonRoundTripsAndReportsBadIndices) {
  auto cube = Mesh::Create(PrimitiveType::Cube);
  Json j = cube->ToJson();
  auto back = Mesh::FromJson(j, "Meshes/Cube.mesh");
  EXPECT_EQ(back->vertices.size(), cube->vertices.size());
  EXPECT_EQ(back->GetTriangles(), cube->GetTriangles());
  EXPECT_EQ(back->uv, cube->uv);
  // No normals are given, so the loader works them out: (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
  auto tri = Mesh::FromJson(Json::parse(R"({"positions": [0,0,0, 0,1,0, 1,0,0], "submeshes": [[0,1,2]]})"), "t.mesh");
  ASSERT_EQ(tri->normals.size(), 3u);
  EXPECT_NEAR(tri->normals[0].z, -1.f, 1e-5f) << "normals recalculated from the clockwise winding";
  try {
    // Three vertices allow indices 0 to 2. The 7 is the third index of the first submesh, hence
    // /submeshes/0/2.
    Mesh::FromJson(Json::parse(R"({"positions": [0,0,0, 0,1,0, 1,0,0], "submeshes": [[0,1,7]]})"), "Meshes/Bad.mesh");
    FAIL();
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("Meshes/Bad.mesh: /submeshes/0/2"), std::string::npos) << e.what();
  }
  EXPECT_THROW(Mesh::FromJson(Json::parse(R"({"submeshes": [[0,1,2]]})"), "m.mesh"), ContentError);
}

TEST_F(AssetTest, TexturesDecodeBottomRowFirst) {
  auto t = Resources::Load<Texture2D>("Textures/ParticleDot");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->size(), IVec2(32, 32));
  EXPECT_GT(t->GetPixel(16, 16).a, 0.9f);
  EXPECT_LT(t->GetPixel(0, 0).a, 0.05f);
  // Data that is not an image at all fails at load, unlike the cut file in the next test, which
  // fails on first use.
  EXPECT_THROW(Texture2D::Decode("not an image", "Textures/Broken.png"), std::runtime_error);
  EXPECT_TRUE(Resources::Load<Mesh>("Builtin/Cube"));
}

TEST_F(AssetTest, TexturesKnowTheirSizeAtOnceAndDecodeOnFirstUse) {
  std::ifstream in(Paths::Join(Paths::content(), "Textures/ParticleDot.png"), std::ios::binary);
  std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Catches a missing file, which would read as empty, and ensures that the 60-byte cut further
  // down really loses data.
  ASSERT_GT(png.size(), 100u);
  auto t = Texture2D::Decode(png, "Textures/ParticleDot.png");
  EXPECT_EQ(t->size(), IVec2(32, 32));
  EXPECT_FALSE(t->decoded()) << "nothing drew it or read its pixels yet";
  // Reading a pixel is what triggers the decode; asking for the size above did not.
  EXPECT_GT(t->GetPixel(16, 16).a, 0.9f);
  EXPECT_TRUE(t->decoded());
  // Four bytes per pixel: 32 x 32 x 4 = 4096.
  EXPECT_EQ(t->pixels().size(), 32u * 32u * 4u);

  // An intact header over a broken body loads; its first use says which file and reads white.
  std::vector<std::string> errors;
  int id = Log::Subscribe([&](const std::string& text, const std::string&, LogKind k) {
    if (k == LogKind::Error) errors.push_back(text);
  });
  // A PNG's signature and header chunk take 8 + 25 = 33 bytes, so 60 bytes keep the size but lose
  // most of the image data.
  auto broken = Texture2D::Decode(png.substr(0, 60), "Textures/Cut.png");
  EXPECT_EQ(broken->size(), IVec2(32, 32));
  Color c = broken->GetPixel(3, 3);
  // Must come before the asserts: a failing ASSERT leaves the test at once, and the callback would
  // stay subscribed with a reference to the dead errors vector.
  Log::Unsubscribe(id);
  EXPECT_EQ(c, Color(1, 1, 1, 1));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Textures/Cut.png"), std::string::npos) << errors[0];
}

// The unloads between levels keep a parsed mesh for a later level that shares it, however many
// levels lie between; a material follows the one-level window; low memory drops both.
TEST_F(AssetTest, MeshesOutliveTheUnloadsBetweenLevelsUntilMemoryRunsLow) {
  // Weak pointers watch the assets without counting as users. The shared pointers returned by Load
  // are gone at the end of each statement, so from then on only the cache can keep the assets
  // alive.
  std::weak_ptr<Mesh> blade = Resources::Load<Mesh>("Prefabs/Gum/SawBlade");
  std::weak_ptr<Material> saw = Resources::Load<Material>("Materials/LevelSaw");
  ASSERT_FALSE(blade.expired());
  ASSERT_FALSE(saw.expired());
  for (int level = 0; level < 3; ++level) Resources::UnloadUnusedAssets();
  EXPECT_TRUE(saw.expired()) << "a material unused for a level is decoded again when asked for";
  // Had the mesh been dropped, lock() would give null and the comparison would fail. The pointer
  // from this Load is temporary too, so the mesh is unused again for the next unload.
  EXPECT_EQ(Resources::Load<Mesh>("Prefabs/Gum/SawBlade"), blade.lock()) << "the same mesh, not a second parse";
  Resources::UnloadUnusedAssets(UnloadScope::Everything);
  EXPECT_TRUE(blade.expired());
}

TEST_F(AssetTest, RenderComponentsLoadFromTemplates) {
  auto t = std::make_shared<Template>();
  // The template is filled in memory, so the test covers the component loaders without depending
  // on a scene file.
  t->file = "Test/Scene.json";
  t->doc = Json::parse(R"({"name": "Root", "children": [
    {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "usePhysicalProperties": true,
      "focalLength": 35, "sensorSize": [36, 24], "clearFlags": "SolidColor", "depth": 3}]},
    {"name": "Box", "components": [{"type": "MeshFilter", "mesh": "Builtin/Cube"},
      {"type": "MeshRenderer", "materials": [null], "castShadows": false}]},
    {"name": "Sun", "components": [{"type": "Light", "intensity": 1.5, "shadows": "Hard"}]},
    {"name": "Gum", "components": [{"type": "LineRenderer", "positions": [[0,0,0],[1,2,3]], "startWidth": 0.25,
      "numCapVertices": 4, "textureMode": "Tile", "textureScale": [1, 0.5]}]},
    {"name": "Fx", "components": [{"type": "ParticleSystem", "main": {"startLifetime": {"min": 1, "max": 2},
      "startSpeed": 3, "playOnAwake": false}, "shape": {"shapeType": "Sphere", "radius": 0.5},
      "collision": {"enabled": true, "collidesWith": 8}}]}]})");
  GameObject* root = InstantiateOrThrow(t);
  ASSERT_TRUE(root);
  auto* cam = root->GetComponentInChildren<Camera>();
  ASSERT_TRUE(cam);
  EXPECT_TRUE(cam->usePhysicalProperties);
  EXPECT_FLOAT_EQ(cam->focalLength, 35.f);
  EXPECT_EQ(cam->clearFlags, CameraClearFlags::SolidColor);
  // Cam carries the MainCamera tag in the document, and main() has to return that very component.
  EXPECT_EQ(Camera::main(), cam);
  auto* mr = root->GetComponentInChildren<MeshRenderer>();
  EXPECT_FALSE(mr->castShadows());
  // Compares pointers: the Builtin/Cube name must give the shared primitive, not a fresh copy.
  EXPECT_EQ(root->GetComponentInChildren<MeshFilter>()->mesh, Mesh::Primitive(PrimitiveType::Cube));
  EXPECT_EQ(root->GetComponentInChildren<Light>()->shadows, LightShadows::Hard);
  auto* line = root->GetComponentInChildren<LineRenderer>();
  EXPECT_EQ(line->GetPosition(1), Vec3(1, 2, 3));
  EXPECT_EQ(line->textureMode, LineTextureMode::Tile);
  EXPECT_EQ(line->textureScale, Vec2(1, 0.5f));
  auto* ps = root->GetComponentInChildren<ParticleSystem>();
  EXPECT_FLOAT_EQ(ps->main.startLifetime.max, 2.f);
  // Written as the plain number 3, not as a min and max pair like startLifetime, and it still has
  // to fill the range's min.
  EXPECT_FLOAT_EQ(ps->main.startSpeed.min, 3.f);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->shape.shapeType, ParticleShapeType::Sphere);
  EXPECT_EQ(ps->collision.collidesWith, 8u);
  // A clone carries the same fields.
  GameObject* copy = Instantiate(line->gameObject());
  // Only the Gum object was cloned, not the root, so the component sits on the copy itself and
  // needs no search through children.
  EXPECT_FLOAT_EQ(copy->GetComponent<LineRenderer>()->startWidth, 0.25f);
}

}  // namespace
}  // namespace engine::rendertest
