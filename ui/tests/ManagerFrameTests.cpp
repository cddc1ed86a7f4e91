#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Resource/EResourceManager.h"
#include "effects/FXEvents.h"
#include "effects/FXModule.h"
#include "effects/FXResource.h"
#include "effects/FXSoundResource.h"
#include "render/Device/REDevice.h"
#include "render/Device/REImmediate.h"
#include "render/Device/REShaderProgram.h"
#include "sound/SoundResources.h"
#include "testsupport/QuietSoundEngine.h"
#include "ui/ResourceManager.h"
#include "ui/WidgetManager.h"

namespace manager_frame_tests {

// Claims every pointer move over it; its hint text is a flag.
class Hinted : public TintComponent {
 public:
  explicit Hinted(bool text = false) : text_(text) { visible_ = 1; }
  void OnPointerMove(TintComponent** claim, int32_t, int32_t, int32_t) override { *claim = this; }
  void OnPointerDown(TintComponent** claim, int32_t, int32_t, int32_t, int32_t) override { *claim = this; }
  bool HasHintText() const override { return text_; }

 private:
  bool text_;
};

// A manager that notes its fade and effect draws between the passes.
class Journal : public TintManager {
 public:
  std::vector<std::string> steps;

 protected:
  void DrawFade() override {
    if (GetFadeLevel() > 0.0001f) steps.push_back("fade");
  }
  void DrawEffects(TFXManager& effects, TKZRenderer*) override {
    steps.push_back(&effects == &GetBackEffects() ? "back" : "front");
  }
};

struct ManagerFrame : ::testing::Test {
  ManagerFrame() {
    widgets.Adopt(new Journal);
    M()->Activate();
    M()->SetScreenSize(1440, 1080);
    for (TERef* r : {&panel, &text}) {
      r->Adopt(new TintComponent);
      r->As<TintComponent>()->SetParent(nullptr, M(), M());
    }
  }
  ~ManagerFrame() override {
    for (TERef* r : {&panel, &text}) r->As<TintComponent>()->SetParent(nullptr, nullptr, nullptr);
  }
  Journal* M() { return widgets.As<Journal>(); }
  TintComponent* Panel() { return panel.As<TintComponent>(); }
  TintComponent* Text() { return text.As<TintComponent>(); }
  TERef widgets, panel, text;
};

struct HintCalls {
  int32_t calls = 0;
  bool keepHidden = false;
  TintHintRecord seen;
};

void OnHint(void* user, void* record) {
  auto* calls = static_cast<HintCalls*>(user);
  ++calls->calls;
  auto* hint = static_cast<TintHintRecord*>(record);
  calls->seen = *hint;
  if (calls->keepHidden) hint->show = 0;
}

// Holding still shows the hint once after the delay; moving within the
// control restarts the delay only while the hint has not shown; a press
// hides it; hints are off without both hint components.
TEST_F(ManagerFrame, AHintShowsOnceAfterItsDelayAndAPressHidesIt) {
  TERef made;
  made.Adopt(new Hinted);
  auto* target = made.As<Hinted>();
  target->SetParent(nullptr, M(), M());
  HintCalls calls;
  target->hintListeners.Add(&calls, &OnHint);

  // Off until both components are given.
  M()->SetHintDelay(500000);
  for (TintComponent* text : {static_cast<TintComponent*>(nullptr), Text()}) {
    M()->SetHintComponents(text ? nullptr : Panel(), text);
    EXPECT_EQ(M()->PointerMove(10, 10), target);
    EXPECT_EQ(M()->PointerDown(1, 10, 10), target);
    EXPECT_EQ(M()->GetHinted(), nullptr);
  }

  M()->SetHintComponents(Panel(), Text());
  M()->SetHintAnchor(30, 40);
  M()->PointerMove(20, 10);
  EXPECT_EQ(M()->GetHinted(), target);
  EXPECT_EQ(M()->GetHintTimer(), 500000);
  EXPECT_EQ(M()->GetHintX(), 20);
  M()->Update(0, 300000);
  EXPECT_EQ(calls.calls, 0);
  M()->PointerMove(25, 10);  // not shown yet: the delay starts again
  EXPECT_EQ(M()->GetHintTimer(), 500000);
  M()->Update(0, 300000);
  M()->PointerMove(25, 10);  // not moved: the delay runs on
  EXPECT_EQ(M()->GetHintTimer(), 200000);
  EXPECT_EQ(calls.calls, 0);
  M()->Update(0, 300000);
  ASSERT_EQ(calls.calls, 1);
  EXPECT_EQ(calls.seen.hinted, target);
  EXPECT_EQ(calls.seen.panel, Panel());
  EXPECT_EQ(calls.seen.anchorX, 30);
  EXPECT_EQ(calls.seen.anchorY, 40);
  EXPECT_TRUE(Panel()->IsVisible());
  EXPECT_FALSE(Text()->IsVisible());
  M()->PointerMove(30, 10);  // shown: moving within it changes nothing
  M()->Update(0, 2000000);
  EXPECT_EQ(calls.calls, 1);
  EXPECT_TRUE(Panel()->IsVisible());

  EXPECT_EQ(M()->PointerDown(1, 30, 10), target);
  EXPECT_EQ(M()->GetHinted(), nullptr);
  EXPECT_FALSE(Panel()->IsVisible());

  // A listener may keep the panel hidden.
  calls.keepHidden = true;
  M()->PointerMove(40, 10);
  M()->Update(0, 600000);
  EXPECT_EQ(calls.calls, 2);
  EXPECT_FALSE(Panel()->IsVisible());
  target->SetParent(nullptr, nullptr, nullptr);
}

// A component with only a hint text shows the text component at the hint
// text width; a component with neither clears the hint; a destroyed hinted
// component is forgotten.
TEST_F(ManagerFrame, AHintTextShowsTheTextComponentAndNoHintClearsIt) {
  TERef textual, plain;
  textual.Adopt(new Hinted(true));
  plain.Adopt(new Hinted(false));
  textual.As<Hinted>()->SetParent(nullptr, M(), M());
  textual.As<Hinted>()->SetLeft(0);
  M()->SetHintComponents(Panel(), Text());
  M()->SetHintDelay(100);
  M()->SetHintTextWidth(222);
  M()->PointerMove(5, 5);
  M()->Update(0, 101);
  EXPECT_TRUE(Text()->IsVisible());
  EXPECT_EQ(Text()->GetWidth(), 222);
  EXPECT_FALSE(Panel()->IsVisible());

  textual.As<Hinted>()->SetParent(nullptr, nullptr, nullptr);
  plain.As<Hinted>()->SetParent(nullptr, M(), M());
  M()->PointerMove(6, 5);
  EXPECT_EQ(M()->GetHinted(), nullptr);
  EXPECT_EQ(M()->GetHintTimer(), -1);
  EXPECT_FALSE(Text()->IsVisible());

  plain.As<Hinted>()->SetParent(nullptr, nullptr, nullptr);
  textual.As<Hinted>()->SetParent(nullptr, M(), M());
  M()->PointerMove(7, 5);
  EXPECT_EQ(M()->GetHinted(), textual.Get());
  textual.As<Hinted>()->SetOwner(nullptr);
  textual.ReleaseRef();
  EXPECT_EQ(M()->GetHinted(), nullptr);
  M()->Update(0, 1000);  // nothing reaches the gone component
}

// Queues one image call while it draws.
void QueueOne(void* user, void*) {
  static_cast<TintResourceManager*>(user)->QueueImage("X", 0, 0, 0xFFFFFFFF, 1, 1, -1, -1, -1, -1, 1, 1);
}
void NoteDrawn(void* user, void*) { static_cast<Journal*>(user)->steps.push_back("drawn"); }

// The fade sits between the passes when it covers the interface, under both
// when it does not; the back effects go under pass 0, the front ones over the
// fade only when the fade is active. Without a scene the fade needs a
// first pass that queued something.
TEST_F(ManagerFrame, TheFadeAndTheEffectsSitAroundTheTwoPasses) {
  TREDevice device;
  M()->SetRenderContext(&device, nullptr);
  M()->GetBatcher()->SetDevice(&device);
  M()->GetBatcher()->Initialize(nullptr);
  Panel()->SetVisible(true);
  Text()->SetVisible(true);
  Text()->SetIgnoresFade(true);
  Panel()->beforeDrawListeners.Add(M(), &NoteDrawn);
  Text()->beforeDrawListeners.Add(M(), &NoteDrawn);
  const std::vector<std::string> pass0 = {"drawn"};

  struct Case {
    bool over, scene;
    float fade;
    bool queues;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {true, true, 0.5f, false, {"back", "drawn", "drawn", "front", "fade"}},
      {true, true, 0.0f, false, {"back", "drawn", "drawn"}},
      {false, true, 0.5f, false, {"fade", "back", "drawn", "drawn"}},
      {true, false, 0.5f, false, {"drawn", "drawn"}},
      {true, false, 0.5f, true, {"drawn", "drawn", "fade"}},
      {true, false, 0.0f, false, {"drawn", "drawn", "front"}},
      {false, false, 0.5f, false, {"drawn", "drawn", "front"}},
  };
  for (const Case& c : cases) {
    M()->steps.clear();
    M()->SetFadeOverInterface(c.over);
    M()->SetFade(0, c.fade);
    Panel()->afterDrawListeners.Clear();
    if (c.queues) Panel()->afterDrawListeners.Add(M()->GetBatcher(), &QueueOne);
    M()->Render(nullptr, c.scene);
    EXPECT_EQ(M()->steps, c.steps) << c.over << c.scene << c.fade << c.queues;
    EXPECT_EQ(M()->GetBatcher()->GetQueuedCount(), 0);
  }
  // Pass 0 is the panel, pass 1 the component that ignores the fade.
  M()->steps.clear();
  Text()->beforeDrawListeners.Clear();
  Panel()->afterDrawListeners.Clear();
  Text()->beforeDrawListeners.Add(M(), [](void* user, void*) {
    static_cast<Journal*>(user)->steps.push_back("top");
  });
  M()->SetFadeOverInterface(true);
  M()->SetFade(0, 0.5f);
  M()->Render(nullptr, true);
  EXPECT_EQ(M()->steps, (std::vector<std::string>{"back", "drawn", "top", "front", "fade"}));
  M()->GetBatcher()->SetDevice(nullptr);
}

// Notes the coloured rectangles and the pixel program they were drawn with.
class FadeDevice : public TREDevice {
 public:
  struct Drawn {
    int32_t rect[4];
    uint32_t colour;
    int32_t vertexProgram, pixelProgram;
  };
  HRESULT DrawColoredRectangle(const TRERectangleRecord& r, uint32_t colour) override {
    drawn.push_back({{r.left, r.top, r.right, r.bottom}, colour, r.vertexProgram, pixel});
    return 0;
  }
  HRESULT SelectPixelShader(int32_t id, int32_t variant) override {
    pixel = id;
    return TREDevice::SelectPixelShader(id, variant);
  }
  std::vector<Drawn> drawn;
  int32_t pixel = -1;
};

// The fade covers the viewport in its colour (engine order) at its amount as
// alpha, through the clip-space rectangle program and the vertex colour;
// an amount of 0.0001 or less draws nothing, one above 1 is opaque.
TEST(ManagerFade, TheFadeCoversTheViewportInItsColourAtItsAmount) {
  TERef made;
  made.Adopt(new TintManager);
  auto* m = made.As<TintManager>();
  m->Activate();
  FadeDevice device;
  device.viewport = {0, 1440, 0, 1080, 0.0f, 1.0f};
  m->SetRenderContext(&device, nullptr);
  m->GetBatcher()->SetDevice(&device);
  m->SetFade(0x102030, 0.5f);
  m->Render(nullptr, true);
  ASSERT_EQ(device.drawn.size(), 1u);
  EXPECT_EQ(std::vector<int32_t>(device.drawn[0].rect, device.drawn[0].rect + 4),
            (std::vector<int32_t>{0, 0, 1440, 1080}));
  EXPECT_EQ(device.drawn[0].colour, 0x80302010u);
  EXPECT_EQ(device.drawn[0].vertexProgram, g_engineShaders.overlayVertex);
  EXPECT_EQ(device.drawn[0].pixelProgram, g_engineShaders.colorPixel);
  m->SetFade(0xFFFFFF, 0.0001f);
  m->Render(nullptr, true);
  EXPECT_EQ(device.drawn.size(), 1u);
  m->SetFade(0x000000, 3.0f);
  m->Render(nullptr, true);
  ASSERT_EQ(device.drawn.size(), 2u);
  EXPECT_EQ(device.drawn[1].colour, 0xFF000000u);
  m->GetBatcher()->SetDevice(nullptr);
}

// Bind makes both effects managers ready at detail level 3 with a group key
// each, again only when the resource source changes.
TEST_F(ManagerFrame, BindReadiesBothEffectsManagersOncePerSource) {
  EXPECT_EQ(M()->GetBackEffects().GetDetailLevel(), 0);
  TEObject first, second;
  M()->Bind(nullptr, &first);
  EXPECT_EQ(M()->GetBackEffects().GetDetailLevel(), 3);
  EXPECT_EQ(M()->GetFrontEffects().GetDetailLevel(), 3);
  const int32_t back = M()->GetBackGroupKey(), front = M()->GetFrontGroupKey();
  EXPECT_NE(back, front);
  M()->Bind(nullptr, &first);
  EXPECT_EQ(M()->GetBackGroupKey(), back);
  M()->Bind(nullptr, &second);
  EXPECT_NE(M()->GetBackGroupKey(), back);
  EXPECT_NE(M()->GetFrontGroupKey(), front);

  // Detaching the manager empties both.
  RegisterEffectsClasses();
  TFXResource resource;
  TERef made;
  resource.particles.CreateItem(made);
  made.As<TFXParticleSettings>()->time = 1.0f;
  resource.particles.Add(made.Get());
  resource.ResolveLinks();
  ASSERT_NE(M()->GetBackEffects().StartEffect(&resource, 0, {}, 127, M()->GetBackGroupKey()), nullptr);
  ASSERT_NE(M()->GetFrontEffects().StartEffect(&resource, 0, {}, 127, M()->GetFrontGroupKey()), nullptr);
  EXPECT_GT(M()->GetBackEffects().GroupCount(), 0);
  M()->DetachAll();
  EXPECT_EQ(M()->GetBackEffects().GroupCount(), 0);
  EXPECT_EQ(M()->GetFrontEffects().GroupCount(), 0);
  resource.ReleaseLinks();
}

class Queue : public TQuietSoundEngine {
 public:
  int32_t QueuePlaySample(const TSESamplePlayInfo& record) override {
    samples.push_back(record);
    return NextPlayId();
  }
  std::vector<TSESamplePlayInfo> samples;
};

// An interface sound is a random entry of its list queued once, not
// positional; nothing plays for no sound, a list without samples or an
// object with no list.
TEST(ManagerSounds, AnInterfaceSoundQueuesOneEntryOfItsList) {
  RegisterEffectsClasses();
  TEResourceManager resources;
  TERef sample;
  sample.Adopt(new TSESFXResource);
  ASSERT_EQ(resources.RegisterResource(sample.As<TEResource>(), "Click", -1), 0);
  TERef sound;
  sound.Adopt(new TSFXResource);
  TFXEventSettingsList& list = sound.As<TSFXResource>()->events;
  TERef item;
  list.CreateItem(item);
  item.As<TFXEventSettings>()->sample.SetTargetByName("Click");
  list.Add(item.Get());

  Queue queue;
  TERef widgets;
  widgets.Adopt(new TintManager);
  auto* m = widgets.As<TintManager>();
  EXPECT_EQ(m->PlayInterfaceSound(nullptr), 0);
  EXPECT_EQ(m->PlayInterfaceSound(sound.Get()), 0) << "the sample is not resolved";
  list.ResolveLinks(&resources, nullptr);
  TEObject plain;
  EXPECT_EQ(m->PlayInterfaceSound(&plain), 0);
  EXPECT_TRUE(queue.samples.empty());

  EXPECT_NE(m->PlayInterfaceSound(sound.Get()), 0);
  ASSERT_EQ(queue.samples.size(), 1u);
  EXPECT_EQ(queue.samples[0].sample, sample.Get());
  EXPECT_EQ(queue.samples[0].positional, 0);
  EXPECT_NE(m->PlayInterfaceSound(&list), 0) << "the list itself";
  EXPECT_EQ(queue.samples.size(), 2u);
  {
    SetSoundEngine(nullptr);
    EXPECT_EQ(m->PlayInterfaceSound(sound.Get()), 0);
    SetSoundEngine(&queue);
  }
  list.DetachContext();
  resources.UnregisterResource(sample.As<TEResource>());
}

}  // namespace manager_frame_tests
