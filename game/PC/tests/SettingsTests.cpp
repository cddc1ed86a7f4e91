/*
 * Checks how the program's settings are loaded, defaulted, saved and read, using real files in a
 * temporary game folder. The fixture puts a Settings.dat or Language.dat in place, loads it
 * through LoadPCSettings into a registry and a state, then compares key values, binding tables and
 * log lines, and often reads the saved file back. The later groups need no files: they fill a
 * registry by hand and call the display, sound, texture and graphics readers on it. A registry
 * stores the fallback of a missing key when that key is read, so several checks depend on which
 * reads came first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/Storage/EFileReplace.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "game/PC/PCSettings.h"
#include "kz/Core/KZPropertyList.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/TempGameFolder.h"

namespace {

constexpr const char* kSaveFolder = "C:\\Save\\";
constexpr const char* kBasePath = "C:\\";

// A game folder with an empty save folder.
class SettingsTest : public ::testing::Test {
 protected:
  // The save folder has to exist before the first PutSettings, as writing settings into a folder
  // that does not exist fails.
  SettingsTest() { folder_.MakeFolder("Save"); }

  // Writes Settings.dat from a list.
  void PutSettings(TKZPropertyList& list) {
    // A failed ASSERT returns from this helper only, so the calling test is marked failed but runs
    // on.
    ASSERT_EQ(TKZPropertyList::SaveToFile("C:\\Save\\Settings.dat", &list), S_OK);
  }
  // Writes the bytes as given, past the archive writer, which is how a test gets a damaged or cut
  // file onto the disk.
  void PutSettingsBytes(const std::string& bytes) { folder_.MakeFile("Save/Settings.dat", bytes); }
  std::string SettingsBytes() const { return folder_.HostBytes("Save/Settings.dat"); }
  void PutLanguageFile(const std::string& bytes) { folder_.MakeFile("Language.dat", bytes); }

  // The list stored in Settings.dat now.
  void ReadBack(TKZRegistry& list) {
    EXPECT_EQ(TKZPropertyList::LoadFromFile("C:\\Save\\Settings.dat", &list), S_OK);
  }

  HRESULT Load(TKZRegistry& list, TPCSettingsState& state) {
    return LoadPCSettings(kSaveFolder, kBasePath, &list, &state);
  }

  // GoogleTest builds a new fixture for each test, so no Settings.dat or Language.dat carries over
  // from one test to the next.
  testsupport::TempGameFolder folder_;
};

// Gives the bytes a settings file would hold, so that a test can cut them short. The size is
// passed along because archive bytes may contain zeros, at which a plain C string would end.
std::string ArchiveOf(TKZPropertyList& list) {
  TEMemoryStream stream;
  EXPECT_EQ(WriteObjectToStream(&list, &stream), S_OK);
  return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetSize());
}

TEST_F(SettingsTest, AMissingSettingsFileAsksTheProgramToEnd) {
  testsupport::DebugCapture log;
  TKZRegistry list;
  // A leftover key shows that a failed load still empties the caller's list: the count below has
  // to be 0, not 1.
  list.SetInt("stale", 1);
  TPCSettingsState state;
  EXPECT_EQ(Load(list, state), E_FAIL);
  EXPECT_TRUE(state.exitRequested);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_TRUE(log.Contains(kDebugError, "Settings.dat"));

  // A folder of that name is no settings file either.
  folder_.MakeFolder("Save/Settings.dat");
  // A new state is needed here, since the first one already has exitRequested set and would hide a
  // load that fails to set it.
  TPCSettingsState again;
  EXPECT_EQ(Load(list, again), E_FAIL);
  EXPECT_TRUE(again.exitRequested);
}

TEST_F(SettingsTest, LoadingBuildsTheDefaultBindingsAndSavingWritesEveryKeyBack) {
  TKZRegistry stored;
  // The only key in the file, holding the opposite of its default of true. What the checks below
  // find in the other keys can therefore come only from the defaults.
  stored.SetBool("MouseControl", false);
  PutSettings(stored);

  TKZRegistry list;
  TPCSettingsState state;
  ASSERT_EQ(Load(list, state), S_OK);
  EXPECT_FALSE(state.exitRequested);
  EXPECT_FALSE(state.mouseControl);

  // The tables are indexed by key or button code and hold the action: "KMoveForward" has the value
  // 87, so entry 87 holds kActionMoveForward.
  EXPECT_EQ(state.bindings.keyboard[87], kActionMoveForward);
  EXPECT_EQ(state.bindings.keyboard[65], kActionMoveLeft);
  EXPECT_EQ(state.bindings.keyboard[81], kActionMarker);
  EXPECT_EQ(state.bindings.keyboard[90], kActionPrevTarget);
  EXPECT_EQ(state.bindings.keyboard[32], kActionAction);
  EXPECT_EQ(state.bindings.keyboard[164], kActionCast);
  EXPECT_EQ(state.bindings.keyboard[192], kActionSelectAll);
  EXPECT_EQ(state.bindings.mouse[273], kActionSend);
  EXPECT_EQ(state.bindings.mouse[274], kActionRecall);
  EXPECT_EQ(state.bindings.mouse[275], kActionSelectAll);
  EXPECT_EQ(state.bindings.mouse[271], kActionPrevMinion);
  EXPECT_EQ(state.bindings.mouse[272], kActionNextMinion);
  // Counts table entries, not settings keys. Two keys sharing one code would fill one entry, so 17
  // also shows that no two default keyboard bindings collide.
  int32_t bound = 0;
  for (int32_t action : state.bindings.keyboard) bound += action != kActionNone;
  EXPECT_EQ(bound, 17) << "the keyboard keys whose default is not -1";

  ASSERT_EQ(SaveSettingsFile(kSaveFolder, &list), S_OK);
  TKZRegistry saved;
  ReadBack(saved);
  // The fallback is the opposite of the expected value, so a key missing from the saved file would
  // fail here.
  EXPECT_FALSE(saved.GetBool("MouseControl", true)) << "a stored value is kept";
  const struct {
    const char* key;
    int32_t value;
  } kDefaults[] = {{"KMoveForward", 87}, {"KMoveLeft", 65},  {"KMarker", 81},       {"KPrevTarget", 90},
                   {"KMoveBackward", 83}, {"KSend", -1},     {"KCameraManual", 162}, {"KNextMinion", -1},
                   {"MMoveForward", -1}, {"MSend", 273},     {"MSelectAll", 275},    {"MNextMinion", 272}};
  // -1 is a real stored value meaning unbound, so the fallback has to be another number: a missing
  // key answers -99. The type is asked first, because reading a missing key with GetInt would add
  // it as an integer.
  for (const auto& expected : kDefaults) {
    EXPECT_EQ(saved.GetType(expected.key), TKZPropertyList::kTypeInt) << expected.key;
    EXPECT_EQ(saved.GetInt(expected.key, -99), expected.value) << expected.key;
  }
  EXPECT_STREQ(saved.GetString("Language", "x").CStr(), "") << "read for the bindings' language";
  // The new file is written beside the old one under this name and then renamed, so nothing may be
  // left of it after a good save.
  EXPECT_FALSE(std::ifstream(folder_.Host("Save/Settings.dat.new")).good());
}

// Against the plain layout, French swaps two pairs (forward 87 with previous target 90, left 65
// with marker 81), and German changes only previous target, from 90 to 89. Lower-case "german" has
// to match too, and an empty language gives the plain layout.
TEST_F(SettingsTest, TheLanguageChoosesTheLayoutKeys) {
  const struct {
    const char* language;
    int32_t forward, left, marker, prevTarget;
  } kCases[] = {
      {"FRENCH", 90, 81, 65, 87},
      {"german", 87, 65, 81, 89},
      {"ITALIAN", 87, 65, 81, 90},
      {"", 87, 65, 81, 90},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.language);
    TKZRegistry stored;
    stored.SetString("Language", c.language);
    PutSettings(stored);
    TKZRegistry list;
    TPCSettingsState state;
    ASSERT_EQ(Load(list, state), S_OK);
    EXPECT_EQ(list.GetInt("KMoveForward", 0), c.forward);
    EXPECT_EQ(list.GetInt("KMoveLeft", 0), c.left);
    EXPECT_EQ(list.GetInt("KMarker", 0), c.marker);
    EXPECT_EQ(list.GetInt("KPrevTarget", 0), c.prevTarget);
    // The list and the table are checked separately: the default has to be stored under its key,
    // and the action has to sit at that code.
    EXPECT_EQ(state.bindings.keyboard[c.forward], kActionMoveForward);
    EXPECT_EQ(state.bindings.keyboard[c.left], kActionMoveLeft);
    EXPECT_EQ(state.bindings.keyboard[c.marker], kActionMarker);
    EXPECT_EQ(state.bindings.keyboard[c.prevTarget], kActionPrevTarget);
  }
}

TEST_F(SettingsTest, LanguageFileOverridesTheSettingsLanguage) {
  TKZRegistry stored;
  stored.SetString("Language", "ITALIAN");
  PutSettings(stored);
  PutLanguageFile("FRENCH");
  TKZRegistry list;
  TPCSettingsState state;
  ASSERT_EQ(Load(list, state), S_OK);
  // 90 and 81 are the French codes; the stored "ITALIAN" would have given 87 and 65.
  EXPECT_EQ(list.GetInt("KMoveForward", 0), 90);
  EXPECT_EQ(list.GetInt("KMoveLeft", 0), 81);
  EXPECT_STREQ(list.GetString("Language", "").CStr(), "ITALIAN") << "the file does not change the setting";
}

TEST_F(SettingsTest, LanguageWords) {
  // Strings with an inner NUL are built with an explicit length, or they would end at the NUL. The
  // non-ASCII literal is split in two because the "a" after \xE7 would otherwise be read as
  // another hex digit.
  const struct {
    const char* name;
    std::string file;  // "-" for no Language.dat
    const char* setting;
    const char* expected;
  } kCases[] = {
      {"carriage return and line feed end the word", "german\r\n", "", "GERMAN"},
      {"known words are upper-cased", "sPaNiSh", "", "SPANISH"},
      {"tab, space and NUL end the word", std::string("italian\tx", 9), "", "ITALIAN"},
      {"NUL ends the word", std::string("fre\0nch", 7), "", "fre"},
      {"other words are kept as written", "Polish", "", "Polish"},
      {"underscores are letters here", "Pt_Br\n", "", "Pt_Br"},
      {"a leading space gives an empty word", " english", "GERMAN", "ENGLISH"},
      {"no file: the setting", "-", "french", "FRENCH"},
      {"an empty file: the setting", "", "german", "GERMAN"},
      {"no file and no setting", "-", "", "ENGLISH"},
      {"path characters", "..\\..\\Windows", "", "ENGLISH"},
      {"a dash", "fr-FR", "", "ENGLISH"},
      {"non-ASCII", "fran\xE7" "ais", "", "ENGLISH"},
      {"32 letters", std::string(32, 'a'), "", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
      {"33 letters", std::string(33, 'a'), "", "ENGLISH"},
      {"a word longer than the bytes read", std::string(300, 'b'), "", "ENGLISH"},
      {"setting with a path", "-", "..\\x", "ENGLISH"},
  };
  // The rows fix the order of the rules. The file's word is used if the file has any bytes,
  // otherwise the setting. Then a known word is upper-cased, another word of up to 32 letters or
  // underscores is kept, and the rest becomes ENGLISH. So " english" yields an empty word and
  // ENGLISH, although the setting says GERMAN.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A folder for each row, so that a "-" row does not find the Language.dat of the row before
    // it.
    testsupport::TempGameFolder folder;
    if (c.file != "-") folder.MakeFile("Language.dat", c.file);
    TKZRegistry list;
    list.SetString("Language", c.setting);
    EXPECT_STREQ(GetSettingsLanguage(&list, kBasePath).CStr(), c.expected);
  }
}

TEST(SettingsLanguage, ParsesAtMostTheFirstBytesOfTheFile) {
  EXPECT_STREQ(ParseLanguageWord(nullptr, 5).CStr(), "");
  EXPECT_STREQ(ParseLanguageWord("abc", 0).CStr(), "");
  EXPECT_STREQ(ParseLanguageWord("abc def", 7).CStr(), "abc");
  EXPECT_STREQ(ParseLanguageWord("abcdef", 3).CStr(), "abc") << "a truncated word ends with the bytes";
  // The limit of 32 letters is not the parser's: it returns a word of kLanguageFileBytes letters,
  // and GetSettingsLanguage is what turns down a word that long.
  const std::string longWord(250, 'z');
  EXPECT_EQ(ParseLanguageWord(longWord.data(), 250).Length(), kLanguageFileBytes);
  // A folder named Language.dat cannot be opened and leaves the word alone.
  testsupport::TempGameFolder folder;
  folder.MakeFolder("Language.dat");
  // Filled beforehand, to show that a failed read does not clear the caller's string.
  TEString word("kept");
  EXPECT_FALSE(ReadLanguageFile(kBasePath, &word));
  EXPECT_STREQ(word.CStr(), "kept");
}

TEST_F(SettingsTest, BindingCodesOutsideTheirTablesAreIgnoredWithALogLine) {
  testsupport::DebugCapture log;
  TKZRegistry list;
  list.SetInt("KAction", 255);           // one past the keyboard table
  list.SetInt("KSelectAll", 254);        // the last keyboard entry
  list.SetInt("KLock", 0x7FFFFFFF);
  list.SetInt("MSend", 281);             // one past the mouse table
  list.SetInt("MNextMinion", 280);       // the last mouse entry
  list.SetInt("KCameraManual", -5);      // below 0: no binding
  list.SetInt("KSend", 83);              // same code as "KMoveBackward", read later
  TPCKeyBindings bindings;
  // Called directly rather than through a load, so the list holds exactly the codes set above and
  // the language is passed in.
  BuildKeyBindings(&list, "ENGLISH", &bindings);
  EXPECT_EQ(bindings.keyboard[254], kActionSelectAll);
  EXPECT_EQ(bindings.mouse[280], kActionNextMinion);
  EXPECT_EQ(bindings.keyboard[83], kActionSend) << "the later key wins the code";
  // 162 and 32 are the default codes of "KCameraManual" and "KAction". Both entries stay empty, so
  // a stored code that cannot be used is dropped and not replaced by its default.
  EXPECT_EQ(bindings.keyboard[162], kActionNone);
  EXPECT_EQ(bindings.keyboard[32], kActionNone);
  const std::vector<std::string> messages = log.Messages();
  int32_t lines = 0;
  for (const std::string& m : messages) lines += m.find("outside its table") != std::string::npos;
  // The three are 255, 0x7FFFFFFF and 281. The -5 counts as unbound and logs nothing.
  EXPECT_EQ(lines, 3);
  EXPECT_TRUE(log.Contains(kDebugWarning, "\"KAction\" = 255"));
  EXPECT_TRUE(log.Contains(kDebugWarning, "\"MSend\" = 281"));
  // Values are left as stored.
  EXPECT_EQ(list.GetInt("KAction", 0), 255);

  // A key stored as -1 leaves the table untouched; the tables are not cleared.
  TKZRegistry unbound;
  // With a default in force, "KMoveBackward" would take code 83 back. As it is unbound and "KSend"
  // has no keyboard default, the entry keeps the kActionSend of the first build.
  unbound.SetInt("KMoveBackward", -1);
  BuildKeyBindings(&unbound, "ENGLISH", &bindings);
  EXPECT_EQ(bindings.keyboard[83], kActionSend);
}

TEST_F(SettingsTest, DamagedSettingsFilesLoadTheDefaults) {
  TKZRegistry good;
  // 38 differs from the default of 87, so a value taken from a damaged file would show up in the
  // checks below.
  good.SetInt("KMoveForward", 38);
  good.SetString("Language", "GERMAN");
  const std::string archive = ArchiveOf(good);
  struct Case {
    std::string name;
    std::string bytes;
    bool refused = true;  // the archive reader refuses it (zeros read as an empty archive)
  };
  std::vector<Case> cases = {
      {"empty", ""},
      {"garbage", "this is no archive at all"},
      {"zeros", std::string(64, '\0'), false},
      {"ones", std::string(64, '\xFF')},
  };
  // The cuts leave 1 byte, 4 bytes, half of the archive and all but its last byte, so even one
  // missing byte has to be refused.
  for (size_t cut : {size_t{1}, size_t{4}, archive.size() / 2, archive.size() - 1})
    cases.push_back({"cut at " + std::to_string(cut), archive.substr(0, cut)});
  for (const auto& [name, bytes, refused] : cases) {
    SCOPED_TRACE(name);
    // The copy kept by the case before has to go first: the zeros case follows two refused ones
    // and expects no .bad file.
    std::remove(folder_.Host("Save/Settings.dat.bad").c_str());
    testsupport::DebugCapture log;
    PutSettingsBytes(bytes);
    TKZRegistry list;
    TPCSettingsState state;
    ASSERT_EQ(Load(list, state), S_OK);
    EXPECT_FALSE(state.exitRequested);
    EXPECT_EQ(state.bindings.keyboard[87], kActionMoveForward);
    EXPECT_EQ(list.GetInt("KMoveForward", 0), 87);
    EXPECT_EQ(log.Contains(kDebugError, "is damaged or cannot be read"), refused);
    EXPECT_EQ(state.damaged, refused);
    if (refused) {
      // Kept beside byte for byte, and a whole file of the defaults written
      // in its place.
      EXPECT_STREQ(state.keptAs.CStr(), "C:\\Save\\Settings.dat.bad");
      EXPECT_EQ(folder_.HostBytes("Save/Settings.dat.bad"), bytes);
      EXPECT_TRUE(log.Contains(kDebugWarning, "kept as"));
      TKZRegistry written;
      // Read before the save further down, so the file found here was written by the load itself.
      ReadBack(written);
      EXPECT_EQ(written.GetInt("KMoveBackward", 0), 83);
    } else {
      EXPECT_FALSE(std::ifstream(folder_.Host("Save/Settings.dat.bad")).good());
    }
    // Saving repairs the file.
    ASSERT_EQ(SaveSettingsFile(kSaveFolder, &list), S_OK);
    TKZRegistry saved;
    ReadBack(saved);
    EXPECT_EQ(saved.GetInt("KMoveBackward", 0), 83);
  }

  // The whole archive reads.
  PutSettingsBytes(archive);
  // Same archive, uncut: the stored 38 is now used, and "KMoveLeft", which the archive lacks, is
  // filled in with its default.
  TKZRegistry list;
  TPCSettingsState state;
  ASSERT_EQ(Load(list, state), S_OK);
  EXPECT_EQ(state.bindings.keyboard[38], kActionMoveForward);
  EXPECT_EQ(list.GetInt("KMoveLeft", 0), 65);
}

// A value of another kind is not converted: the float 2.0 under "MSend" does not become code 2,
// and the default 273 is used. Integers and bools are the exception, so the integer 0 does read as
// false.
TEST_F(SettingsTest, KeysOfTheWrongKindAnswerTheirDefaults) {
  TKZRegistry stored;
  stored.SetString("KMoveForward", "W");
  stored.SetFloat("MSend", 2.0f);
  stored.SetInt("MouseControl", 0);
  stored.SetInt("Language", 3);
  PutSettings(stored);
  TKZRegistry list;
  TPCSettingsState state;
  ASSERT_EQ(Load(list, state), S_OK);
  EXPECT_EQ(state.bindings.keyboard[87], kActionMoveForward);
  EXPECT_EQ(state.bindings.mouse[273], kActionSend);
  EXPECT_FALSE(state.mouseControl) << "integers and bools share their list";
}

TEST_F(SettingsTest, ASaveFailingAtAnyStepKeepsTheOldOrTheNewFileWhole) {
  TKZRegistry stored;
  stored.SetInt("KAction", 13);
  PutSettings(stored);
  const std::string before = SettingsBytes();
  // Static, so that the hook's lambda can read the current step without capturing anything.
  static int32_t failing;
  SetFileReplaceFaultHook([](int32_t step, const char*) { return step == failing; });
  // Walks the replace steps by number, which needs their constants to be consecutive and in the
  // order the steps run.
  for (failing = kReplaceCreate; failing <= kReplaceFlushFolder; ++failing) {
    TKZRegistry list;
    list.SetInt("KAction", 14);
    testsupport::DebugCapture log;
    // A fault after the rename is reported as a failure too, although the new file is then already
    // in place. E_FAIL therefore does not mean that the old settings are still there.
    EXPECT_EQ(SaveSettingsFile(kSaveFolder, &list), E_FAIL) << "step " << failing;
    // Before the rename the old file stays; after it the new one is whole.
    if (failing < kReplaceRename) {
      EXPECT_EQ(SettingsBytes(), before) << "step " << failing;
    }
    EXPECT_FALSE(std::ifstream(folder_.Host("Save/Settings.dat.new")).good()) << "step " << failing;
    // Puts the old contents back for the next step. It goes through the list's own SaveToFile,
    // which has to succeed while the hook is still set.
    PutSettings(stored);
  }
  // The hook outlives this test, so it has to be removed here or later saves would meet it.
  SetFileReplaceFaultHook(nullptr);
}

TEST_F(SettingsTest, AFailedSaveKeepsThePreviousFile) {
  TKZRegistry stored;
  stored.SetInt("KAction", 13);
  PutSettings(stored);
  const std::string before = SettingsBytes();
  folder_.MakeFolder("Save/Settings.dat.new");  // the side file cannot be created
  TKZRegistry list;
  list.SetInt("KAction", 14);
  testsupport::DebugCapture log;
  EXPECT_EQ(SaveSettingsFile(kSaveFolder, &list), E_FAIL);
  EXPECT_EQ(SettingsBytes(), before);
  EXPECT_TRUE(log.Contains(kDebugError, "could not be written"));
  EXPECT_EQ(SaveSettingsFile(kSaveFolder, nullptr), E_FAIL);
}

TEST_F(SettingsTest, TheDefaultSettingsFileHoldsEveryKey) {
  ASSERT_EQ(WriteDefaultSettingsFile("C:\\Save\\Settings.dat", "french"), S_OK);
  TKZRegistry saved;
  ReadBack(saved);
  // Taken before the first read of a key, because reading a missing key adds it. If the count is
  // still the same after the checks below, the keys they read were in the file.
  const int32_t count = saved.GetCount();
  // The sum is 77 keys.
  EXPECT_EQ(count, 31 + 4 + 19 + 23) << "the table's keys, 4 layout, 19 other keyboard and 23 mouse keys";
  EXPECT_STREQ(saved.GetString("Language", "").CStr(), "FRENCH");
  EXPECT_EQ(saved.GetInt("KMoveForward", 0), 90);
  EXPECT_EQ(saved.GetInt("DisplayWidth", 0), 1024);
  EXPECT_EQ(saved.GetInt("DisplayRefreshRate", 0), -1);
  EXPECT_TRUE(saved.GetBool("LastKnownGoodDisplayWindowed", false));
  EXPECT_EQ(saved.GetInt("ParticleDetail", 0), 100);
  EXPECT_EQ(saved.GetType("Shadows"), TKZPropertyList::kTypeBool);
  EXPECT_EQ(saved.GetType("amBX"), TKZPropertyList::kTypeBool);
  EXPECT_EQ(saved.GetCount(), count) << "every key the checks above read was there";

  // Loading the file adds no key.
  TKZRegistry list;
  TPCSettingsState state;
  ASSERT_EQ(Load(list, state), S_OK);
  AddDefaultSettings(&list, nullptr);
  EXPECT_EQ(list.GetCount(), count);
  EXPECT_EQ(state.bindings.keyboard[90], kActionMoveForward);

  // The writer does not create a missing folder.
  EXPECT_EQ(WriteDefaultSettingsFile("C:\\no such folder\\Settings.dat", nullptr), E_FAIL);
}

TEST(SettingsKeys, DisplayKeys) {
  TKZRegistry list;
  // Read from an empty list, so these are the defaults. The normal mode defaults to full screen,
  // but the last known good one defaults to windowed.
  TPCDisplaySettings display = ReadDisplaySettings(&list);
  EXPECT_EQ(display.width, 1024);
  EXPECT_EQ(display.height, 768);
  EXPECT_EQ(display.refresh, -1);
  EXPECT_FALSE(display.windowed);
  EXPECT_TRUE(display.vsync);
  EXPECT_EQ(display.lastKnownGood.width, -1);
  EXPECT_EQ(display.lastKnownGood.refresh, 0);
  EXPECT_TRUE(display.lastKnownGood.windowed);

  // The arguments are refresh rate, width, height and windowed. The second call passes 75, 800 and
  // 600 but is windowed, so only the windowed flag changes and 1920 x 1080 at 60 remains for the
  // return to full screen.
  WriteDisplaySettings(&list, 60, 1920, 1080, false);
  WriteDisplaySettings(&list, 75, 800, 600, true);  // windowed: the mode stays
  SaveLastKnownGoodDisplay(&list, {1280, 720, 50, false});
  display = ReadDisplaySettings(&list);
  EXPECT_EQ(display.width, 1920);
  EXPECT_EQ(display.height, 1080);
  EXPECT_EQ(display.refresh, 60);
  EXPECT_TRUE(display.windowed);
  EXPECT_EQ(display.lastKnownGood.width, 1280);
  EXPECT_EQ(display.lastKnownGood.height, 720);
  EXPECT_EQ(display.lastKnownGood.refresh, 50);
  EXPECT_FALSE(display.lastKnownGood.windowed);

  // Without a list: the defaults, nothing written.
  EXPECT_EQ(ReadDisplaySettings(nullptr).width, 1024);
  // There is nothing to compare afterwards; the call only has to return without using the missing
  // list.
  WriteDisplaySettings(nullptr, 1, 2, 3, false);
  EXPECT_TRUE(GetMouseControlSetting(nullptr));
  EXPECT_TRUE(GetAmbientEffectsSetting(nullptr));
  EXPECT_EQ(ReadSoundSettings(nullptr).quality, 2);
}

TEST(SettingsKeys, SoundInputAndDeviceKeys) {
  TKZRegistry list;
  EXPECT_EQ(ReadSoundSettings(&list).output, 0);
  list.SetInt("AudioQuality", 0);
  EXPECT_EQ(ReadSoundSettings(&list).quality, 0);
  EXPECT_TRUE(GetMouseControlSetting(&list));
  SetMouseControlSetting(&list, false);
  EXPECT_FALSE(GetMouseControlSetting(&list));
  list.SetBool("amBX", false);
  EXPECT_FALSE(GetAmbientEffectsSetting(&list));
  list.SetBool("CustomGamePadPlayer2", true);
  // The player index counts from 0 and the key's name from 1, so index 1 reads
  // "CustomGamePadPlayer2".
  EXPECT_FALSE(GetCustomGamePadSetting(&list, 0));
  EXPECT_TRUE(GetCustomGamePadSetting(&list, 1));
  // With no such key in the list, the built-in value is answered and also stored, which the type
  // check below confirms for the second key. A value already in the list wins over the built-in
  // one.
  EXPECT_STREQ(GetOnlineAccessKey(&list).CStr(), "mRk358w");
  EXPECT_STREQ(GetOnlineSecretKey(&list).CStr(), "q3mwzrbkaev");
  EXPECT_EQ(list.GetType("OnlineSecretKey"), TKZPropertyList::kTypeString) << "kept in the settings";
  list.SetString("OnlineAccessKey", "other");
  EXPECT_STREQ(GetOnlineAccessKey(&list).CStr(), "other");
}

// Levels 0 to 2 are the answer themselves and level 3 gives 2. Only level 4 looks at
// "TextureDetail", where 1 gives 1 but 7 and -3 give 2. Other levels, such as 9 and -1, also give
// 2.
TEST(SettingsKeys, TextureDetailLevel) {
  const struct {
    int32_t level, texture, expected;
  } kCases[] = {{0, 1, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 2}, {4, 0, 0}, {4, 1, 1},
                {4, 2, 2}, {4, 7, 2}, {4, -3, 2}, {9, 0, 2}, {-1, 0, 2}};
  for (const auto& c : kCases) {
    TKZRegistry list;
    list.SetInt("GameDetailLevel", c.level);
    list.SetInt("TextureDetail", c.texture);
    EXPECT_EQ(GetTextureDetailLevel(&list), c.expected) << c.level << " " << c.texture;
  }
  EXPECT_EQ(GetTextureDetailLevel(nullptr), 2);
}

// A level below 4 picks the preset of its number, and an unknown level such as 7 picks preset 2.
// Some fields are then set by the level whatever the preset says.
TEST(SettingsGraphics, PresetLevels) {
  TPCGraphicsDetail presets[4];
  for (int32_t i = 0; i < 4; ++i) {
    presets[i].viewDistance = 10 + i;  // tells the presets apart
    // The blur flags alternate so that presets and expected values disagree. Preset 1 has motion
    // blur off and edge blurring on, while level 1 has to give the reverse. The shadow detail of 5
    // must likewise never come through.
    presets[i].motionBlur = i % 2 == 0;
    presets[i].edgeBlurring = i % 2 == 1;
    presets[i].shadowDetail = 5;
  }
  const struct {
    int32_t level, preset;
    bool motionBlur, edgeBlurring, depthOfField;
    int32_t shadowDetail;
  } kCases[] = {
      {0, 0, false, false, false, 0}, {1, 1, true, false, false, 1}, {2, 2, true, true, true, 2},
      {3, 3, true, true, true, 2},    {7, 2, true, true, true, 2},   {-2, 2, true, true, true, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.level);
    TKZRegistry list;
    list.SetInt("GameDetailLevel", c.level);
    list.SetBool("Shadows", false);  // read only by the custom level
    int32_t level = -9;
    const TPCGraphicsDetail detail = BuildGraphicsDetail(&list, presets, &level);
    // The level is handed back as stored, even when it is unknown: 7 stays 7 although preset 2 was
    // used, whose view distance is 12.
    EXPECT_EQ(level, c.level);
    EXPECT_EQ(detail.viewDistance, 10 + c.preset);
    EXPECT_EQ(detail.motionBlur, c.motionBlur);
    EXPECT_EQ(detail.edgeBlurring, c.edgeBlurring);
    EXPECT_EQ(detail.depthOfField, c.depthOfField);
    EXPECT_EQ(detail.shadowDetail, c.shadowDetail);
    EXPECT_TRUE(detail.shadows);
    // A type of -1 means the key is absent. Had the custom keys been read, their fallbacks would
    // now be in the list.
    EXPECT_EQ(list.GetType("BloomFilter"), -1) << "custom keys are not read";
  }
}

TEST(SettingsGraphics, CustomLevel) {
  TPCGraphicsDetail presets[4];
  // The custom level starts from preset 2. These values show which fields the settings replace:
  // normal mapping comes out on although it is off here, and particle detail follows its key,
  // while debris detail is the preset's 0.8 only when its key is out of range.
  presets[2].debrisDetail = 0.8f;
  presets[2].normalMapping = false;
  presets[2].particleDetail = 0.5f;
  TKZRegistry list;
  list.SetInt("GameDetailLevel", 4);
  list.SetBool("Shadows", false);
  list.SetBool("BloomFilter", false);
  list.SetBool("SunGlare", false);
  list.SetBool("MotionBlur", false);
  list.SetBool("Distortions", false);
  list.SetInt("ParticleDetail", 40);
  list.SetInt("ViewDistance", 1);
  list.SetInt("DebrisDetail", 1);
  list.SetInt("TextureDetail", 0);
  list.SetInt("ShadowDetail", 1);
  int32_t level = 0;
  // Keys not set above, such as those for soil cover and water reflection, come out on by default.
  TPCGraphicsDetail detail = BuildGraphicsDetail(&list, presets, &level);
  EXPECT_EQ(level, 4);
  EXPECT_FALSE(detail.shadows);
  EXPECT_FALSE(detail.bloomFilter);
  EXPECT_TRUE(detail.soilCover);
  EXPECT_TRUE(detail.waterReflection);
  EXPECT_FALSE(detail.sunGlare);
  EXPECT_TRUE(detail.edgeBlurring);
  EXPECT_FALSE(detail.motionBlur);
  EXPECT_TRUE(detail.depthOfField);
  EXPECT_TRUE(detail.normalMapping) << "always on at the custom level";
  EXPECT_FALSE(detail.distortion);
  // The setting is a percentage: 40 becomes 0.4 and replaces the preset's 0.5.
  EXPECT_FLOAT_EQ(detail.particleDetail, 0.4f);
  EXPECT_EQ(detail.viewDistance, 1);
  EXPECT_FLOAT_EQ(detail.debrisDetail, 0.6f);
  EXPECT_EQ(detail.textureDetail, 0);
  EXPECT_EQ(detail.shadowDetail, 1);

  // With the 1 checked above, debris levels 0, 1 and 2 give 0.3, 0.6 and 1.0. The out-of-range 3
  // and -1 keep the preset's 0.8.
  const struct {
    int32_t debris;
    float expected;
  } kDebris[] = {{0, 0.3f}, {2, 1.0f}, {3, 0.8f}, {-1, 0.8f}};
  for (const auto& c : kDebris) {
    list.SetInt("DebrisDetail", c.debris);
    EXPECT_FLOAT_EQ(BuildGraphicsDetail(&list, presets, nullptr).debrisDetail, c.expected) << c.debris;
  }
  // Texture and shadow detail out of range, whether above or below, both become 2.
  list.SetInt("TextureDetail", 5);
  list.SetInt("ShadowDetail", -4);
  detail = BuildGraphicsDetail(&list, presets, nullptr);
  EXPECT_EQ(detail.textureDetail, 2);
  EXPECT_EQ(detail.shadowDetail, 2);
}

}  // namespace
