// The sample's interface layout source compiled into component trees as the
// pack tool writes them into the interface pack.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/Object/EObject.h"
#include "game/Menus/Core/MessageBoxWindow.h"
#include "game/Menus/FrontEnd/OptionsWindows.h"
#include "game/Menus/Play/PauseWindow.h"
#include "kz/Core/KZResourcePack.h"
#include "testsupport/SampleCharacters.h"
#include "tools/SampleInterface.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/CheckBox.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Edit.h"
#include "ui/Widgets/FX.h"
#include "ui/Widgets/Gauge.h"
#include "ui/Widgets/Image.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/ListBox.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/ModelControl.h"
#include "ui/Widgets/Panel.h"
#include "ui/Widgets/ScrollBar.h"
#include "ui/Widgets/TabControl.h"

namespace sample_interface_tests {

// Every test body runs between registering the widget classes and shutting them down. The lists,
// windows and managers of a test are locals of its body, so they are destroyed before TearDown
// runs.
struct InterfaceLayout : ::testing::Test {
  // A fatal failure here makes the test framework skip the body, so no layout is compiled without
  // the classes.
  void SetUp() override { ASSERT_GE(RegisterWidgetClasses(), 0); }
  void TearDown() override { ShutdownWidgetClasses(); }
  // The repository's layout source compiled as the pack tool compiles it.
  static void CompileRepositoryLayout(TintComponentList* roots) {
    std::string text;
    std::string error;
    // A failed ASSERT only returns from this helper, not from the test. Callers therefore wrap the
    // call in ASSERT_NO_FATAL_FAILURE, without which they would go on to read a list that may be
    // empty.
    ASSERT_TRUE(sample::ReadSampleLayouts(VT_SAMPLE_INTERFACE, &text, &error)) << error;
    ASSERT_TRUE(sample::CompileInterfaceLayout(text, roots, &error)) << error;
  }
};

// The repository's layout: the gallery first, its controls of each kind
// with the properties the layout gave them.
TEST_F(InterfaceLayout, TheSampleLayoutStartsWithTheGallery) {
  TintComponentList roots;
  ASSERT_NO_FATAL_FAILURE(CompileRepositoryLayout(&roots));
  ASSERT_GE(roots.GetCount(), 1);
  TintComponent* gallery = roots.At(0);
  EXPECT_STREQ(gallery->GetName().CStr(), "TestPanel");
  EXPECT_TRUE(gallery->IsKindOf(TintImage::kClassId));
  // The cast gives null both for a missing name and for a component of another kind, so the one
  // null check after each of these lookups covers the two cases.
  auto* panel = dynamic_cast<TintPanel*>(gallery->FindChild("Focus"));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->gamepadNavigation, 2);
  EXPECT_EQ(panel->needsMouse, 1);
  auto* button = dynamic_cast<TintButton*>(panel->FindChild("Button"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetId(), 2);
  EXPECT_EQ(button->modalResult, 1);
  EXPECT_EQ(button->GetTabOrder(), 1);
  // The layout gives a bare picture name; the compiler stores it as a reference, with the library
  // in brackets before it and a backslash and the digit 0 after it. The doubled backslash is the
  // C++ escape for one.
  EXPECT_STREQ(button->ilFrame.GetReference().CStr(), "[INTERFACE]FRAME\\0");
  EXPECT_STREQ(button->text.GetKey().CStr(), "Press");
  auto* check = dynamic_cast<TintCheckBox*>(panel->FindChild("Check"));
  auto* edit = dynamic_cast<TintEdit*>(panel->FindChild("Entry"));
  ASSERT_NE(check, nullptr);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(check->GetTabOrder(), 2);
  EXPECT_EQ(edit->GetTabOrder(), 3);
  auto* title = dynamic_cast<TintLabel*>(gallery->FindChild("Text"));
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->text.GetKey().CStr(), "Interface gallery");
  EXPECT_EQ(title->GetTag(), 5);
  auto* stretched = dynamic_cast<TintImage*>(gallery->FindChild("Stretched"));
  ASSERT_NE(stretched, nullptr);
  EXPECT_EQ(stretched->textureData.textureType, 1);
  auto* fx = dynamic_cast<TintFX*>(gallery->FindChild("Fire"));
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->depthOrder, 1);
  EXPECT_FALSE(fx->fx.GetReference().IsEmpty());
  // The bottom row: the gauge with its value label, the selector in a panel
  // of its own that gives it the focus.
  auto* gauge = dynamic_cast<TintGuage*>(gallery->FindChild("Gauge"));
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(gauge->GetLeft(), 40);
  EXPECT_EQ(gauge->GetTop(), 700);
  EXPECT_EQ(gauge->GetWidth(), 440);
  EXPECT_EQ(gauge->GetHeight(), 60);
  EXPECT_EQ(gauge->GetMax(), 100);
  EXPECT_EQ(gauge->GetPosition(), 65);
  EXPECT_EQ(gauge->GetLabelId(), 100);
  EXPECT_STREQ(gauge->ilLineFilled.GetReference().CStr(), "[INTERFACE]GAUGEFILL\\0");
  // The gauge refers to its label by id alone, so a component with that id has to be in the tree
  // and has to be a label. Changing the id on one side of the layout only breaks the pair.
  ASSERT_NE(gallery->FindById(100), nullptr);
  EXPECT_TRUE(gallery->FindById(100)->IsKindOf(TintLabel::kClassId));
  auto* options = dynamic_cast<TintPanel*>(gallery->FindChild("Options"));
  ASSERT_NE(options, nullptr);
  auto* selector = dynamic_cast<TintTabControl*>(options->FindChild("Choice"));
  ASSERT_NE(selector, nullptr);
  // The difference of two screen positions gives the selector's place within the gallery, with the
  // offset of the Options panel between them already counted in.
  EXPECT_EQ(selector->GetScreenLeft() - gallery->GetScreenLeft(), 500);
  EXPECT_EQ(selector->GetWidth(), 460);
  ASSERT_EQ(selector->GetItemCount(), 3);
  // Items count from 0, so 2 is the last of the three and the selected 1 below is the middle one.
  EXPECT_STREQ(selector->GetItem(2)->GetKey().CStr(), "High") << "entries are keys, kept by the archive";
  EXPECT_EQ(selector->GetSelected(), 1);
  EXPECT_EQ(selector->GetTabOrder(), 1);
  EXPECT_EQ(selector->ilFontData.height, 40);
  EXPECT_STREQ(selector->ilIconDec.GetReference().CStr(), "[INTERFACE]ARROWL\\0");
  EXPECT_STREQ(selector->ilLineBackHighlighted.GetReference().CStr(), "[INTERFACE]LINEHI\\0");
  // The model of a sample character stands inside the right column's
  // lower region.
  auto* hero = dynamic_cast<Tint3DModelControl*>(gallery->FindChild("Hero"));
  ASSERT_NE(hero, nullptr);
  // The bounds follow from the rest of the column: the list box below spans 1000 to 1420 across,
  // and the memo ends at 560 down, so a model placed from 580 on stands clear of both.
  EXPECT_GE(hero->GetLeft(), 1000);
  EXPECT_LE(hero->GetLeft(), 1420);
  EXPECT_GE(hero->GetTop(), 580);
  EXPECT_LE(hero->GetTop(), 860);
  EXPECT_EQ(hero->depthOrder, 1) << "drawn over the play state's scene";
  EXPECT_TRUE(hero->IgnoresFade()) << "drawn above the gallery's backdrop";
  // Only the tail of the link is checked here, since the number in the brackets depends on the
  // pack; ModelPropertiesApplyToModelsOnly compares the whole link.
  EXPECT_NE(std::string(hero->modelLink.GetReference().CStr()).find("]BODY"), std::string::npos);
  EXPECT_NE(std::string(hero->animationLink.GetReference().CStr()).find("]IDLE"), std::string::npos);
  EXPECT_GT(hero->scale, 0.0f);
  // The right column: the list box driving its bar, and the rolling memo.
  auto* list = dynamic_cast<TintListBox*>(gallery->FindChild("Choices"));
  auto* bar = dynamic_cast<TintVScrollBar*>(gallery->FindChild("ChoicesBar"));
  auto* memo = dynamic_cast<TintMemo*>(gallery->FindChild("Credits"));
  ASSERT_TRUE(list && bar && memo);
  EXPECT_EQ(list->GetLeft(), 1000);
  EXPECT_EQ(list->GetTop(), 24);
  // Left plus width is the right edge. Down the column the list ends at 330, the memo runs from
  // 350 to 560, and so 20 units stay free between them.
  EXPECT_EQ(list->GetLeft() + list->GetWidth(), 1420);
  EXPECT_EQ(list->GetTop() + list->GetHeight(), 330);
  // As with the gauge and its label, the list knows its bar by id only. Comparing with the bar's
  // own id lets the layout renumber both together.
  EXPECT_EQ(list->scrollBarId, bar->GetId());
  EXPECT_GT(list->GetRowCount(), 9);
  EXPECT_STREQ(bar->ilTrack.GetReference().CStr(), "[INTERFACE]BARTRACK\\0");
  EXPECT_EQ(memo->GetTop(), 350);
  EXPECT_EQ(memo->GetTop() + memo->GetHeight(), 560);
  EXPECT_EQ(memo->autoScroll, 1);
  EXPECT_EQ(memo->multiLineIndent, 1);
  EXPECT_GT(memo->text.GetCount(), 1);
}

// A model control's properties: links into the characters' pack, angles in
// degrees, a decimal scale, and the ranges of the others.
TEST_F(InterfaceLayout, ModelPropertiesApplyToModelsOnly) {
  TintComponentList roots;
  std::string error;
  // A line is a type word, a name, left, top, width and height, then key=value words. Width and
  // height may be 0, as here; only values below 0 are refused.
  ASSERT_TRUE(sample::CompileInterfaceLayout(
      "3DModel M 5 6 0 0 model=BODY anim=IDLE anglex=90 angley=-30 anglez=180 scale=0.25 lighting=11 depth=1 "
      "viewportscale=1 taborder=2\n",
      &roots, &error))
      << error;
  auto* model = dynamic_cast<Tint3DModelControl*>(roots.At(0));
  ASSERT_NE(model, nullptr);
  // Links of models and animations carry the number of a library in the characters' pack, computed
  // from the built-in library and the pack number, where pictures carry the name INTERFACE.
  const std::string pack =
      "[" + std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], sample::kCharacterPackNumber)) + "]";
  EXPECT_EQ(model->modelLink.GetReference().CStr(), pack + "BODY");
  EXPECT_EQ(model->animationLink.GetReference().CStr(), pack + "IDLE");
  // The layout's degrees are stored as radians: 90 * pi / 180 = 1.5707964 and -30 gives
  // -0.5235988. The tolerance allows for rounding in the conversion; the scale 0.25 is exact in
  // binary and is compared without one.
  EXPECT_NEAR(model->angleX, 1.5707964f, 1e-6f);
  EXPECT_NEAR(model->angleY, -0.5235988f, 1e-6f);
  EXPECT_NEAR(model->angleZ, 3.1415927f, 1e-6f);
  EXPECT_EQ(model->scale, 0.25f);
  EXPECT_EQ(model->lightingSet, 11);
  EXPECT_EQ(model->depthOrder, 1);
  EXPECT_EQ(model->scaleWithViewport, 1);
  EXPECT_EQ(model->GetTabOrder(), 2);
  // The first eight break a value's rule: lighting=11 was accepted above, so 12 is just past the
  // end, and an angle has to be a whole number of degrees. The last three are keys that belong to
  // other kinds of component.
  for (const char* bad : {"scale=-1", "scale=x", "scale=", "lighting=12", "lighting=-1", "depth=2", "viewportscale=2",
                          "anglex=1.5", "text=x", "fx=EFFECTS", "frame=FRAME"}) {
    EXPECT_FALSE(sample::CompileInterfaceLayout(std::string("3DModel M 0 0 0 0 ") + bad + "\n", &roots, &error))
        << bad;
    // rfind with position 0 can only match at the very start, so this asks whether the message
    // begins with the text. The wording after it is free to change.
    EXPECT_EQ(error.rfind("line 1: bad property", 0), 0u) << error;
  }
  // The opposite direction: a model's keys on a label and on an image are refused as well.
  EXPECT_FALSE(sample::CompileInterfaceLayout("Label L 0 0 1 1 model=BODY\n", &roots, &error));
  EXPECT_FALSE(sample::CompileInterfaceLayout("Image I 0 0 1 1 scale=1\n", &roots, &error));
}

// The gauge's and the selector's words: every property, and the values
// they refuse.
TEST_F(InterfaceLayout, GaugeAndSelectorTakeTheirProperties) {
  TintComponentList roots;
  std::string error;
  ASSERT_TRUE(sample::CompileInterfaceLayout(
      "Guage G 0 0 10 10 max=50 position=80 label=3 empty=E filled=F lit=H\n"
      "TabControl T 0 0 10 10 items=One_two,Three selected=-1 wrap=0 dec=D inc=I line=L lit=LH align=2 size=20\n",
      &roots, &error))
      << error;
  auto* gauge = dynamic_cast<TintGuage*>(roots.At(0));
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(gauge->GetPosition(), 50) << "kept within Max";
  EXPECT_EQ(gauge->GetLabelId(), 3);
  // The word "lit" is shared by the two kinds: on the gauge it sets the highlighted line, and the
  // selector takes it too, in the same layout.
  EXPECT_STREQ(gauge->ilLineHighlighted.GetReference().CStr(), "[INTERFACE]H\\0");
  auto* selector = dynamic_cast<TintTabControl*>(roots.At(1));
  ASSERT_NE(selector, nullptr);
  ASSERT_EQ(selector->GetItemCount(), 2);
  // Spaces separate the words of a line, so a value writes them as underscores: "One_two,Three" is
  // split at the comma into "One two" and "Three".
  EXPECT_STREQ(selector->GetItem(0)->GetKey().CStr(), "One two");
  // -1 is the lowest selection taken; the list of refused lines below has -2.
  EXPECT_EQ(selector->GetSelected(), -1);
  EXPECT_EQ(selector->wrapAround, 0);
  EXPECT_EQ(selector->textAlignment, 2);
  EXPECT_EQ(selector->ilFontData.height, 20);
  EXPECT_STREQ(selector->ilLineBack.GetReference().CStr(), "[INTERFACE]L\\0");
  // Unlike the rows of a list box, selector entries may not be empty, neither between two commas
  // nor as the whole value. The others are a selection, a switch and an id out of range, then keys
  // placed on the wrong kind.
  const char* bad[] = {"TabControl T 0 0 1 1 items=a,,b\n", "TabControl T 0 0 1 1 items=\n",
                       "TabControl T 0 0 1 1 selected=-2\n", "TabControl T 0 0 1 1 wrap=2\n",
                       "Guage G 0 0 1 1 label=-1\n",        "Guage G 0 0 1 1 items=a\n",
                       "Label L 0 0 1 1 max=3\n",           "Guage G 0 0 1 1 text=x\n"};
  for (const char* text : bad) {
    TintComponentList none;
    EXPECT_FALSE(sample::CompileInterfaceLayout(text, &none, &error)) << text;
    EXPECT_EQ(error.rfind("line 1: bad property", 0), 0u) << error;
  }
}

// The scrolling kinds' words: rows split at "|", and every key on its kind.
TEST_F(InterfaceLayout, ScrollBarsListsAndMemosTakeTheirKeys) {
  // The rows value is split at each bar, the trailing ones included: "a_b|c||" gives "a b", "c"
  // and two empty rows, which makes four. The H bar has no keys at all and must still compile.
  const std::string text =
      "Component Root 0 0 100 100\n"
      "  ListBox L 0 0 50 50 rows=a_b|c|| bar=7 spacing=4 maxentries=3 border=2 size=20 align=1 selection=S\n"
      "  VScrollBar V 0 0 10 50 id=7 min=1 max=20 position=3 tabsize=2 small=2 large=5 label=4 display=2 "
      "increase=I decrease=D track=T tab=B tablit=H\n"
      "  HScrollBar H 0 0 50 10\n"
      "  Memo M 0 0 50 50 indent=1 roll=1 scrolltime=9 rows=x\n";
  TintComponentList roots;
  std::string error;
  ASSERT_TRUE(sample::CompileInterfaceLayout(text, &roots, &error)) << error;
  TintComponent* root = roots.At(0);
  auto* list = dynamic_cast<TintListBox*>(root->FindChild("L"));
  auto* bar = dynamic_cast<TintVScrollBar*>(root->FindChild("V"));
  auto* memo = dynamic_cast<TintMemo*>(root->FindChild("M"));
  ASSERT_TRUE(list && bar && memo && dynamic_cast<TintHScrollBar*>(root->FindChild("H")));
  // Four entries given, MaxEntries 3 set after them: all four kept.
  ASSERT_EQ(list->text.GetCount(), 4);
  EXPECT_STREQ(list->text.GetString(0)->GetKey().CStr(), "a b");
  EXPECT_EQ(list->scrollBarId, 7);
  EXPECT_EQ(list->itemSpacing, 4);
  EXPECT_EQ(list->maxEntries, 3);
  // The single word border=2 sets both the width and the height of the text border.
  EXPECT_EQ(list->textBorderWidth, 2);
  EXPECT_EQ(list->textBorderHeight, 2);
  EXPECT_EQ(list->fontData.height, 20);
  EXPECT_EQ(list->textAlignment, 1);
  EXPECT_STREQ(list->ilSelected.GetReference().CStr(), "[INTERFACE]S\\0");
  EXPECT_EQ(bar->min, 1);
  EXPECT_EQ(bar->max, 20);
  EXPECT_EQ(bar->position, 3);
  EXPECT_EQ(bar->tabSize, 2);
  EXPECT_EQ(bar->smallChange, 2);
  EXPECT_EQ(bar->largeChange, 5);
  EXPECT_EQ(bar->labelId, 4);
  EXPECT_EQ(bar->labelDisplay, 2);
  EXPECT_STREQ(bar->ilIncrement.GetReference().CStr(), "[INTERFACE]I\\0");
  EXPECT_STREQ(bar->ilDecrement.GetReference().CStr(), "[INTERFACE]D\\0");
  EXPECT_STREQ(bar->ilTabHighlighted.GetReference().CStr(), "[INTERFACE]H\\0");
  EXPECT_EQ(memo->scrollTime, 9.0f);
  EXPECT_EQ(memo->autoScroll, 1);
  EXPECT_EQ(memo->multiLineIndent, 1);
  // Keys of one kind on another, and values out of their range.
  const char* bad[] = {"Label A 0 0 1 1 rows=x\n",        "ListBox A 0 0 1 1 max=3\n",
                       "VScrollBar A 0 0 1 1 bar=3\n",    "ListBox A 0 0 1 1 roll=1\n",
                       "Memo A 0 0 1 1 indent=2\n",       "Memo A 0 0 1 1 scrolltime=0\n",
                       "VScrollBar A 0 0 1 1 display=3\n", "ListBox A 0 0 1 1 spacing=-1\n"};
  // Only the refusal is checked here, not its message. Some lines sit right beside an accepted
  // value: display=2 is taken above and 3 is not. The list box has maxentries, so plain max, which
  // the bar takes, is refused on it.
  for (const char* line : bad) {
    TintComponentList none;
    EXPECT_FALSE(sample::CompileInterfaceLayout(line, &none, &error)) << line;
  }
}

// Control properties on a kind that does not take them are refused.
TEST_F(InterfaceLayout, ControlPropertiesNeedTheirKind) {
  const char* bad[] = {"Component A 0 0 1 1 text=x\n", "Label A 0 0 1 1 nav=2\n", "Panel A 0 0 1 1 modal=1\n",
                       "Button A 0 0 1 1 size=x\n", "Image A 0 0 1 1 password=1\n", "Label A 0 0 1 1 mouse=1\n"};
  // Each line is well formed up to its one property, so that property is the only thing that can
  // cause the refusal.
  for (const char* text : bad) {
    TintComponentList roots;
    std::string error;
    EXPECT_FALSE(sample::CompileInterfaceLayout(text, &roots, &error)) << text;
    EXPECT_EQ(error.rfind("line 1: bad property", 0), 0u) << error;
  }
}

// Nesting by indentation, children sorted by Priority, comments and blank
// lines skipped, every property.
TEST_F(InterfaceLayout, IndentationNestsAndPropertiesApply) {
  // The first component line ends in a carriage return as well, which must be dropped or
  // "transparent=1" would no longer read as a number. The blank line does not close the tree: D,
  // indented by two after it, is still a child of A.
  const std::string text =
      "# two trees\n"
      "Component A 1 2 3 4 visible=0 transparent=1\r\n"
      "  Component B 0 0 10 10 priority=5\n"
      "    Component C 0 0 1 1 enabled=0 ignoresfade=1\n"
      "\n"
      "  Component D 0 0 10 10 priority=1 id=-3\n"
      "Component E -5 -6 0 0\n";
  TintComponentList roots;
  std::string error;
  ASSERT_TRUE(sample::CompileInterfaceLayout(text, &roots, &error)) << error;
  ASSERT_EQ(roots.GetCount(), 2);
  TintComponent* a = roots.At(0);
  EXPECT_FALSE(a->IsVisible());
  EXPECT_TRUE(a->IsTransparent());
  EXPECT_EQ(a->GetTop(), 2);
  ASSERT_EQ(a->GetChildCount(), 2);
  // D comes after B in the text but has priority 1 against B's 5, so it is child 0 and B is child
  // 1.
  EXPECT_STREQ(a->GetChild(0)->GetName().CStr(), "D");
  // A component's own id may be negative, while the gauge's label=-1 is refused.
  EXPECT_EQ(a->GetChild(0)->GetId(), -3);
  TintComponent* b = a->GetChild(1);
  ASSERT_EQ(b->GetChildCount(), 1);
  EXPECT_FALSE(b->GetChild(0)->IsEnabled());
  EXPECT_TRUE(b->GetChild(0)->IgnoresFade());
  // Positions below 0 are allowed; only width and height are not.
  EXPECT_EQ(roots.At(1)->GetLeft(), -5);
}

// Every malformed line is refused with its number and leaves no trees.
TEST_F(InterfaceLayout, AMalformedLineIsRefusedWithItsNumber) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"", "line 0: no component"},
      {"# only a comment\n", "line 1: no component"},
      {"Component A 0 0 1\n", "line 1: expected a type word"},
      {"Widget A 0 0 1 1\n", "line 1: unknown type word \"Widget\""},
      {"Component A 0 0 1 x\n", "line 1: \"x\" is not an integer"},
      {"Component A 0 0 1 99999999999\n", "line 1: \"99999999999\" is not an integer"},
      {"Component A 0 0 -1 1\n", "line 1: a width or height below 0"},
      {"  Component A 0 0 1 1\n", "line 1: indented deeper"},
      {"Component A 0 0 1 1\n    Component B 0 0 1 1\n", "line 2: indented deeper"},
      {"Component A 0 0 1 1\n Component B 0 0 1 1\n", "line 2: indentation is two spaces"},
      {"Component A 0 0 1 1\n\tComponent B 0 0 1 1\n", "line 2: tabs"},
      {"Component A 0 0 1 1 visible=2\n", "line 1: bad property \"visible=2\""},
      {"Component A 0 0 1 1 colour=3\n", "line 1: bad property"},
      {"Component A 0 0 1 1 tag\n", "line 1: bad property"},
      {"Component A 0 0 1 1 tag=\n", "line 1: bad property"},
  };
  for (const auto& c : cases) {
    TintComponentList roots;
    std::string error;
    EXPECT_FALSE(sample::CompileInterfaceLayout(c.text, &roots, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.why, 0), 0u) << error;
    EXPECT_EQ(roots.GetCount(), 0) << c.text;
  }
  // Past sixteen levels.
  std::string deep;
  for (int32_t level = 0; level <= 16; ++level) deep += std::string(2 * level, ' ') + "Component N 0 0 1 1\n";
  TintComponentList roots;
  std::string error;
  EXPECT_FALSE(sample::CompileInterfaceLayout(deep, &roots, &error));
  EXPECT_EQ(error, "line 17: nested deeper than 16");
  EXPECT_EQ(roots.GetCount(), 0);
}

// The repository's message box panel binds the client's message box: the
// label, the picture and the three button panels are found, and the keys
// the panel's buttons bind answer as the questions expect: Enter Yes (and
// OK), Escape No, or Cancel where the panel has one.
TEST_F(InterfaceLayout, TheSampleMessageBoxPanelBindsTheMessageBox) {
  TintComponentList roots;
  ASSERT_NO_FATAL_FAILURE(CompileRepositoryLayout(&roots));
  TintManager manager;
  // The manager is a local, so the reference taken here is never given back: it keeps balanced
  // AddRef and Release calls during the test from bringing the count to zero.
  manager.AddRef();
  manager.SetScreenSize(1440, 1080);
  manager.Activate();
  TEObjectList list;
  // Bind takes an object list, so the trees are entered in a second list. Both lists name the same
  // components, which is why the cleanup at the end can go through `roots`.
  for (int32_t i = 0; i < roots.GetCount(); ++i) list.Add(roots.At(i));
  manager.Bind(&list, nullptr);
  {
    // The box lives in a block of its own, so it is gone before the trees are taken apart below,
    // while the manager it was bound to still exists.
    TMessageBoxWindow box;
    ASSERT_EQ(box.BindComponents(&manager), 0);
    ASSERT_NE(box.GetRootComponent(), nullptr);
    EXPECT_FALSE(box.GetRootComponent()->IsVisible()) << "hidden until a question opens it";
    EXPECT_NE(box.GetMessageLabel(), nullptr);
    EXPECT_NE(box.GetCheerPicture(), nullptr);
    ASSERT_TRUE(box.GetOkPanel() && box.GetYesNoPanel() && box.GetYesNoCancelPanel() && box.GetOkButton());
    // `set` picks the button panel: 1 is OK, 2 Yes and No, 3 Yes, No and Cancel, 0 none. Keys are
    // 0x0D for Enter and 0x1B for Escape. Answers are 1 for Yes or OK, 2 for No, 3 for Cancel, so
    // Escape gives 2 on set 2 but 3 on set 3.
    const struct {
      int32_t set, key, answer;
    } cases[] = {{1, 0x0D, 1}, {2, 0x0D, 1}, {2, 0x1B, 2}, {3, 0x0D, 1}, {3, 0x1B, 3}, {0, 0x0D, 0}};
    for (const auto& c : cases) {
      box.Open(c.set, TELocalizedString::FromKey("SYSTEM_RPK@MESSAGES@QUIT_WITHOUT_SAVE"), nullptr, nullptr, false,
               false);
      box.Show();
      // The key is pressed and released in each round; the first two rounds both use Enter, and a
      // key still held would blur the second press.
      manager.KeyDown(c.key, 0);
      manager.KeyUp(c.key, 0);
      // The round without buttons runs last, right after an answer of 3. Its expected 0 therefore
      // also shows that an earlier answer is not carried into a newly opened box.
      EXPECT_EQ(box.GetAnswer(), c.answer) << c.set << " " << c.key;
      box.Hide();
    }
    box.UnbindComponents();
  }
  // The trees are detached only after the box has let go of its components, and while the manager
  // and both lists are still alive.
  for (int32_t i = 0; i < roots.GetCount(); ++i) roots.At(i)->DetachAll();
}

// The options and pause menus' panels of the sample bind their windows, with
// every control the windows look for.
TEST_F(InterfaceLayout, TheSampleOptionPanelsBindTheOptionWindows) {
  TintComponentList roots;
  ASSERT_NO_FATAL_FAILURE(CompileRepositoryLayout(&roots));
  TintManager manager;
  manager.AddRef();
  manager.SetScreenSize(1440, 1080);
  manager.Activate();
  TEObjectList list;
  for (int32_t i = 0; i < roots.GetCount(); ++i) list.Add(roots.At(i));
  manager.Bind(&list, nullptr);
  {
    TOptionsWindow options;
    TLanguageWindow language;
    TSoundWindow sound;
    TDisplayWindow display;
    TControlsWindow controls;
    TPauseWindow pause;
    // One array of base pointers serves for binding and for unbinding, so a window added here gets
    // both.
    TWindow* windows[] = {&options, &language, &sound, &display, &controls, &pause};
    // EXPECT rather than ASSERT: a window that fails to bind is reported by its class name, and
    // the others are still tried.
    for (TWindow* window : windows) EXPECT_EQ(window->BindComponents(&manager), 0) << window->GetClassName();
    // The counts come from the window classes, so a button added there is looked for in the
    // sample's layout without a change here.
    for (int32_t i = 0; i < TOptionsWindow::kButtonCount; ++i) EXPECT_NE(options.GetButton(i), nullptr) << i;
    for (int32_t i = 0; i < TLanguageWindow::kLanguageCount; ++i) EXPECT_NE(language.GetButton(i), nullptr) << i;
    for (int32_t i = 0; i < 3; ++i) EXPECT_NE(sound.GetSlider(i), nullptr) << i;
    // Controls are looked up by name, so these strings have to match the names in the layout
    // source; renaming a control there fails here with the missing name printed.
    for (const char* name : {"MainPnl", "BrightnessSlider", "SubtitlesTab", "DisplayModeTab", "RefreshRateTab",
                             "DetailTab", "VibrationTab", "MinimapTab", "AdvancedPnl", "AdvancedPnl2", "AdvancedBtn"})
      EXPECT_NE(display.GetControl(name), nullptr) << name;
    for (const char* name : {"VibrationTab", "MouseSBar", "ControlTab", "InvertYTab", "MinimapTab"})
      EXPECT_NE(controls.GetControl(name), nullptr) << name;
    // The casts give the three pointers one type, without which the braced list could not be
    // looped over. These windows share the Back and Accept buttons of their base class.
    for (TChangeOptionWindow* window : {static_cast<TChangeOptionWindow*>(&sound),
                                        static_cast<TChangeOptionWindow*>(&display),
                                        static_cast<TChangeOptionWindow*>(&controls)}) {
      EXPECT_NE(window->GetBackButton(), nullptr) << window->GetClassName();
      EXPECT_NE(window->GetAcceptButton(), nullptr) << window->GetClassName();
    }
    EXPECT_NE(pause.GetBanner(0), nullptr);
    EXPECT_NE(pause.GetBanner(1), nullptr);
    EXPECT_NE(pause.GetBackButton(), nullptr);
    EXPECT_NE(pause.GetButton(false, "ReturnToTowerBtn"), nullptr);
    // Unbinding comes before the block ends, while windows, manager and components all still
    // exist; the trees are detached only afterwards.
    for (TWindow* window : windows) window->UnbindComponents();
  }
  for (int32_t i = 0; i < roots.GetCount(); ++i) roots.At(i)->DetachAll();
}

}  // namespace sample_interface_tests
