// Scroll bars, list boxes and memos through the widget manager: the bar's
// range rules, steps, repeat, paging and dragging on images; the list's
// trimming, bar mirroring, stepping and listeners; the memo's wrapping,
// indent and rolling on a TrueType font.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "platform/Path.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "render/Resources/REFont.h"
#include "render/Resources/REImage.h"
#include "render/Resources/REResourceManager.h"
#include "ui/ResourceManager.h"
#include "ui/WidgetManager.h"
#include "base/Object/EProperty.h"
#include "ui/Widgets/FX.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/ListBox.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/Panel.h"
#include "ui/Widgets/ScrollBar.h"

namespace scroll_list_memo_tests {

// What a test keeps of a queued draw call, copied out as plain values. The image name stays empty
// for a glyph.
struct Call {
  bool glyph;
  std::string image;
  int32_t x, y;
};

// A manager on a 1920 x 1080 screen with the bar's images (arrows 20 x 20,
// track and tab pieces 20 x 20 on the vertical bar's axis) and a font.
class ScrollWidgets : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(RegisterWidgetClasses(), 0);
    // The manager and the registry are plain members, not heap objects. The reference taken here
    // is never given back, so counted holders that come and go cannot bring the count to zero.
    manager.AddRef();
    names.AddRef();
    manager.SetScreenSize(1920, 1080);
    manager.Activate();
    FT_Init_FreeType(&library);
    // Maps the drive letter of the font path below to a system directory, so the DejaVu fonts have
    // to be installed there for these tests to run.
    plat::SetDriveMapping('W', "/usr/share/fonts/truetype/dejavu");
    font.Adopt(new TREFont);
    ASSERT_EQ(LoadFont(font.As<TREFont>(), nullptr, library, "W:\\DejaVuSans.ttf"), 0);
    // The name that the lists and memos link to; without it their text could not be measured.
    ASSERT_EQ(names.RegisterResource(font.As<TEResource>(), "[UI]FONT", -1), 0);
    AddImages("INC", 2, 20, 20);
    AddImages("DEC", 2, 20, 20);
    AddImages("TRACK", 3, 20, 20);
    AddImages("TAB", 3, 20, 10);
  }
  void TearDown() override {
    // The trees are taken apart first, while the font and the images they refer to still exist.
    for (TERef& ref : roots) ref.As<TintComponent>()->DetachAll();
    roots.clear();
    // The face is released before the library is closed, because FT_Done_FreeType also destroys
    // the faces made from it, and a later release would touch freed memory.
    font.As<TREFont>()->ReleaseFace();
    font.ReleaseRef();
    images.clear();
    FT_Done_FreeType(library);
    ShutdownWidgetClasses();
  }
  // Registers pictures numbered from 0, such as [UI]INC\0 and [UI]INC\1. They have a size but no
  // pixels, which is enough here because the tests read queued calls and never flush them to a
  // device.
  void AddImages(const std::string& prefix, int32_t count, int32_t width, int32_t height) {
    for (int32_t i = 0; i < count; ++i) {
      TERef ref;
      auto* image = new TREPicture32;
      ref.Adopt(image);
      image->width = width;
      image->height = height;
      ASSERT_EQ(names.RegisterResource(image, ("[UI]" + prefix + "\\" + std::to_string(i)).c_str(), -1), 0);
      images.push_back(ref);
    }
  }
  template <class T>
  T* Make(const char* name, int32_t left, int32_t top, int32_t width, int32_t height, TintComponent* parent) {
    auto* control = new T;
    control->SetName(name);
    control->SetLeft(left);
    control->SetTop(top);
    control->SetWidth(width);
    control->SetHeight(height);
    control->SetVisible(true);
    control->SetOwner(parent);
    // Gives up the creator's reference once the parent has the control. The returned pointer is
    // therefore borrowed and good only while the tree stands.
    control->Release();
    return control;
  }
  TintPanel* Root() {
    // The root is built on first use, so every control of a test lands under the same full-screen
    // panel.
    if (roots.empty()) {
      auto* panel = new TintPanel;
      panel->SetName("Root");
      panel->SetWidth(1920);
      panel->SetHeight(1080);
      panel->SetVisible(true);
      TERef ref;
      ref.Adopt(panel);
      roots.push_back(ref);
    }
    return roots[0].As<TintPanel>();
  }
  // A bar with all its images (mode 0), or without arrows (mode 2).
  template <class Bar>
  Bar* MakeBar(int32_t left, int32_t top, int32_t width, int32_t height, bool arrows = true) {
    // Every bar gets the same name. Tests that need one bar among several keep the returned
    // pointer.
    auto* bar = Make<Bar>("Bar", left, top, width, height, Root());
    if (arrows) {
      bar->ilIncrement.SetTargetByName("[UI]INC\\0");
      bar->ilDecrement.SetTargetByName("[UI]DEC\\0");
    }
    bar->ilTrack.SetTargetByName("[UI]TRACK\\0");
    bar->ilTab.SetTargetByName("[UI]TAB\\0");
    return bar;
  }
  // Call this after the controls and their links are set up: binding resolves names and ids
  // against the registry and the tree. It also runs one frame of 33,000 microseconds, so time has
  // already passed when a test takes over.
  void Bind() {
    TEObjectList list;
    for (TERef& ref : roots) list.Add(ref.Get());
    manager.Bind(&list, &names);
    for (TERef& ref : roots) ref.As<TintComponent>()->SetVisible(true);
    Frame();
  }
  // Times are in microseconds; the default is about one frame at 30 a second. The running clock
  // and the step are passed on together, so they always agree.
  void Frame(int64_t elapsed = 33000) {
    now += elapsed;
    manager.Update(now, elapsed);
  }
  // Draws the tree and answers the calls it queued.
  std::vector<Call> Draw() {
    TintRenderContext context;
    manager.RenderTree(context);
    std::vector<Call> calls;
    const TEObjectList& queue = manager.GetBatcher()->GetQueue();
    // Nothing empties the queue between drawings, so reading resumes at the end of the last one.
    // Starting at 0 would count old calls again.
    for (int32_t i = seen; i < queue.GetCount(); ++i) {
      auto* call = static_cast<TintResourceManagerRenderCall*>(queue.GetItem(i));
      Call out{call->IsGlyph(), "", call->x, call->y};
      if (!call->IsGlyph()) out.image = static_cast<TintResourceManagerRenderCallImage*>(call)->image.CStr();
      calls.push_back(out);
    }
    seen = queue.GetCount();
    return calls;
  }
  // Hands a direction straight to one control, bypassing the manager's choice of target. The
  // result says whether that control claimed the event; a step of 0 stands for letting go.
  bool Pad(TintComponent* target, int32_t dy) {
    TintComponent* claim = nullptr;
    TintPadEvent event;
    event.dy = dy;
    event.direction = 1;
    target->OnPadDirection(&claim, 0, dy, &event);
    return claim == target;
  }

  TintManager manager;
  TREResourceManager names;
  FT_Library library = nullptr;
  TERef font;
  std::vector<TERef> images;
  std::vector<TERef> roots;
  int64_t now = 0;
  int32_t seen = 0;
};

// Writes the kind of each notice into one list, so a test can check the order across several
// listener lists as well as the number.
struct Counter {
  std::vector<std::string> calls;
  static void Change(void* self, void*) { static_cast<Counter*>(self)->calls.push_back("change"); }
  static void Activate(void* self, void*) { static_cast<Counter*>(self)->calls.push_back("activate"); }
  static void Reselect(void* self, void*) { static_cast<Counter*>(self)->calls.push_back("reselect"); }
};

// --- Scroll control -------------------------------------------------------------------------------

TEST_F(ScrollWidgets, TheThreeScrollClassesComeFromTheRegistryWithTheirDefaults) {
  const struct {
    uint32_t id;
    const char* word;
  } cases[] = {{0x710016, ""}, {0x710017, "VScrollBar"}, {0x71002b, "HScrollBar"}};
  for (const auto& c : cases) {
    // A fresh holder for each round, so that the object made for one class is let go before the
    // next is created.
    TERef made;
    ASSERT_GE(CreateObjectByClassId(c.id, made), 0) << std::hex << c.id;
    auto* bar = made.As<TintScrollControl>();
    ASSERT_TRUE(bar && bar->IsKindOf(TintScrollControl::kClassId));
    EXPECT_STREQ(bar->GetTypeWord(), c.word);
    EXPECT_EQ(bar->position, 0);
    EXPECT_EQ(bar->min, 0);
    EXPECT_EQ(bar->max, 10);
    EXPECT_EQ(bar->tabSize, 1);
    EXPECT_EQ(bar->smallChange, 1);
    EXPECT_EQ(bar->largeChange, 10);
    EXPECT_EQ(bar->labelDisplay, 0);
    EXPECT_EQ(bar->GetLabel(), nullptr);
    EXPECT_EQ(bar->labelId, -1);
  }
}

TEST_F(ScrollWidgets, ClampPositionKeepsTheRangeInvariants) {
  // The last allowed position is Max + 1 - TabSize. In the fourth case that is 10 + 1 - 4 = 7, so
  // 9 is pulled back to 7. In the second, 0 to 10 has 11 positions, so a tab of 20 is cut to 11
  // and only position 0 is left.
  const struct {
    int32_t position, min, max, tabSize;
    int32_t outPosition, outMax, outTabSize;
  } cases[] = {
      {0, 5, 2, 1, 5, 5, 1},     // Max below Min becomes Min
      {5, 0, 10, 20, 0, 10, 11},  // a tab beyond the range is cut, Position to Min
      {-3, 0, 10, 1, 0, 10, 1},   // below Min
      {9, 0, 10, 4, 7, 10, 4},    // past the end
      {4, 0, 10, 0, 4, 10, 0},    // a tab below 1 stays as stored
  };
  auto* bar = MakeBar<TintVScrollBar>(0, 0, 20, 300);
  for (const auto& c : cases) {
    // The fields are plain and take any value, so an inconsistent set can stand until the range is
    // clamped explicitly.
    bar->position = c.position;
    bar->min = c.min;
    bar->max = c.max;
    bar->tabSize = c.tabSize;
    bar->ClampPosition();
    EXPECT_EQ(bar->position, c.outPosition) << c.position << " " << c.tabSize;
    EXPECT_EQ(bar->max, c.outMax);
    EXPECT_EQ(bar->tabSize, c.outTabSize);
  }
}

TEST_F(ScrollWidgets, ScrollForwardAtTheEndArmsTheRepeatButNeitherMovesNorNotifies) {
  auto* bar = MakeBar<TintVScrollBar>(0, 0, 20, 300);
  Counter counter;
  bar->changeListeners.Add(&counter, Counter::Change);
  Bind();
  // 10 is the last position for a Max of 10 and a tab of 1, so there is no room for the step. The
  // press is recorded all the same, with the long first delay.
  bar->position = 10;
  bar->ScrollForward(1);
  EXPECT_EQ(bar->position, 10);
  EXPECT_TRUE(bar->IsForwardPressed());
  EXPECT_EQ(bar->GetRepeatCountdown(), 1000000);
  EXPECT_TRUE(counter.calls.empty());
  bar->position = 3;
  // The arrow still counts as pressed from the call above, which is why this step arms the short
  // interval. It is also the only one of the two that moves, hence the single notice.
  bar->ScrollForward(1);
  EXPECT_EQ(bar->position, 4);
  EXPECT_EQ(bar->GetRepeatCountdown(), 250000);  // already pressed: the interval
  EXPECT_EQ(counter.calls.size(), 1u);
}

TEST_F(ScrollWidgets, AHeldArrowStepsSmallThenLargeAfterTheDelayThenEveryInterval) {
  auto* bar = MakeBar<TintVScrollBar>(100, 100, 20, 400);
  // A range far larger than the steps taken, so that clamping cannot hide a wrong step.
  bar->max = 1000;
  Bind();
  ASSERT_EQ(bar->GetImageMode(), 0);
  // The bottom arrow (increment) is the last 20 pixels.
  manager.PointerDown(1, 110, 490);
  EXPECT_EQ(bar->position, 1);
  // 10,000 microseconds short of the full delay, and the next frame supplies exactly those; the
  // same pair then tests the 250,000 interval.
  Frame(990000);
  EXPECT_EQ(bar->position, 1);
  Frame(10000);
  EXPECT_EQ(bar->position, 11);
  Frame(240000);
  EXPECT_EQ(bar->position, 11);
  Frame(10000);
  EXPECT_EQ(bar->position, 21);
  Frame(250000);
  EXPECT_EQ(bar->position, 31);
  manager.PointerUp(1, 110, 490);
  // Longer than either wait, to show that the release really ended the repeat.
  Frame(1000000);
  EXPECT_EQ(bar->position, 31);
  EXPECT_EQ(bar->GetRepeatCountdown(), 0);
}

TEST_F(ScrollWidgets, ATrackPressPagesByAtMostLargeChangeAndStopsAtTheClick) {
  auto* bar = MakeBar<TintVScrollBar>(100, 100, 20, 420);
  bar->max = 99;
  Bind();
  // Track 120-500 (380 px) over 100 positions: y 462 is position 90.
  const TintScrollControl::Track t = bar->GetTrack();
  ASSERT_EQ(t.s, 120);
  ASSERT_EQ(t.e, 500);
  manager.PointerDown(1, 110, 462);
  EXPECT_TRUE(bar->IsPaging());
  // The first page is turned by the press, without waiting for a frame.
  EXPECT_EQ(bar->position, 10);
  // Eight more pages reach 90. Twenty intervals leave time to spare even if the first page waits
  // out the whole delay, so the remaining frames show that paging stops at the click and does not
  // swing around it.
  for (int32_t i = 0; i < 20; ++i) Frame(250000);
  EXPECT_EQ(bar->position, 90);
  manager.PointerUp(1, 110, 462);
  EXPECT_FALSE(bar->IsPaging());
}

TEST_F(ScrollWidgets, DraggingTheTabKeepsTheGrabOffsetAndMovesTheList) {
  auto* bar = MakeBar<TintVScrollBar>(100, 100, 20, 420);
  bar->max = 99;
  bar->tabSize = 10;
  Bind();
  const TintScrollControl::Track t = bar->GetTrack();
  // Presses 5 pixels into the tab; the moves below carry the same 5, so the tab should follow
  // without jumping to the pointer.
  manager.PointerDown(1, 110, t.a + 5);
  EXPECT_TRUE(bar->IsDragging());
  EXPECT_EQ(bar->position, 0);  // a press on the tab does not move it
  // The distance the tab can travel along the track.
  const int32_t free = (t.e - t.s) - (t.b - t.a);
  manager.PointerMove(110, t.s + 5 + free / 2);
  // Half the travel gives 50, half of the 100 positions, and not half of the last allowed
  // position, 90.
  EXPECT_EQ(bar->position, 50);
  // Far below the bar: a drag goes on outside the control, and only the range stops it.
  manager.PointerMove(110, 2000);
  EXPECT_EQ(bar->position, 90);  // clamped to Max + 1 - TabSize
  manager.PointerUp(1, 110, 2000);
  EXPECT_FALSE(bar->IsDragging());
}

TEST_F(ScrollWidgets, ABarWithoutArrowsIgnoresPressesButAnswersThePad) {
  auto* bar = MakeBar<TintVScrollBar>(100, 100, 20, 400, false);
  Bind();
  // Without arrow images the bar is in mode 2, in which the press below must leave the position
  // alone.
  ASSERT_EQ(bar->GetImageMode(), 2);
  manager.PointerDown(1, 110, 480);
  manager.PointerUp(1, 110, 480);
  EXPECT_EQ(bar->position, 0);
  bar->SetFocused(true);
  EXPECT_TRUE(Pad(bar, 1));
  EXPECT_EQ(bar->position, 1);
  EXPECT_TRUE(Pad(bar, -1));
  EXPECT_EQ(bar->position, 0);
  // Letting go is not claimed, but it still ends the repeat that the last step armed.
  EXPECT_FALSE(Pad(bar, 0));
  EXPECT_EQ(bar->GetRepeatCountdown(), 0);
}

TEST_F(ScrollWidgets, ATabSizeBelowOneIsOneInTheGeometry) {
  auto* bar = MakeBar<TintVScrollBar>(100, 100, 20, 420);
  bar->max = 99;
  Bind();
  // A position in the middle of the range, so that neither end of the track can mask a difference
  // in the tab's place.
  bar->position = 40;
  bar->tabSize = 1;
  const TintScrollControl::Track one = bar->GetTrack();
  for (int32_t size : {0, -5}) {
    bar->tabSize = size;
    const TintScrollControl::Track t = bar->GetTrack();
    EXPECT_EQ(t.a, one.a) << size;
    EXPECT_EQ(t.b, one.b) << size;
    // The geometry treats the size as 1 without correcting the stored value, in line with what
    // clamping does.
    EXPECT_EQ(bar->tabSize, size);
  }
}

TEST_F(ScrollWidgets, TheLabelShowsPositionAndMax) {
  auto* label = Make<TintLabel>("Value", 0, 0, 100, 40, Root());
  label->SetId(7);
  auto* bar = MakeBar<TintHScrollBar>(100, 100, 400, 20);
  // The bar finds its label by this id while binding, so it must be set before that. Its default
  // of -1 means no label.
  bar->labelId = 7;
  bar->labelDisplay = 2;
  bar->position = 3;
  Bind();
  ASSERT_EQ(bar->GetLabel(), label);
  // The position was written directly; clamping is what brings the label's text up to date here.
  bar->ClampPosition();
  char text[32] = {};
  ASSERT_TRUE(label->text.ToUtf8(text, sizeof text));
  EXPECT_STREQ(text, "3/10");
  // Display 2 shows position and Max, display 1 the position alone. The step from 3 to 4 rewrites
  // the text in the new form.
  bar->labelDisplay = 1;
  bar->ScrollForward(1);
  ASSERT_TRUE(label->text.ToUtf8(text, sizeof text));
  EXPECT_STREQ(text, "4");
}

TEST_F(ScrollWidgets, AStepBackReleasesTheForwardArrow) {
  auto* bar = MakeBar<TintVScrollBar>(0, 0, 20, 300);
  Bind();
  bar->position = 5;
  bar->ScrollForward(1);
  ASSERT_TRUE(bar->IsForwardPressed());
  // The two pressed flags exclude each other. A change of direction must not inherit the short
  // interval, or the opposite arrow would start repeating at full speed.
  bar->ScrollBack(1);
  EXPECT_FALSE(bar->IsForwardPressed());
  EXPECT_TRUE(bar->IsBackPressed());
  // A new press: the delay again, not the interval.
  EXPECT_EQ(bar->GetRepeatCountdown(), 1000000);
  bar->ScrollForward(1);
  EXPECT_FALSE(bar->IsBackPressed());
  EXPECT_EQ(bar->GetRepeatCountdown(), 1000000);
}

// What the bars queue, by image name: both arrows' plain looks, the track,
// and the tab or (focused) the lit tab, in modes 0 and 2.
TEST_F(ScrollWidgets, BarsDrawTheirPiecesByModeAndHighlight) {
  AddImages("LIT", 3, 20, 10);
  auto* across = MakeBar<TintHScrollBar>(100, 100, 400, 20);
  auto* bare = MakeBar<TintHScrollBar>(100, 200, 400, 20, false);
  auto* down = MakeBar<TintVScrollBar>(600, 100, 20, 400);
  // The lit tab images are linked before binding, like all the others.
  for (TintScrollControl* bar : {static_cast<TintScrollControl*>(across), static_cast<TintScrollControl*>(bare),
                                 static_cast<TintScrollControl*>(down)})
    bar->ilTabHighlighted.SetTargetByName("[UI]LIT\\0");
  Bind();
  ASSERT_EQ(across->GetImageMode(), 0);
  ASSERT_EQ(bare->GetImageMode(), 2);
  ASSERT_EQ(down->GetImageMode(), 0);
  // Every call draws the tree afresh and counts only what that drawing queued, so each check below
  // stands for a rendering of its own.
  const auto drawn = [&](const std::string& prefix) {
    int32_t n = 0;
    for (const Call& call : Draw()) n += call.image.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  };
  // Two, from the horizontal bar and the vertical bar with arrows; the bare one has none.
  EXPECT_EQ(drawn("[UI]INC\\0"), 2);
  EXPECT_EQ(drawn("[UI]DEC\\0"), 2);
  EXPECT_EQ(drawn("[UI]INC\\1") + drawn("[UI]DEC\\1"), 0);
  // At least one piece for each of the three bars. The number is left open because a track may be
  // filled with several pieces.
  EXPECT_GE(drawn("[UI]TRACK\\0"), 3);
  EXPECT_EQ(drawn("[UI]LIT"), 0);
  EXPECT_GT(drawn("[UI]TAB"), 0);
  for (TintScrollControl* bar : {static_cast<TintScrollControl*>(across), static_cast<TintScrollControl*>(bare),
                                 static_cast<TintScrollControl*>(down)})
    bar->SetFocused(true);
  // Focus swaps the plain tab for the lit one; the two are never drawn together.
  EXPECT_EQ(drawn("[UI]TAB"), 0);
  EXPECT_GT(drawn("[UI]LIT"), 0);
}

// The bar effects' strengths from the position 25 of 0-100, with and
// without a centre effect.
class BarEffects : public ScrollWidgets {
 protected:
  void Check(bool centre) {
    // The bar is named Bar, and the names of the effects below start with that; nothing else in
    // the test ties them to it.
    auto* bar = MakeBar<TintHScrollBar>(100, 100, 400, 20);
    bar->max = 100;
    bar->position = 25;
    auto* left = Make<TintFX>("BarBarFX", 0, 0, 10, 10, Root());
    auto* right = Make<TintFX>("BarBarFXRight", 0, 0, 10, 10, Root());
    TintFX* middle = centre ? Make<TintFX>("BarBarFXCenter", 0, 0, 10, 10, Root()) : nullptr;
    Bind();
    Frame();
    // Makes sure the bar has found its effect, so a wrong strength below is not just a missing
    // link.
    ASSERT_EQ(bar->GetFX(5), left);
    if (centre) {
      // The position is a quarter of the way. With a centre effect each half of the range fades
      // between two neighbours: left 1 - 2 x 0.25 = 0.5, centre 2 x 0.25 = 0.5, right 0.
      EXPECT_FLOAT_EQ(left->GetStrength(), 0.5f);
      EXPECT_FLOAT_EQ(middle->GetStrength(), 0.5f);
      EXPECT_FLOAT_EQ(right->GetStrength(), 0.0f);
    } else {
      // Without one, left and right share the whole range: 1 - 0.25 and 0.25.
      EXPECT_FLOAT_EQ(left->GetStrength(), 0.75f);
      EXPECT_FLOAT_EQ(right->GetStrength(), 0.25f);
    }
  }
};

TEST_F(BarEffects, LeftAndRightShareTheRange) { Check(false); }
TEST_F(BarEffects, ACentreEffectTakesTheMiddle) { Check(true); }

TEST_F(ScrollWidgets, TheHorizontalBarsArrowsTakeOnlyTheFirstButtonWhileEnabled) {
  auto* bar = MakeBar<TintHScrollBar>(100, 100, 400, 20);
  Bind();
  // The bar covers x 100 to 500 with 20-pixel arrows, so 105 and 490 hit the arrows and 300 the
  // middle of the track. That click lies near position 50, far enough for a full page from 5 to
  // 15.
  const struct {
    int32_t button, x;
    bool enabled;
    int32_t position;
  } cases[] = {
      {1, 490, true, 6},   // the right arrow: forward
      {1, 105, true, 4},   // the left arrow: back
      {2, 490, true, 5},   // another button
      {1, 490, false, 5},  // disabled
      {1, 300, true, 15},  // the track past the tab: a page forward (LargeChange 10, clamped by the click)
  };
  for (const auto& c : cases) {
    // Every case starts again from the same state, and the release at its end keeps a held press
    // from reaching the next one.
    bar->max = 100;
    bar->position = 5;
    bar->SetEnabled(c.enabled);
    manager.PointerDown(c.button, c.x, 110);
    manager.PointerUp(c.button, c.x, 110);
    EXPECT_EQ(bar->position, c.position) << c.button << " " << c.x << " " << c.enabled;
  }
}

TEST_F(ScrollWidgets, AHeldArrowPausesOffItAndResumesOnReturn) {
  auto* bar = MakeBar<TintVScrollBar>(100, 100, 20, 400);
  bar->max = 1000;
  Bind();
  manager.PointerDown(1, 110, 490);
  ASSERT_EQ(bar->position, 1);
  manager.PointerMove(110, 300);  // onto the track
  EXPECT_FALSE(bar->IsForwardPressed());
  // Twice the first delay passes without a step. The track under the pointer does not start paging
  // either, since the press belongs to the arrow.
  Frame(2000000);
  EXPECT_EQ(bar->position, 1);
  manager.PointerMove(110, 490);  // back onto the held arrow: the next update steps
  EXPECT_TRUE(bar->IsForwardPressed());
  // An ordinary short frame is enough, as the wait is not started over; the step is the repeat's
  // LargeChange, 1 to 11.
  Frame();
  EXPECT_EQ(bar->position, 11);
}

TEST_F(ScrollWidgets, OnlyTheHorizontalBarTakesTheArrowKeys) {
  auto* across = MakeBar<TintHScrollBar>(100, 100, 400, 20);
  Bind();
  across->position = 5;
  across->SetFocused(true);
  // 0x27 and 0x25 are the Windows codes for the right and left arrow keys. The manager reports
  // whether a control took the key.
  EXPECT_TRUE(manager.KeyDown(0x27, 0));
  EXPECT_EQ(across->position, 6);
  manager.KeyUp(0x27, 0);
  EXPECT_EQ(across->GetRepeatCountdown(), 0);
  EXPECT_TRUE(manager.KeyDown(0x25, 0));
  EXPECT_EQ(across->position, 5);
  manager.KeyUp(0x25, 0);
  across->SetFocused(false);
  // The same key without focus is refused and moves nothing.
  EXPECT_FALSE(manager.KeyDown(0x27, 0));
  EXPECT_EQ(across->position, 5);
  TintVScrollBar down;
  down.AddRef();
  down.SetFocused(true);
  TintComponent* claim = nullptr;
  int32_t key = 0x28;
  // The down arrow goes directly to a focused vertical bar, so an empty claim shows that the bar
  // itself declines it, not that the manager chose another target.
  down.OnKeyDown(&claim, &key, 0);
  EXPECT_EQ(claim, nullptr);
  EXPECT_EQ(down.position, 0);
}

TEST_F(ScrollWidgets, ATabLongerThanTheTrackEndsAtTheTracksEnd) {
  // Arrows of 20 on a 50-pixel bar leave a track of 10 for a tab of 20.
  auto* bar = MakeBar<TintVScrollBar>(100, 100, 20, 50);
  Bind();
  const TintScrollControl::Track t = bar->GetTrack();
  ASSERT_EQ(t.e - t.s, 10);
  EXPECT_EQ(t.b, t.e);
  EXPECT_EQ(t.a, t.e - t.g);
}

// --- List box -------------------------------------------------------------------------------------

class Lists : public ScrollWidgets {
 protected:
  // A list box 400 x 4 rows (row height 32) with a bar of id 9.
  void MakeList(int32_t rows, bool withBar = true) {
    // 128 pixels hold four rows of 32, the font's 30 plus the default spacing of 2. Many numbers
    // below follow from these four visible rows.
    list = Make<TintListBox>("List", 100, 100, 400, 128, Root());
    list->fontLink.SetTargetByName("[UI]FONT");
    if (withBar) {
      bar = MakeBar<TintVScrollBar>(0, 0, 20, 100);
      bar->SetId(9);
      // Only the id is stored; binding, at the end of this helper, turns it into the attached bar.
      list->scrollBarId = 9;
    }
    for (int32_t i = 0; i < rows; ++i) list->AddItemUtf8(("Row " + std::to_string(i)).c_str());
    Bind();
    Frame();
  }
  TintListBox* list = nullptr;
  TintVScrollBar* bar = nullptr;
};

TEST_F(Lists, MaxEntriesDropsTheOldest) {
  // A limit of 3 drops "a" when "d" arrives, so "b" comes first. 0 and -1 both mean no limit.
  const struct {
    int32_t maxEntries, count;
    const char16_t* first;
  } cases[] = {{3, 3, u"b"}, {-1, 4, u"a"}, {0, 4, u"a"}};
  for (const auto& c : cases) {
    TintListBox box;
    box.maxEntries = c.maxEntries;
    for (const char* row : {"a", "b", "c", "d"}) box.AddItemUtf8(row);
    EXPECT_EQ(box.GetRowCount(), c.count) << c.maxEntries;
    EXPECT_EQ(std::u16string(box.text.GetString(0)->GetWideText()), c.first) << c.maxEntries;
  }
}

TEST_F(Lists, TheBarMirrorsTheRowsAndHidesWhenAllFit) {
  MakeList(10);
  ASSERT_EQ(list->GetScrollBar(), bar);
  EXPECT_EQ(list->VisibleRows(), 4);
  EXPECT_EQ(bar->min, 0);
  // Max is the last row's index and the tab is the number of visible rows, so the last position is
  // 9 + 1 - 4 = 6, the top row at which the final page is full.
  EXPECT_EQ(bar->max, 9);
  EXPECT_EQ(bar->tabSize, 4);
  EXPECT_TRUE(bar->IsVisible());
  // Inside the list's right edge.
  EXPECT_EQ(bar->GetLeft(), 100 + 400 - 20);
  EXPECT_EQ(bar->GetTop(), 100);
  EXPECT_EQ(bar->GetHeight(), 128);
  // Removing rows pulls the top row back up.
  list->SetTopRow(6);
  for (int32_t i = 0; i < 7; ++i) list->text.RemoveAt(0);
  // The rows were removed directly from the text, behind the list's back, so the list has to be
  // told.
  list->InvalidateLayout();
  Frame();
  EXPECT_EQ(list->GetTopRow(), 0);
  EXPECT_FALSE(bar->IsVisible());
}

TEST_F(Lists, AScrollBarIdOnAnotherKindIsNotFound) {
  auto* label = Make<TintLabel>("NotABar", 0, 0, 10, 10, Root());
  label->SetId(9);
  MakeList(10, false);
  list->scrollBarId = 9;
  // Repeats the search for the bar now that the id is set. The label has the right id but the
  // wrong kind, so the list drops the id to -1.
  list->SetParent(&names, Root(), &manager);
  EXPECT_EQ(list->GetScrollBar(), nullptr);
  EXPECT_EQ(list->scrollBarId, -1);
}

TEST_F(Lists, StepsWrapAroundAndTheBarFollows) {
  MakeList(10);
  Counter counter;
  list->changeListeners.Add(&counter, Counter::Change);
  // Nothing is selected yet, and a step up from there goes to the last row. Row 9 is shown at the
  // bottom of the window, so the top row becomes 9 - 3 = 6.
  list->StepUp();
  EXPECT_EQ(list->GetSelected(), 9);
  EXPECT_EQ(list->GetTopRow(), 6);
  EXPECT_EQ(bar->position, 6);
  list->StepDown();
  EXPECT_EQ(list->GetSelected(), 0);
  EXPECT_EQ(list->GetTopRow(), 0);
  EXPECT_EQ(counter.calls.size(), 2u);
  // The bar's SmallChange is the step, clamped at the last row.
  bar->smallChange = 5;
  list->Select(7);
  // 7 + 5 would be 12, which is cut to 9 instead of wrapping. Wrapping happens only when the step
  // starts on the last row, as above.
  list->StepDown();
  EXPECT_EQ(list->GetSelected(), 9);
}

TEST_F(Lists, ThePadStepsTheFocusedListAndTheAttachedBarIgnoresIt) {
  MakeList(10);
  list->SetFocused(true);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(Pad(list, 1));
    // Lets go after every press, so each of the four is a separate step and no repeat is involved.
    // The first one selects row 0, hence row 3 at the end.
    Pad(list, 0);
  }
  EXPECT_EQ(list->GetSelected(), 3);
  bar->SetFocused(true);
  // A bar that belongs to a list leaves the pad to the list, even when it has the focus itself.
  EXPECT_FALSE(Pad(bar, 1));
  EXPECT_EQ(bar->position, 0);
}

TEST_F(Lists, HoldingDownRepeatsAfterTheDelayThenEveryInterval) {
  MakeList(30);
  list->SetFocused(true);
  EXPECT_TRUE(manager.KeyDown(0x28, 0));
  // The press selects the first row at once; the long delay starts from there, and the short
  // interval only after the first repeat.
  EXPECT_EQ(list->GetSelected(), 0);
  Frame(999000);
  EXPECT_EQ(list->GetSelected(), 0);
  Frame(1000);
  EXPECT_EQ(list->GetSelected(), 1);
  Frame(250000);
  EXPECT_EQ(list->GetSelected(), 2);
  manager.KeyUp(0x28, 0);
  Frame(1000000);
  EXPECT_EQ(list->GetSelected(), 2);
}

TEST_F(Lists, ClickingTheSelectedRowOnlyReselects) {
  MakeList(10);
  Counter counter;
  list->changeListeners.Add(&counter, Counter::Change);
  list->activateListeners.Add(&counter, Counter::Activate);
  list->reselectListeners.Add(&counter, Counter::Reselect);
  // Row 2 of the window: y 100 + 2 x 32 + 10.
  manager.PointerDown(1, 200, 174);
  EXPECT_EQ(list->GetSelected(), 2);
  // The order matters: listeners hear of the new selection before they are asked to act on it.
  EXPECT_EQ(counter.calls, (std::vector<std::string>{"change", "activate"}));
  counter.calls.clear();
  // A second press on the same row tells only the reselect listeners, so a repeated click does not
  // look like a change or an activation.
  manager.PointerDown(1, 200, 174);
  EXPECT_EQ(counter.calls, (std::vector<std::string>{"reselect"}));
  // Below the rows: nothing.
  counter.calls.clear();
  manager.PointerDown(1, 200, 1000);
  EXPECT_TRUE(counter.calls.empty());
}

TEST_F(Lists, DraggingTheBarScrollsTheList) {
  MakeList(20);
  Counter counter;
  list->changeListeners.Add(&counter, Counter::Change);
  const TintScrollControl::Track t = bar->GetTrack();
  manager.PointerDown(1, bar->GetScreenLeft() + 5, t.a + 2);
  // Past the end of the track, so the bar stops at its last position: 19 + 1 - 4 = 16 for 20 rows
  // and 4 visible.
  manager.PointerMove(bar->GetScreenLeft() + 5, t.e + 50);
  manager.PointerUp(1, bar->GetScreenLeft() + 5, t.e + 50);
  EXPECT_EQ(bar->position, 16);
  EXPECT_EQ(list->GetTopRow(), 16);
  // Scrolling through the bar also reaches the list's change listeners, so being called does not
  // prove that another row was selected.
  EXPECT_FALSE(counter.calls.empty());
}

TEST_F(Lists, ClearItemsEmptiesTheRowsAndItemSpacingRelaysOut) {
  MakeList(10);
  list->ClearItems();
  EXPECT_EQ(list->GetRowCount(), 0);
  EXPECT_FALSE(list->IsLayoutValid());
  Frame();
  // The layout has to be valid again here, or the next check could not tell that the property made
  // it invalid.
  ASSERT_TRUE(list->IsLayoutValid());
  ASSERT_TRUE(SetObjectProperty(list, "ItemSpacing", PropertyWordFromInt(6)));
  EXPECT_EQ(list->itemSpacing, 6);
  EXPECT_FALSE(list->IsLayoutValid());
  Frame();
  // The font's 30 plus the new spacing of 6.
  EXPECT_EQ(list->GetRowHeight(), 36);
}

TEST_F(Lists, TheSelectedRowPulsesAndRestartsOnFocus) {
  MakeList(10);
  list->fontData.color = static_cast<int32_t>(0xFF000000u);
  list->fontData.colorSelected = static_cast<int32_t>(0xFFFFFFFFu);
  list->Select(1);
  list->SetFocused(true);
  EXPECT_EQ(list->GetPulseTime(), 0);
  EXPECT_EQ(list->SelectedColour(), 0xFFFFFFFFu);  // ColorSelected at the start
  // The pulse takes 1,000,000 microseconds, so this is its half, where the colour has gone all the
  // way from ColorSelected to Color.
  Frame(500000);
  EXPECT_EQ(list->GetPulseTime(), 500000);
  EXPECT_EQ(list->SelectedColour(), 0xFF000000u);  // Color at the half period
  list->SetFocused(false);
  // Gaining the focus sets the pulse back to 0, so a newly focused row starts in its full selected
  // colour.
  list->SetFocused(true);
  EXPECT_EQ(list->GetPulseTime(), 0);
}

TEST_F(Lists, DroppingTheBarForgetsItsId) {
  MakeList(10);
  ASSERT_EQ(list->scrollBarId, 9);
  list->SetScrollBar(nullptr);
  EXPECT_EQ(list->scrollBarId, -1);
  // Both sides of the link are cleared; a bar that still named the list would go on refusing the
  // pad.
  EXPECT_EQ(bar->GetAttachedList(), nullptr);
  list->SetScrollBar(bar);
  // The id is taken from the bar, so attaching by pointer and attaching by id leave the same
  // state.
  EXPECT_EQ(list->scrollBarId, 9);
  EXPECT_EQ(bar->GetAttachedList(), list);
}

// --- Memo -----------------------------------------------------------------------------------------

class Memos : public ScrollWidgets {
 protected:
  // Unlike the list helper this does not bind, so that a test can still set the indent, limit or
  // rolling before the text is first wrapped.
  TintMemo* MakeMemo(int32_t width, int32_t height, const std::vector<const char*>& entries, bool withBar = false) {
    memo = Make<TintMemo>("Memo", 100, 100, width, height, Root());
    memo->fontLink.SetTargetByName("[UI]FONT");
    if (withBar) {
      bar = MakeBar<TintVScrollBar>(0, 0, 20, 100);
      bar->SetId(9);
      memo->scrollBarId = 9;
    }
    for (const char* entry : entries) memo->AddItemUtf8(entry);
    return memo;
  }
  std::u16string Line(int32_t i) {
    const char16_t* text = memo->GetRows().GetString(i)->GetWideText();
    // A row without wide text counts as empty, since a string cannot be built from a null pointer.
    return text ? text : u"";
  }
  int32_t Width(const std::u16string& s) {
    // 30 is the text height the rows are laid out with; measuring at another height would make
    // every width check meaningless.
    return MeasureText(font.As<TREFont>(), reinterpret_cast<const uint16_t*>(s.c_str()), 30);
  }
  TintMemo* memo = nullptr;
  TintVScrollBar* bar = nullptr;
};

TEST_F(Memos, WrapsAtTheWidthAndCutsWordsWiderThanTheMemo) {
  MakeMemo(200, 300, {"one two three four five six seven", "Supercalifragilisticexpialidocious"});
  Bind();
  ASSERT_GT(memo->GetRowCount(), 3);
  for (int32_t i = 0; i < memo->GetRowCount(); ++i) EXPECT_LE(Width(Line(i)), 200) << i;
  // A continuation line does not start with the space it broke at.
  EXPECT_NE(Line(1)[0], u' ');
  // The rows are joined without a separator, so a word cut across two rows reads as one again and
  // its beginning and end can both be found.
  std::u16string joined;
  for (int32_t i = 0; i < memo->GetRowCount(); ++i) joined += Line(i);
  EXPECT_NE(joined.find(u"Supercali"), std::u16string::npos);
  EXPECT_NE(joined.find(u"docious"), std::u16string::npos);
}

TEST_F(Memos, AMemoNarrowerThanOneCharacterDropsTheWord) {
  MakeMemo(5, 300, {"WWW"});
  Bind();
  // The row itself remains, only without text, so a width too small for any character still ends
  // the wrapping.
  ASSERT_EQ(memo->GetRowCount(), 1);
  EXPECT_EQ(Line(0), u"");
}

TEST_F(Memos, ContinuationLinesHang34PixelsInAtHeight30) {
  EXPECT_EQ(TintMemo::IndentFor(30), 34);
  MakeMemo(220, 300, {"alpha beta gamma delta epsilon zeta eta theta"});
  memo->multiLineIndent = 1;
  Bind();
  ASSERT_GT(memo->GetRowCount(), 1);
  // The first line of an entry carries no indent mark; only the lines that continue it do.
  EXPECT_NE(Line(0).rfind(u"<T=", 0), 0u);
  for (int32_t i = 1; i < memo->GetRowCount(); ++i) {
    EXPECT_EQ(Line(i).rfind(u"<T=34>", 0), 0u) << i;
    // The indent counts towards the width.
    EXPECT_LE(34 + Width(Line(i).substr(6)), 220) << i;
  }
}

TEST_F(Memos, AnIndentedLineCutsAWordThatFitsOnlyWithoutTheIndent) {
  const std::u16string word = u"Supercalifragilistic";
  // Ten pixels more than the word, but 34 are needed beside the indent. The word fits a full line
  // and not a continuation line, so wrapping must measure against the narrower one and cut it.
  const int32_t width = Width(word) + 10;
  MakeMemo(width, 300, {"a Supercalifragilistic"});
  memo->multiLineIndent = 1;
  Bind();
  ASSERT_GE(memo->GetRowCount(), 3);
  EXPECT_EQ(Line(0), u"a");
  for (int32_t i = 1; i < memo->GetRowCount(); ++i) EXPECT_LE(34 + Width(Line(i).substr(6)), width) << i;
}

TEST_F(Memos, OverflowingLinesAreWrappedAgainBesideTheBar) {
  // Two entries with the same text, in a memo that is four rows high.
  std::vector<const char*> entries(2, "a b c d e f g h i j k l m n o p q r s t u v w x y z");
  MakeMemo(300, 128, entries, true);
  Bind();
  // Two entries on four rows: the entries alone exceed nothing, but the
  // lines do, so the width leaves the bar and 5 pixels.
  EXPECT_EQ(memo->GetWrapWidth(), 300 - 20 - 5);
  EXPECT_TRUE(bar->IsVisible());
  EXPECT_EQ(bar->max, memo->GetRowCount() - 1);
}

TEST_F(Memos, MaxEntriesTrimsEntriesNotLines) {
  MakeMemo(120, 300, {"first entry with many words in it", "second entry also long enough", "third"});
  memo->maxEntries = 2;
  // Brings the entries to four against a limit of two. The limit counts entries as they were
  // added, so the rows made by wrapping may still be more than two.
  memo->AddItemUtf8("fourth entry that wraps too");
  Bind();
  EXPECT_EQ(memo->text.GetCount(), 2);
  EXPECT_GT(memo->GetRowCount(), 2);
}

TEST_F(Memos, RollsAtHeightPerScrollTime) {
  MakeMemo(400, 300, {"line"});
  memo->autoScroll = 1;
  memo->scrollTime = 15.0f;
  Bind();
  // Binding has already run a frame, so the roll is no longer at 0 and only the difference can be
  // checked.
  const float before = memo->GetScrollOffset();
  Frame(1000000);
  // The speed is the height divided by the scroll time: 300 / 15 = 20 pixels a second.
  EXPECT_NEAR(memo->GetScrollOffset() - before, 20.0f, 0.01f);
  // One row of 32, plus a memo height before it and another after it, so the text enters and
  // leaves completely.
  EXPECT_EQ(memo->GetScrollSpan(), 1 * 32 + 2 * 300);
  // At offset 0 the text waits just below the bottom edge; past the span it
  // starts again.
  memo->ResetInput();
  int32_t first = 0, last = 0, offset = 0;
  memo->RollWindow(&first, &last, &offset);
  EXPECT_EQ(offset, 300);
  // The span (632 pixels) takes 31.6 seconds: rolled through only once the
  // roll starts again, and a reset starts the count afresh.
  EXPECT_TRUE(memo->IsRolling());
  // 31 seconds move the text 620 pixels, still short of 632; one more makes 640 and passes the
  // end.
  for (int32_t i = 0; i < 31; ++i) Frame(1000000);
  EXPECT_FALSE(memo->HasRolledThrough());
  Frame(1000000);
  EXPECT_TRUE(memo->HasRolledThrough());
  EXPECT_LT(memo->GetScrollOffset(), static_cast<float>(memo->GetScrollSpan()));
  memo->ResetInput();
  EXPECT_FALSE(memo->HasRolledThrough());
  memo->autoScroll = 0;
  EXPECT_FALSE(memo->IsRolling());
}

TEST_F(Memos, KeysScrollByLines) {
  std::vector<const char*> entries(12, "row");
  MakeMemo(300, 128, entries);
  Bind();
  memo->SetFocused(true);
  manager.KeyDown(0x28, 0);
  EXPECT_EQ(memo->GetTopRow(), 1);
  manager.KeyUp(0x28, 0);
  manager.KeyDown(0x26, 0);
  // The second press has nowhere to go: a memo stops at row 0, where a list's selection would wrap
  // round.
  manager.KeyDown(0x26, 0);
  EXPECT_EQ(memo->GetTopRow(), 0);
}

TEST_F(Memos, OnlyAShownRollingMemoRolls) {
  MakeMemo(400, 300, {"aa"});
  Bind();
  // The memo is updated directly with a clock of its own, so nothing but the three states tested
  // here decides whether it moves.
  int64_t at = 0;
  memo->Update(&at, 1000000);
  EXPECT_EQ(memo->GetScrollOffset(), 0.0f);  // not rolling
  memo->autoScroll = 1;
  memo->SetVisible(false);
  memo->Update(&at, 1000000);
  EXPECT_EQ(memo->GetScrollOffset(), 0.0f);  // hidden
  memo->SetVisible(true);
  memo->Update(&at, 1000000);
  EXPECT_GT(memo->GetScrollOffset(), 0.0f);
}

// An unrolled memo draws its rows where a list box draws the same rows.
TEST_F(Memos, StillRowsSitWhereTheListBoxPutsThem) {
  MakeMemo(400, 300, {"aa", "aa"});
  memo->itemSpacing = 6;
  // The list takes exactly the memo's place and settings, so the glyph positions can be compared
  // without any offset.
  auto* list = Make<TintListBox>("List", 100, 100, 400, 300, Root());
  list->fontLink.SetTargetByName("[UI]FONT");
  list->itemSpacing = 6;
  list->AddItemUtf8("aa");
  list->AddItemUtf8("aa");
  Bind();
  Frame();
  std::vector<Call> memoCalls, listCalls;
  // One of the two is hidden for each drawing, because both would otherwise queue glyphs that
  // cannot be told apart.
  list->SetVisible(false);
  for (const Call& call : Draw())
    if (call.glyph) memoCalls.push_back(call);
  list->SetVisible(true);
  memo->SetVisible(false);
  for (const Call& call : Draw())
    if (call.glyph) listCalls.push_back(call);
  // Two rows of two letters, so glyph 2 is the first of the second row. Its distance from glyph 0
  // is the row height, 30 + 6 = 36.
  ASSERT_EQ(memoCalls.size(), 4u);
  ASSERT_EQ(listCalls.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(memoCalls[i].y, listCalls[i].y) << i;
    EXPECT_EQ(memoCalls[i].x, listCalls[i].x) << i;
  }
  EXPECT_EQ(memoCalls[2].y - memoCalls[0].y, 36);
}

// --- Stored forms -------------------------------------------------------------------------------

using testsupport::ArchiveChunk;

TEST_F(ScrollWidgets, EachKindReadsItsArchivedFieldsByTheirIds) {
  // A link is stored as a chunk of its own that holds the image's name under id 20.
  const auto link = [](const char* name) { return ArchiveChunk().String(20, name); };
  TintVScrollBar bar;
  bar.AddRef();
  // Ids belong to the class that reads them: 61 is the lit tab image here but the item spacing in
  // a list box, and 64 the label display here but the bar's id there. They cannot be shared or
  // moved between classes.
  ASSERT_TRUE(testsupport::ReadArchive(bar, ArchiveChunk()
                                                .Chunk(50, link("[UI]TAB\\0"))
                                                .Chunk(53, link("[UI]TRACK\\0"))
                                                .Chunk(55, link("[UI]INC\\0"))
                                                .Chunk(56, link("[UI]DEC\\0"))
                                                .Int(57, 3)
                                                .Int(58, 1)
                                                .Int(59, 40)
                                                .Int(60, 5)
                                                .Chunk(61, link("[UI]LIT\\0"))
                                                .Int(62, 2)
                                                .Int(63, 8)
                                                .Int(64, 2)
                                                .Int(70, 12)
                                                .Bytes()));
  // The control is not bound, so only the stored names can be checked and not the images behind
  // them.
  EXPECT_STREQ(bar.ilTab.GetReference().CStr(), "[UI]TAB\\0");
  EXPECT_STREQ(bar.ilTrack.GetReference().CStr(), "[UI]TRACK\\0");
  EXPECT_STREQ(bar.ilIncrement.GetReference().CStr(), "[UI]INC\\0");
  EXPECT_STREQ(bar.ilDecrement.GetReference().CStr(), "[UI]DEC\\0");
  EXPECT_STREQ(bar.ilTabHighlighted.GetReference().CStr(), "[UI]LIT\\0");
  EXPECT_EQ(bar.position, 3);
  EXPECT_EQ(bar.min, 1);
  EXPECT_EQ(bar.max, 40);
  EXPECT_EQ(bar.tabSize, 5);
  EXPECT_EQ(bar.smallChange, 2);
  EXPECT_EQ(bar.largeChange, 8);
  EXPECT_EQ(bar.labelDisplay, 2);
  EXPECT_EQ(bar.labelId, 12);

  TintListBox list;
  list.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(list, ArchiveChunk()
                                                 .Int(61, 5)
                                                 .Byte(63, 2)
                                                 .Int(64, 9)
                                                 .Int(65, 3)
                                                 .Int(66, 4)
                                                 .Chunk(67, link("[UI]PICK\\0"))
                                                 .Int(69, 7)
                                                 .Bytes()));
  EXPECT_EQ(list.itemSpacing, 5);
  EXPECT_EQ(list.textAlignment, 2);
  EXPECT_EQ(list.scrollBarId, 9);
  EXPECT_EQ(list.textBorderWidth, 3);
  EXPECT_EQ(list.textBorderHeight, 4);
  EXPECT_STREQ(list.ilSelected.GetReference().CStr(), "[UI]PICK\\0");
  EXPECT_EQ(list.maxEntries, 7);

  TintMemo memo;
  memo.AddRef();
  // The memo's own fields, starting at 80, are read on their own here, without any of the fields
  // it has in common with the list.
  ASSERT_TRUE(testsupport::ReadArchive(memo, ArchiveChunk().Byte(80, 1).Byte(81, 1).Float(82, 7.5f).Bytes()));
  EXPECT_EQ(memo.multiLineIndent, 1);
  EXPECT_EQ(memo.autoScroll, 1);
  // Compared exactly, which is sound because 7.5 has an exact binary form, as have the other float
  // values in these tests.
  EXPECT_EQ(memo.scrollTime, 7.5f);

  // Absent ids keep the constructors' values.
  TintHScrollBar freshBar;
  freshBar.AddRef();
  TintMemo freshMemo;
  freshMemo.AddRef();
  // Each archive holds a single field, so every other value checked below must come from the
  // constructor and not be reset by reading.
  ASSERT_TRUE(testsupport::ReadArchive(freshBar, ArchiveChunk().Int(57, 2).Bytes()));
  ASSERT_TRUE(testsupport::ReadArchive(freshMemo, ArchiveChunk().Byte(80, 1).Bytes()));
  EXPECT_EQ(freshBar.max, 10);
  EXPECT_EQ(freshBar.tabSize, 1);
  EXPECT_EQ(freshBar.largeChange, 10);
  EXPECT_EQ(freshBar.labelId, -1);
  EXPECT_EQ(freshMemo.scrollTime, 15.0f);
  EXPECT_EQ(freshMemo.itemSpacing, 2);
  EXPECT_EQ(freshMemo.maxEntries, -1);
  EXPECT_EQ(freshMemo.scrollBarId, -1);
}

TEST_F(ScrollWidgets, AWrittenMemoReadsBackItsEntriesAndFields) {
  TintMemo memo;
  memo.AddRef();
  memo.AddItem(TELocalizedString::FromKey("First entry"));
  memo.AddItem(TELocalizedString::FromKey("Second"));
  memo.maxEntries = 4;
  memo.scrollBarId = 3;
  memo.autoScroll = 1;
  memo.scrollTime = 9.0f;
  // The memo is written and read without a font or a binding, so the entries travel as keys and
  // not as wrapped rows.
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(memo);
  TintMemo again;
  again.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(again, bytes));
  ASSERT_EQ(again.text.GetCount(), 2);
  // The second entry is checked, which shows that the order is kept as well as the number.
  EXPECT_STREQ(again.text.GetString(1)->GetKey().CStr(), "Second");
  EXPECT_EQ(again.maxEntries, 4);
  EXPECT_EQ(again.scrollBarId, 3);
  EXPECT_EQ(again.autoScroll, 1);
  EXPECT_EQ(again.scrollTime, 9.0f);
  // Cut short, the reader refuses it.
  const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
  TintMemo broken;
  broken.AddRef();
  EXPECT_FALSE(testsupport::ReadArchive(broken, cut));
}

}  // namespace scroll_list_memo_tests
