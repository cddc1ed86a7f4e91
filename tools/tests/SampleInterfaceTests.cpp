// The sample's interface layout source compiled into component trees as the
// pack tool writes them into the interface pack.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/Object/EObject.h"
#include "tools/SampleInterface.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/CheckBox.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Edit.h"
#include "ui/Widgets/FX.h"
#include "ui/Widgets/Image.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/ListBox.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/Panel.h"
#include "ui/Widgets/ScrollBar.h"

namespace sample_interface_tests {

struct InterfaceLayout : ::testing::Test {
  void SetUp() override { ASSERT_GE(RegisterWidgetClasses(), 0); }
  void TearDown() override { ShutdownWidgetClasses(); }
};

// The repository's layout: the gallery first, its controls of each kind
// with the properties the layout gave them.
TEST_F(InterfaceLayout, TheSampleLayoutStartsWithTheGallery) {
  std::ifstream in(VT_SAMPLE_INTERFACE, std::ios::binary);
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  TintComponentList roots;
  std::string error;
  ASSERT_TRUE(sample::CompileInterfaceLayout(text.str(), &roots, &error)) << error;
  ASSERT_GE(roots.GetCount(), 1);
  TintComponent* gallery = roots.At(0);
  EXPECT_STREQ(gallery->GetName().CStr(), "TestPanel");
  EXPECT_TRUE(gallery->IsKindOf(TintImage::kClassId));
  auto* panel = dynamic_cast<TintPanel*>(gallery->FindChild("Focus"));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->gamepadNavigation, 2);
  EXPECT_EQ(panel->needsMouse, 1);
  auto* button = dynamic_cast<TintButton*>(panel->FindChild("Button"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetId(), 2);
  EXPECT_EQ(button->modalResult, 1);
  EXPECT_EQ(button->GetTabOrder(), 1);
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
  // The right column: the list box driving its bar, and the rolling memo.
  auto* list = dynamic_cast<TintListBox*>(gallery->FindChild("Choices"));
  auto* bar = dynamic_cast<TintVScrollBar*>(gallery->FindChild("ChoicesBar"));
  auto* memo = dynamic_cast<TintMemo*>(gallery->FindChild("Credits"));
  ASSERT_TRUE(list && bar && memo);
  EXPECT_EQ(list->GetLeft(), 1000);
  EXPECT_EQ(list->GetTop(), 24);
  EXPECT_EQ(list->GetLeft() + list->GetWidth(), 1420);
  EXPECT_EQ(list->GetTop() + list->GetHeight(), 330);
  EXPECT_EQ(list->scrollBarId, bar->GetId());
  EXPECT_GT(list->GetRowCount(), 9);
  EXPECT_STREQ(bar->ilTrack.GetReference().CStr(), "[INTERFACE]BARTRACK\\0");
  EXPECT_EQ(memo->GetTop(), 350);
  EXPECT_EQ(memo->GetTop() + memo->GetHeight(), 560);
  EXPECT_EQ(memo->autoScroll, 1);
  EXPECT_EQ(memo->multiLineIndent, 1);
  EXPECT_GT(memo->text.GetCount(), 1);
}

// The scrolling kinds' words: rows split at "|", and every key on its kind.
TEST_F(InterfaceLayout, ScrollBarsListsAndMemosTakeTheirKeys) {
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
  for (const char* line : bad) {
    TintComponentList none;
    EXPECT_FALSE(sample::CompileInterfaceLayout(line, &none, &error)) << line;
  }
}

// Control properties on a kind that does not take them are refused.
TEST_F(InterfaceLayout, ControlPropertiesNeedTheirKind) {
  const char* bad[] = {"Component A 0 0 1 1 text=x\n", "Label A 0 0 1 1 nav=2\n", "Panel A 0 0 1 1 modal=1\n",
                       "Button A 0 0 1 1 size=x\n", "Image A 0 0 1 1 password=1\n", "Label A 0 0 1 1 mouse=1\n"};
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
  EXPECT_STREQ(a->GetChild(0)->GetName().CStr(), "D");
  EXPECT_EQ(a->GetChild(0)->GetId(), -3);
  TintComponent* b = a->GetChild(1);
  ASSERT_EQ(b->GetChildCount(), 1);
  EXPECT_FALSE(b->GetChild(0)->IsEnabled());
  EXPECT_TRUE(b->GetChild(0)->IgnoresFade());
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

}  // namespace sample_interface_tests
