// UI trees from templates and clones: every field reaches its component, references between
// widgets resolve, and a clone lays out like its original.
#include "engine/assets/template.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Load builds its window from this. Root is scaled by 0.5, so a distance of 10 inside it becomes 5
// on screen. Ids come in two kinds: "soundBg" sits on a component, "check" on a child object that
// appears after the toggle naming it. The toggle's references therefore have to wait until the
// objects exist, and an object id has to lead to that object's Image.
const char* kWindow = R"({
  "name": "SettingWindow",
  "components": [
    {"type": "RectTransform"},
    {"type": "Canvas", "sortingOrder": 7},
    {"type": "CanvasScaler", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 1},
    {"type": "GraphicRaycaster"}
  ],
  "children": [
    {"name": "Root", "scale": [0.5, 0.5, 1],
     "components": [
       {"type": "RectTransform", "sizeDelta": [900, 700]},
       {"type": "Image", "sprite": "UI/Panel", "imageType": "Sliced", "color": "#336699"},
       {"type": "VerticalLayoutGroup", "spacing": 10, "padding": {"top": 40, "left": 50, "right": 50},
        "childControlHeight": false, "childForceExpandHeight": false}
     ],
     "children": [
       {"name": "Title", "components": [
         {"type": "RectTransform", "sizeDelta": [800, 100]},
         {"type": "Text", "text": "Settings", "fontSize": 64, "alignment": "MiddleCenter",
          "color": [1, 1, 1, 1], "raycastTarget": false}]},
       {"name": "Sound", "id": "sound", "components": [
         {"type": "RectTransform", "sizeDelta": [800, 120]},
         {"type": "Image", "id": "soundBg", "sprite": "UI/Button"},
         {"type": "Toggle", "isOn": false, "targetGraphic": "#soundBg", "graphic": "#check"}],
        "children": [
          {"name": "Check", "id": "check", "components": [
            {"type": "RectTransform", "sizeDelta": [80, 80]},
            {"type": "Image", "sprite": "UI/Checkmark", "raycastTarget": false}]}]},
       {"name": "Volume", "components": [
         {"type": "RectTransform", "sizeDelta": [800, 40]},
         {"type": "Slider", "minValue": 0, "maxValue": 10, "value": 4, "wholeNumbers": true,
          "direction": "BottomToTop"}]}
     ]}
  ]
})";

class UiTemplateTest : public UiTest {
 protected:
  // Makes a fresh template per call and runs no frame, so a test steps the harness before it reads
  // positions. The file string is just a label here, as the JSON comes from memory.
  GameObject* Load() {
    auto t = std::make_shared<Template>();
    t->doc = Json::parse(kWindow);
    t->file = "test window";
    return InstantiateOrThrow(t);
  }
};

TEST_F(UiTemplateTest, FieldsAndReferencesArriveAndLayoutRuns) {
  GameObject* w = Load();
  ASSERT_NE(w, nullptr);
  harness().Step(1);
  auto* canvas = w->GetComponent<Canvas>();
  EXPECT_EQ(canvas->sortingOrder, 7);
  // matchWidthOrHeight 1 takes the height ratio alone: 1920 / 1920 = 1. Canvas units are then
  // pixels, and Root's own 0.5 is the one scale in the sums below.
  EXPECT_NEAR(canvas->scaleFactor(), 1.f, 1e-5f);  // 1080 x 1920 screen
  Transform* root = w->transform()->Find("Root");
  auto* panel = root->gameObject()->GetComponent<Image>();
  ASSERT_TRUE(panel->sprite());
  EXPECT_EQ(panel->type(), Image::Type::Sliced);
  EXPECT_EQ(panel->color(), Color::FromBytes(0x33, 0x66, 0x99));
  auto* title = root->Find("Title")->gameObject()->GetComponent<Text>();
  EXPECT_EQ(title->text(), "Settings");
  EXPECT_EQ(title->fontSize(), 64);
  EXPECT_EQ(title->alignment(), TextAnchor::MiddleCenter);
  EXPECT_FALSE(title->raycastTarget);
  auto* toggle = root->Find("Sound")->gameObject()->GetComponent<Toggle>();
  EXPECT_FALSE(toggle->isOn());
  EXPECT_EQ(toggle->targetGraphic.get(), root->Find("Sound")->gameObject()->GetComponent<Image>());
  EXPECT_EQ(toggle->graphic.get(), root->Find("Sound/Check")->gameObject()->GetComponent<Image>());
  EXPECT_EQ(toggle->graphic->rendererColor().a, 0.f);  // off: check hidden
  auto* slider = root->Find("Volume")->gameObject()->GetComponent<Slider>();
  // 4 lies inside the range 0 to 10 from the same JSON; clamping it against a smaller maximum
  // would lose it.
  EXPECT_EQ(slider->value(), 4.f);
  EXPECT_EQ(slider->direction(), Slider::Direction::BottomToTop);

  // Layout: rows stacked from the top padding, 10 apart, at half scale on screen.
  auto top = [&](const char* path) {
    Vec3 c[4];
    root->Find(path)->gameObject()->GetComponent<RectTransform>()->GetWorldCorners(c);
    return c[1].y;
  };
  // Screen centre 960 plus half of the 700 height at half scale: 960 + 175 = 1135.
  float rootTop = 960 + 350 * 0.5f;
  // 1135 - 20 = 1115 for Title, then 1135 - 75 = 1060 for Sound and 1135 - 140 = 995 for Volume.
  // The rows keep their own heights 100 and 120 because childControlHeight is false.
  EXPECT_NEAR(top("Title"), rootTop - 40 * 0.5f, 1e-3f);
  EXPECT_NEAR(top("Sound"), rootTop - (40 + 100 + 10) * 0.5f, 1e-3f);
  EXPECT_NEAR(top("Volume"), rootTop - (40 + 100 + 10 + 120 + 10) * 0.5f, 1e-3f);
}

// The JSON itself parses; the unknown name surfaces as an exception when the template is
// instantiated.
TEST_F(UiTemplateTest, UnknownEnumNameIsAContentError) {
  auto t = std::make_shared<Template>();
  t->doc = Json::parse(R"({"name": "T", "components": [{"type": "Text", "alignment": "Centre"}]})");
  t->file = "bad text";
  EXPECT_THROW(InstantiateOrThrow(t), ContentError);
}

TEST_F(UiTemplateTest, CloneKeepsPlacementAndWidgetState) {
  GameObject* w = Load();
  harness().Step(1);
  Transform* root = w->transform()->Find("Root");
  auto* toggle = root->Find("Sound")->gameObject()->GetComponent<Toggle>();
  // Departs from the template, where isOn is false, so a clone rebuilt from the JSON instead of
  // the live object would fail below. Listeners are not told.
  toggle->SetIsOnWithoutNotify(true);
  root->Find("Title")->gameObject()->GetComponent<RectTransform>()->SetAnchoredPosition({12, -34});
  GameObject* copy = Instantiate(w);
  ASSERT_NE(copy, nullptr);
  harness().Step(1);
  Transform* croot = copy->transform()->Find("Root");
  auto* ctoggle = croot->Find("Sound")->gameObject()->GetComponent<Toggle>();
  EXPECT_TRUE(ctoggle->isOn());
  // References inside the tree point at the copy's own objects.
  EXPECT_EQ(ctoggle->graphic.get(), croot->Find("Sound/Check")->gameObject()->GetComponent<Image>());
  // World corners are compared without an offset: the copy lies exactly over its original, with
  // Root's 0.5 scale kept.
  Vec3 a[4], b[4];
  root->Find("Volume")->gameObject()->GetComponent<RectTransform>()->GetWorldCorners(a);
  croot->Find("Volume")->gameObject()->GetComponent<RectTransform>()->GetWorldCorners(b);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(glm::distance(a[i], b[i]), 0.f, 1e-3f);
}

}  // namespace
}  // namespace uitest
