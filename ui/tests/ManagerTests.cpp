/*
 * Drives a real TintManager through its public calls and checks what reaches a small recording
 * control attached to it. Pointer, stick and pad input ends up as text in a journal, while effects
 * show in the control's alpha, top offset and visibility. Time moves only through the elapsed
 * microseconds passed to Update or Advance, so the timing results are exact. Controls are attached
 * with SetParent before use and detached before the references to them go.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/Device/REDevice.h"
#include "ui/Effect.h"
#include "ui/InputRepeat.h"
#include "ui/ResourceManager.h"
#include "ui/WidgetManager.h"

namespace {

// Notes the pad and pointer events it is offered and claims them; keeps the
// alpha and top offset the effects set.
class Control : public TintComponent {
 public:
  // With no journal the control still claims what it is offered but notes nothing. It starts
  // visible.
  explicit Control(std::vector<std::string>* journal = nullptr) : journal_(journal) { visible_ = 1; }
  void OnPadDirection(TintComponent** claim, int32_t dx, int32_t dy, TintPadEvent*) override {
    Note("dir " + std::to_string(dx) + "," + std::to_string(dy));
    *claim = this;
  }
  void OnPadButtonDown(TintComponent** claim, int32_t code, TintPadEvent*) override {
    Note("down " + std::to_string(code));
    *claim = this;
  }
  void OnPadButtonUp(TintComponent** claim, int32_t code, TintPadEvent*) override {
    Note("up " + std::to_string(code));
    *claim = this;
  }
  void OnPointerDown(TintComponent** claim, int32_t button, int32_t, int32_t x, int32_t y) override {
    Note("press " + std::to_string(button) + " " + std::to_string(x) + "," + std::to_string(y));
    *claim = this;
  }
  void OnMouseItemA(TintComponent** claim, int32_t, int32_t x, int32_t y) override {
    Note("itemA " + std::to_string(x) + "," + std::to_string(y));
    *claim = this;
  }
  void SetAlpha(float a) override { alpha = a; }
  void SetTopOffset(int32_t offset) override { top = offset; }
  // The flag is set first, so the base call already sees the resources as resolved.
  void LoadImages() override {
    resourcesResolved_ = 1;
    TintComponent::LoadImages();
  }
  float alpha = 1.0f;
  int32_t top = 0;

 private:
  void Note(const std::string& text) {
    if (journal_) journal_->push_back(text);
  }
  std::vector<std::string>* journal_;
};

// The constructor body runs after all members exist, so handing out the address of journal_ is
// valid even though it is declared last. The manager is activated here because an inactive one
// routes no input.
class Manager : public ::testing::Test {
 protected:
  Manager() {
    widgets_.Adopt(new TintManager);
    M()->Activate();
    control_.Adopt(new Control(&journal_));
    C()->SetParent(nullptr, M(), M());
  }
  // A destructor body runs before the members are destroyed, so the control is unlinked while it
  // and the manager both still exist.
  ~Manager() override { C()->SetParent(nullptr, nullptr, nullptr); }
  TintManager* M() const { return widgets_.As<TintManager>(); }
  Control* C() const { return static_cast<Control*>(control_.Get()); }

  TERef widgets_, control_;
  std::vector<std::string> journal_;
};

TEST_F(Manager, CanvasIs1080HighAndPointersMapOntoIt) {
  EXPECT_EQ(M()->GetCanvasWidth(), 1280);
  EXPECT_EQ(M()->GetCanvasHeight(), 960);
  // The height is fixed at 1080 and the width follows the screen's shape: 1280 x 1024 gives 1080 *
  // 1280 / 1024 = 1350.
  const struct {
    int32_t w, h, cw;
  } sizes[] = {{1920, 1080, 1920}, {1024, 768, 1440}, {1280, 1024, 1350}, {640, 480, 1440}};
  for (const auto& size : sizes) {
    M()->SetScreenSize(size.w, size.h);
    EXPECT_EQ(M()->GetCanvasWidth(), size.cw) << size.w;
    EXPECT_EQ(M()->GetCanvasHeight(), 1080) << size.w;
  }
  M()->SetScreenSize(1024, 768);
  int32_t x = 0, y = 0;
  // The same ratio maps pointers: 512 * 1440 / 1024 = 720 and 384 * 1080 / 768 = 540.
  ASSERT_TRUE(M()->ScreenToCanvas(512, 384, &x, &y));
  EXPECT_EQ(x, 720);
  EXPECT_EQ(y, 540);
  EXPECT_TRUE(M()->MouseEvent(273, 1, 512, 384));
  // Fractions are cut, not rounded: 1023 * 1440 / 1024 is 1438.6 and arrives as 1438, and 767 *
  // 1080 / 768 is 1078.6 and arrives as 1078.
  EXPECT_TRUE(M()->MouseEvent(271, 1, 1023, 767));
  EXPECT_EQ(journal_, (std::vector<std::string>{"press 1 720,540", "itemA 1438,1078"}));
  // A minimised window (no size) keeps the canvas but maps no pointer.
  journal_.clear();
  M()->SetScreenSize(0, 0);
  EXPECT_FALSE(M()->ScreenToCanvas(512, 384, &x, &y));
  EXPECT_FALSE(M()->MouseEvent(273, 1, 512, 384));
  EXPECT_EQ(M()->PointerMove(5, 5), nullptr);
  EXPECT_TRUE(journal_.empty());
  // The width is still the one worked out for 1024 x 768.
  EXPECT_EQ(M()->GetCanvasWidth(), 1440);
  EXPECT_EQ(M()->GetScreenWidth(), 0);
  EXPECT_EQ(M()->GetScreenHeight(), 0);
}

TEST_F(Manager, AStickSendsADirectionOnlyWhenItChanges) {
  // The rows run in order and depend on each other, since a direction is compared with the one
  // before it. The larger axis wins, so 0.9, 0.95 gives 0,1. A deflection of exactly 0.5 still
  // counts as centred, while 0.6 does not.
  const struct {
    float x, y;
    const char* sent;
  } steps[] = {{0.9f, 0.2f, "dir 1,0"}, {0.9f, 0.3f, nullptr},  {0.9f, 0.95f, "dir 0,1"},
               {0.0f, 0.0f, "dir 0,0"}, {0.5f, 0.0f, nullptr},  {-0.6f, -0.1f, "dir -1,0"},
               {0.0f, -0.5f, "dir 0,0"}, {0.1f, -0.7f, "dir 0,-1"}};
  for (const auto& step : steps) {
    journal_.clear();
    M()->StickDirection(0, step.x, step.y);
    EXPECT_EQ(journal_.size(), step.sent ? 1u : 0u) << step.x << "," << step.y;
    // EXPECT_EQ does not stop the test, so the size is checked again before the first entry is
    // read.
    if (step.sent && !journal_.empty()) {
      EXPECT_EQ(journal_[0], step.sent);
    }
  }
  // Each pad slot keeps its own last direction.
  journal_.clear();
  // Slot 0 ended on this same direction, so a memory shared between slots would have sent nothing
  // here.
  M()->StickDirection(1, 0.0f, -0.7f);
  EXPECT_EQ(journal_, (std::vector<std::string>{"dir 0,-1"}));
  EXPECT_EQ(M()->StickDirection(4, 1.0f, 0.0f), nullptr);
}

TEST_F(Manager, PadCodesRouteByTheirTableAndTheRestIsIgnored) {
  // State 1 acts as a press and state 2 as a release, which for a direction sends 0,0. State 3 is
  // another down for button 256 but does nothing for direction 255.
  const struct {
    int32_t code, state;
    const char* routed;
  } events[] = {{252, 1, "dir -1,0"}, {253, 1, "dir 1,0"}, {254, 1, "dir 0,-1"}, {255, 1, "dir 0,1"},
                {255, 2, "dir 0,0"},  {255, 3, nullptr},   {256, 1, "down 256"}, {256, 3, "down 256"},
                {256, 2, "up 256"},   {263, 1, "down 263"}, {264, 1, nullptr},   {267, 1, nullptr},
                {268, 1, "down 268"}, {269, 2, "up 269"},   {270, 1, nullptr},   {300, 1, nullptr}};
  for (const auto& event : events) {
    journal_.clear();
    TintComponent* claim = M()->PadInput(event.code, event.state);
    // The handler writes itself into the claim and PadInput returns it, so an ignored code gives
    // null.
    EXPECT_EQ(claim, event.routed ? C() : nullptr) << event.code;
    EXPECT_EQ(journal_.size(), event.routed ? 1u : 0u) << event.code;
    if (event.routed && !journal_.empty()) {
      EXPECT_EQ(journal_[0], event.routed) << event.code;
    }
  }
}

TEST_F(Manager, PressTimersLoadOnPadPressesAndCountDownToZero) {
  M()->PadInput(253, 1);
  M()->PadInput(258, 1);
  M()->PadInput(262, 1);
  EXPECT_EQ(M()->GetPressTimer(0), 200000);
  EXPECT_EQ(M()->GetPressTimer(3), 200000);
  EXPECT_EQ(M()->GetPressTimer(1), 0);
  // 200000 - 150000 leaves 50000; the next step of 150000 would pass zero, and the timer stops
  // there instead.
  M()->Update(0, 150000);
  EXPECT_EQ(M()->GetPressTimer(0), 50000);
  M()->Update(0, 150000);
  EXPECT_EQ(M()->GetPressTimer(0), 0);
  EXPECT_EQ(M()->GetPressTimer(3), 0);
}

// Steps of a key held from the press for `total` microseconds, a frame of
// `frame` at a time, as the held time after each step.
std::vector<int64_t> HeldSteps(const TintManager& manager, int64_t total, int64_t frame) {
  TintInputRepeat repeat;
  std::vector<int64_t> at;
  // Press and Advance return how many steps are due, so several steps in one frame are listed as
  // the same time repeated.
  for (int32_t n = repeat.Press(); n > 0; --n) at.push_back(0);
  for (int64_t t = frame; t <= total; t += frame)
    for (int32_t n = repeat.Advance(frame, manager); n > 0; --n) at.push_back(t);
  return at;
}

TEST_F(Manager, AHeldInputRepeatsOnTheManagersTiming) {
  EXPECT_EQ(M()->GetRepeatDelay(), 1000000);
  EXPECT_EQ(M()->GetRepeatInterval(), 250000);
  EXPECT_EQ(M()->GetHighlightPeriod(), 1000000);
  // The press itself steps at 0, the delay ends at 1000000, and three intervals of 250000 reach
  // 1750000, which the loop still includes.
  EXPECT_EQ(HeldSteps(*M(), 1750000, 50000), (std::vector<int64_t>{0, 1000000, 1250000, 1500000, 1750000}));
  // The interface settings' defaults, as the display applies them.
  TintManagerSettings settings;
  settings.repeatDelay = 500000;
  settings.repeatInterval = 100000;
  M()->ApplySettings(settings);
  EXPECT_EQ(HeldSteps(*M(), 800000, 50000), (std::vector<int64_t>{0, 500000, 600000, 700000, 800000}));
  EXPECT_EQ(M()->GetHighlightPeriod(), 1000000);
  // A long frame catches up.
  TintInputRepeat repeat;
  repeat.Press();
  // Steps fall due at 500000, 600000, 700000 and 800000. The one at the press was already returned
  // by Press and is not counted again.
  EXPECT_EQ(repeat.Advance(800000, *M()), 4);
  repeat.Release();
  EXPECT_EQ(repeat.Advance(800000, *M()), 0);
}

TEST_F(Manager, EffectsFadeAndSlideTheirControlsAndEndOnce) {
  TERef second;
  second.Adopt(new Control);
  auto* other = static_cast<Control*>(second.Get());
  other->SetParent(nullptr, M(), M());
  // The local reference ends with the lambda, so afterwards the manager's list is what keeps the
  // effect.
  const auto add = [this](TintComponent* target, int32_t kind, float start, float end, int64_t duration,
                          int64_t delay) {
    TERef effect;
    TintEffect::Create(effect);
    auto* e = effect.As<TintEffect>();
    e->kind = kind;
    e->start = start;
    e->end = end;
    e->duration = duration;
    e->delay = delay;
    e->target = target;
    M()->GetEffects().Add(e);
  };
  // A fade-out runs from `end` down to `start`: this one is at 0.5 halfway and finishes at 0, the
  // next finishes at 0.5 and so leaves its control visible.
  add(C(), TintEffect::kFadeOut, 0.0f, 1.0f, 100000, 0);
  add(other, TintEffect::kFadeOut, 0.5f, 1.0f, 100000, 0);
  M()->Update(0, 50000);
  EXPECT_FLOAT_EQ(C()->alpha, 0.5f);
  EXPECT_EQ(M()->GetEffects().GetCount(), 2);
  // Both end in the same frame and both go; the one ending at 0 hides.
  M()->Update(0, 50000);
  EXPECT_EQ(M()->GetEffects().GetCount(), 0);
  EXPECT_FLOAT_EQ(C()->alpha, 0.0f);
  EXPECT_FALSE(C()->IsVisible());
  EXPECT_FLOAT_EQ(other->alpha, 0.5f);
  EXPECT_TRUE(other->IsVisible());

  // A hidden control's fade-in jumps to its end; a delay holds a slide back
  // and its overshoot counts.
  add(C(), TintEffect::kFadeIn, 0.0f, 0.8f, 100000, 0);
  // After 80000 the delay has used 60000, and the remaining 20000 of 100000 moves the slide to 20.
  // The next 80000 completes it at 100.
  add(other, TintEffect::kSlide, 0.0f, 100.0f, 100000, 60000);
  add(other, 7, 0.0f, 1.0f, 1, 0);
  M()->Update(0, 80000);
  EXPECT_FLOAT_EQ(C()->alpha, 0.8f);
  EXPECT_EQ(other->top, 20);
  ASSERT_EQ(M()->GetEffects().GetCount(), 2);
  M()->Update(0, 80000);
  EXPECT_EQ(other->top, 100);
  EXPECT_EQ(M()->GetEffects().GetCount(), 1);  // the unknown kind stays
  M()->RemoveEffects(other, 7);
  EXPECT_EQ(M()->GetEffects().GetCount(), 0);
  other->SetParent(nullptr, nullptr, nullptr);

  // The effect of a control that goes is dropped with it.
  TERef doomed;
  doomed.Adopt(new Control);
  auto* gone = static_cast<Control*>(doomed.Get());
  gone->SetParent(nullptr, M(), M());
  add(gone, TintEffect::kFadeIn, 0.0f, 1.0f, 100000, 0);
  // The owner's hold goes first and the last reference next, which destroys the control; `gone`
  // must not be used after that.
  gone->SetOwner(nullptr);
  doomed.ReleaseRef();
  M()->Update(0, 10000);
  EXPECT_EQ(M()->GetEffects().GetCount(), 0);
}

TEST_F(Manager, BindNumbersTheTreeHidesTheRootsAndHandsThemTheBatcher) {
  TEObjectList roots;
  TERef a, b, c, d;
  for (TERef* r : {&a, &b, &c, &d}) r->Adopt(new Control);
  auto* ca = static_cast<Control*>(a.Get());
  auto* cb = static_cast<Control*>(b.Get());
  auto* cc = static_cast<Control*>(c.Get());
  auto* cd = static_cast<Control*>(d.Get());
  TERef e, f;
  e.Adopt(new Control);
  f.Adopt(new Control);
  auto* ce = static_cast<Control*>(e.Get());
  auto* cf = static_cast<Control*>(f.Get());
  ce->SetId(1);  // the next id itself: the next fresh one is 2
  ce->AddChild(cf);
  ca->SetId(5);
  cb->SetId(0);
  cc->SetId(5);
  cd->SetId(-2);
  ca->AddChild(cb);
  roots.Add(ce);
  roots.Add(ca);
  roots.Add(cc);
  roots.Add(cd);
  // Roots are numbered in list order, children after their parent. Ids above 0 are kept, even the
  // second 5, and push the next id past them; 0 and -2 get fresh ones. So 1 is kept, cf gets 2,
  // ca's 5 moves the next id to 6 for cb, and cd gets 7.
  M()->Bind(&roots, nullptr);
  EXPECT_EQ(ce->GetId(), 1);
  EXPECT_EQ(cf->GetId(), 2);
  EXPECT_EQ(ca->GetId(), 5);
  EXPECT_EQ(cb->GetId(), 6);
  EXPECT_EQ(cc->GetId(), 5);
  EXPECT_EQ(cd->GetId(), 7);
  EXPECT_EQ(M()->GetNextId(), 8);
  ce->SetParent(nullptr, nullptr, nullptr);
  for (Control* root : {ca, cc, cd}) {
    EXPECT_FALSE(root->IsVisible());
    EXPECT_EQ(root->GetParent(), M());
    EXPECT_EQ(root->GetManager(), M());
    EXPECT_EQ(root->GetResourceManager(), M()->GetBatcher());
  }
  EXPECT_EQ(cb->GetResourceManager(), M()->GetBatcher());
  // These are the fixture's control and the three roots still attached; cb counts under ca, and ce
  // was detached above.
  EXPECT_EQ(M()->GetChildCount(), 4);
  for (Control* root : {ca, cc, cd}) root->SetParent(nullptr, nullptr, nullptr);
}

// Notes which pass drew it.
void NotePass(void* user, void*) { static_cast<std::vector<std::string>*>(user)->push_back("drawn"); }

TEST_F(Manager, TheTwoPassesDrawTheChildrenByTheirIgnoresFadeByte) {
  TERef fixed;
  fixed.Adopt(new Control);
  auto* top = static_cast<Control*>(fixed.Get());
  top->SetIgnoresFade(true);
  top->SetParent(nullptr, M(), M());
  std::vector<std::string> first, second;
  C()->beforeDrawListeners.Add(&first, &NotePass);
  top->beforeDrawListeners.Add(&second, &NotePass);
  // Without a device nothing is drawn.
  M()->Render(nullptr, true);
  EXPECT_TRUE(first.empty());
  TREDevice device;
  M()->SetRenderContext(&device, nullptr);
  M()->GetBatcher()->SetDevice(&device);
  M()->Render(nullptr, true);
  EXPECT_EQ(first.size(), 1u);
  EXPECT_EQ(second.size(), 1u);
  EXPECT_TRUE(M()->IsValid());
  M()->SetDrawingEnabled(false);
  // The total of 2 is left from the first drawing, so this call adds nothing.
  M()->Render(nullptr, false);
  EXPECT_EQ(first.size() + second.size(), 2u);
  // The device is local to this test but the batcher belongs to the fixture, so its pointer is
  // cleared before the device goes.
  M()->GetBatcher()->SetDevice(nullptr);
  top->SetParent(nullptr, nullptr, nullptr);
}

TEST_F(Manager, AnInactiveManagerRoutesNothingAndADestroyedFocusIsForgotten) {
  TERef inert;
  inert.Adopt(new TintManager);
  auto* m = inert.As<TintManager>();
  TERef lone;
  lone.Adopt(new Control(&journal_));
  lone.As<Control>()->SetParent(nullptr, m, m);
  EXPECT_EQ(m->PadInput(256, 1), nullptr);
  EXPECT_FALSE(m->KeyDown(13, 0));
  EXPECT_TRUE(journal_.empty());
  // The same button code that returned null above now reaches the control, so activation alone
  // makes the difference.
  m->Activate();
  EXPECT_EQ(m->PadInput(256, 1), lone.Get());
  m->FocusChild(lone.As<TintComponent>());
  EXPECT_EQ(m->GetFocus(), lone.Get());
  // Dropping the owner and then the last reference destroys the focused control; the manager must
  // then report no focus rather than a stale pointer.
  lone.As<Control>()->SetOwner(nullptr);
  lone.ReleaseRef();
  EXPECT_EQ(m->GetFocus(), nullptr);
}

}  // namespace
