// The sample's texts: the caption files' lines, refused and accepted, and the
// language file the pack tool writes, which the dictionary reads back where
// the system pack loads it from.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/Text/EDictionary.h"
#include "base/Text/ELocalizedString.h"
#include "kz/Core/KZLanguageLoad.h"
#include "kz/Core/KZResourcePack.h"
#include "game/Settings/System/ResourcePacks.h"
#include "testsupport/TempGameFolder.h"
#include "tools/SampleInterface.h"
#include "tools/SampleLanguage.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Label.h"

namespace samplelanguagetests {

// Malformed lines are refused with their line number; comments, blank lines
// and a CR before the line end are taken.
TEST(SampleLanguage, MalformedLinesAreRefusedWithTheirLineNumber) {
  const struct {
    const char* text;
    const char* error;  // "" when the text parses
  } cases[] = {
      {"# note\n\nSYSTEM_RPK@MAINMENU@NEW_GAME\tNew game\r\n", ""},
      {"SYSTEM_RPK@MAINMENU@NEW_GAME New game\n", "a.txt: line 1: no tab"},
      {"ok@a@b\tx\nSYSTEM_RPK@MAINMENU\tNew game\n", "a.txt: line 2: the key"},
      {"@MAINMENU@X\tx\n", "line 1: the key"},
      {"A@@X\tx\n", "line 1: the key"},
      {"A@B@\tx\n", "line 1: the key"},
      {"A@B@C@D\tx\n", "line 1: the key"},
      {"A@B@C\t\xc3\n", "line 1: the line is not UTF-8"},
      {"A@B@C\t\xe2\x82\n", "line 1: the line is not UTF-8"},
      {"A@B@C\tx\na@b@c\ty\n", "line 2: the key \"a@b@c\" is given twice"},
  };
  for (const auto& c : cases) {
    sample::LanguageAreas areas;
    std::string error;
    const bool parsed = sample::ParseLanguageLines(c.text, "a.txt", &areas, &error);
    EXPECT_EQ(parsed, c.error[0] == 0) << c.text;
    if (c.error[0]) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

// A key of an earlier file keeps its text; a differing text is said.
TEST(SampleLanguage, AnEarlierFilesKeyKeepsItsText) {
  sample::LanguageAreas areas;
  std::string error, warning;
  ASSERT_TRUE(sample::ParseLanguageLines("SYSTEM_RPK@GENERIC_MENU@OK\tOK\n", "a.txt", &areas, &error, &warning));
  ASSERT_TRUE(sample::ParseLanguageLines("system_rpk@generic_menu@ok\tOK\n", "b.txt", &areas, &error, &warning));
  EXPECT_TRUE(warning.empty());
  ASSERT_TRUE(sample::ParseLanguageLines("SYSTEM_RPK@GENERIC_MENU@OK\tOkay\n", "c.txt", &areas, &error, &warning));
  EXPECT_NE(warning.find("c.txt: line 1: \"SYSTEM_RPK@GENERIC_MENU@OK\" keeps the text of a.txt"), std::string::npos);
  ASSERT_EQ(areas["SYSTEM_RPK"].size(), 1u);
  EXPECT_EQ(areas["SYSTEM_RPK"][0].text, "OK");
}

// Each area goes to the system pack's file of that name; the menus' area to
// the system quests' file; an area without a file has none.
TEST(SampleLanguage, AreasMapToTheSystemPacksFiles) {
  EXPECT_EQ(sample::LanguageFileOfArea("SYSTEM_RPK"), "Language\\Resources\\System_Quests.8ld");
  EXPECT_EQ(sample::LanguageFileOfArea("FE_CREDITS"), "Language\\Resources\\FE_Credits.8ld");
  EXPECT_EQ(sample::LanguageFileOfArea("Tower_GeneralMessages"), "Language\\Tower_GeneralMessages.8ld");
  EXPECT_EQ(sample::LanguageFileOfArea("NO_SUCH_AREA"), "");
}

class SampleLanguageFiles : public ::testing::Test, protected testsupport::TempGameFolder {};

// The pack tool's step on the repository's caption files: the dictionary
// manager reads the system pack's loose text path (its ".8ld" twin) and
// answers a caption key with its text, special characters included.
TEST_F(SampleLanguageFiles, TheDictionaryAnswersACaptionKeyWithItsText) {
  ASSERT_EQ(sample::WriteSampleLanguage(VT_SAMPLE_LANGUAGE), 0);
  const TSystemPackText& text = GetSystemPackText(TSystemResourcePack::kSystemQuests);
  auto* manager = new TEDictionaryManager;
  manager->SetLanguage("ENGLISH");
  const TEString name = manager->LoadDictionaryFile((std::string("C:\\") + text.loosePath).c_str(), false);
  EXPECT_FALSE(name.IsEmpty());
  TELocalizedString out;
  ASSERT_TRUE(manager->Lookup("SYSTEM_RPK@MAINMENU@NEW_GAME", out));
  EXPECT_STREQ(out.GetText().CStr(), "New game");
  ASSERT_TRUE(manager->Lookup("SYSTEM_RPK@MAINMENU@ACCEPT", out));
  EXPECT_STREQ(out.GetText().CStr(), "Enter or click: choose    Esc: back");
  manager->Release();

  // Markup characters survive the sheet.
  sample::LanguageAreas areas;
  std::string error;
  ASSERT_TRUE(sample::ParseLanguageLines("A@B@C\t<b> & \"q\"\n", "x.txt", &areas, &error));
  const std::string sheet = sample::LanguageSheet("A", areas["A"]);
  auto* memory = new TEDictionaryManager;
  memory->SetLanguage("ENGLISH");
  memory->LoadDictionaryFromMemory(sheet.c_str(), static_cast<int32_t>(sheet.size()), true, "x", false);
  ASSERT_TRUE(memory->Lookup("A@B@C", out));
  EXPECT_STREQ(out.GetText().CStr(), "<b> & \"q\"");
  memory->Release();

  // The second language's column: its generated texts in that language, and
  // no translation for a language the sheet lacks.
  const struct {
    const char* language;
    const char* text;
    bool translated;
  } languages[] = {{"FRENCH", "~ <b> & \"q\" ~", true}, {"SPANISH", "<b> & \"q\"", false}};
  for (const auto& language : languages) {
    auto* other = new TEDictionaryManager;
    other->SetLanguage(language.language);
    other->LoadDictionaryFromMemory(sheet.c_str(), static_cast<int32_t>(sheet.size()), true, "x", false);
    EXPECT_EQ(other->FindItem("A@B@C").HasTranslation(), language.translated) << language.language;
    if (language.translated) {
      ASSERT_TRUE(other->Lookup("A@B@C", out));
      EXPECT_STREQ(out.GetText().CStr(), language.text);
    }
    other->Release();
  }
}

// The pause menu's texts go to the interface pack's own language file, not
// to the system pack's: a pack that locates its files carries the sheet,
// mounts it with the loose copy gone, and a language change reads the
// carried texts again in the new language.
TEST_F(SampleLanguageFiles, ThePauseTextsAreCarriedByTheInterfacePack) {
  ASSERT_EQ(sample::WriteSampleLanguage(VT_SAMPLE_LANGUAGE), 0);
  const std::string carried = sample::CarriedLanguageFileOfSource("fe-pause.txt");
  ASSERT_EQ(carried, "Language\\Resources\\Interface.xml");
  EXPECT_EQ(sample::CarriedLanguageFileOfSource("fe-options.txt"), "");
  {
    auto* system = new TEDictionaryManager;
    system->LoadDictionaryFile(
        (std::string("C:\\") + GetSystemPackText(TSystemResourcePack::kSystemQuests).loosePath).c_str(), false);
    EXPECT_FALSE(system->FindItem("SYSTEM_RPK@PAUSEMENU@RESUME").HasNative()) << "not in the system pack's file";
    EXPECT_TRUE(system->FindItem("SYSTEM_RPK@MESSAGES@REVERT_CHANGES").HasNative());
    system->Release();
  }

  TKZResourcePack pack;
  pack.SetFilePath("C:\\Resources\\Interface.rpk");
  EXPECT_TRUE(pack.LocateFiles());
  ASSERT_GT(pack.GetOwnLanguageFile().GetSize(), 0);
  std::remove(Host("Language/Resources/Interface.xml").c_str());
  TEDictionaryManager* dictionaries = GetCoreDictionaryManager();
  const TEString language = dictionaries->GetLanguage();
  dictionaries->SetLanguage("ENGLISH");
  ASSERT_TRUE(pack.GetOwnLanguageFile().Mount(false));
  pack.GetOwnLanguageFile().FreeData();
  TELocalizedString out;
  ASSERT_TRUE(dictionaries->Lookup("SYSTEM_RPK@PAUSEMENU@RESUME", out));
  EXPECT_STREQ(out.GetText().CStr(), "Resume");
  dictionaries->SetLanguage("FRENCH");
  dictionaries->Reload();
  ASSERT_TRUE(dictionaries->Lookup("SYSTEM_RPK@PAUSEMENU@RESUME", out));
  EXPECT_STREQ(out.GetText().CStr(), "~ Resume ~");
  pack.GetOwnLanguageFile().Unmount();
  dictionaries->SetLanguage(language);
}

// The layout's captions are the language file's keys: a text with "@" keeps
// its underscores, any other text has them as spaces.
TEST(SampleLanguage, LayoutCaptionKeysKeepTheirUnderscores) {
  ASSERT_GE(RegisterWidgetClasses(), 0);
  {
    TintComponentList roots;
    std::string error;
    ASSERT_TRUE(sample::CompileInterfaceLayout(
        "Label K 0 0 10 10 text=SYSTEM_RPK@MAINMENU@NEW_GAME\nButton P 0 0 10 10 text=Press_me\n", &roots, &error))
        << error;
    EXPECT_STREQ(static_cast<TintLabel*>(roots.At(0))->text.GetKey().CStr(), "SYSTEM_RPK@MAINMENU@NEW_GAME");
    EXPECT_STREQ(static_cast<TintButton*>(roots.At(1))->text.GetKey().CStr(), "Press me");
    for (int32_t i = 0; i < roots.GetCount(); ++i) roots.At(i)->DetachAll();
  }
  ShutdownWidgetClasses();
}

}  // namespace samplelanguagetests
