// The gauge and the option selector through the widget manager (images and
// a TrueType font in its resource source), their stored forms, and the
// property setters with the redraw rule they share with the other kinds.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Text/EDictionary.h"
#include "platform/Path.h"
#include "render/Resources/REFont.h"
#include "render/Resources/REImage.h"
#include "render/Resources/REResourceManager.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "ui/ResourceManager.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Edit.h"
#include "ui/Widgets/FX.h"
#include "ui/Widgets/Gauge.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Panel.h"
#include "ui/Widgets/TabControl.h"

namespace gauge_selector_tests {

using testsupport::ArchiveChunk;

// Builds a small widget tree per test, binds it to a manager, and judges the gauge, the selector
// and the shared setters by their state and by the draw calls they queue. The fixture's Make
// functions create widgets and images, Bind hands the root widgets to the manager and runs one
// frame, Frame moves the clock, and Draw returns the calls added since the last look, flattened
// into this record. Links, ids and archived fields are mostly set before Bind, because names and
// ids are resolved there. Global state such as the widget classes, the change counter and the
// dictionary overrides is set up or reset by the tests that use it.
struct Call {
  bool glyph;
  std::string image;
  int32_t x, y;
  int32_t clipRight;
  float scaleX;
  uint32_t colour;
};

// Keeps one manager, one resource source and one font per test. The counters `now` and `seen` run
// on through the test, so each Frame and each Draw continues from the one before.
class Widgets : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(RegisterWidgetClasses(), 0);
    // The manager and the resource source are plain members, not heap objects. The extra reference
    // taken here keeps balanced AddRef and Release pairs elsewhere from bringing their count to
    // zero.
    manager.AddRef();
    names.AddRef();
    manager.SetScreenSize(1920, 1080);
    manager.Activate();
    FT_Init_FreeType(&library);
    // The font is opened through a drive letter path, so the letter must be mapped before LoadFont
    // runs. The test machine needs DejaVuSans.ttf in this directory, or every test of the fixture
    // fails in SetUp.
    plat::SetDriveMapping('W', "/usr/share/fonts/truetype/dejavu");
    font.Adopt(new TREFont);
    ASSERT_EQ(LoadFont(font.As<TREFont>(), nullptr, library, "W:\\DejaVuSans.ttf"), 0);
    ASSERT_EQ(names.RegisterResource(font.As<TEResource>(), "[UI]FONT", -1), 0);
  }
  void TearDown() override {
    // Detaching comes before the references are dropped: widgets can hold each other, as a gauge
    // and its label do, and such a pair would outlive the clearing of `roots`.
    for (TERef& ref : roots) ref.As<TintComponent>()->DetachAll();
    roots.clear();
    // The face has to go before the library. FT_Done_FreeType destroys the faces still open in it,
    // so releasing the face afterwards would touch freed memory.
    font.As<TREFont>()->ReleaseFace();
    font.ReleaseRef();
    images.clear();
    FT_Done_FreeType(library);
    ShutdownWidgetClasses();
  }
  // Images "[UI]<prefix>\first" ... of one size.
  void AddImages(const std::string& prefix, int32_t count, int32_t width, int32_t height) {
    for (int32_t i = 0; i < count; ++i) {
      TERef ref;
      auto* image = new TREPicture32;
      // Adopt takes over the reference that `new` created. The copy pushed to `images` keeps the
      // picture alive after `ref` goes out of scope.
      ref.Adopt(image);
      image->width = width;
      image->height = height;
      // ASSERT works here because the function returns void. It leaves only AddImages, so the
      // calling test carries on after a failure. The names count from 0: prefix "DEC" with count 2
      // gives "[UI]DEC\0" and "[UI]DEC\1".
      ASSERT_EQ(names.RegisterResource(image, ("[UI]" + prefix + "\\" + std::to_string(i)).c_str(), -1), 0);
      images.push_back(ref);
    }
  }
  // Made (read from `archive` first when given), placed and shown.
  template <class T>
  T* Make(const char* name, int32_t left, int32_t top, int32_t width, int32_t height, TintComponent* parent = nullptr,
          const std::vector<uint8_t>* archive = nullptr) {
    auto* control = new T;
    // The archive is read first so that the name, the placement and the visibility set below win
    // over whatever the archive holds. EXPECT is used because ASSERT does not compile in a
    // function that returns a value.
    if (archive) {
      EXPECT_TRUE(testsupport::ReadArchive(*control, *archive));
    }
    control->SetName(name);
    control->SetLeft(left);
    control->SetTop(top);
    control->SetWidth(width);
    control->SetHeight(height);
    control->SetVisible(true);
    // The returned pointer is borrowed either way. With a parent, the creating reference is
    // released and the owner keeps the widget alive; without one, `roots` does until TearDown.
    if (parent) {
      control->SetOwner(parent);
      control->Release();
    } else {
      TERef ref;
      ref.Adopt(control);
      roots.push_back(ref);
    }
    return control;
  }
  // Only the roots go into the list, as children are reached through their owners. Widgets made
  // after this call are not bound by it. The closing frame lets the first layout happen before a
  // test looks at sizes or draws.
  void Bind() {
    TEObjectList list;
    for (TERef& ref : roots) list.Add(ref.Get());
    manager.Bind(&list, &names);
    for (TERef& ref : roots) ref.As<TintComponent>()->SetVisible(true);
    Frame();
  }
  // Moves the clock and passes the same step as the elapsed time, so both arguments agree. Tests
  // that need a countdown to run out pass the whole span as one step.
  void Frame(int64_t elapsed = 33000) {
    now += elapsed;
    manager.Update(now, elapsed);
  }
  std::vector<Call> Draw() {
    TintRenderContext context;
    // This first call throws its result away: it moves `seen` past anything queued earlier, so
    // that the returned list holds only what this RenderTree adds.
    Queued();
    manager.RenderTree(context);
    return Queued();
  }
  // The batcher's queue is not emptied here, so `seen` remembers how far it has been read. If 40
  // calls were read before and the queue now holds 52, indices 40 to 51 are returned.
  std::vector<Call> Queued() {
    std::vector<Call> calls;
    const TEObjectList& queue = manager.GetBatcher()->GetQueue();
    for (int32_t i = seen; i < queue.GetCount(); ++i) {
      auto* call = static_cast<TintResourceManagerRenderCall*>(queue.GetItem(i));
      Call out{call->IsGlyph(), "", call->x, call->y, call->clip[2], call->scaleX, call->colour};
      // The cast to the image call is valid only when the call is no glyph. Glyphs keep an empty
      // image name, so a search by image name passes them over.
      if (!call->IsGlyph()) out.image = static_cast<TintResourceManagerRenderCallImage*>(call)->image.CStr();
      calls.push_back(out);
    }
    seen = queue.GetCount();
    return calls;
  }
  // The calls of one image, of the tiles at y = row when row >= 0.
  static std::vector<Call> Named(const std::vector<Call>& calls, const std::string& image, int32_t row = -1) {
    std::vector<Call> out;
    for (const Call& call : calls)
      if (call.image == image && (row < 0 || call.y == row)) out.push_back(call);
    return out;
  }
  static int32_t Glyphs(const std::vector<Call>& calls) {
    int32_t n = 0;
    for (const Call& call : calls) n += call.glyph ? 1 : 0;
    return n;
  }

  // A gauge 200 x 20 at (100, 50): caps 10 wide, middles 8 wide.
  TintGuage* MakeGauge(TintComponent* parent = nullptr, const std::vector<uint8_t>* archive = nullptr) {
    auto* gauge = Make<TintGuage>("Bar", 100, 50, 200, 20, parent, archive);
    // Links are set by name before the pictures exist. That works because the names are resolved
    // in Bind, which must therefore come after this function.
    gauge->ilLineEmpty.SetTargetByName("[UI]GE\\0");
    gauge->ilLineFilled.SetTargetByName("[UI]GF\\0");
    gauge->ilLineHighlighted.SetTargetByName("[UI]GH\\0");
    for (const char* run : {"GE", "GF", "GH"}) {
      TERef ref;
      for (int32_t i = 0; i < 3; ++i) {
        auto* image = new TREPicture32;
        ref.Adopt(image);
        // Index 1 is the middle piece, 8 wide; indices 0 and 2 are the caps, 10 wide. On a 200
        // wide gauge at x 100 that leaves a fill track of 180 pixels from 110 to 290, the basis of
        // the positions the tests expect.
        image->width = i == 1 ? 8 : 10;
        image->height = 20;
        EXPECT_EQ(names.RegisterResource(image, (std::string("[UI]") + run + "\\" + std::to_string(i)).c_str(), -1),
                  0);
        images.push_back(ref);
      }
    }
    return gauge;
  }

  // A selector 300 wide at (0, 0): arrows 20 (decrease) and 30 (increase)
  // wide, 40 high, line pieces 10 x 40.
  TintTabControl* MakeSelector(TintComponent* parent, int32_t entries) {
    // The two arrows differ in width on purpose for the tests: the line starts at x 20 and ends at
    // 300 - 30 = 270, so mixing up the two widths shows in the drawn positions and in the pointer
    // hits.
    AddImages("DEC", 2, 20, 40);
    AddImages("INC", 2, 30, 40);
    AddImages("LINE", 3, 10, 40);
    auto* selector = Make<TintTabControl>("Choice", 0, 0, 300, 40, parent);
    selector->ilIconDec.SetTargetByName("[UI]DEC\\0");
    selector->ilIconInc.SetTargetByName("[UI]INC\\0");
    selector->ilLineBack.SetTargetByName("[UI]LINE\\0");
    selector->ilFont.SetTargetByName("[UI]FONT");
    // A tab order above 0 lets the selector take the focus, which the key, hover and highlight
    // checks depend on.
    selector->SetTabOrder(1);
    // The entries are "Entry0", "Entry1" and so on, each six characters for fewer than ten
    // entries, which makes the glyph count of a drawn entry predictable. No entry is selected yet.
    for (int32_t i = 0; i < entries; ++i) selector->AddItemUtf8(("Entry" + std::to_string(i)).c_str());
    return selector;
  }

  TintManager manager;
  TREResourceManager names;
  FT_Library library = nullptr;
  TERef font;
  std::vector<TERef> images;
  std::vector<TERef> roots;
  int64_t now = 0;
  // Number of queue entries already handed out by Queued.
  int32_t seen = 0;
};

// The listener is a plain function without access to the fixture, so the count lives here. It
// carries over between tests, and each check sets it to 0 first.
int32_t g_changes = 0;
// The record's first word is taken as a pointer to the component that changed. A null record or a
// null component is not counted, so the count also proves that the listener was told who changed.
void CountChange(void*, void* record) {
  if (record && *static_cast<TintComponent**>(record)) ++g_changes;
}

// --- Gauge ----------------------------------------------------------------------------------

TEST_F(Widgets, GaugeClampsPositionAndMaxAndWritesItsLabel) {
  // Follows the tie between gauge and label through binding, value changes, detaching and
  // attaching again. The label must have its id before Bind, since the gauge looks it up at that
  // point.
  auto* window = Make<TintPanel>("Window", 0, 0, 800, 600);
  auto* label = Make<TintLabel>("Value", 0, 0, 100, 30, window);
  label->SetId(44);
  // The label is found by id when the gauge is attached.
  const std::vector<uint8_t> archive = ArchiveChunk().Int(62, 100).Int(63, 80).Int(68, 44).Bytes();
  auto* gauge = MakeGauge(window, &archive);
  Bind();
  ASSERT_EQ(gauge->GetLabel(), label);
  EXPECT_EQ(label->partner.Get(), gauge);
  EXPECT_STREQ(label->text.GetText().CStr(), "80");
  const struct {
    int32_t set, stored;
  } positions[] = {{150, 100}, {-5, 0}, {37, 37}, {100, 100}};
  // Each row sets a value and names what must be stored with Max 100: 150 becomes 100, -5 becomes
  // 0. The last row leaves the position at 100, which the label check after the loop reads.
  for (const auto& c : positions) {
    gauge->SetPosition(c.set);
    EXPECT_EQ(gauge->GetPosition(), c.stored) << c.set;
  }
  EXPECT_STREQ(label->text.GetText().CStr(), "100");
  gauge->SetPosition(80);
  // Lowering Max pulls the position along: 80 no longer fits into 0 to 50, so it becomes 50, and
  // the label is rewritten although SetPosition was not called.
  gauge->SetMax(50);
  EXPECT_EQ(gauge->GetMax(), 50);
  EXPECT_EQ(gauge->GetPosition(), 50);
  EXPECT_STREQ(label->text.GetText().CStr(), "50");
  // An unchanged position asks for no redraw.
  Draw();
  // Drawing is what makes the gauge valid again. Without it the next check could not tell an
  // ignored position from one that asked for a redraw.
  ASSERT_TRUE(gauge->IsValid());
  gauge->SetPosition(50);
  EXPECT_TRUE(gauge->IsValid());
  gauge->SetPosition(20);
  EXPECT_FALSE(gauge->IsValid());
  // Detaching lets the gauge and its label go (they hold each other) and
  // keeps the id, so attaching again binds the label again.
  gauge->DetachAll();
  EXPECT_EQ(gauge->GetLabel(), nullptr);
  EXPECT_EQ(label->partner.Get(), nullptr);
  EXPECT_EQ(gauge->GetLabelId(), 44);
  gauge->SetParent(&names, window, &manager);
  EXPECT_EQ(gauge->GetLabel(), label);
  // An id naming a component of another kind is no label.
  auto* other = Make<TintControl>("Other", 0, 0, 10, 10, window);
  other->SetId(45);
  // Unbinding also resets the id to -1, so the new id has to be set after this line. The failed
  // lookup then resets it once more, and a later attach does not search for 45 again.
  gauge->SetLabel(nullptr);
  gauge->SetLabelId(45);
  gauge->SetParent(&names, window, &manager);
  EXPECT_EQ(gauge->GetLabel(), nullptr);
  EXPECT_EQ(gauge->GetLabelId(), -1);
  gauge->SetLabel(label);
  // Unbinding drops the label on both sides.
  gauge->SetLabel(nullptr);
  EXPECT_EQ(gauge->GetLabelId(), -1);
  EXPECT_EQ(label->partner.Get(), nullptr);
}

TEST_F(Widgets, GaugeDrawsCapsFillAndSoftEdge) {
  auto* gauge = MakeGauge();
  Bind();
  ASSERT_TRUE(gauge->AreResourcesResolved());
  // Three runs of three pieces in the order empty, filled, highlighted, so index 3 x run + piece
  // finds a picture.
  ASSERT_EQ(gauge->GetImageCount(), 9);
  // Position 0: the empty line only.
  std::vector<Call> calls = Draw();
  EXPECT_FALSE(calls.empty());
  for (const Call& call : calls) EXPECT_EQ(call.image.rfind("[UI]GE\\", 0), 0u) << call.image;
  // Half full: S = 110, E = 110 + (300 - 10 - 110) / 2 = 200. No left cap
  // missing, no right cap, six slices fading 218 to 36 at x 194-199.
  gauge->SetPosition(50);
  calls = Draw();
  // The pieces tile their 10 x 20 span: two tiles in the row at y 50.
  EXPECT_EQ(Named(calls, "[UI]GF\\0", 50).size(), 2u);
  EXPECT_EQ(Named(calls, "[UI]GF\\0", 50)[0].clipRight, 110);
  EXPECT_TRUE(Named(calls, "[UI]GF\\2").empty());
  std::vector<Call> slices;
  // An alpha below 0xFF tells the slices of the soft edge from the solid middle, as both use the
  // same picture.
  for (const Call& call : Named(calls, "[UI]GF\\1", 50))
    if ((call.colour >> 24) != 0xFF) slices.push_back(call);
  ASSERT_EQ(slices.size(), 6u);
  EXPECT_EQ(slices.front().x, 194);
  // With six slices the alpha falls in steps of 255/7: the first has 255 x 6/7 = 218 and the last
  // 255 x 1/7 = 36, both cut to whole numbers.
  EXPECT_EQ(slices.front().colour >> 24, 218u);
  EXPECT_EQ(slices.back().x, 199);
  EXPECT_EQ(slices.back().clipRight, 200);
  EXPECT_EQ(slices.back().colour >> 24, 36u);
  for (const Call& call : Named(calls, "[UI]GF\\1", 50))
    if ((call.colour >> 24) == 0xFF) {
      EXPECT_LT(call.x, 194) << "the solid middle stops before the edge";
    }
  // Full: both caps, no soft edge.
  gauge->SetPosition(100);
  calls = Draw();
  EXPECT_EQ(Named(calls, "[UI]GF\\0", 50).size(), 2u);
  ASSERT_FALSE(Named(calls, "[UI]GF\\2", 50).empty());
  EXPECT_EQ(Named(calls, "[UI]GF\\2", 50)[0].x, 290);
  for (const Call& call : calls) EXPECT_EQ(call.colour >> 24, 0xFFu) << call.image;
  // Highlighted: the third run, with its own six-pixel edge.
  gauge->SetPosition(50);
  // The filled run's edge is switched off to show that the highlighted run does not follow this
  // field and still has six slices.
  gauge->softEdge = 0;
  gauge->highlightTime = 100000;
  calls = Draw();
  EXPECT_TRUE(Named(calls, "[UI]GF\\1").empty());
  // After the six slices are taken off, the solid part runs from 110 to 194. That is 84 pixels, or
  // 84 / 8 = 10 whole tiles and one cut tile, 11 in all.
  EXPECT_EQ(Named(calls, "[UI]GH\\1", 50).size() - 6, (200 - 6 - 110) / 8 + 1u);
  // The highlight counts down and ends with a redraw.
  Frame(100000);
  EXPECT_LE(gauge->highlightTime, 0);
  EXPECT_FALSE(gauge->IsValid());
  calls = Draw();
  EXPECT_TRUE(Named(calls, "[UI]GH\\1").empty());
  // The window's soft edge 0: no slices.
  for (const Call& call : Named(calls, "[UI]GF\\1")) EXPECT_EQ(call.colour >> 24, 0xFFu);
  // Values near the 32-bit limit place the fill as small ones do.
  gauge->highlightTime = 0;
  gauge->softEdge = 6;
  gauge->SetMax(0x7FFFFFFF);
  // Half of 0x7FFFFFFF is cut to 0x3FFFFFFF, slightly less than 0.5, so the fill is 89 pixels
  // instead of 90 and ends at 199. Multiplying the position by 180 in 32 bits would overflow.
  gauge->SetPosition(0x7FFFFFFF / 2);
  calls = Draw();
  slices.clear();
  for (const Call& call : Named(calls, "[UI]GF\\1", 50))
    if ((call.colour >> 24) != 0xFF) slices.push_back(call);
  ASSERT_EQ(slices.size(), 6u);
  EXPECT_EQ(slices.back().x, 198) << "just under half: 89 of 180 pixels";
  // GuageType 1 draws nothing.
  ASSERT_TRUE(SetObjectProperty(gauge, "GuageType", 1));
  EXPECT_TRUE(Draw().empty());
}

TEST_F(Widgets, GaugeDrivesItsEffectsByName) {
  auto* window = Make<TintPanel>("Window", 0, 0, 800, 600);
  // The holder sits at x 30 and is a sibling of the gauge, so the lookup has to search beyond
  // direct siblings and the effect's left has to be converted into the holder's coordinates.
  auto* holder = Make<TintControl>("Holder", 30, 0, 700, 600, window);
  auto* gauge = MakeGauge(window);
  auto* end = Make<TintFX>("BarFX", 0, 0, 10, 10, holder);
  auto* second = Make<TintFX>("BarFX2", 0, 0, 10, 10, holder);
  auto* bar = Make<TintFX>("BarBarFX", 0, 0, 10, 10, window);
  Bind();
  // The effects are found through the gauge's own name: "Bar" followed by "FX", "FX2" and "BarFX".
  // Renaming the gauge in MakeGauge would leave all three unbound.
  EXPECT_EQ(gauge->GetEndFX(), end);
  EXPECT_EQ(gauge->GetSecondFX(), second);
  EXPECT_EQ(gauge->GetBarFX(), bar);
  // A visible gauge leaves its end effect as it is.
  const int64_t first = now;
  gauge->Update(&first, 33000);
  EXPECT_TRUE(end->IsVisible());
  // x = 100 + 10 + trunc(0.5 x 180) - 7 = 193, relative to the holder at 30.
  gauge->SetPosition(50);
  EXPECT_EQ(end->GetLeft(), 163);
  EXPECT_EQ(second->GetLeft(), 163);
  EXPECT_FLOAT_EQ(second->GetStrength(), 1.0f);
  // The bar effect is not moved like the other two; its right clip follows the fill. It gets the
  // same 163, which is relative to the holder, although it lies in the window itself.
  EXPECT_EQ(bar->clipRight, 163) << "the same x, cut where the end effect sits";
  EXPECT_TRUE(end->IsVisible());
  EXPECT_FLOAT_EQ(end->GetAlpha(), 1.0f);
  gauge->SetPosition(100);
  EXPECT_FLOAT_EQ(second->GetStrength(), 0.0f) << "the second effect hides on a full bar";
  // An unchanged position starts the end effect's delayed fade-out.
  EXPECT_FALSE(end->IsFadingOut());
  // Setting the same value is not a no-op for the effects: the repeated call is what tells the
  // gauge that the bar has stopped moving.
  gauge->SetPosition(100);
  EXPECT_TRUE(end->IsFadingOut());
  // A hidden gauge hides its effects.
  gauge->SetVisible(false);
  const int64_t at = now;
  gauge->Update(&at, 33000);
  EXPECT_FALSE(end->IsVisible());
  EXPECT_FALSE(second->IsVisible());
  EXPECT_FALSE(bar->IsVisible());
  // A Max of 0 places the effects at the empty end instead of dividing.
  gauge->SetVisible(true);
  // With Max 0 the share of the bar counts as 0, which leaves 100 + 10 - 7 = 103 on the window and
  // 73 within the holder at x 30.
  gauge->SetMax(0);
  EXPECT_EQ(end->GetLeft(), 100 + 10 - 7 - 30);
}

TEST_F(Widgets, GaugeIsRegisteredUnderTheFramedControlAndReadsItsFields) {
  TERef made;
  ASSERT_GE(CreateObjectByClassId(0x71001a, made), 0);
  auto* gauge = made.As<TintGuage>();
  ASSERT_NE(gauge, nullptr);
  EXPECT_STREQ(gauge->GetClassName(), "TintGuage");
  EXPECT_STREQ(gauge->GetTypeWord(), "Guage");
  // The object's own answer, 0x710002, and the base recorded in the class registry, 0x71000e, are
  // two separate values. Both are pinned, so neither may be derived from the other.
  EXPECT_EQ(gauge->GetBaseClassId(), 0x710002u);
  uint32_t registeredBase = 0;
  ASSERT_GE(GetBaseClassId(0x71001a, &registeredBase), 0);
  EXPECT_EQ(registeredBase, 0x71000eu);
  // Defaults.
  EXPECT_EQ(gauge->GetMax(), 100);
  EXPECT_EQ(gauge->GetPosition(), 0);
  EXPECT_EQ(gauge->GetLabelId(), -1);
  EXPECT_EQ(gauge->softEdge, 6);
  // Every field by its id.
  const ArchiveChunk link = ArchiveChunk().String(20, "[UI]GE\\0");
  const std::vector<uint8_t> bytes =
      ArchiveChunk().Int(62, 40).Int(63, 30).Int(64, 1).Chunk(65, link).Chunk(66, link).Chunk(67, link).Int(68, 9).Bytes();
  TintGuage read;
  // A reference is held for objects on the stack too, so that temporary references taken during
  // the read cannot end in a delete.
  read.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_EQ(read.GetMax(), 40);
  EXPECT_EQ(read.GetPosition(), 30);
  EXPECT_EQ(read.guageType, 1);
  EXPECT_EQ(read.GetLabelId(), 9);
  for (TintILLink* l : {&read.ilLineEmpty, &read.ilLineFilled, &read.ilLineHighlighted})
    EXPECT_STREQ(l->GetReference().CStr(), "[UI]GE\\0");
  // Writes the same object twice and compares the results: writing must not change anything that
  // is stored.
  EXPECT_EQ(testsupport::WriteArchive(read), testsupport::WriteArchive(read));
  // Hostile values: a Position past Max or below 0 is brought into range.
  const struct {
    int32_t max, position, stored;
  } hostile[] = {{100, 500, 100}, {100, -3, 0}, {-10, 5, 0}, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}};
  // With Max -10 the upper bound lies below the lower one, and the lower one wins: position 5 is
  // stored as 0. The last row checks that the largest 32-bit value passes unchanged.
  for (const auto& c : hostile) {
    TintGuage g;
    g.AddRef();
    ASSERT_TRUE(testsupport::ReadArchive(g, ArchiveChunk().Int(62, c.max).Int(63, c.position).Bytes()));
    EXPECT_EQ(g.GetPosition(), c.stored) << c.max << " " << c.position;
  }
  // Truncated data: the reader reports it and nothing is out of range.
  for (size_t cut = 1; cut < bytes.size(); cut += 3) {
    TintGuage g;
    g.AddRef();
    // The result is not looked at, only the state left behind. For each prefix of 1, 4, 7 and more
    // bytes the position must lie between 0 and Max, with a negative Max counted as 0.
    testsupport::ReadArchive(g, bytes.data(), cut);
    EXPECT_GE(g.GetPosition(), 0);
    EXPECT_LE(g.GetPosition(), std::max(g.GetMax(), 0));
  }
  // A field of the wrong size fails the read.
  TintGuage wrong;
  wrong.AddRef();
  EXPECT_FALSE(testsupport::ReadArchive(wrong, ArchiveChunk().Byte(62, 1).Bytes()));
}

TEST_F(Widgets, GaugeWithoutHighlightedImagesUsesTheEmptyLine) {
  auto* gauge = MakeGauge();
  // Replaces the link set by MakeGauge with a name that nothing is registered under. The gauge
  // must still count as resolved, with all nine slots filled.
  gauge->ilLineHighlighted.SetTargetByName("[UI]MISSING\\0");
  Bind();
  ASSERT_TRUE(gauge->AreResourcesResolved());
  ASSERT_EQ(gauge->GetImageCount(), 9);
  gauge->SetPosition(50);
  gauge->highlightTime = 100000;
  const std::vector<Call> calls = Draw();
  // Index 7 is the middle piece of the third run and index 1 that of the first. The same picture
  // in both shows that the empty run was taken over, not the filled one.
  EXPECT_EQ(gauge->GetImage(7), gauge->GetImage(1)) << "the highlighted run is the empty line's";
  EXPECT_TRUE(Named(calls, "[UI]GF\\1").empty());
}

// --- Option selector ------------------------------------------------------------------------

TEST_F(Widgets, SelectorWithoutAFontStaysUnresolved) {
  auto* panel = Make<TintPanel>("Panel", 0, 0, 800, 200);
  auto* selector = MakeSelector(panel, 2);
  // The name does exist but leads to a picture, so this covers a target of another kind, not only
  // an unknown name.
  selector->ilFont.SetTargetByName("[UI]DEC\\0");
  Bind();
  EXPECT_FALSE(selector->AreResourcesResolved());
  EXPECT_EQ(selector->GetFont(), nullptr);
  EXPECT_EQ(Glyphs(Draw()), 0);
}

TEST_F(Widgets, SelectorStepsWrapAndCallTheirListeners) {
  auto* panel = Make<TintPanel>("Panel", 0, 0, 800, 200);
  auto* selector = MakeSelector(panel, 3);
  selector->changeListeners.Add(nullptr, &CountChange);
  Bind();
  const struct {
    int32_t selected;
    bool wrap, forward;
    int32_t after, changes;
  } cases[] = {
      {2, true, true, 0, 1},  {2, false, true, 2, 0},  {-1, true, true, 0, 1}, {-1, false, true, 0, 1},
      {0, true, false, 2, 1}, {0, false, false, 0, 0}, {1, false, false, 0, 1}, {1, false, true, 2, 1},
  };
  // Each row gives the start, the wrap setting and the direction, then the entry reached and the
  // listener calls. From 2 of 3 entries, forward with wrap reaches 0 and counts one change;
  // without wrap it stays at 2 and counts none. From -1, forward reaches 0 in both cases.
  for (const auto& c : cases) {
    selector->SetSelected(c.selected);
    selector->wrapAround = c.wrap ? 1 : 0;
    selector->ResetInput();
    g_changes = 0;
    if (c.forward) selector->StepForward();
    else selector->StepBack();
    EXPECT_EQ(selector->GetSelected(), c.after) << c.selected << c.wrap << c.forward;
    EXPECT_EQ(g_changes, c.changes) << c.selected << c.wrap << c.forward;
    // The countdown is armed even by a step that changes nothing, such as forward from the last
    // entry without wrap.
    EXPECT_EQ(selector->GetRepeatCountdown(), manager.GetRepeatDelay());
  }
  // A Selected beyond the entries shows nothing after the next layout.
  ASSERT_TRUE(SetObjectProperty(selector, "Selected", 7));
  Frame();
  EXPECT_EQ(selector->GetSelected(), -1);
  EXPECT_EQ(Glyphs(Draw()), 0);
  // AddItemUtf8 appends a keyless entry and keeps the selection.
  selector->SetSelected(1);
  // The two bytes C3 A4 are one character in UTF-8, so five bytes become four UTF-16 units. The
  // new entry's width is measured only in the next frame, as the layout is no longer valid after
  // the call.
  selector->AddItemUtf8("N\xC3\xA4he");
  ASSERT_EQ(selector->GetItemCount(), 4);
  EXPECT_EQ(std::u16string(selector->GetItem(3)->GetWideText()), u"N\u00e4he");
  EXPECT_TRUE(selector->GetItem(3)->GetKey().IsEmpty());
  EXPECT_EQ(selector->GetSelected(), 1);
  EXPECT_FALSE(selector->IsLayoutValid());
  Frame();
  EXPECT_EQ(selector->GetTextWidth(3), MeasureText(font.As<TREFont>(), reinterpret_cast<const uint16_t*>(u"N\u00e4he"),
                                                    selector->ilFontData.height));
}

TEST_F(Widgets, SelectorTakesKeysPadAndPointerAndRepeatsWhileHeld) {
  auto* panel = Make<TintPanel>("Panel", 0, 0, 800, 200);
  panel->gamepadNavigation = 2;
  panel->needsMouse = 1;
  auto* selector = MakeSelector(panel, 3);
  selector->changeListeners.Add(nullptr, &CountChange);
  Bind();
  ASSERT_TRUE(selector->IsFocused());
  ASSERT_TRUE(selector->IsBackgroundResolved());
  EXPECT_EQ(selector->GetHeight(), 40) << "the arrows' height";
  g_changes = 0;
  // Code 0x27 steps forward and 0x25 steps back. Nothing is selected at first, so the first
  // forward step reaches entry 0.
  EXPECT_TRUE(manager.KeyDown(0x27, 0));
  EXPECT_EQ(selector->GetSelected(), 0);
  EXPECT_TRUE(selector->IsForwardPressed());
  // Held: one more step per repeat delay.
  Frame(manager.GetRepeatDelay() - 1000);
  EXPECT_EQ(selector->GetSelected(), 0);
  Frame(2000);
  EXPECT_EQ(selector->GetSelected(), 1);
  Frame(manager.GetRepeatDelay());
  EXPECT_EQ(selector->GetSelected(), 2);
  // Releasing any key, not only the held one, stops the repeat.
  manager.KeyUp(0x41, 0);
  EXPECT_FALSE(selector->IsForwardPressed());
  EXPECT_EQ(selector->GetRepeatCountdown(), 0);
  Frame(3 * manager.GetRepeatDelay());
  EXPECT_EQ(selector->GetSelected(), 2);
  // The count matters beside the position: with three entries and wrapping on, three unwanted
  // steps would also end at entry 2.
  EXPECT_EQ(g_changes, 3);
  EXPECT_TRUE(manager.KeyDown(0x25, 0));
  EXPECT_EQ(selector->GetSelected(), 1);
  manager.KeyUp(0x25, 0);
  // Up and down are not the selector's.
  EXPECT_FALSE(selector->IsBackPressed());
  // The pad's horizontal direction steps; centred releases.
  TintComponent* claim = nullptr;
  // The pad handler reports through `claim` whether the selector took the direction. It is cleared
  // before the second call, because a centred pad releases the arrow without claiming anything.
  selector->OnPadDirection(&claim, 1, 0, nullptr);
  EXPECT_EQ(claim, selector);
  EXPECT_EQ(selector->GetSelected(), 2);
  claim = nullptr;
  selector->OnPadDirection(&claim, 0, 0, nullptr);
  EXPECT_EQ(claim, nullptr);
  EXPECT_FALSE(selector->IsForwardPressed());
  // Pointer: the left arrow steps back, the middle selects nothing, the
  // right arrow forward (canvas = screen here).
  const auto press = [&](int32_t x) {
    manager.PointerDown(1, x, 20);
    manager.PointerUp(1, x, 20);
  };
  press(150);
  EXPECT_EQ(selector->GetSelected(), 2);
  press(5);
  EXPECT_EQ(selector->GetSelected(), 1);
  // The increase arrow covers x 270 to 300. Measured with the decrease arrow's 20 pixels it would
  // start at 280, and a press at 275 would miss it.
  press(275);
  EXPECT_EQ(selector->GetSelected(), 2) << "the increase arrow is its own width from the right";
  EXPECT_FALSE(selector->IsForwardPressed()) << "released with the button";
  // Another button than the primary one steps nothing.
  manager.PointerDown(2, 5, 20);
  manager.PointerUp(2, 5, 20);
  EXPECT_EQ(selector->GetSelected(), 2);
  // Hovering gives the focus (TabOrder above 0); a second move over the
  // same arrow asks no further redraw.
  selector->SetFocused(false);
  manager.PointerMove(5, 20);
  EXPECT_TRUE(selector->IsFocused());
  // Taking the focus may itself ask for a redraw, so the selector is drawn first. Only then does
  // the move from x 5 to 6 show that staying on the arrow changes nothing.
  Draw();
  ASSERT_TRUE(selector->IsValid());
  manager.PointerMove(6, 20);
  EXPECT_TRUE(selector->IsValid());
  manager.PointerMove(150, 20);
  EXPECT_FALSE(selector->IsValid()) << "leaving the arrow clears its hover";
  // Unfocused, the keys pass by.
  selector->SetFocused(false);
  EXPECT_FALSE(manager.KeyDown(0x27, 0));
  EXPECT_EQ(selector->GetSelected(), 2);
}

TEST_F(Widgets, SelectorDrawsArrowsLineAndTheSelectedEntry) {
  auto* panel = Make<TintPanel>("Panel", 0, 0, 800, 200);
  auto* selector = MakeSelector(panel, 2);
  auto* partner = Make<TintLabel>("Partner", 0, 100, 100, 30, panel);
  partner->SetId(12);
  // The property word carries the label's address. The selector takes the id from the label, so
  // the label needs its id before this line.
  ASSERT_TRUE(SetObjectProperty(selector, "Label", reinterpret_cast<uintptr_t>(partner)));
  EXPECT_EQ(selector->GetLabelId(), 12);
  selector->SetSelected(1);
  Bind();
  std::vector<Call> calls = Draw();
  // No highlighted line resolved: the normal one stands in.
  EXPECT_TRUE(selector->IsBackgroundResolved());
  EXPECT_EQ(selector->GetImageCount(), 2 + 2 + 3 + 3 + 1);
  ASSERT_EQ(Named(calls, "[UI]DEC\\0").size(), 1u);
  EXPECT_EQ(Named(calls, "[UI]DEC\\0")[0].x, 0);
  ASSERT_EQ(Named(calls, "[UI]INC\\0").size(), 1u);
  // The increase arrow starts at 300 - 30 = 270, and the line begins where the decrease arrow
  // ends, at 20.
  EXPECT_EQ(Named(calls, "[UI]INC\\0")[0].x, 270);
  EXPECT_EQ(Named(calls, "[UI]LINE\\0")[0].x, 20);
  EXPECT_EQ(Glyphs(calls), 6) << "Entry1";
  // While focused the partner pulses with the selector's highlight.
  ASSERT_TRUE(selector->IsFocused());
  Frame(100000);
  // The selector passes its highlight time on to the label in each update while it has the focus.
  // Losing the focus sets the label's time to -1, as the last check shows.
  EXPECT_EQ(partner->highlightTime, selector->GetHighlightTime());
  EXPECT_GT(selector->GetHighlightTime(), 0);
  // A press draws the pressed arrow.
  selector->StepBack();
  calls = Draw();
  EXPECT_EQ(Named(calls, "[UI]DEC\\1").size(), 1u);
  selector->SetFocused(false);
  EXPECT_EQ(partner->highlightTime, -1);
}

TEST_F(Widgets, SelectorReadsItsArchivedFields) {
  const ArchiveChunk link = ArchiveChunk().String(20, "[UI]LINE\\0");
  TintTabControl source;
  source.AddRef();
  source.AddItemUtf8("One");
  source.AddItemUtf8("Two");
  // Writes a selector with its defaults and two entries and reads it back. Besides the entries
  // this pins the defaults: nothing selected, wrapping on, no label.
  const std::vector<uint8_t> written = testsupport::WriteArchive(source);
  TintTabControl entries;
  entries.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(entries, written));
  ASSERT_EQ(entries.GetItemCount(), 2);
  EXPECT_EQ(entries.GetSelected(), -1);
  EXPECT_EQ(entries.wrapAround, 1);
  EXPECT_EQ(entries.GetLabelId(), -1);
  const std::vector<uint8_t> bytes = ArchiveChunk()
                                         .Chunk(50, link)
                                         .Chunk(51, link)
                                         .Chunk(52, link)
                                         .Int(53, 2)
                                         .Byte(57, 2)
                                         .Int(58, 5)
                                         .Int(59, 6)
                                         .Chunk(56, ArchiveChunk().Int(31, 44))
                                         .Chunk(60, link)
                                         .Byte(62, 0)
                                         .Int(63, 3)
                                         .Bytes();
  TintTabControl read;
  read.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  // This selector has no entries, yet the 2 is kept: reading only stores the value, and the
  // comparison with the entries is left to the layout.
  EXPECT_EQ(read.GetSelected(), 2);
  EXPECT_EQ(read.textAlignment, 2);
  EXPECT_EQ(read.textBorderWidth, 5);
  EXPECT_EQ(read.textBorderHeight, 6);
  EXPECT_EQ(read.wrapAround, 0);
  EXPECT_EQ(read.GetLabelId(), 3);
  EXPECT_EQ(read.ilFontData.height, 44);
  for (TintILLink* l : {&read.ilLineBack, &read.ilIconInc, &read.ilIconDec, &read.ilLineBackHighlighted})
    EXPECT_STREQ(l->GetReference().CStr(), "[UI]LINE\\0");
  // Hostile: a Selected below -1 means none; stepping an empty selector
  // stays at none.
  TintTabControl hostile;
  hostile.AddRef();
  ASSERT_TRUE(testsupport::ReadArchive(hostile, ArchiveChunk().Int(53, -40).Bytes()));
  EXPECT_EQ(hostile.GetSelected(), -1);
  g_changes = 0;
  hostile.changeListeners.Add(nullptr, &CountChange);
  hostile.StepBack();
  hostile.StepForward();
  EXPECT_EQ(hostile.GetSelected(), -1);
  EXPECT_EQ(g_changes, 0);
  // Truncated and wrongly sized fields: reported, no crash.
  for (size_t cut = 1; cut < bytes.size(); cut += 5) {
    TintTabControl t;
    t.AddRef();
    testsupport::ReadArchive(t, bytes.data(), cut);
    EXPECT_GE(t.GetSelected(), -1);
  }
  TintTabControl wrong;
  wrong.AddRef();
  EXPECT_FALSE(testsupport::ReadArchive(wrong, ArchiveChunk().Byte(53, 1).Bytes()));
}

// --- Property setters and the redraw rule ---------------------------------------------------

TEST_F(Widgets, SettersMarkTheWidgetAndClimbOnlyPastSeeThroughOnes) {
  // Each filled by a texture: opaque.
  AddImages("FILL", 1, 8, 8);
  auto* root = Make<TintPanel>("Root", 0, 0, 800, 600);
  auto* middle = Make<TintPanel>("Middle", 0, 0, 400, 300, root);
  auto* button = Make<TintButton>("Button", 0, 0, 100, 40, middle);
  auto* edit = Make<TintEdit>("Edit", 0, 50, 100, 40, middle);
  ASSERT_TRUE(SetObjectProperty(edit, "DirectoryChars", 1));
  EXPECT_EQ(edit->directoryChars, 1);
  ASSERT_TRUE(SetObjectProperty(edit, "DirectoryChars", 0));
  EXPECT_EQ(edit->directoryChars, 0);
  for (TintFramedControl* framed : std::initializer_list<TintFramedControl*>{root, middle, button, edit})
    framed->ilTexture.SetTargetByName("[UI]FILL\\0");
  button->fontLink.SetTargetByName("[UI]FONT");
  edit->fontLink.SetTargetByName("[UI]FONT");
  Bind();
  ASSERT_FALSE(button->IsSeeThrough());
  ASSERT_FALSE(middle->IsSeeThrough());
  const auto drawAll = [&] {
    for (TintComponent* c : {static_cast<TintComponent*>(root), static_cast<TintComponent*>(middle),
                             static_cast<TintComponent*>(button), static_cast<TintComponent*>(edit)})
      c->Invalidate(true, true);
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    // Expected marks when the widget is opaque. For a see-through widget the loop below adds the
    // parent to every case that marks the widget itself.
    bool self, parent;
  };
  const std::vector<Case> cases = {
      {"same left", [&] { button->SetLeft(button->GetLeft()); }, false, false},
      {"same top", [&] { button->SetTop(button->GetTop()); }, false, false},
      {"new left", [&] { button->SetLeft(button->GetLeft() + 1); }, true, false},
      {"caption", [&] { button->SetTextKey(button->text.GetKey().IsEqual("UI@A") ? "UI@B" : "UI@A"); }, true, false},
      {"colour", [&] { button->fontData.SetColor(0xA2A2A2); }, true, false},
      {"directory chars", [&] { edit->SetDirectoryChars(edit->directoryChars != 0); }, true, false},
  };
  for (const bool transparent : {false, true}) {
    button->SetTransparent(transparent);
    edit->SetTransparent(transparent);
    for (const Case& c : cases) {
      drawAll();
      c.change();
      // The case's name decides which widget is looked at. A further case that changes the edit
      // must be added here, or the button would be checked in its place.
      TintComponent* self = std::string(c.what) == "directory chars" ? static_cast<TintComponent*>(edit) : button;
      EXPECT_EQ(!self->IsValid(), c.self) << c.what << transparent;
      EXPECT_EQ(!middle->IsValid(), c.parent || (c.self && transparent)) << c.what << transparent;
      // The middle panel is opaque during this loop, so the climb ends there even when the button
      // is see-through.
      EXPECT_TRUE(root->IsValid()) << "the root is never marked: " << c.what;
    }
  }
  // A see-through middle passes the climb on to the window; with every
  // level see-through it still stops below the manager, the tree's root.
  middle->SetTransparent(true);
  drawAll();
  button->SetLeft(button->GetLeft() + 1);
  EXPECT_FALSE(middle->IsValid());
  EXPECT_FALSE(root->IsValid());
  root->SetTransparent(true);
  drawAll();
  // Makes the manager valid too, so that the check after the move can tell whether the climb
  // reached it.
  manager.Invalidate(true, true);
  button->SetLeft(button->GetLeft() - 1);
  EXPECT_FALSE(root->IsValid());
  EXPECT_TRUE(manager.IsValid());
  button->SetLeft(button->GetLeft() + 1);
  // The left is stored once; the same value again stores nothing.
  EXPECT_EQ(button->GetLeft(), 3);
  // Font data without an owner only stores; Height lays the owner out.
  TintILFontData loose;
  loose.AddRef();
  loose.SetColor(0x0000FF);
  EXPECT_EQ(loose.color, 0x0000FF);
  // Both states are brought to valid first, layout and drawing apart, because the height checks
  // below expect one to change and the other to stay.
  button->Relayout();
  drawAll();
  ASSERT_TRUE(button->IsLayoutValid());
  button->fontData.SetHeight(button->fontData.height);
  EXPECT_TRUE(button->IsLayoutValid());
  button->fontData.SetHeight(44);
  EXPECT_FALSE(button->IsLayoutValid());
  EXPECT_TRUE(button->IsValid()) << "a height change lays out, it asks no redraw";
  const struct {
    const char* name;
    int32_t TintILFontData::*field;
  } rows[] = {{"Color", &TintILFontData::color},
              {"ColorShadow", &TintILFontData::colorShadow},
              {"ColorSelected", &TintILFontData::colorSelected},
              {"ColorSelectedShadow", &TintILFontData::colorSelectedShadow},
              {"ColorHighlighted", &TintILFontData::colorHighlighted},
              {"ColorHighlightedShadow", &TintILFontData::colorHighlightedShadow},
              {"ColorDisabled", &TintILFontData::colorDisabled},
              {"ColorDisabledShadow", &TintILFontData::colorDisabledShadow},
              {"ShadowOffsetX", &TintILFontData::shadowOffsetX},
              {"ShadowOffsetY", &TintILFontData::shadowOffsetY}};
  // Each field is set through its property name and read through the member pointer, so a name
  // tied to another field would fail. The first write repeats the present value and must still ask
  // for a redraw.
  for (const auto& row : rows) {
    const int32_t same = button->fontData.*row.field;
    drawAll();
    ASSERT_TRUE(SetObjectProperty(&button->fontData, row.name, PropertyWordFromInt(same))) << row.name;
    EXPECT_FALSE(button->IsValid()) << row.name << ": no test for an unchanged value";
    ASSERT_TRUE(SetObjectProperty(&button->fontData, row.name, PropertyWordFromInt(7))) << row.name;
    EXPECT_EQ(button->fontData.*row.field, 7) << row.name;
  }
}

TEST_F(Widgets, CaptionSettersCompareKeysOrTexts) {
  auto* root = Make<TintPanel>("Root", 0, 0, 800, 600);
  auto* middle = Make<TintPanel>("Middle", 0, 0, 400, 300, root);
  AddImages("FILL", 1, 8, 8);
  root->ilTexture.SetTargetByName("[UI]FILL\\0");
  middle->ilTexture.SetTargetByName("[UI]FILL\\0");
  auto* label = Make<TintLabel>("Label", 0, 0, 100, 40, middle);
  auto* button = Make<TintButton>("Button", 0, 50, 100, 40, middle);
  TEDictionaryManager* texts = TEDictionaryManager::GetInstance();
  texts->SetOverride("UI@TEST@OLD", u"Resume");
  texts->SetOverride("UI@TEST@SAME", u"Resume");
  texts->SetOverride("UI@TEST@OTHER", u"Pause");
  label->text.SetKey("UI@TEST@OLD");
  Bind();
  // A key translating to the shown text leaves the label, key included.
  label->measuredWidth = 40;
  label->Invalidate(true, true);
  middle->Invalidate(true, true);
  root->Invalidate(true, true);
  // The label compares translated texts: both keys give "Resume", so the new key is dropped and
  // the old one stays stored.
  label->SetTextKey("UI@TEST@SAME");
  EXPECT_STREQ(label->text.GetKey().CStr(), "UI@TEST@OLD");
  EXPECT_EQ(label->measuredWidth, 40);
  EXPECT_TRUE(middle->IsValid());
  // Another text: new key, measured again, and the parent redrawn although
  // the label is opaque.
  label->SetTextKey("UI@TEST@OTHER");
  EXPECT_STREQ(label->text.GetKey().CStr(), "UI@TEST@OTHER");
  EXPECT_EQ(std::u16string(label->text.GetWideText()), u"Pause");
  EXPECT_EQ(label->measuredWidth, 0);
  EXPECT_FALSE(label->IsValid());
  EXPECT_FALSE(middle->IsValid());
  EXPECT_TRUE(root->IsValid());
  // A button compares keys: a resolved caption with the same key stays; an
  // unresolved one takes it again.
  button->SetTextKey("UI@TEST@OLD");
  ASSERT_TRUE(button->text.IsResolved());
  button->measuredWidth = 30;
  button->SetTextKey("UI@TEST@OLD");
  EXPECT_EQ(button->measuredWidth, 30);
  // The same pair of keys counts as a change for the button, which compares the keys and not the
  // texts.
  button->SetTextKey("UI@TEST@SAME");
  EXPECT_STREQ(button->text.GetKey().CStr(), "UI@TEST@SAME");
  EXPECT_EQ(button->measuredWidth, 0);
  // Writing the key directly into the text leaves it untranslated. Equal keys alone are therefore
  // no reason to return early: the setter must also see that the caption is resolved.
  button->text.SetKey("UI@TEST@OTHER");
  ASSERT_FALSE(button->text.IsResolved());
  button->measuredWidth = 30;
  button->SetTextKey("UI@TEST@OTHER");
  EXPECT_EQ(button->measuredWidth, 0);
  EXPECT_TRUE(button->text.IsResolved());
  // An empty key clears what either showed.
  button->SetTextKey("");
  label->SetTextKey("");
  EXPECT_TRUE(button->text.IsEmpty());
  EXPECT_TRUE(label->text.IsEmpty());
  // GetLength counts the present text, not the translation.
  TELocalizedString keyed;
  EXPECT_EQ(keyed.GetLength(), 0) << "no buffer";
  keyed.SetWideText(u"abc");
  // Setting a key leaves the buffer alone, so the length is still that of "abc". Only Translate
  // replaces it with "Pause", which has five characters.
  keyed.SetKey("UI@TEST@OTHER");
  EXPECT_EQ(keyed.GetLength(), 3);
  keyed.Translate();
  EXPECT_EQ(keyed.GetLength(), 5);
  // The dictionary is one shared instance, so the overrides would otherwise stay visible to tests
  // that run later in the same process.
  for (const char* key : {"UI@TEST@OLD", "UI@TEST@SAME", "UI@TEST@OTHER"}) texts->RemoveOverride(key);
}

}  // namespace gauge_selector_tests
