// The control kinds through the widget manager: layout, focus, fades, the
// drawing routines as queued into the batcher, and the label, buttons,
// panel, image, effect and edit controls on images and a TrueType font
// registered in a resource manager.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Text/EDictionary.h"
#include "effects/FXModule.h"
#include "effects/FXResource.h"
#include "effects/FXParticleSettings.h"
#include "platform/Path.h"
#include "render/Resources/REFont.h"
#include "render/Resources/REImage.h"
#include "render/Resources/REResourceManager.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"
#include "ui/Effect.h"
#include "ui/ResourceManager.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/CheckBox.h"
#include "ui/Widgets/Edit.h"
#include "ui/Widgets/FX.h"
#include "ui/Widgets/Image.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Panel.h"

namespace control_tests {

// A flat copy of a queued render call that tests can compare after the queue has moved on. The
// glyph flag says which of two fields is filled: a glyph has a size and an empty image name, an
// image has a name and size 0.
struct Call {
  bool glyph;
  std::string image;
  int32_t x, y, size;
  // Left, top, right, bottom, in screen pixels.
  int32_t clip[4];
  float scaleX, scaleY;
  // The top byte is the alpha, so tests on the colour proper mask it off.
  uint32_t colour;
};

// A manager on a 1920 x 1080 screen (canvas = screen) with images and a font
// in its resource source.
class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(RegisterWidgetClasses(), 0);
    // The manager and the resource manager are members, not heap objects; their own reference
    // keeps the count above zero while controls take and drop theirs.
    manager.AddRef();
    names.AddRef();
    manager.SetScreenSize(1920, 1080);
    manager.Activate();
    FT_Init_FreeType(&library);
    // The font path is given with a drive letter, which is mapped to the directory first. The font
    // file has to be installed there, or the assertion on loading ends the setup.
    plat::SetDriveMapping('W', "/usr/share/fonts/truetype/dejavu");
    font.Adopt(new TREFont);
    ASSERT_EQ(LoadFont(font.As<TREFont>(), nullptr, library, "W:\\DejaVuSans.ttf"), 0);
    ASSERT_EQ(names.RegisterResource(font.As<TEResource>(), "[UI]FONT", -1), 0);
  }
  void TearDown() override {
    // The controls go first, while the manager and the resource source they are bound to still
    // exist. The font's face must be released before the FreeType library is closed, because
    // closing the library destroys the faces that belong to it.
    for (TERef& ref : roots) ref.As<TintComponent>()->DetachAll();
    roots.clear();
    font.As<TREFont>()->ReleaseFace();
    font.ReleaseRef();
    images.clear();
    FT_Done_FreeType(library);
    ShutdownWidgetClasses();
  }

  // Images "[UI]<prefix>\first" ... of one size.
  void AddImages(const std::string& prefix, int32_t first, int32_t count, int32_t width, int32_t height) {
    // AddImages("FRAME", 0, 8, 60, 60) registers "[UI]FRAME\0" to "[UI]FRAME\7". The pictures get
    // a size and no pixels, which is enough since the tests look at queued calls and not at a
    // picture. The vector keeps them alive until the teardown.
    for (int32_t i = first; i < first + count; ++i) {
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
  T* Make(const char* name, int32_t left, int32_t top, int32_t width, int32_t height, TintComponent* parent = nullptr) {
    // The caller gets a borrowed pointer. The reference the control starts with goes to roots when
    // it has no parent; with a parent it is given up and the parent's child list keeps the
    // control.
    auto* control = new T;
    control->SetName(name);
    control->SetLeft(left);
    control->SetTop(top);
    control->SetWidth(width);
    control->SetHeight(height);
    control->SetVisible(true);
    if (parent) {
      // The owner has to be set before the release, or the release would destroy the control.
      control->SetOwner(parent);
      control->Release();
    } else {
      TERef ref;
      ref.Adopt(control);
      roots.push_back(ref);
    }
    return control;
  }

  // Binds the roots under the manager, shows them and runs a frame.
  void Bind() {
    // After this call links are resolved, the layout has run and a navigating panel has its first
    // tab stop focused, so tests can check those states at once. Controls made later are not in
    // the list.
    TEObjectList list;
    for (TERef& ref : roots) list.Add(ref.Get());
    manager.Bind(&list, &names);
    for (TERef& ref : roots) ref.As<TintComponent>()->SetVisible(true);
    Frame();
  }
  void Frame(int64_t elapsed = 33000) {
    // The running time and the elapsed time advance together, so a test that passes a larger step
    // moves both.
    now += elapsed;
    manager.Update(now, elapsed);
  }
  // Draws the tree and answers the calls it queued (without a device the
  // queue is kept, so only the calls after the last look are answered).
  std::vector<Call> Draw() {
    TintRenderContext context;
    // The first look throws away what earlier code left in the queue; the second returns just what
    // this drawing added.
    Queued();
    manager.RenderTree(context);
    return Queued();
  }
  // The member seen is a cursor into the queue, which is not emptied. A call reads from there to
  // the end and moves the cursor, so two calls in a row give an empty second result.
  std::vector<Call> Queued() {
    std::vector<Call> calls;
    const TEObjectList& queue = manager.GetBatcher()->GetQueue();
    for (int32_t i = seen; i < queue.GetCount(); ++i) {
      auto* call = static_cast<TintResourceManagerRenderCall*>(queue.GetItem(i));
      Call out{call->IsGlyph(), "", call->x, call->y, 0, {call->clip[0], call->clip[1], call->clip[2], call->clip[3]},
               call->scaleX, call->scaleY, call->colour};
      // The glyph flag decides the cast, as the two kinds of call carry different fields.
      if (call->IsGlyph()) out.size = static_cast<TintResourceManagerRenderCallGlyph*>(call)->fontSize;
      else out.image = static_cast<TintResourceManagerRenderCallImage*>(call)->image.CStr();
      calls.push_back(out);
    }
    seen = queue.GetCount();
    return calls;
  }
  static int32_t Glyphs(const std::vector<Call>& calls) {
    int32_t n = 0;
    for (const Call& call : calls) n += call.glyph ? 1 : 0;
    return n;
  }
  TREFont* Font() { return font.As<TREFont>(); }
  void SetFont(TintILFontLink& link) { link.SetTargetByName("[UI]FONT"); }

  TintManager manager;
  TREResourceManager names;
  FT_Library library = nullptr;
  TERef font;
  std::vector<TERef> images;
  std::vector<TERef> roots;
  int64_t now = 0;
  int32_t seen = 0;
};

// The listeners are plain functions, so the count lives in a global. It survives from one test to
// the next and has to be set to 0 before use.
int32_t g_clicks = 0;
void CountClick(void*, void*) { ++g_clicks; }
// Starts as true, so that a listener that never ran would fail the check for a lost focus.
bool g_focusedAtEnter = true;
void RecordEnter(void*, void* record) {
  // The record handed to the listener begins with the pointer to the control that sends it.
  g_focusedAtEnter = (*static_cast<TintControl**>(record))->IsFocused();
  ++g_clicks;
}

// --- Layout -----------------------------------------------------------------------------------

TEST_F(Controls, LayoutPlacesPanesAlignsAndKeepsAspect) {
  auto* parent = Make<TintControl>("Parent", 0, 0, 1000, 800);
  // The digit after the P in the name picks the pane. Split 3 halves the 1000 x 800 parent both
  // ways, so pane 4 starts at (500, 400); split 1 halves only the width, so pane 3 is the left
  // half and pane 2 starts at 500. A name without such a digit gets the first pane.
  struct Case {
    const char* name;
    int32_t split, alignW, alignH;
    // Zero means no fixed ratio.
    float aspect;
    int32_t height;
    int32_t left, top, width, heightOut;
  } cases[] = {
      // Stretched in both axes: the pane's rectangle.
      {"P3Menu", 3, 3, 3, 0, 10, 0, 400, 500, 400},
      {"P3Menu", 1, 3, 3, 0, 10, 0, 0, 500, 800},
      {"P2Menu", 1, 3, 3, 0, 10, 500, 0, 500, 800},
      {"P4", 3, 3, 3, 0, 10, 500, 400, 500, 400},
      {"Plain", 3, 3, 3, 0, 10, 0, 0, 500, 400},
      // Aspect 2 with Height 40 gives Width 80, whatever the right offset.
      {"Aspect", 0, 3, 0, 2, 40, 0, 0, 80, 40},
  };
  for (const Case& c : cases) {
    auto* child = Make<TintControl>(c.name, 0, 0, 10, c.height, parent);
    child->alignWidth = c.alignW;
    child->alignHeight = c.alignH;
    // The offset comes off a stretched width, 500 - 33 = 467, but not off a width that follows
    // from the ratio, which stays 2 * 40 = 80.
    child->alRightOffset = 33;
    child->LayoutWith(c.aspect, c.split);
    EXPECT_EQ(child->GetLeft(), c.left) << c.name << " " << c.split;
    EXPECT_EQ(child->GetTop(), c.top) << c.name << " " << c.split;
    if (c.aspect == 0) EXPECT_EQ(child->GetWidth(), c.width - 33) << c.name;
    else EXPECT_EQ(child->GetWidth(), c.width) << c.name;
    EXPECT_EQ(child->GetHeight(), c.heightOut) << c.name;
    // The parent held the only reference, so the child is gone after this line.
    parent->RemoveChild(child);
  }
  // An unaligned axis keeps its stored place under a split: laying out again
  // does not move it further.
  auto* stored = Make<TintControl>("P4Stored", 30, 40, 10, 10, parent);
  // Two layouts in a row: if the pane's origin of (500, 400) were added to the stored place, the
  // second one would show it.
  stored->LayoutWith(0, 3);
  stored->LayoutWith(0, 3);
  EXPECT_EQ(stored->GetLeft(), 30);
  EXPECT_EQ(stored->GetTop(), 40);
  // Centred in a parent 101 high: Top 40 for Height 20.
  auto* odd = Make<TintControl>("Odd", 0, 0, 100, 101);
  auto* centred = Make<TintControl>("Centred", 0, 0, 10, 20, odd);
  // The free space is 101 - 20 = 81, and its half of 40.5 is cut to 40.
  centred->alignHeight = 4;
  centred->Relayout();
  EXPECT_EQ(centred->GetTop(), 40);
  // Setting a percentage to its current value keeps the layout valid.
  ASSERT_TRUE(centred->IsLayoutValid());
  uint32_t bits = 0;
  float zero = 0.0f;
  // A float property travels as its bit pattern, not as a converted number, so the bits are copied
  // over.
  std::memcpy(&bits, &zero, sizeof bits);
  ASSERT_TRUE(SetObjectProperty(centred, "AlLeftPct", bits));
  EXPECT_TRUE(centred->IsLayoutValid());
  float ten = 10.0f;
  std::memcpy(&bits, &ten, sizeof bits);
  ASSERT_TRUE(SetObjectProperty(centred, "AlLeftPct", bits));
  EXPECT_FALSE(centred->IsLayoutValid());
}

TEST_F(Controls, ArchivedPlatformsAndAlignmentRead) {
  // The stored Visible byte is 1 in all the rows, so a hidden result comes from the platforms
  // value alone.
  const struct {
    int32_t platforms;
    bool visible;
  } cases[] = {{0, true}, {1, false}, {2, true}, {3, false}, {4, false}, {5, true}};
  for (const auto& c : cases) {
    TintControl control;
    control.AddRef();
    ASSERT_TRUE(testsupport::ReadArchive(
        control, testsupport::ArchiveChunk().Byte(27, 1).Int(140, 3).Float(148, 12.5f).Int(153, 7).Int(154, c.platforms)
                     .Bytes()));
    EXPECT_EQ(control.IsVisible(), c.visible) << c.platforms;
    EXPECT_EQ(control.alignWidth, 3);
    EXPECT_EQ(control.alLeftPct, 12.5f);
    EXPECT_EQ(control.GetTabOrder(), 7);
  }
}

// --- Focus and fades ------------------------------------------------------------------------

TEST_F(Controls, TabMovesFocusOnlyFromTheFocusedChildWithoutOtherModifiers) {
  auto* panel = Make<TintPanel>("Panel", 0, 0, 500, 500);
  // Value 2 makes the panel vertical: Down moves the focus, while Left passes through unclaimed.
  panel->gamepadNavigation = 2;
  TintButton* buttons[3];
  for (int32_t i = 0; i < 3; ++i) {
    buttons[i] = Make<TintButton>(("B" + std::to_string(i)).c_str(), 0, 100 * i, 100, 50, panel);
    // Tab orders start at 1 because a child with order 0 is not a stop.
    buttons[i]->SetTabOrder(i + 1);
  }
  Bind();
  ASSERT_TRUE(buttons[0]->IsFocused());
  // Key 0x09 is Tab. With modifier 2 the key is still claimed, yet the focus stays; modifier 1,
  // further down, goes backwards.
  EXPECT_TRUE(manager.KeyDown(0x09, 2));
  EXPECT_TRUE(buttons[0]->IsFocused());
  EXPECT_TRUE(manager.KeyDown(0x09, 0));
  EXPECT_TRUE(buttons[1]->IsFocused());
  EXPECT_FALSE(buttons[0]->IsFocused());
  EXPECT_TRUE(manager.KeyDown(0x09, 1));
  EXPECT_TRUE(buttons[0]->IsFocused());
  // Key 0x28 is the Down arrow, which takes the same step as Tab in a vertical panel.
  EXPECT_TRUE(manager.KeyDown(0x28, 0));
  EXPECT_TRUE(buttons[1]->IsFocused());
  EXPECT_FALSE(manager.KeyDown(0x25, 0));  // across a vertical panel
  // Without navigation neither Tab nor arrows move or are claimed.
  panel->gamepadNavigation = 0;
  EXPECT_FALSE(manager.KeyDown(0x09, 0));
  EXPECT_FALSE(manager.KeyDown(0x28, 0));
  EXPECT_TRUE(buttons[1]->IsFocused());
}

TEST_F(Controls, PanelFocusFollowsTabOrderWithWrapAndSkipsTheUnfocusable) {
  auto* panel = Make<TintPanel>("Panel", 0, 0, 500, 500);
  panel->gamepadNavigation = 2;
  // The orders are deliberately not the order of creation: the child at index 1 is the first stop.
  // The one with order 0 takes no part in the walk.
  const int32_t orders[] = {3, 1, 2, 0, 4, 5};
  TintControl* children[6];
  for (int32_t i = 0; i < 6; ++i) {
    children[i] = Make<TintButton>(("C" + std::to_string(i)).c_str(), 0, 0, 10, 10, panel);
    children[i]->SetTabOrder(orders[i]);
  }
  // Orders 4 and 5 belong to a hidden and a disabled child, which leaves 1, 2 and 3 as stops.
  children[4]->SetVisible(false);
  children[5]->SetEnabled(false);
  Bind();
  EXPECT_EQ(panel->GetFocusOrder(), 1);
  EXPECT_TRUE(children[1]->IsFocused());
  std::vector<int32_t> seen;
  for (int32_t i = 0; i < 3; ++i) {
    panel->FocusNext(false);
    seen.push_back(panel->GetFocusOrder());
  }
  // The step after 3 wraps to 1 instead of landing on 4 or 5.
  EXPECT_EQ(seen, (std::vector<int32_t>{2, 3, 1}));
  // Backwards from 1 wraps past the same two children and ends on 3.
  panel->FocusPrevious(false);
  EXPECT_EQ(panel->GetFocusOrder(), 3);
  EXPECT_EQ(panel->GetFocusedChild(), children[0]);
  int32_t focused = 0;
  for (TintControl* child : children) focused += child->IsFocused() ? 1 : 0;
  // Counting over all six children shows that the moves took the focus away from the earlier
  // holder.
  EXPECT_EQ(focused, 1);
  // FocusChild moves the focus to that child alone.
  panel->FocusChild(children[2]);
  EXPECT_TRUE(children[2]->IsFocused());
  EXPECT_FALSE(children[0]->IsFocused());
  EXPECT_EQ(panel->GetFocusOrder(), 2);
}

TEST_F(Controls, AHeldArrowRepeatsAtTheManagersDelayUntilReleased) {
  TintManagerSettings settings;
  settings.repeatDelay = 100000;
  manager.ApplySettings(settings);
  auto* panel = Make<TintPanel>("Panel", 0, 0, 500, 500);
  panel->gamepadNavigation = 2;
  for (int32_t i = 0; i < 3; ++i)
    Make<TintButton>(("C" + std::to_string(i)).c_str(), 0, 0, 10, 10, panel)->SetTabOrder(i + 1);
  Bind();
  ASSERT_TRUE(manager.KeyDown(0x28, 0));
  EXPECT_EQ(panel->GetFocusOrder(), 2);
  EXPECT_EQ(panel->GetRepeatTime(), 100000);
  // 60000 of the 100000 have passed, so nothing moves yet; the next frame's 40000 completes the
  // delay and takes the second step.
  Frame(60000);
  EXPECT_EQ(panel->GetFocusOrder(), 2);
  Frame(40000);
  EXPECT_EQ(panel->GetFocusOrder(), 3);
  Frame(100000);
  // The repeat wraps as a single key press does, from 3 back to 1.
  EXPECT_EQ(panel->GetFocusOrder(), 1);
  manager.KeyUp(0x28, 0);
  EXPECT_EQ(panel->GetRepeatTime(), 0);
  // Three delays' worth of time without a step: the release has cleared the countdown.
  Frame(300000);
  EXPECT_EQ(panel->GetFocusOrder(), 1);
}

TEST_F(Controls, LockAspectKeepsTheRatioWhateverTheLayoutAsks) {
  auto* parent = Make<TintControl>("Parent", 0, 0, 1000, 800);
  auto* panel = Make<TintPanel>("Panel", 0, 0, 200, 100, parent);
  // Switching the lock on takes the ratio from the current size, 200 / 100 = 2.
  ASSERT_TRUE(SetObjectProperty(panel, "LockAspect", 1));
  EXPECT_EQ(panel->GetAspect(), 2.0f);
  for (int32_t align = 1; align <= 4; ++align) {
    panel->alignWidth = align;
    panel->alignHeight = 3;
    // The layout asks for a ratio of 5 and is overruled by the locked 2, whichever way the width
    // is aligned.
    panel->LayoutWith(5.0f, 0);
    EXPECT_EQ(panel->GetWidth(), 2 * panel->GetHeight()) << align;
  }
}

TEST_F(Controls, FadesRunOnTheManagerAndAStartOfMinusOneScalesTheDuration) {
  auto* control = Make<TintControl>("Fading", 0, 0, 10, 10);
  Bind();
  control->SetAlpha(0.5f);
  // A start of -1 means from the current alpha. Half the way is left, so the duration shrinks to
  // 0.5 * 1000000 = 500000 and the fade keeps its speed.
  control->FadeOut(0.0f, -1.0f, 1000000, 0);
  ASSERT_EQ(manager.GetEffects().GetCount(), 1);
  EXPECT_EQ(manager.GetEffects().At(0)->duration, 500000);
  EXPECT_TRUE(control->IsFadingOut());
  // The effects are run directly, without a frame. Half of the 500000 takes the alpha from 0.5 to
  // 0.25.
  RunEffects(&manager.GetEffects(), 250000);
  EXPECT_FLOAT_EQ(control->GetAlpha(), 0.25f);
  RunEffects(&manager.GetEffects(), 250000);
  EXPECT_EQ(control->GetAlpha(), 0.0f);
  // Reaching 0 at the end of a fade-out also hides the control and ends its fading state.
  EXPECT_FALSE(control->IsVisible());
  EXPECT_FALSE(control->IsFadingOut());
  // A fade-in cancels a fade-out and shows the control.
  control->FadeOut(0.0f, 1.0f, 1000000, 0);
  control->FadeIn(-1.0f, 1000000);
  EXPECT_FALSE(control->IsFadingOut());
  EXPECT_TRUE(control->IsVisible());
  // A count of one shows that the fade-out was removed and not just outrun. No effect has run
  // since the alpha reached 0, so the fade-in has the whole way ahead and keeps the full 1000000.
  ASSERT_EQ(manager.GetEffects().GetCount(), 1);
  EXPECT_EQ(manager.GetEffects().At(0)->duration, 1000000);
  // A duration of 0 is applied at once and leaves no effect in the list.
  control->FadeIn(0.0f, 0);
  EXPECT_EQ(control->GetAlpha(), 1.0f);
  EXPECT_EQ(manager.GetEffects().GetCount(), 0);
}

// --- Drawing routines -------------------------------------------------------------------------

TEST_F(Controls, NinePartCornersWiderThanHalfAreCutAtTheMidLine) {
  AddImages("FRAME", 0, 8, 60, 60);
  auto* panel = Make<TintPanel>("Panel", 100, 200, 100, 80);
  // The link names the first image; the other seven of the frame are found by counting on from it.
  panel->ilFrame.SetTargetByName("[UI]FRAME\\0");
  Bind();
  ASSERT_EQ(panel->GetFrameMode(), 1);
  // The disabled frame falls back to the normal eight.
  EXPECT_EQ(panel->GetImageCount(), 16);
  EXPECT_EQ(panel->GetImage(15), panel->GetImage(7));
  const std::vector<Call> calls = Draw();
  ASSERT_GE(calls.size(), 4u);
  // Top-left, top-right, bottom-left, bottom-right, each clipped at (150, 240).
  EXPECT_EQ(calls[0].x, 100);
  EXPECT_EQ(calls[0].clip[2], 150);
  EXPECT_EQ(calls[0].clip[3], 240);
  EXPECT_EQ(calls[1].x, 140);
  EXPECT_EQ(calls[1].clip[0], 150);
  EXPECT_EQ(calls[2].y, 220);
  EXPECT_EQ(calls[2].clip[1], 240);
  EXPECT_EQ(calls[3].x, 140);
  EXPECT_EQ(calls[3].y, 220);
  EXPECT_EQ(calls[3].clip[0], 150);
  EXPECT_EQ(calls[3].clip[1], 240);
  // Fewer than eight images: nothing.
  panel->GetImages().SetCount(7);
  EXPECT_TRUE(Draw().empty());
}

TEST_F(Controls, TextTagsDrawIconsSpacesOrPlainCharacters) {
  auto* icon = new TREPicture32;
  icon->width = 20;
  icon->height = 20;
  // With display scaling off, the icon's size depends on the text size alone, which the scale
  // check at the end relies on.
  icon->scalesWithDisplay = 0;
  ASSERT_EQ(names.RegisterResource(icon, "[UI]ICON", -1), 0);
  Font()->SetIcon(3, icon);
  icon->Release();
  auto* control = Make<TintControl>("Text", 0, 0, 400, 40);
  Bind();
  // Calls the text routine directly and not through the tree, so the answer holds nothing but this
  // text. The pen starts at x 10 and the size is 20.
  const auto draw = [&](const char16_t* text, int32_t limit = INT32_MAX) {
    Queued();
    control->DrawText(Font(), 10, 0, text, 0xFFFFFF, 20, true, limit);
    return Queued();
  };
  // A tag that cannot be used is drawn as it stands, one glyph per character: "<I=abc>" has no
  // number and gives 7, "<I=45>" names an icon the font lacks and gives 6, and "<I=3" is not
  // closed and gives 4. Line breaks draw nothing, so "A\r\nB" gives 2.
  struct Case {
    const char16_t* text;
    int32_t glyphs, images;
  } cases[] = {
      {u"<I=abc>", 7, 0}, {u"<I=3>", 0, 1},  {u"<L=3>A", 1, 1},  {u"<I=45>", 6, 0},
      {u"<I=3", 4, 0},    {u"<X=3>", 5, 0},  {u"A\r\nB", 2, 0}, {u"", 0, 0},
  };
  for (const Case& c : cases) {
    const std::vector<Call> calls = draw(c.text);
    EXPECT_EQ(Glyphs(calls), c.glyphs);
    EXPECT_EQ(static_cast<int32_t>(calls.size()) - Glyphs(calls), c.images);
  }
  // A space tag moves what follows; beyond the limit it stops there.
  const int32_t plain = draw(u"A")[0].x;
  EXPECT_EQ(draw(u"<T=12>A")[0].x, plain + 12);
  EXPECT_EQ(Glyphs(draw(u"<t=12>")), 6) << "a lower-case t is text, as the width measure reads it";
  // The gap would put the pen at 510; the limit of 100 holds it there.
  EXPECT_EQ(draw(u"<T=500>A", 100)[0].x, 100);
  // A value may be a text key whose text is the number; a key that reads
  // as no number, or none a dictionary holds, is text. The width measure
  // reads the tags alike.
  TEDictionaryManager* texts = TEDictionaryManager::GetInstance();
  texts->SetOverride("UI@TAGS@GAP", u"12");
  texts->SetOverride("UI@TAGS@ICON", u"3");
  texts->SetOverride("UI@TAGS@WORD", u"wide");
  EXPECT_EQ(draw(u"<T=UI@TAGS@GAP>A")[0].x, plain + 12);
  EXPECT_EQ(static_cast<int32_t>(draw(u"<I=UI@TAGS@ICON>").size()), 1);
  // The text found is "wide", no number, so the whole tag is drawn: 3 characters, the key's 12 and
  // the closing bracket make 16.
  EXPECT_EQ(Glyphs(draw(u"<T=UI@TAGS@WORD>")), 16);
  EXPECT_EQ(Glyphs(draw(u"<T=UI@TAGS@NONE>")), 16);
  // Only a text in key form is looked up; keys are at most 255 characters.
  texts->SetOverride("UIGAP", u"12");
  // An override exists for this key, but without an @ it is not in key form and is not looked up:
  // 3 + 5 + 1 = 9 glyphs.
  EXPECT_EQ(Glyphs(draw(u"<T=UIGAP>")), 9);
  // Three characters and 252 more make 255, the longest key that is looked up; one more makes the
  // other tag plain text.
  const std::string longest = "UI@" + std::string(252, 'K'), tooLong = longest + "K";
  texts->SetOverride(longest.c_str(), u"12");
  texts->SetOverride(tooLong.c_str(), u"12");
  const std::u16string longestTag = u"<T=" + std::u16string(longest.begin(), longest.end()) + u">A";
  const std::u16string tooLongTag = u"<T=" + std::u16string(tooLong.begin(), tooLong.end()) + u">A";
  EXPECT_EQ(draw(longestTag.c_str())[0].x, plain + 12);
  EXPECT_EQ(Glyphs(draw(tooLongTag.c_str())), static_cast<int32_t>(tooLongTag.size()));
  for (const std::string& key : {std::string("UIGAP"), longest, tooLong}) texts->RemoveOverride(key.c_str());
  const auto measure = [&](const char16_t* text) {
    return MeasureText(Font(), reinterpret_cast<const uint16_t*>(text), 20);
  };
  // Measuring and drawing must read tags alike, or centred and right-aligned text with tags would
  // sit in the wrong place.
  EXPECT_EQ(measure(u"<T=UI@TAGS@GAP>A"), measure(u"<T=12>A"));
  EXPECT_EQ(measure(u"<I=UI@TAGS@ICON>"), measure(u"<I=3>"));
  for (const char* key : {"UI@TAGS@GAP", "UI@TAGS@ICON", "UI@TAGS@WORD"}) texts->RemoveOverride(key);
  // An icon is drawn at the pen, scaled to the size.
  const std::vector<Call> iconCalls = draw(u"<I=3>");
  EXPECT_EQ(iconCalls[0].x, 10);
  // The icon is 20 high and the text size is 20, hence a scale of 1.
  EXPECT_FLOAT_EQ(iconCalls[0].scaleX, 1.0f);
}

TEST_F(Controls, AlignedTextDrawsAShadowOnlyWithAnOffset) {
  auto* control = Make<TintControl>("Text", 0, 0, 400, 40);
  Bind();
  TintILFontData data;
  data.AddRef();
  data.height = 20;
  const auto count = [&](int32_t alignment) {
    Queued();
    // The text is taken as 30 wide between 100 and 300. Alignment 0 starts at 100, 1 at 100 + (200
    // - 30) / 2 = 185, 2 at 300 - 30 = 270, and 3 draws nothing.
    control->DrawAlignedText(Font(), data, u"Hi", 0xFFFFFF, 0, alignment, 30, 100, 300, 10, 5);
    return Queued();
  };
  EXPECT_EQ(Glyphs(count(0)), 2);
  EXPECT_EQ(count(0)[0].x, 100);
  EXPECT_EQ(count(1)[0].x, 100 + (200 - 30) / 2);
  EXPECT_EQ(count(2)[0].x, 270);
  EXPECT_TRUE(count(3).empty());
  // One offset that is not zero is enough for a shadow; the vertical one stays 0.
  data.shadowOffsetX = 2;
  const std::vector<Call> shadowed = count(0);
  ASSERT_EQ(Glyphs(shadowed), 4);
  // The shadow's two glyphs are queued first, 2 to the right, so the text is drawn over them.
  EXPECT_EQ(shadowed[0].x, 102);
  EXPECT_EQ(shadowed[2].x, 100);
}

// --- Label --------------------------------------------------------------------------------------

TEST_F(Controls, LabelCentresItsLineScalesItAndDimsWhenDisabled) {
  auto* panel = Make<TintPanel>("Panel", 0, 0, 500, 500);
  auto* label = Make<TintLabel>("Label", 50, 100, 300, 40, panel);
  // Draws the same text at a known place, to get the glyph positions the label should have without
  // working out font metrics.
  auto* reference = Make<TintControl>("Reference", 0, 0, 10, 10, panel);
  label->text.SetWideText(u"Hello");
  label->fontData.height = 30;
  SetFont(label->fontLink);
  Bind();
  ASSERT_TRUE(label->AreResourcesResolved());
  EXPECT_FALSE(label->IsPickable());
  const std::vector<Call> drawn = Draw();
  ASSERT_EQ(Glyphs(drawn), 5);
  Queued();
  // The label is 40 high and the text 30, so the line starts at 100 + (40 - 30) / 2 = 105.
  reference->DrawText(Font(), 50, 105, u"Hello", 0, 30, true);
  const std::vector<Call> expected = Queued();
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(drawn[i].y, expected[i].y) << i;
  // Half scale: size 15, the font data's Height 30 again afterwards.
  label->textScale = 0.5f;
  // A width of 0 makes the label measure again; the old width belongs to the full size.
  label->measuredWidth = 0;
  const std::vector<Call> half = Draw();
  ASSERT_FALSE(half.empty());
  EXPECT_EQ(half[0].size, 15);
  // The scale is applied for the drawing alone and must not stay behind in the font data, or the
  // text would shrink with each frame.
  EXPECT_EQ(label->fontData.height, 30);
  // Colours: a quarter period is halfway; disabled (own or ancestor) dims.
  label->fontData.color = 0x000000;
  label->fontData.colorHighlighted = 0xFFFFFF;
  label->fontData.colorDisabled = 0x123456;
  // The pulse has a period of 1000000: it begins at the highlight colour, reaches the normal one
  // at 500000 and is halfway at 250000, where black and white mix to 0x80.
  label->highlightTime = 250000;
  EXPECT_EQ(label->CurrentColour() & 0xFFFFFF, 0x808080u);
  label->highlightTime = 0;
  EXPECT_EQ(label->CurrentColour() & 0xFFFFFF, 0xFFFFFFu);
  label->highlightTime = 500000;
  EXPECT_EQ(label->CurrentColour() & 0xFFFFFF, 0u);
  panel->SetEnabled(false);
  // The label itself is still enabled here; the colour follows the disabled panel above it.
  EXPECT_EQ(label->CurrentColour() & 0xFFFFFF, 0x123456u);
  panel->SetEnabled(true);
  label->SetEnabled(false);
  EXPECT_EQ(label->CurrentColour() & 0xFFFFFF, 0x123456u);
  // Alignment 3 draws nothing.
  label->textAlignment = 3;
  EXPECT_EQ(Glyphs(Draw()), 0);
}

TEST_F(Controls, ALabelWithoutAFontStaysUnresolved) {
  auto* label = Make<TintLabel>("Label", 0, 0, 100, 40);
  label->text.SetWideText(u"Hi");
  Bind();
  // The missing font keeps the label unresolved, and an unresolved control is not drawn.
  EXPECT_FALSE(label->AreResourcesResolved());
  EXPECT_TRUE(Draw().empty());
}

// --- Buttons --------------------------------------------------------------------------------------

TEST_F(Controls, AButtonClicksOnAReleaseInsideWhileArmed) {
  auto* panel = Make<TintPanel>("Panel", 0, 0, 1920, 1080);
  auto* button = Make<TintButton>("Button", 100, 100, 200, 50, panel);
  button->clickListeners.Add(nullptr, &CountClick);
  Bind();
  g_clicks = 0;
  // Pressed outside the button, though still on the panel. The button is not armed, so the release
  // does nothing.
  manager.PointerDown(1, 500, 500);
  EXPECT_FALSE(button->IsDown());
  manager.PointerUp(1, 500, 500);
  manager.PointerDown(1, 150, 120);
  EXPECT_TRUE(button->IsDown());
  manager.PointerMove(500, 500);
  // Leaving with the button held lifts it, and the release out there is no click.
  EXPECT_FALSE(button->IsDown());
  manager.PointerUp(1, 500, 500);
  EXPECT_EQ(g_clicks, 0);
  manager.PointerDown(1, 150, 120);
  manager.PointerMove(500, 500);
  // The press is remembered while the pointer is away: coming back pushes the button down again,
  // and the release inside counts once.
  manager.PointerMove(160, 120);
  EXPECT_TRUE(button->IsDown());
  manager.PointerUp(1, 160, 120);
  EXPECT_EQ(g_clicks, 1);
  EXPECT_FALSE(button->IsDown());
  // A disabled panel: no input reaches the button, and it looks disabled.
  panel->SetEnabled(false);
  manager.PointerDown(1, 150, 120);
  manager.PointerUp(1, 150, 120);
  EXPECT_EQ(g_clicks, 1);
  // Look 3 is the disabled one. It comes from the panel, as the button's own flag was not touched.
  EXPECT_EQ(button->CurrentLook(), 3);
}

TEST_F(Controls, ModalResultsBindKeysAndPadButtons) {
  auto* panel = Make<TintPanel>("Panel", 0, 0, 1920, 1080);
  panel->gamepadNavigation = 2;
  auto* focused = Make<TintButton>("Focused", 0, 0, 100, 50, panel);
  focused->SetTabOrder(1);
  auto* cancel = Make<TintButton>("Cancel", 0, 100, 100, 50, panel);
  // Modal result 2 ties the button to Escape (0x1B) and pad button 257, whichever control has the
  // focus. Result 11 on the plain button is tied to nothing.
  cancel->modalResult = 2;
  cancel->SetTabOrder(2);
  auto* plain = Make<TintButton>("Plain", 0, 200, 100, 50, panel);
  plain->modalResult = 11;
  plain->SetTabOrder(3);
  int32_t cancels = 0, focusedClicks = 0;
  cancel->clickListeners.Add(&cancels, [](void* n, void*) { ++*static_cast<int32_t*>(n); });
  focused->clickListeners.Add(&focusedClicks, [](void* n, void*) { ++*static_cast<int32_t*>(n); });
  plain->clickListeners.Add(nullptr, &CountClick);
  Bind();
  g_clicks = 0;
  ASSERT_TRUE(focused->IsFocused());
  EXPECT_TRUE(manager.KeyDown(0x1B, 0));
  // The click comes with the press, before the key is released; until then the button stays armed.
  EXPECT_EQ(cancels, 1);
  EXPECT_TRUE(cancel->IsArmed());
  manager.KeyUp(0x1B, 0);
  EXPECT_FALSE(cancel->IsArmed());
  // The second argument is 1 for a press and 2 for a release.
  manager.PadInput(257, 1);
  EXPECT_EQ(cancels, 2);
  manager.PadInput(257, 2);
  // Enter (0x0D) and pad button 256 go to the focused button, so the count of the cancel button
  // stays at 2.
  EXPECT_TRUE(manager.KeyDown(0x0D, 0));
  EXPECT_EQ(focusedClicks, 1);
  manager.KeyUp(0x0D, 0);
  manager.PadInput(256, 1);
  EXPECT_EQ(focusedClicks, 2);
  manager.PadInput(256, 2);
  EXPECT_EQ(g_clicks, 0);
  EXPECT_EQ(cancels, 2);
  EXPECT_EQ(TintButton::BoundKey(0), 0);
  EXPECT_EQ(TintButton::BoundKey(11), 0);
  EXPECT_EQ(TintButton::BoundPadButton(10), 263);
}

TEST_F(Controls, CheckedFlipsOnPressAndThePropertyCallsNoListener) {
  auto* panel = Make<TintPanel>("Panel", 0, 0, 1920, 1080);
  auto* box = Make<TintCheckBox>("Box", 100, 100, 40, 40, panel);
  box->SetTabOrder(1);
  box->changeListeners.Add(nullptr, &CountClick);
  Bind();
  g_clicks = 0;
  // Sets the state without calling the listeners, so code that loads a setting does not look like
  // a user's choice.
  ASSERT_TRUE(SetObjectProperty(box, "Checked", 1));
  EXPECT_TRUE(box->IsChecked());
  EXPECT_EQ(g_clicks, 0);
  manager.PointerDown(1, 110, 110);
  // The state flips on the press and the release leaves it alone, so press and release together
  // give one call.
  EXPECT_FALSE(box->IsChecked());
  manager.PointerUp(1, 110, 110);
  EXPECT_FALSE(box->IsChecked());
  EXPECT_EQ(g_clicks, 1);
  ASSERT_TRUE(box->IsFocused());
  manager.PadInput(256, 1);
  EXPECT_TRUE(box->IsChecked());
  EXPECT_EQ(g_clicks, 2);
  // The box is focused as well, but the checked look goes before the highlighted one.
  EXPECT_EQ(box->CurrentLook(), 2);
  // Keys do nothing to a check box.
  manager.KeyDown(0x0D, 0);
  EXPECT_TRUE(box->IsChecked());
}

TEST_F(Controls, ButtonLooksFallBackToTheNormalImages) {
  AddImages("BTN", 0, 1, 16, 16);
  auto* button = Make<TintButton>("Button", 0, 0, 100, 40);
  button->ilTexture.SetTargetByName("[UI]BTN\\0");
  SetFont(button->fontLink);
  Bind();
  ASSERT_EQ(button->GetFrameMode(), 2);
  // Normal, disabled, pressed and highlighted textures all resolve to it.
  ASSERT_EQ(button->GetImageCount(), 5);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(button->GetImage(i), button->GetImage(0)) << i;
  EXPECT_EQ(button->SelectedImageStart(), 2);
  EXPECT_EQ(button->HighlightedImageStart(), 3);
}

// --- Image and effect controls ----------------------------------------------------------------------

TEST_F(Controls, ImageTilesOrStretchesAndRefusesHugeImages) {
  AddImages("TILE", 0, 1, 32, 32);
  AddImages("HUGE", 0, 1, 1000, 10);
  auto* image = Make<TintImage>("Image", 10, 20, 100, 50);
  image->texture.SetTargetByName("[UI]TILE\\0");
  auto* missing = Make<TintImage>("Missing", 0, 0, 100, 50);
  missing->texture.SetTargetByName("[UI]NONE");
  Bind();
  EXPECT_FALSE(image->IsPickable());
  EXPECT_FALSE(missing->AreResourcesResolved());
  image->textureData.textureType = 1;
  std::vector<Call> calls = Draw();
  ASSERT_EQ(calls.size(), 1u);
  // Type 1 stretches a single picture over the control, so the scale is the control's size divided
  // by the image's.
  EXPECT_FLOAT_EQ(calls[0].scaleX, 100.0f / 32.0f);
  EXPECT_FLOAT_EQ(calls[0].scaleY, 50.0f / 32.0f);
  image->textureData.textureType = 0;
  calls = Draw();
  // Type 0 tiles: 100 / 32 + 1 = 4 columns and 50 / 32 + 1 = 2 rows. The last tile starts at (106,
  // 52) and is clipped to the control's edge at (110, 70).
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_EQ(calls.back().x, 10 + 96);
  EXPECT_EQ(calls.back().y, 20 + 32);
  EXPECT_EQ(calls.back().clip[2], 110);
  EXPECT_EQ(calls.back().clip[3], 70);
  image->textureData.textureType = 2;
  EXPECT_TRUE(Draw().empty());
  image->texture.SetTargetByName("[UI]HUGE\\0");
  // The link has a new target, which needs a frame to resolve before drawing says anything about
  // it.
  Frame();
  image->textureData.textureType = 0;
  EXPECT_TRUE(Draw().empty());
}

TEST_F(Controls, EffectControlsPlaceEffectsInCanvasUnitsAndNeverStartWithoutOne) {
  auto* panel = Make<TintPanel>("Panel", 150, 60, 500, 500);
  auto* fx = Make<TintFX>("FX", 50, 40, 10, 10, panel);
  fx->fx.SetTargetByName("[UI]NOEFFECT");
  testsupport::DebugCapture log;
  Bind();
  // The control sits at (150 + 50, 60 + 40) = (200, 100) on the screen. The effect's space has 20
  // pixels to a unit and counts upwards from the bottom, which gives 200 / 20 = 10 and (1080 -
  // 100) / 20 = 49.
  const TEVector3 at = fx->EffectPosition();
  EXPECT_FLOAT_EQ(at.x, 10.0f);
  EXPECT_FLOAT_EQ(at.y, 49.0f);
  EXPECT_FLOAT_EQ(at.z, 0.0f);
  EXPECT_EQ(fx->SelectedManager(), &manager.GetFrontEffects());
  // The depth order chooses between the manager's two sets of effects: 0 takes the front one, 5
  // the back one, and the group key changes with it.
  fx->depthOrder = 5;
  EXPECT_EQ(fx->SelectedManager(), &manager.GetBackEffects());
  EXPECT_EQ(fx->SelectedGroupKey(), manager.GetBackGroupKey());
  fx->SyncEffect();
  fx->SyncEffect();
  // An id of -1 means that no effect is running. The repeated call starts nothing either.
  EXPECT_EQ(fx->GetEffectId(), -1);
  EXPECT_TRUE(log.Contains(kDebugWarning, "names no effect"));
}

// Two effect resources in the source, each with one particle setting.
class EffectPacks : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    RegisterEffectsClasses();
    for (const char* name : {"[UI]FIRE", "[UI]SMOKE"}) {
      TERef ref;
      auto* resource = new TFXResource;
      ref.Adopt(resource);
      TERef made;
      // CreateItem makes a setting of the list's own kind; the links are resolved once it has been
      // added.
      resource->particles.CreateItem(made);
      made.As<TFXParticleSettings>()->time = 1.0f;
      resource->particles.Add(made.Get());
      resource->ResolveLinks();
      ASSERT_EQ(names.RegisterResource(resource, name, -1), 0);
      effects.push_back(ref);
    }
  }
  void TearDown() override {
    // The controls go first, together with the effects they run; the resources those effects point
    // into are let go afterwards.
    Controls::TearDown();
    for (TERef& ref : effects) ref.As<TFXResource>()->ReleaseLinks();
    effects.clear();
  }
  std::vector<TERef> effects;
};

// A pack about to go takes the effects started from its resources (their
// particles point into its settings) and no new one starts until the packs
// are settled; effects of other resources keep running.
TEST_F(EffectPacks, APackThatGoesTakesItsEffectsUntilTheEffectsResume) {
  auto* panel = Make<TintPanel>("Panel", 0, 0, 500, 500);
  auto* fire = Make<TintFX>("Fire", 50, 40, 10, 10, panel);
  auto* smoke = Make<TintFX>("Smoke", 80, 40, 10, 10, panel);
  fire->fx.SetTargetByName("[UI]FIRE");
  smoke->fx.SetTargetByName("[UI]SMOKE");
  Bind();
  Frame();
  TFXManager& front = manager.GetFrontEffects();
  const int32_t key = manager.GetFrontGroupKey();
  const int32_t fireId = fire->GetEffectId(), smokeId = smoke->GetEffectId();
  // Makes sure that both effects really run. Otherwise the checks below for a missing effect would
  // pass without showing anything.
  ASSERT_NE(front.FindEffect(key, fireId), nullptr);
  ASSERT_NE(front.FindEffect(key, smokeId), nullptr);

  TEResourceList going;
  // Just the first resource is listed, so the second control shows what happens to effects outside
  // the pack.
  going.Add(effects[0].Get());
  manager.ReleaseEffectsOf(going);
  EXPECT_EQ(fire->GetEffectId(), -1);
  // The control remembers that it is held, which is what stops the frames below from starting the
  // effect again.
  EXPECT_TRUE(fire->IsEffectHeld());
  EXPECT_EQ(front.FindEffect(key, fireId), nullptr);
  EXPECT_FALSE(smoke->IsEffectHeld());
  EXPECT_NE(front.FindEffect(key, smokeId), nullptr);
  // Frames, a show and a strength change start nothing while it waits.
  Frame();
  fire->SetStrength(1.0f);
  panel->SetVisible(false);
  panel->SetVisible(true);
  Frame();
  EXPECT_EQ(fire->GetEffectId(), -1);
  // The id is asked for again instead of using the one from the start, since hiding and showing
  // the panel may have restarted this effect.
  EXPECT_NE(front.FindEffect(key, smoke->GetEffectId()), nullptr);

  manager.ResumeEffects();
  EXPECT_FALSE(fire->IsEffectHeld());
  Frame();
  Frame();
  EXPECT_GE(fire->GetEffectId(), 0);
  // The restarted effect has a new id, so the old one cannot be mistaken for it.
  EXPECT_NE(fire->GetEffectId(), fireId);
  EXPECT_NE(front.FindEffect(key, fire->GetEffectId()), nullptr);
}

// --- Edit ---------------------------------------------------------------------------------------------

class EditControl : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    panel = Make<TintPanel>("Panel", 0, 0, 1920, 1080);
    panel->gamepadNavigation = 2;
    edit = Make<TintEdit>("Edit", 100, 100, 800, 50, panel);
    edit->SetTabOrder(1);
    SetFont(edit->fontLink);
    Bind();
    // Typed characters go to the focused text target. Without these two checks the cases below
    // would fail on empty text for no visible reason.
    ASSERT_TRUE(edit->IsFocused());
    ASSERT_TRUE(edit->IsTextTarget());
  }
  void Type(const std::u16string& text) {
    // Sends one UTF-16 unit at a time, so a character outside the basic plane arrives as two calls
    // and the edit has to join them.
    for (char16_t c : text) manager.CharInput(static_cast<uint16_t>(c));
  }
  // A text that was never set can be null and is read as empty.
  std::u16string Text() { return edit->text.GetWideText() ? edit->text.GetWideText() : u""; }
  TintPanel* panel = nullptr;
  TintEdit* edit = nullptr;
};

TEST_F(EditControl, MaxLengthStopsTypingAndBackspaceMakesRoom) {
  edit->maxLength = 15;
  // 17 letters against a limit of 15: the text ends at o and the rest is dropped.
  Type(u"abcdefghijklmnopq");
  EXPECT_EQ(Text(), u"abcdefghijklmno");
  // Key 0x08 is Backspace. It frees one place, which x takes; y no longer fits.
  EXPECT_TRUE(manager.KeyDown(0x08, 0));
  Type(u"xy");
  EXPECT_EQ(Text(), u"abcdefghijklmnx");
  // A pair that would not fit is not cut in half.
  manager.KeyDown(0x08, 0);
  // 14 units are in the text and one place is free, but the pair needs two, so neither half goes
  // in.
  Type(u"\U0001F600");
  EXPECT_EQ(Text(), u"abcdefghijklmn");
  // A limit of 0 means no limit.
  edit->maxLength = 0;
  Type(u"\U0001F600z");
  EXPECT_EQ(Text(), u"abcdefghijklmn\U0001F600z");
}

TEST_F(EditControl, PairsAreEditedWholeAndTheCaretStaysInTheText) {
  Type(u"a\U0001F600b");
  // The caret counts UTF-16 units: one for a, two for the pair and one for b.
  ASSERT_EQ(edit->GetCaret(), 4);
  manager.KeyDown(0x25, 0);  // before b
  // Steps over both halves at once, from 3 to 1, so the caret does not stop inside the pair.
  manager.KeyDown(0x25, 0);  // before the pair
  EXPECT_EQ(edit->GetCaret(), 1);
  // Key 0x2E is Delete: it removes what follows the caret, here both units of the pair.
  manager.KeyDown(0x2E, 0);
  EXPECT_EQ(Text(), u"ab");
  Type(u"\U0001F600");
  EXPECT_EQ(edit->GetCaret(), 3);
  manager.KeyDown(0x08, 0);
  EXPECT_EQ(Text(), u"ab");
  EXPECT_EQ(edit->GetCaret(), 1);
  manager.KeyDown(0x27, 0);
  manager.KeyDown(0x27, 0);  // at the end: nothing
  EXPECT_EQ(edit->GetCaret(), 2);
  // A lone second half is dropped.
  Type(u"\xDC00");
  EXPECT_EQ(Text(), u"ab");
  // Up and Down are left to the navigation around.
  panel->gamepadNavigation = 0;
  EXPECT_FALSE(manager.KeyDown(0x26, 0));
  // Key 0x41 is the letter A. The edit claims the key even though the character itself comes
  // separately through CharInput, so the key does not act on anything else.
  EXPECT_TRUE(manager.KeyDown(0x41, 0));
}

TEST_F(EditControl, DirectoryCharsRefuseFileNameCharactersAndPasswordsShowStars) {
  edit->directoryChars = 1;
  Type(u"a:b");
  EXPECT_EQ(Text(), u"ab");
  edit->directoryChars = 0;
  Type(u"c");
  edit->passwordDisplay = 1;
  TELocalizedString display;
  edit->BuildDisplay(&display);
  EXPECT_EQ(std::u16string(display.GetWideText()), u"***");
  // Text then caret: three stars, then the caret after them.
  std::vector<Call> calls = Draw();
  // Three stars and the caret, which is drawn as a glyph too.
  ASSERT_EQ(Glyphs(calls), 4);
  Queued();
  // The text routine returns where the pen ends, which is where the caret should be. The calls
  // this extra drawing may queue are thrown away on the next line.
  const int32_t end = edit->DrawText(Font(), 100, 0, u"***", 0, edit->fontData.height, false);
  Queued();
  EXPECT_EQ(calls[3].x, end);
}

// The caret sits after the typed text wherever the alignment puts it, and
// an alignment that draws no text draws no caret.
TEST_F(EditControl, TheCaretFollowsCentredAndRightAlignedText) {
  Type(u"abc");
  // Drawing once measures the text, and the starts in the table below depend on that width.
  Draw();
  const int32_t width = edit->measuredWidth;
  ASSERT_GT(width, 0);
  // The edit reaches from 100 to 900. Centred text starts at half of the free space, right-aligned
  // text its own width before 900.
  struct Case {
    uint8_t alignment;
    int32_t start;
  } cases[] = {{0, 100}, {1, 100 + (800 - width) / 2}, {2, 900 - width}};
  for (const Case& c : cases) {
    edit->textAlignment = c.alignment;
    std::vector<Call> calls = Draw();
    ASSERT_EQ(Glyphs(calls), 4) << int(c.alignment);
    const int32_t end = edit->DrawText(Font(), c.start, 0, u"abc", 0, edit->fontData.height, false);
    Queued();
    EXPECT_EQ(calls[3].x, end) << int(c.alignment);
  }
  edit->textAlignment = 3;
  EXPECT_EQ(Glyphs(Draw()), 0);
}

TEST_F(EditControl, EnterGivesUpTheFocusBeforeTheListenersRun) {
  edit->enterListeners.Add(nullptr, &RecordEnter);
  g_clicks = 0;
  g_focusedAtEnter = true;
  Type(u"abc");
  EXPECT_TRUE(manager.KeyDown(0x0D, 0));
  EXPECT_EQ(g_clicks, 1);
  EXPECT_FALSE(g_focusedAtEnter);
  EXPECT_FALSE(edit->IsTextTarget());
  // The edit is no longer the text target, so the letter reaches nobody.
  Type(u"d");
  EXPECT_EQ(Text(), u"abc");
  // A click on the edit takes the focus back with the caret at the end.
  manager.PointerDown(1, 850, 120);
  EXPECT_TRUE(edit->IsTextTarget());
  EXPECT_EQ(edit->GetCaret(), 3);
}


// --- Stored forms ------------------------------------------------------------------------------

using testsupport::ArchiveChunk;

TEST_F(Controls, EachKindReadsItsArchivedFieldsByTheirIds) {
  // A stored link is a chunk of its own with the name in field 20, so the same chunk can be put
  // under the ids of different links.
  const ArchiveChunk link = ArchiveChunk().String(20, "[UI]FRAME\\0");
  TintPanel panel;
  panel.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(
      panel, ArchiveChunk().Chunk(50, link).Byte(60, 1).Byte(61, 1).Int(62, 2).Byte(63, 1).Byte(64, 1).Bytes()));
  EXPECT_STREQ(panel.ilFrame.GetReference().CStr(), "[UI]FRAME\\0");
  EXPECT_EQ(panel.captureGamepad, 1);
  EXPECT_EQ(panel.lockAspect, 1);
  EXPECT_EQ(panel.GetNavigationDirection(), 2);
  EXPECT_EQ(panel.needsMouse, 1);
  EXPECT_TRUE(panel.IsDoubleBuffered());

  TintButton button;
  button.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(button, ArchiveChunk()
                                                   .Chunk(56, link)
                                                   .Byte(63, 2)
                                                   .Chunk(64, link)
                                                   .Int(67, 4)
                                                   .Int(68, 5)
                                                   .Int(70, 6)
                                                   .Byte(73, 0)
                                                   .Int(74, 7)
                                                   .Int(75, 8)
                                                   .Int(76, 9)
                                                   .Chunk(77, link)
                                                   .Int(80, 3)
                                                   .Bytes()));
  EXPECT_STREQ(button.ilLine.GetReference().CStr(), "[UI]FRAME\\0");
  EXPECT_STREQ(button.ilFrameSelected.GetReference().CStr(), "[UI]FRAME\\0");
  EXPECT_STREQ(button.ilFrameHighlighted.GetReference().CStr(), "[UI]FRAME\\0");
  EXPECT_EQ(button.textAlignment, 2);
  EXPECT_EQ(button.borderWidth, 4);
  EXPECT_EQ(button.borderHeight, 5);
  EXPECT_EQ(button.selectedBorderHeight, 6);
  // The stored 0 replaces a starting value of 1, so a 0 that is present must not be treated as
  // absent.
  EXPECT_EQ(button.iconAlignment, 0);
  EXPECT_EQ(button.iconBorderWidth, 7);
  EXPECT_EQ(button.iconBorderHeight, 8);
  EXPECT_EQ(button.iconSelectedBorderHeight, 9);
  EXPECT_EQ(button.modalResult, 3);
  // Absent ids keep the constructor's values.
  TintButton fresh;
  fresh.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(fresh, ArchiveChunk().Int(67, 1).Bytes()));
  EXPECT_EQ(fresh.textAlignment, 1);
  EXPECT_EQ(fresh.iconAlignment, 1);

  TintEdit edit;
  edit.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(
      edit, ArchiveChunk().Byte(63, 1).Int(64, 3).Int(65, 4).Byte(69, 1).Bytes()));
  EXPECT_EQ(edit.textAlignment, 1);
  EXPECT_EQ(edit.textBorderWidth, 3);
  EXPECT_EQ(edit.textBorderHeight, 4);
  EXPECT_EQ(edit.passwordDisplay, 1);
  EXPECT_EQ(edit.directoryChars, 0);
  // The caret's text was not in the archive and keeps the value from the constructor.
  EXPECT_EQ(std::u16string(edit.cursorString.GetWideText()), u"|");

  TintLabel label;
  label.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(label, ArchiveChunk().Byte(53, 2).Bytes()));
  EXPECT_EQ(label.textAlignment, 2);

  TintFX fx;
  fx.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(fx, ArchiveChunk().Int(81, -4).Int(82, 6).Int(84, 5).Bytes()));
  EXPECT_EQ(fx.fxOffsetX, -4);
  EXPECT_EQ(fx.fxOffsetY, 6);
  EXPECT_EQ(fx.depthOrder, 5);

  TintImage image;
  image.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(
      image, ArchiveChunk().Chunk(50, link).Chunk(51, ArchiveChunk().Byte(20, 1)).Bytes()));
  EXPECT_STREQ(image.texture.GetReference().CStr(), "[UI]FRAME\\0");
  EXPECT_EQ(image.textureData.textureType, 1);
}

TEST_F(Controls, AWrittenControlNamesItsOwnerAndReadsBack) {
  auto* parent = Make<TintControl>("Parent", 0, 0, 100, 100);
  parent->SetId(17);
  auto* child = Make<TintControl>("Child", 0, 0, 10, 10, parent);
  child->alignHeight = 2;
  child->alBottomPct = 7.5f;
  child->SetHint("HINT@KEY");
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(*child);
  TintControl again;
  again.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(again, bytes));
  EXPECT_EQ(again.alignHeight, 2);
  EXPECT_EQ(again.alBottomPct, 7.5f);
  EXPECT_STREQ(again.GetHint().CStr(), "HINT@KEY");
  EXPECT_TRUE(again.HasHintText());
  TintControl owned;
  owned.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(owned, ArchiveChunk().Int(40, 17).Bytes()));
  const std::vector<uint8_t> alone = testsupport::WriteArchive(owned);
  // Without an owner the written owner id is -1.
  TintControl back;
  back.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(back, alone));
  const uint8_t ownerId[] = {17};
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin(ownerId), std::end(ownerId)), bytes.end());
}


// The ids each kind writes after the component's own (below 40), in order.
std::vector<int32_t> WrittenIds(TEObject& object) {
  std::vector<int32_t> ids;
  for (const auto& entry : testsupport::ArchiveEntries(testsupport::WriteArchive(object)))
    if (entry.first >= 40) ids.push_back(entry.first);
  return ids;
}

// Every control field set away from its initial value, so that it is written.
void FillControl(TintControl& control) {
  control.alignWidth = control.alignHeight = 1;
  control.alTopOffset = control.alBottomOffset = control.alLeftOffset = control.alRightOffset = 1;
  control.alTopPct = control.alBottomPct = control.alLeftPct = control.alRightPct = 1.0f;
  control.alWidthPct = control.alHeightPct = 1.0f;
  control.SetHint("H");
  control.SetTabOrder(1);
  // An assertion in a helper leaves the helper alone; the calling test goes on.
  ASSERT_TRUE(SetObjectProperty(&control, "PlatformsShow", 2));
}

TEST_F(Controls, EachKindWritesItsFieldsUnderTheirIds) {
  auto* parent = Make<TintControl>("Parent", 0, 0, 100, 100);
  parent->SetId(17);
  auto* child = Make<TintControl>("Child", 0, 0, 10, 10, parent);
  FillControl(*child);
  // Id 40, the owner's, is expected from the controls without an owner further down too, so it is
  // written either way.
  const std::vector<int32_t> control = {40,  140, 141, 142, 143, 144, 145, 146,
                                        147, 148, 149, 150, 151, 152, 153, 154};
  EXPECT_EQ(WrittenIds(*child), control);
  TintControl read;
  read.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(*child)));
  // The owner comes back as a number. This control stands alone, in no tree with a component of
  // that id.
  EXPECT_EQ(read.GetOwnerId(), 17);
  EXPECT_EQ(read.GetPlatformsShow(), 2);
  // Puts a kind's own ids behind the control's, as the base class writes its fields first.
  const auto with = [&](std::vector<int32_t> more) {
    std::vector<int32_t> ids = control;
    ids.insert(ids.end(), more.begin(), more.end());
    return ids;
  };
  const std::vector<int32_t> framed = {50, 51, 52, 53, 54, 55, 56, 57};
  TintFramedControl frame;
  frame.AddRef();
  FillControl(frame);
  EXPECT_EQ(WrittenIds(frame), with(framed));
  TintPanel panel;
  panel.AddRef();
  FillControl(panel);
  panel.captureGamepad = panel.lockAspect = panel.needsMouse = panel.doubleBuffered = 1;
  panel.gamepadNavigation = 2;
  std::vector<int32_t> panelIds = framed;
  panelIds.insert(panelIds.end(), {60, 61, 62, 63, 64});
  EXPECT_EQ(WrittenIds(panel), with(panelIds));
  TintButton button;
  button.AddRef();
  FillControl(button);
  // The two alignments, 63 and 73, are not set here: they start at 1 and are in the expected list
  // all the same.
  button.borderWidth = button.borderHeight = button.selectedBorderHeight = 1;
  button.iconBorderWidth = button.iconBorderHeight = button.iconSelectedBorderHeight = 1;
  button.modalResult = 1;
  std::vector<int32_t> buttonIds = framed;
  // The order is that of the stream and not a sorted one: 167 to 169 stand ahead of 80.
  buttonIds.insert(buttonIds.end(),
                   {60, 62, 63, 64, 65, 67, 68, 70, 71, 72, 73, 74, 75, 76, 77, 78, 167, 168, 169, 80});
  EXPECT_EQ(WrittenIds(button), with(buttonIds));
  TintEdit edit;
  edit.AddRef();
  FillControl(edit);
  edit.textAlignment = 1;
  edit.textBorderWidth = edit.textBorderHeight = 1;
  edit.passwordDisplay = 1;
  std::vector<int32_t> editIds = framed;
  editIds.insert(editIds.end(), {60, 62, 63, 64, 65, 68, 69, 70, 71});
  EXPECT_EQ(WrittenIds(edit), with(editIds));
  TintLabel label;
  label.AddRef();
  FillControl(label);
  label.textAlignment = 1;
  EXPECT_EQ(WrittenIds(label), with({50, 52, 53, 54}));
  TintImage image;
  image.AddRef();
  FillControl(image);
  EXPECT_EQ(WrittenIds(image), with({50, 51}));
  TintFX fx;
  fx.AddRef();
  FillControl(fx);
  fx.fxOffsetX = fx.fxOffsetY = fx.depthOrder = 1;
  EXPECT_EQ(WrittenIds(fx), with({81, 82, 83, 84}));
}

TEST_F(Controls, LinksReadFromTheirIds) {
  // The font link has id 60 in the edit and the button but 50 in the label.
  const testsupport::ArchiveChunk font = testsupport::ArchiveChunk().String(20, "[UI]FONT");
  TintEdit edit;
  edit.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(edit, testsupport::ArchiveChunk().Chunk(60, font).Bytes()));
  EXPECT_STREQ(edit.fontLink.GetReference().CStr(), "[UI]FONT");
  TintButton button;
  button.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(button, testsupport::ArchiveChunk().Chunk(60, font).Bytes()));
  EXPECT_STREQ(button.fontLink.GetReference().CStr(), "[UI]FONT");
  TintLabel label;
  label.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(label, testsupport::ArchiveChunk().Chunk(50, font).Bytes()));
  EXPECT_STREQ(label.fontLink.GetReference().CStr(), "[UI]FONT");
}

TEST_F(Controls, IconsSitInTheirBordersAndMissingImagesDrawNothing) {
  AddImages("ICON", 0, 1, 16, 16);
  AddImages("VLINE", 0, 3, 8, 10);
  auto* button = Make<TintButton>("B", 100, 50, 200, 40);
  button->iconLink.SetTargetByName("[UI]ICON\\0");
  // The button reaches from (100, 50) to (300, 90). The border takes 10 off the left and right and
  // nothing off the height, which leaves (110, 50) to (290, 90) for the icon.
  button->iconBorderWidth = 10;
  SetFont(button->fontLink);
  auto* bar = Make<TintControl>("Bar", 30, 40, 8, 100);
  Bind();
  std::vector<Call> calls = Draw();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].image, "[UI]ICON\\0");
  EXPECT_EQ(calls[0].x, 110);
  EXPECT_EQ(calls[0].y, 50);
  EXPECT_EQ(calls[0].clip[2], 290);
  EXPECT_EQ(calls[0].clip[3], 90);
  EXPECT_FLOAT_EQ(calls[0].scaleX, 1.0f);
  EXPECT_FLOAT_EQ(calls[0].scaleY, 1.0f);
  EXPECT_TRUE(calls.size() < 2 || calls[1].image != "[UI]ICON\\0") << "one icon, not tiles";
  // Stretched over the rectangle inside the borders; other kinds and an
  // empty rectangle draw nothing; the limits stay inside the rectangle.
  button->iconData.textureType = 1;
  calls = Draw();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].image, "[UI]ICON\\0");
  // The inner rectangle is 180 x 40 and the icon 16 x 16. The two scales are independent, so the
  // picture does not keep its proportions.
  EXPECT_FLOAT_EQ(calls[0].scaleX, 180.0f / 16.0f);
  EXPECT_FLOAT_EQ(calls[0].scaleY, 40.0f / 16.0f);
  button->iconData.textureType = 2;
  calls = Draw();
  EXPECT_TRUE(calls.empty() || calls[0].image != "[UI]ICON\\0");
  // The icon stands second from the end of the button's image list.
  const int32_t icon = button->GetImageCount() - 2;
  // The rectangle runs from (100, 50) to (120, 60), but the limit on the right is 100, the same as
  // its left edge, so nothing is left to draw.
  button->DrawImageOffscreen(icon, nullptr, 120, 60, 100, 50, 100, 90);
  EXPECT_TRUE(Queued().empty());
  button->DrawImageOffscreen(icon, nullptr, 500, 60, 100, 50, 150, 90);
  calls = Queued();
  ASSERT_EQ(calls.size(), 1u);
  // The smaller of edge and limit counts on either axis: 150 of 500 and 150, and 60 of 60 and 90.
  EXPECT_EQ(calls[0].clip[2], 150);
  EXPECT_EQ(calls[0].clip[3], 60);
  EXPECT_FLOAT_EQ(calls[0].scaleX, 1.0f);  // no texture data: at its size
  // An index past the image list draws nothing.
  button->DrawImageAt(99, 0xFFFFFFFFu, 0, 0, -1, -1, -1, -1, 1, 1);
  EXPECT_TRUE(Queued().empty());
  // A vertical line: caps at the top and bottom, middles from below the top
  // cap every 10 pixels to (140 - 40) / 10, clipped above the bottom cap.
  for (int32_t i = 0; i < 3; ++i)
    bar->GetImages().Add(names.FindResource(("[UI]VLINE\\" + std::to_string(i)).c_str()));
  bar->DrawLineV(0, 40, 140);
  calls = Queued();
  ASSERT_EQ(calls.size(), 2u + 11u);
  EXPECT_EQ(calls[0].y, 40);
  EXPECT_EQ(calls[1].y, 130);
  EXPECT_EQ(calls[2].y, 50);
  EXPECT_EQ(calls[2].x, 30);
  EXPECT_EQ(calls[2].clip[3], 130);
  // The eleventh middle piece starts at 50 + 10 * 10 = 150, below the clip at 130, so it is queued
  // but does not show.
  EXPECT_EQ(calls[12].y, 150);
  EXPECT_FLOAT_EQ(calls[0].scaleX, 1.0f);
}

// --- More behaviour -----------------------------------------------------------------------------

TEST_F(Controls, PointerHandlersRunOnlyOverAPickableVisibleEnabledControl) {
  auto* panel = Make<TintPanel>("Panel", 0, 0, 1920, 1080);
  auto* control = Make<TintControl>("Target", 100, 100, 50, 50, panel);
  // The handlers are plain functions that capture nothing, so they can count only in statics.
  // These outlive the test and are reset for a repeated run.
  static int32_t moves = 0, ups = 0, presses = 0;
  moves = ups = presses = 0;
  // Handler 0 is called for moves and handler 1 for releases.
  control->handlers[0] = [](TintComponent*, int32_t, int32_t, int32_t, int32_t) { ++moves; };
  control->handlers[1] = [](TintComponent*, int32_t, int32_t, int32_t, int32_t) { ++ups; };
  control->pressListeners.Add(nullptr, [](void*, void*) { ++presses; });
  Bind();
  // The control covers 100 to 149; its right edge at 150 is already outside, and the point belongs
  // to the panel behind.
  EXPECT_EQ(manager.PointerMove(149, 149), control);
  EXPECT_EQ(manager.PointerMove(150, 149), panel);
  EXPECT_EQ(manager.PointerDown(1, 100, 100), control);
  EXPECT_EQ(manager.PointerUp(1, 120, 120), control);
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(presses, 1);
  panel->SetEnabled(false);
  // A disabled panel shuts off its child as well as itself, so nobody claims the press.
  EXPECT_EQ(manager.PointerDown(1, 120, 120), nullptr);
  panel->SetEnabled(true);
  control->SetVisible(false);
  // A hidden control does not block what is behind it: the panel gets the move and the control's
  // count stays at 1.
  EXPECT_EQ(manager.PointerMove(120, 120), panel);
  EXPECT_EQ(moves, 1);
}

TEST_F(Controls, FocusCallsItsListenersOnceAndPadDirectionsMoveIt) {
  auto* panel = Make<TintPanel>("Panel", 0, 0, 500, 500);
  // Value 1 makes the panel horizontal, so Right moves the focus and Down is not claimed.
  panel->gamepadNavigation = 1;
  auto* a = Make<TintButton>("A", 0, 0, 10, 10, panel);
  auto* b = Make<TintButton>("B", 20, 0, 10, 10, panel);
  a->SetTabOrder(1);
  b->SetTabOrder(2);
  static int32_t gained = 0;
  gained = 0;
  b->focusListeners.Add(nullptr, [](void*, void*) { ++gained; });
  Bind();
  ASSERT_TRUE(a->IsFocused());
  // The claim goes to the button that had the focus when the press arrived, although the focus has
  // moved on by the time the call returns.
  EXPECT_EQ(manager.PadInput(TintManager::kPadLeft + 1, 1), a);  // right
  EXPECT_TRUE(b->IsFocused());
  // Focusing the focused button changes nothing, so the listener stays at one call.
  b->SetFocused(true);
  EXPECT_EQ(gained, 1);
  EXPECT_EQ(manager.PadInput(TintManager::kPadLeft + 3, 1), nullptr);  // down: not this panel's axis
  EXPECT_TRUE(b->IsFocused());
  manager.PadInput(TintManager::kPadLeft, 1);  // left
  EXPECT_TRUE(a->IsFocused());
  EXPECT_TRUE(manager.KeyDown(0x27, 0));
  EXPECT_TRUE(b->IsFocused());
  // A pending repeat ends when the direction goes back to 0 on the axis.
  panel->FocusNext(true);
  manager.PadInput(TintManager::kPadLeft + 1, 2);
  EXPECT_EQ(panel->GetRepeatTime(), 0);
}

TEST_F(Controls, ACapturingPanelTakesUnclaimedPadInputForItsListeners) {
  auto* panel = Make<TintPanel>("Panel", 0, 0, 500, 500);
  static int32_t directions = 0, downs = 0, ups = 0, lastDx = 0;
  directions = downs = ups = lastDx = 0;
  panel->padDirectionListeners.Add(nullptr, [](void*, void* e) {
    ++directions;
    lastDx = static_cast<TintPadEvent*>(e)->dx;
  });
  panel->padButtonDownListeners.Add(nullptr, [](void*, void*) { ++downs; });
  panel->padButtonUpListeners.Add(nullptr, [](void*, void*) { ++ups; });
  Bind();
  // Nothing is bound to this button and the panel does not capture yet, so the press is lost. It
  // does not reach the listener either, as the count of 1 below shows.
  EXPECT_EQ(manager.PadInput(258, 1), nullptr);
  panel->captureGamepad = 1;
  EXPECT_EQ(manager.PadInput(258, 1), panel);
  EXPECT_EQ(manager.PadInput(258, 2), panel);
  EXPECT_EQ(manager.PadInput(TintManager::kPadLeft, 1), panel);
  // A stick pushed fully to the right arrives as a direction with dx 1, through the same listener
  // as the pad's direction buttons.
  EXPECT_EQ(manager.StickDirection(0, 1.0f, 0.0f), panel);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(directions, 2);
  EXPECT_EQ(lastDx, 1);
  panel->SetVisible(false);
  // A hidden panel captures nothing.
  EXPECT_EQ(manager.PadInput(258, 1), nullptr);
  EXPECT_FALSE(panel->NeedsMouse());
  panel->SetVisible(true);
  panel->needsMouse = 1;
  EXPECT_TRUE(panel->NeedsMouse());
}

TEST_F(Controls, APanelUnderTheManagerDrawsOnlyInItsKindOfFrame) {
  AddImages("TEX", 0, 1, 16, 16);
  auto* panel = Make<TintPanel>("Panel", 0, 0, 32, 16);
  panel->ilTexture.SetTargetByName("[UI]TEX\\0");
  Bind();
  ASSERT_EQ(panel->GetFrameMode(), 2);
  TintRenderContext context;
  // A panel directly under the manager is drawn when its own withScene flag equals the one in the
  // context. Here they differ, so the queue stays empty.
  context.withScene = 1;
  Queued();
  manager.RenderTree(context);
  EXPECT_TRUE(Queued().empty());
  context.withScene = 0;
  manager.RenderTree(context);
  EXPECT_EQ(Queued().size(), 6u);  // 3 x 2 tiles, the last column and row clipped away
  panel->withScene = 1;
  context.withScene = 1;
  manager.RenderTree(context);
  EXPECT_EQ(Queued().size(), 6u);
}

TEST_F(Controls, LinesAndFramedContentFollowTheirImages) {
  AddImages("LINE", 0, 3, 10, 24);
  AddImages("BOX", 0, 8, 6, 5);
  AddImages("IN", 0, 1, 4, 4);
  auto* line = Make<TintButton>("Line", 100, 50, 100, 40);
  line->ilLine.SetTargetByName("[UI]LINE\\0");
  auto* box = Make<TintPanel>("Box", 0, 0, 60, 40);
  box->ilFrame.SetTargetByName("[UI]BOX\\0");
  box->ilTexture.SetTargetByName("[UI]IN\\0");
  Bind();
  ASSERT_EQ(line->GetFrameMode(), 4);
  // The stored height of 40 gives way to that of the line's pieces.
  EXPECT_EQ(line->GetHeight(), 24);  // the middle piece's height
  // A line has three pieces, so the disabled set starts at index 3.
  EXPECT_EQ(line->DisabledImageStart(), 3);
  ASSERT_EQ(box->GetFrameMode(), 3);
  // The frame's pieces are 6 wide and 5 high, which leaves (6, 5) to (60 - 6, 40 - 5) for the
  // content.
  EXPECT_EQ(box->GetContentLeft(), 6);
  EXPECT_EQ(box->GetContentTop(), 5);
  EXPECT_EQ(box->GetContentRight(), 54);
  EXPECT_EQ(box->GetContentBottom(), 35);
  // Eight frame pieces and one fill come before the disabled set.
  EXPECT_EQ(box->DisabledImageStart(), 9);
  // The two controls are drawn one at a time, so that the indices into the calls belong to one of
  // them.
  line->SetVisible(false);
  box->SetVisible(false);
  line->SetVisible(true);
  std::vector<Call> calls = Draw();
  // Left cap, right cap, then middles from 110 every 10 to (200 - 100) / 10.
  ASSERT_EQ(calls.size(), 2u + 11u);
  EXPECT_EQ(calls[0].x, 100);
  EXPECT_FLOAT_EQ(calls[0].scaleX, 1.0f);
  EXPECT_FLOAT_EQ(calls[0].scaleY, 1.0f);
  // The right cap starts its own width of 10 before the end at 200.
  EXPECT_EQ(calls[1].x, 190);
  EXPECT_EQ(calls[2].x, 110);
  EXPECT_EQ(calls[2].y, 50);
  EXPECT_EQ(calls[2].clip[2], 190);
  line->SetVisible(false);
  box->SetVisible(true);
  calls = Draw();
  // The fill sits inside the frame: from (6, 5) to (54, 35).
  ASSERT_FALSE(calls.empty());
  // The fill is queued after the frame, so it is the last call.
  const Call& fill = calls[calls.size() - 1];
  EXPECT_EQ(fill.clip[2], 54);
  EXPECT_EQ(fill.clip[3], 35);
}

TEST_F(Controls, SlidesMoveTheTopOffsetAndAlphaScalesImages) {
  AddImages("PIC", 0, 1, 8, 8);
  auto* parent = Make<TintImage>("Parent", 0, 0, 400, 400);
  parent->texture.SetTargetByName("[UI]PIC\\0");
  parent->textureData.textureType = 1;
  auto* child = Make<TintImage>("Child", 0, 0, 8, 8, parent);
  child->texture.SetTargetByName("[UI]PIC\\0");
  // Aligned to the top, the child takes its Top from the offset that the slide changes.
  child->alignHeight = 1;
  Bind();
  child->SlideTopOffset(0, 100, 1000000);
  RunEffects(&manager.GetEffects(), 500000);
  // Halfway from 0 to 100. The slide changes the offset and marks the layout; the control itself
  // moves with the next layout.
  EXPECT_EQ(child->alTopOffset, 50);
  EXPECT_FALSE(child->IsLayoutValid());
  Frame();
  EXPECT_EQ(child->GetTop(), child->alTopOffset);
  // The frame runs the effects for its own 33000 as well, so the offset has gone past 50. That is
  // why Top is compared with the offset and not with a number.
  EXPECT_GT(child->GetTop(), 50);
  parent->SetAlpha(0.5f);
  // The child's own alpha was not touched; the value it reports follows the parent's.
  EXPECT_EQ(child->GetAlpha(), 0.5f);
  const std::vector<Call> calls = Draw();
  // One stretched picture for the parent and four tiles for the child: 8 / 8 + 1 = 2 columns and
  // as many rows.
  ASSERT_EQ(calls.size(), 5u);
  // Half of 255 is 127.5, cut to 127.
  EXPECT_EQ(calls[0].colour >> 24, 127u);
  EXPECT_EQ(calls[4].colour >> 24, 127u);
}

TEST_F(Controls, HighlightedButtonsPulseAndRestartOnFocus) {
  auto* button = Make<TintButton>("B", 0, 0, 100, 40);
  Bind();
  button->SetFocused(true);
  EXPECT_EQ(button->pulseTime, 0);
  Frame(300000);
  EXPECT_EQ(button->pulseTime, 300000);
  Frame(800000);
  // 300000 + 800000 = 1100000, which wraps at the period of 1000000.
  EXPECT_EQ(button->pulseTime, 100000);
  button->fontData.color = 0x000000;
  button->fontData.colorHighlighted = 0xFFFFFF;
  button->fontData.colorSelected = 0x00FF00;
  button->fontData.colorDisabled = 0x0000FF;
  // Half a period in, the pulse has reached the normal colour, black here; at 0 it shows the full
  // highlight.
  button->pulseTime = 500000;
  uint32_t colour = 0, shadow = 0;
  button->LookColours(button->CurrentLook(), &colour, &shadow);
  EXPECT_EQ(colour & 0xFFFFFF, 0u);
  button->pulseTime = 0;
  button->LookColours(1, &colour, &shadow);
  EXPECT_EQ(colour & 0xFFFFFF, 0xFFFFFFu);
  // Looks 2 and 3 take the selected and the disabled colour as they are, whatever the pulse says.
  button->LookColours(2, &colour, &shadow);
  EXPECT_EQ(colour, 0x00FF00u);
  button->LookColours(3, &colour, &shadow);
  EXPECT_EQ(colour, 0x0000FFu);
  button->SetFocused(false);
  button->SetFocused(true);
  // Gaining the focus starts the pulse from the beginning, so a newly focused button is at its
  // brightest.
  EXPECT_EQ(button->pulseTime, 0);
}

TEST_F(EditControl, TheCaretBlinksAndTypingScrollsAWideText) {
  // Kept as a starting point, because the frame in the setup has already moved the blink time.
  const int64_t blink = edit->GetBlinkTime();
  Frame(400000);
  EXPECT_TRUE(edit->IsCaretShown());
  EXPECT_EQ(edit->GetBlinkTime(), blink + 400000);
  Frame(700000);
  // 400000 + 700000 = 1100000 past the starting point, wrapped at 1000000.
  EXPECT_EQ(edit->GetBlinkTime(), blink + 100000);
  // A narrow edit scrolls so that the caret stays inside.
  edit->SetWidth(60);
  Type(u"wwwwwwwwww");
  EXPECT_GT(edit->GetScrollStart(), 0);
  // The caret is counted from the first character shown, so the two together give the place in the
  // text, here its end at 10.
  EXPECT_EQ(edit->GetScrollStart() + edit->GetCaret(), 10);
  const int32_t start = edit->GetScrollStart();
  // A click right of the shown end keeps the end in view, the caret after it.
  manager.PointerDown(1, 159, 120);
  EXPECT_EQ(edit->GetScrollStart(), start);
  EXPECT_EQ(edit->GetCaret(), 10 - start);
  // One step more than it takes to reach the left edge: the caret stops at 0 and the last step
  // scrolls the text back by one.
  const int32_t lefts = edit->GetCaret() + 1;
  for (int32_t i = 0; i < lefts; ++i) manager.KeyDown(0x25, 0);
  EXPECT_EQ(edit->GetCaret(), 0);
  EXPECT_EQ(edit->GetScrollStart(), start - 1);
  // A click before the first character puts the caret there; one right of
  // the text's end scrolls to show the end with the caret after it.
  manager.PointerDown(1, 101, 120);
  EXPECT_EQ(edit->GetCaret(), 0);
  edit->SetWidth(800);
  // At a width of 800 the whole text fits, so showing its end needs no scrolling and the caret is
  // at 10 from the start.
  manager.PointerDown(1, 890, 120);
  EXPECT_EQ(edit->GetScrollStart(), 0);
  EXPECT_EQ(edit->GetCaret(), 10);

  // Hiding the edit ends the entry.
  panel->SetVisible(false);
  EXPECT_FALSE(edit->IsFocused());
  EXPECT_FALSE(edit->IsTextTarget());
}

TEST_F(EditControl, TextSetWholeEndsAPendingPairAndPutsTheCaretAfterItInView) {
  Type(u"ab\xD83D");  // the first half of a pair waits
  // Any value but 0 would do: it shows that setting the text throws the old width away.
  edit->measuredWidth = 77;
  edit->SetWidth(60);
  edit->SetText(u"wwwwwwwwww");
  EXPECT_EQ(edit->measuredWidth, 0) << "measured again";
  EXPECT_GT(edit->GetScrollStart(), 0);
  EXPECT_EQ(edit->GetScrollStart() + edit->GetCaret(), 10);
  // Were the first half still waiting, the two would join to a character in the middle of the new
  // text.
  Type(u"\xDE00");  // a lone second half is dropped: the waiting one went
  EXPECT_EQ(Text(), u"wwwwwwwwww");
  Type(u"x");
  EXPECT_EQ(Text(), u"wwwwwwwwwwx");
}

}  // namespace control_tests
