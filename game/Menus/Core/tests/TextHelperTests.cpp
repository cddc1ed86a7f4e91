// The windows' text helpers over the toolkit's labels, captions, edits and
// lists: a different text replaces the shown one, lays the control out again
// and redraws it; an equal one (compared as translated) changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "base/Object/EObjectList.h"
#include "base/System/EBaseLibrary.h"
#include "base/Text/EDictionary.h"
#include "game/Menus/Core/TextHelpers.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Edit.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/ListBox.h"

namespace text_helper_tests {

// Checks the text setters by two effects: the words a control shows afterwards, and whether its
// layout and drawing flags were cleared. A test puts a control into a settled state, calls a
// helper, and then asks Refreshed or Untouched. Keyed texts resolve through a small dictionary the
// fixture owns, so changing an override there changes what a key reads as. The last tests cover
// the percentage and translation helpers, the line count of a list box, and a counted member with
// its dependent list.
std::u16string Shown(const TELocalizedString& text) {
  return text.GetWideText() ? std::u16string(text.GetWideText()) : std::u16string();
}

class TextHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(StartupBaseLibrary(), S_OK);
    manager_ = new TEDictionaryManager;
    // The overrides are entered in lower case while the tests ask with upper-case keys such as
    // HUD@GOLD@LABEL, so the lookup has to ignore case.
    manager_->SetOverride("hud@gold@label", u"Gold");
    manager_->SetOverride("hud@silver@label", u"Silver");
  }
  void TearDown() override {
    manager_->Release();
    ShutdownBaseLibrary();
  }

  TELocalizedString Keyed(const char* key) {
    TELocalizedString s = TELocalizedString::FromKey(key);
    // Ties the text to the fixture's dictionary, where the overrides are; the key is translated
    // through this manager.
    s.SetManager(manager_);
    return s;
  }
  // The control as laid out and drawn: a change shows as both flags cleared.
  static void Settle(TintComponent* control) {
    // The qualified call runs the base class's Relayout even where the control overrides it, so
    // the layout flag is set without the control's own measuring.
    control->TintComponent::Relayout();
    control->Invalidate(true, false);
    ASSERT_TRUE(control->IsLayoutValid());
    ASSERT_TRUE(control->IsValid());
  }
  // Not the opposite of Untouched: if a helper clears just one of the two flags, both functions
  // return false, so a half-done refresh fails whichever one a test expects.
  static bool Refreshed(const TintComponent* control) { return !control->IsLayoutValid() && !control->IsValid(); }
  static bool Untouched(const TintComponent* control) { return control->IsLayoutValid() && control->IsValid(); }

  TEDictionaryManager* manager_ = nullptr;
};

TEST_F(TextHelpers, ALabelTakesOnlyATextThatReadsDifferently) {
  TERef held;
  held.Adopt(new TintLabel);
  auto* label = static_cast<TintLabel*>(held.Get());
  label->text = Keyed("HUD@GOLD@LABEL");

  // The label shows "Gold" through its key: the same words, as UTF-8 text or
  // through another text, change nothing and the key stays.
  Settle(label);
  SetLabelText(label, "Gold");
  SetLabelLocalisedText(label, TELocalizedString::FromUtf8("Gold"));
  SetLabelTextIfChanged(label, Keyed("HUD@GOLD@LABEL"));
  EXPECT_TRUE(Untouched(label));
  EXPECT_STREQ(label->text.GetKey().CStr(), "HUD@GOLD@LABEL");

  // A text from UTF-8 replaces it as plain text.
  SetLabelText(label, "Gr\xC3\xB6\xC3\x9F" "e 5");
  EXPECT_TRUE(Refreshed(label));
  // The UTF-8 pairs C3 B6 and C3 9F each become one wide character, U+00F6 and U+00DF.
  EXPECT_EQ(Shown(label->text), u"Gr\u00F6\u00DFe 5");
  EXPECT_TRUE(label->text.GetKey().IsEmpty());

  // A localised text is taken with its key.
  Settle(label);
  SetLabelLocalisedText(label, Keyed("HUD@SILVER@LABEL"));
  EXPECT_TRUE(Refreshed(label));
  EXPECT_EQ(Shown(label->text), u"Silver");
  EXPECT_STREQ(label->text.GetKey().CStr(), "HUD@SILVER@LABEL");

  Settle(label);
  SetLabelTextIfChanged(label, Keyed("HUD@GOLD@LABEL"));
  EXPECT_TRUE(Refreshed(label));
  EXPECT_EQ(Shown(label->text), u"Gold");

  Settle(label);
  SetLabelText(label, "");
  EXPECT_TRUE(Refreshed(label));
  EXPECT_TRUE(label->text.IsEmpty());

  // A null label is accepted by both setters; these calls pass by returning.
  SetLabelText(nullptr, "x");
  SetLabelLocalisedText(nullptr, TELocalizedString());
}

TEST_F(TextHelpers, CaptionsFollowTheLabelsRuleExceptFromUtf8WhichAlwaysRefreshes) {
  TERef held;
  held.Adopt(new TintButton);
  auto* button = static_cast<TintButton*>(held.Get());
  button->text = Keyed("HUD@GOLD@LABEL");

  Settle(button);
  SetControlText(button, TELocalizedString::FromUtf8("Gold"));
  EXPECT_TRUE(Untouched(button));
  SetControlText(button, Keyed("HUD@SILVER@LABEL"));
  EXPECT_TRUE(Refreshed(button));
  EXPECT_EQ(Shown(button->text), u"Silver");

  Settle(button);
  // The words are the same as those shown, yet both flags are cleared and the key is dropped,
  // unlike SetControlText above, which leaves a control alone when the words match.
  SetControlTextUtf8(button, "Silver");
  EXPECT_TRUE(Refreshed(button)) << "emptied and filled again";
  EXPECT_EQ(Shown(button->text), u"Silver");
  EXPECT_TRUE(button->text.GetKey().IsEmpty());
  // A null UTF-8 text empties the caption.
  SetControlTextUtf8(button, nullptr);
  EXPECT_TRUE(button->text.IsEmpty());
  SetControlText(nullptr, TELocalizedString());
  SetControlTextUtf8(nullptr, "x");
}

TEST_F(TextHelpers, AnEditTakesTheWholeTextWithTheCaretAfterItsEnd) {
  TERef held;
  held.Adopt(new TintEdit);
  auto* edit = static_cast<TintEdit*>(held.Get());
  // The first text is 13 characters long, so the caret has to come back to 4 for "Mira"; a caret
  // kept from the longer text would lie past the end.
  SetEditText(edit, u"a longer name");
  Settle(edit);
  SetEditText(edit, u"Mira");
  EXPECT_EQ(Shown(edit->GetText()), u"Mira");
  EXPECT_EQ(0, edit->GetScrollStart());
  EXPECT_EQ(4, edit->GetCaret());
  EXPECT_FALSE(edit->IsValid()) << "redrawn";
  SetEditText(edit, nullptr);
  EXPECT_TRUE(edit->GetText().IsEmpty());
  EXPECT_EQ(0, edit->GetCaret());
  SetEditText(nullptr, u"x");
}

TEST_F(TextHelpers, TextsArePercentagesTranslationsOfKeysAndTheirWideCharacters) {
  TELocalizedString number = TELocalizedString::FromUtf8("50");
  TELocalizedString percent = AppendPercent(number);
  EXPECT_EQ(Shown(percent), u"50%");
  EXPECT_EQ(Shown(number), u"50") << "the given text is left as it was";
  EXPECT_EQ(Shown(AppendPercent(TELocalizedString())), u"%");

  // A formatted text made a key's translation follows language changes again.
  manager_->SetOverride("hud@count@label", u"Count %d");
  TELocalizedString text = Keyed("HUD@COUNT@LABEL");
  text.Translate();
  // The text now reads from "Count %d" with 3 filled in and counts as formatted, the state
  // MakeLocalisedText has to clear.
  text.Format(3);
  ASSERT_TRUE(text.IsFormatted());
  MakeLocalisedText("HUD@GOLD@LABEL", &text);
  EXPECT_FALSE(text.IsFormatted());
  EXPECT_STREQ(text.GetKey().CStr(), "HUD@GOLD@LABEL");
  EXPECT_TRUE(text.IsResolved());
  EXPECT_EQ(Shown(text), u"Gold");
  manager_->SetOverride("hud@gold@label", u"Or");
  // Changing the override alone is not relied on: RefreshTexts tells the manager's texts to look
  // again, and the same text object goes from "Gold" to "Or".
  manager_->RefreshTexts();
  EXPECT_EQ(std::u16string(GetTranslatedText(&text)), u"Or");

  // Null and empty texts both give an empty string, never a null pointer, which could not be used
  // to build a std::u16string.
  EXPECT_EQ(std::u16string(GetTranslatedText(nullptr)), u"");
  TELocalizedString none;
  EXPECT_EQ(std::u16string(GetTranslatedText(&none)), u"");
  MakeLocalisedText("x", nullptr);
}

TEST_F(TextHelpers, AListShowsTheWholeLinesItsRowsAreaHolds) {
  TERef held;
  held.Adopt(new TintListBox);
  auto* list = static_cast<TintListBox*>(held.Get());
  list->SetHeight(100);
  // A line takes the font height plus the spacing, 14 + 2 = 16; the border is taken off the list's
  // height twice, at top and bottom.
  list->fontData.height = 14;
  list->itemSpacing = 2;
  list->textBorderHeight = 3;
  list->Relayout();
  EXPECT_EQ(5, ListBoxVisibleLines(list));  // (100 - 2 x 3) / 16
  list->textBorderHeight = 2;
  EXPECT_EQ(6, ListBoxVisibleLines(list));  // 96 / 16, exactly
  list->SetHeight(10);
  // Here 10 - 2 x 2 leaves 6, less than one line of 16, and a partly visible line is not counted.
  EXPECT_EQ(0, ListBoxVisibleLines(list));
  list->fontData.height = 0;
  list->itemSpacing = 0;
  list->Relayout();
  // With font height and spacing both 0 there is nothing to divide by, and the answer is 0 lines.
  EXPECT_EQ(0, ListBoxVisibleLines(list)) << "no line height";
  EXPECT_EQ(0, ListBoxVisibleLines(nullptr));
}

TEST_F(TextHelpers, ACountedMemberSetToNoneTakesItsDependentListWithIt) {
  TERef first, second, member;
  first.Adopt(new TEObject);
  second.Adopt(new TEObject);
  TEObjectList rows;
  TERef row;
  row.Adopt(new TEObject);
  rows.Add(row.Get());

  SetCountedMember(member, first.Get(), &rows);
  EXPECT_EQ(member.Get(), first.Get());
  // One reference is held by first and one by member.
  EXPECT_EQ(2, first->GetRefCount());
  SetCountedMember(member, second.Get(), &rows);
  EXPECT_EQ(1, first->GetRefCount()) << "the old member let go";
  EXPECT_EQ(1, rows.GetCount()) << "a member set keeps the list";

  SetCountedMember(member, nullptr, &rows);
  EXPECT_EQ(nullptr, member.Get());
  EXPECT_EQ(1, second->GetRefCount());
  EXPECT_EQ(0, rows.GetCount());
  // The list gives up its storage as well as its entries, and the row is back to the single
  // reference held by row.
  EXPECT_EQ(0, rows.GetCapacity());
  EXPECT_EQ(1, row->GetRefCount());
  // The list argument may be left out, and clearing a member that is already empty is allowed.
  SetCountedMember(member, nullptr);
}

}  // namespace text_helper_tests
