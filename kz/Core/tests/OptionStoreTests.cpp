/*
 * Runs the options store against real profile files in a temporary folder, so both the results of
 * calls and the bytes on disk are checked. ByteFixture helpers build good and damaged files, the
 * fixture class writes them under the mapped documents drive, and a store is then started on that
 * folder. Starting has a fixed order: set the folder, declare the options with their defaults,
 * then call Refresh, which scans the files. The tests go on to create, select, save, load, copy
 * and delete profiles. Restarts are played by a second store object that has nothing but the disk
 * to read from.
 */
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/Memory/EHeap.h"
#include "base/Storage/EStream.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"
#include "kz/Core/KZOptionStore.h"
#include "kz/Core/KZPropertyStore.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "testsupport/ByteFixture.h"

namespace {

using testsupport::ByteFixture;
using Store = TKZPropertyStore;

// Stores are addressed by the number KeyOf makes from a name, not by the name itself. Expected
// files and lookups must go through the same function, or they would name different entries.
uint32_t Key(const char* name) { return Store::KeyOf(name); }

// The options the display shell declares on each store at start-up, with
// their defaults, followed by "VexilLogin".
void DeclareDisplayOptions(TKZBaseOptionsStore& options) {
  // One float field carries the default of all three types. Bools are read back as "not 0" and
  // ints by a cast, which is exact for the zeros used here; a float holds whole numbers exactly
  // only up to 2^24, so a large int default would need another field.
  struct Option {
    const char* name;
    int32_t type;
    float value;
  };
  static const Option kOptions[] = {
      {"Music Volume", Store::kTypeFloat, 1.0f},
      {"SFX Volume", Store::kTypeFloat, 1.0f},
      {"Speech Volume", Store::kTypeFloat, 1.0f},
      {"Subtitles", Store::kTypeBool, 0},
      {"Vibration", Store::kTypeBool, 1},
      {"Minimap", Store::kTypeBool, 1},
      {"Brightness", Store::kTypeFloat, 0.5f},
      {"NumPillageMatchesWon", Store::kTypeInt, 0},
      {"NumSlaughterMatchesWon", Store::kTypeInt, 0},
      {"PlayedPillageMatch", Store::kTypeBool, 0},
      {"PlayedSlaughterMatch", Store::kTypeBool, 0},
      {"NumExtendedPillageMatchesWon", Store::kTypeInt, 0},
      {"NumExtendedSlaughterMatchesWon", Store::kTypeInt, 0},
      {"MouseSensitivity", Store::kTypeFloat, 1.0f},
      {"MouseZoomSpeed", Store::kTypeFloat, 5.0f},
      {"InvertY", Store::kTypeBool, 0},
  };
  Store& defaults = options.GetDefaults();
  for (const Option& option : kOptions) {
    const uint32_t key = Key(option.name);
    // The order for each key is declare, put the value into the defaults store, then ApplyDefault.
    // Moving ApplyDefault up would run it before this table's value is in place.
    options.DeclareOption(key, option.type);
    if (option.type == Store::kTypeFloat) defaults.SetFloat(option.value, key);
    if (option.type == Store::kTypeBool) defaults.SetBool(option.value != 0, key);
    if (option.type == Store::kTypeInt) defaults.SetInt(static_cast<int32_t>(option.value), key);
    options.ApplyDefault(key);
  }
  // Adds the one data-typed option. With the sixteen table rows it makes 17 entries, the count a
  // later test expects in both the defaults and the user store, so a new row here changes that
  // number too.
  options.DeclareVexilLogin();
}

std::vector<uint8_t> Serialised(Store& store) {
  TEMemoryStream stream;
  // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and so do
  // not compile in a function that returns a vector.
  EXPECT_EQ(store.WriteToStream(&stream), S_OK);
  return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// Magic, name length, name and stamp.
ByteFixture Header(const char* name, int32_t stamp) {
  ByteFixture f;
  // The length is strlen, so it counts no terminating zero, and the stamp follows the last
  // character directly. For "Hero" that gives 4 + 4 + 4 + 4 = 16 bytes, and the serialised options
  // begin at offset 16.
  f.LE32(0x1337B33Fu).LE32(static_cast<uint32_t>(std::strlen(name))).Tag(name).I32(stamp);
  return f;
}

// A profile holding one option value, "Music Volume" = volume.
ByteFixture Profile(const char* name, int32_t stamp, float volume = 0.25f) {
  ByteFixture f = Header(name, stamp);
  // The option block is an entry count followed by key, type and value for each entry, here 4 + 12
  // bytes. The default volume of 0.25 differs from the declared default of 1.0, so a test can tell
  // a loaded profile from one that fell back.
  f.LE32(1).LE32(Key("Music Volume")).LE32(Store::kTypeFloat).F32(volume);
  return f;
}

// Reads from memory, so malformed headers can be tried without touching the disk. The name pointer
// may be null, which StampOf relies on when it wants the stamp alone.
HRESULT ReadHeader(const ByteFixture& bytes, TEString* name, int32_t* stamp) {
  TEDataReadStream stream(bytes.data(), bytes.Size32());
  return TKZOptionsStorePC::ReadProfileHeader(&stream, name, stamp);
}

// A temporary documents folder for the engine (drive U:), with the program's
// save folder under it; the previous state comes back afterwards.
class OptionStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array and not
    // a pointer to a literal. The path is copied into root_ only after the call.
    char pattern[] = "/tmp/vt-docs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // The old mapping is read before the override, because after GetUserSaveFolder the documents
    // drive points at root_. Read later, the temporary folder would be saved as the state to
    // restore.
    hadDrive_ = plat::GetDriveMapping(plat::kDocumentsDrive, &savedDrive_);
    plat::SetDocumentsFolderOverride(root_.c_str());
    ASSERT_EQ(GetUserSaveFolder(saveFolder_), S_OK);
  }
  void TearDown() override {
    plat::SetDocumentsFolderOverride(nullptr);
    plat::SetDriveMapping(plat::kDocumentsDrive, hadDrive_ ? savedDrive_.c_str() : nullptr);
    // FTW_DEPTH visits the contents of a folder before the folder itself, which remove needs
    // because it deletes only empty folders. FTW_PHYS keeps the walk from following symbolic links
    // out of the temporary tree.
    nftw(root_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }

  // The display's start-up, without selecting a profile.
  void Start(TKZOptionsStorePC& options) {
    // The argument is the save folder, and the store adds "Profiles" to it. Refresh comes last
    // because it scans that folder; it also creates the folder when it is not there.
    options.SetProfilesFolder(saveFolder_.CStr());
    DeclareDisplayOptions(options);
    options.Refresh();
  }

  std::string ProfilesHost() const { return root_ + "/My Games/Vorthane II/Profiles"; }
  std::string HostFile(const std::string& name) const { return ProfilesHost() + "/" + name; }
  // mkdir makes one level at a time, so the three calls go from the outside in. Their results are
  // ignored because a level that exists already is fine, which lets Put call this before each
  // file.
  void MakeProfilesFolder() const {
    mkdir((root_ + "/My Games").c_str(), 0777);
    mkdir((root_ + "/My Games/Vorthane II").c_str(), 0777);
    mkdir(ProfilesHost().c_str(), 0777);
  }
  void Put(const std::string& name, const ByteFixture& bytes) const {
    MakeProfilesFolder();
    // A failed ASSERT leaves Put but not the test that called it. The test is marked as failed and
    // still runs on, without the file.
    ASSERT_TRUE(bytes.SaveToHostFile(HostFile(name)));
  }
  // A file that cannot be opened gives an empty string, the same as an empty file. Tests that care
  // about the difference ask Exists as well.
  std::string Bytes(const std::string& name) const {
    std::ifstream in(HostFile(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Exists(const std::string& name) const { return access(HostFile(name).c_str(), F_OK) == 0; }
  // The stamp in a profile file; -1 when its header is bad.
  int32_t StampOf(const std::string& name) const {
    const std::string bytes = Bytes(name);
    ByteFixture f;
    f.Bytes(bytes.data(), bytes.size());
    // -1 cannot be mistaken for a stored stamp, since ReadProfileHeader refuses negative stamps.
    int32_t stamp = -1;
    return Succeeded(ReadHeader(f, nullptr, &stamp)) ? stamp : -1;
  }
  // Keeps the order of the store's list, so a comparison checks the indices of the profiles as
  // well as which ones are listed.
  std::vector<std::string> Names(const TKZOptionsStorePC& options) const {
    std::vector<std::string> names;
    for (int32_t k = 0; k < options.GetProfileCount(); ++k)
      names.push_back(options.GetProfile(k)->name.CStr());
    return names;
  }

  std::string root_;
  TEString saveFolder_;

 private:
  // A non-zero result ends the nftw walk, so the first entry that cannot be removed leaves the
  // rest of the tree in place.
  static int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return ::remove(path); }

  std::string savedDrive_;
  bool hadDrive_ = false;
};

// ---------------------------------------------------------------------------
// Declared options and user stores

TEST_F(OptionStore, DeclaredOptionsTakeTheirDefaultsAndRefreshMarksTheStoreReady) {
  TKZOptionsStorePC options;
  // Before Refresh the store for user 0 exists already but carries the reset flag and does not
  // count as ready. The checks after Start show both states turned round.
  EXPECT_FALSE(options.IsReady());
  EXPECT_FALSE(options.IsUserReady(0));
  EXPECT_TRUE(options.GetUserStore(0)->GetResetFlag());
  Start(options);

  EXPECT_TRUE(options.IsReady());
  EXPECT_TRUE(options.IsUserReady(0));
  EXPECT_FALSE(options.IsUserReady(1));
  EXPECT_EQ(options.GetUserStore(1), nullptr);
  Store& user = *options.GetUserStore(0);
  EXPECT_FALSE(user.GetResetFlag());
  EXPECT_EQ(user.GetFloat(Key("MouseZoomSpeed")), 5.0f);
  EXPECT_EQ(user.GetFloat(Key("Brightness")), 0.5f);
  EXPECT_TRUE(user.GetBool(Key("Vibration")));
  EXPECT_FALSE(user.GetBool(Key("Subtitles")));
  EXPECT_EQ(user.GetType(Key("NumPillageMatchesWon")), Store::kTypeInt);
  // The data-typed option must be present with length 0 in both stores. An entry that was missing
  // altogether would not report kTypeData.
  for (Store* store : {&options.GetDefaults(), &user}) {
    EXPECT_EQ(store->GetType(Key("VexilLogin")), Store::kTypeData);
    EXPECT_EQ(store->GetLength(Key("VexilLogin")), 0u);
    EXPECT_EQ(store->GetCount(), 17);
  }
  EXPECT_EQ(options.GetProfileCount(), 0);
  EXPECT_EQ(options.GetMostRecentProfile(), -1);
}

TEST_F(OptionStore, ReadUserStoreTakesDeclaredValuesAndFallsBackToDefaultsOnDamage) {
  TKZOptionsStorePC options;
  DeclareDisplayOptions(options);
  Store& user = *options.GetUserStore(0);

  // Entries in key order: an undeclared key, a retyped option, a good value.
  struct Entry {
    uint32_t key;
    int32_t type;
    uint32_t value;
  };
  // Each entry takes another path: key 0x10 was never declared and is dropped, "Subtitles" comes
  // as an int although declared a bool and keeps its default, and "Music Volume" matches and is
  // taken. A mismatch skips that entry and does not fail the read.
  std::vector<Entry> entries = {{0x10u, Store::kTypeInt, 9},
                                {Key("Subtitles"), Store::kTypeInt, 1},
                                {Key("Music Volume"), Store::kTypeFloat, 0x3E800000u}};  // 0.25
  // The keys are computed from the names, so their order cannot be seen in the list above. Sorting
  // puts the entries into ascending key order whatever values KeyOf gives.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  ByteFixture good;
  good.LE32(3);
  for (const Entry& entry : entries) good.LE32(entry.key).LE32(entry.type).LE32(entry.value);
  TEDataReadStream goodStream(good.data(), good.Size32());
  ASSERT_EQ(options.ReadUserStore(0, &goodStream), S_OK);
  EXPECT_EQ(user.GetFloat(Key("Music Volume")), 0.25f);
  EXPECT_FALSE(user.GetBool(Key("Subtitles")));
  EXPECT_EQ(user.GetType(0x10u), -1);

  // A good value followed by a damaged entry: nothing of it stays.
  user.SetFloat(0.75f, Key("Brightness"));
  ByteFixture damaged;
  // The count promises two entries, but the second ends after its key. The first is complete, so
  // 0.125 could have been stored by the time the damage is found; the store must still show the
  // default of 1.0 afterwards.
  damaged.LE32(2).LE32(Key("Music Volume")).LE32(Store::kTypeFloat).F32(0.125f).LE32(Key("SFX Volume"));
  TEDataReadStream damagedStream(damaged.data(), damaged.Size32());
  EXPECT_LT(options.ReadUserStore(0, &damagedStream), 0);
  EXPECT_EQ(user.GetFloat(Key("Music Volume")), 1.0f);
  EXPECT_EQ(user.GetFloat(Key("Brightness")), 0.5f);
  // Comparing the serialised bytes covers the options that are not checked by name. Brightness,
  // set to 0.75 just before, has to be back at 0.5 for the two to match.
  EXPECT_EQ(Serialised(user), Serialised(options.GetDefaults()));

  // User 0 is the one user with a store, so index 1 is refused.
  EXPECT_EQ(options.ReadUserStore(1, &goodStream), E_FAIL);
}

// ---------------------------------------------------------------------------
// Profile file format

TEST(OptionStoreFormat, WritesTheHeaderByteForByte) {
  TEMemoryStream stream;
  ASSERT_EQ(TKZOptionsStorePC::WriteProfileHeader(&stream, "Ragnhild", 42), S_OK);
  // Numbers are little-endian: the magic 0x1337B33F becomes 3F B3 37 13, the length 8 becomes 08
  // 00 00 00 and the stamp 42 becomes 2A 00 00 00. With the eight name bytes the header is 20
  // bytes long.
  const ByteFixture expected =
      ByteFixture{}.Bytes({0x3F, 0xB3, 0x37, 0x13, 8, 0, 0, 0}).Tag("Ragnhild").Bytes({42, 0, 0, 0});
  EXPECT_EQ(std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize()),
            expected.Vector());

  // Names no reader takes back are not written.
  TEMemoryStream refused;
  EXPECT_EQ(TKZOptionsStorePC::WriteProfileHeader(&refused, "", 0), E_FAIL);
  EXPECT_EQ(TKZOptionsStorePC::WriteProfileHeader(&refused, "SixteenCharacter", 0), E_FAIL);
  EXPECT_EQ(TKZOptionsStorePC::WriteProfileHeader(&refused, nullptr, 0), E_FAIL);
  // A size of 0 means that the name is checked before the magic goes out. A refused name therefore
  // leaves no partial header in the stream.
  EXPECT_EQ(refused.GetSize(), 0);
}

TEST(OptionStoreFormat, ReadsGoodHeadersAndRefusesMalformedOnes) {
  TEString name;
  int32_t stamp = -1;
  ASSERT_EQ(ReadHeader(Header("A", 0), &name, &stamp), S_OK);
  EXPECT_STREQ(name.CStr(), "A");
  EXPECT_EQ(stamp, 0);
  // The upper limits of both fields in one header: 15 characters and the largest int32 stamp are
  // still accepted, while the table below holds the first values past them, 16 characters and
  // negative stamps.
  ASSERT_EQ(ReadHeader(Header("FifteenCharName", INT32_MAX), &name, &stamp), S_OK);
  EXPECT_STREQ(name.CStr(), "FifteenCharName");
  EXPECT_EQ(stamp, INT32_MAX);

  struct Case {
    const char* what;
    ByteFixture bytes;
  };
  // The wrong-length cases carry enough bytes behind the length field to look like a plausible
  // file. "length 16" is even complete, so nothing but the limit on the length can refuse it. The
  // lengths 0xFFFFFFFF and 0x80000000 would turn negative if they were taken as signed.
  const Case cases[] = {
      {"empty", ByteFixture{}},
      {"other magic", ByteFixture{}.LE32(0x1337B340u).LE32(1).Tag("A").I32(0)},
      {"magic big-endian", ByteFixture{}.BE32(0x1337B33Fu).LE32(1).Tag("A").I32(0)},
      {"length 0", ByteFixture{}.LE32(0x1337B33Fu).LE32(0).I32(0).I32(0)},
      {"length 16", ByteFixture{}.LE32(0x1337B33Fu).LE32(16).Tag("SixteenCharacter").I32(0)},
      {"length -1", ByteFixture{}.LE32(0x1337B33Fu).LE32(0xFFFFFFFFu).Zeros(64)},
      {"length 2^31", ByteFixture{}.LE32(0x1337B33Fu).LE32(0x80000000u).Zeros(64)},
      {"zero byte in the name", ByteFixture{}.LE32(0x1337B33Fu).LE32(3).Bytes({'A', 0, 'B'}).I32(0)},
      {"name of one zero byte", ByteFixture{}.LE32(0x1337B33Fu).LE32(1).U8(0).I32(0)},
      {"negative stamp", Header("A", -1)},
      {"lowest stamp", Header("A", INT32_MIN)},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadHeader(c.bytes, &name, &stamp), E_FAIL) << c.what;

  // Every truncation of a good header.
  const ByteFixture good = Header("Truncated", 7);
  // The header is 4 + 4 + 9 + 4 = 21 bytes, so the cuts from 0 to 20 fall into the magic, the
  // length, the name and the stamp in turn. Each pass cuts a fresh copy and leaves the full header
  // alone.
  for (size_t length = 0; length < good.size(); ++length)
    EXPECT_EQ(ReadHeader(ByteFixture(good).Truncate(length), &name, &stamp), E_FAIL) << length;
  EXPECT_EQ(TKZOptionsStorePC::ReadProfileHeader(nullptr, &name, &stamp), E_FAIL);
}

// ---------------------------------------------------------------------------
// Scanning the profiles folder

TEST_F(OptionStore, ScanListsOnlyFilesWithGoodHeaders) {
  Put("UserData1.dat", Profile("Alpha", 3));
  // Nearly all entries that must be skipped carry a stamp above Alpha's 3. If one were listed by
  // mistake, the highest stamp and the most recent profile would come out wrong too, not just the
  // names.
  Put("UserData2.dat", ByteFixture{}.LE32(0x1337B33Fu).LE32(0).I32(5));
  Put("UserData3.dat", ByteFixture{}.LE32(0x1337B33Fu).LE32(16).Tag("SixteenCharacter").I32(9));
  // The header of "Cut" is 15 bytes long. Ten bytes keep the magic, the length and two of the
  // three name characters.
  Put("UserData4.dat", Profile("Cut", 9).Truncate(10));
  Put("UserData5.dat", ByteFixture{}.LE32(0xDEADBEEFu).LE32(1).Tag("X").I32(9));
  Put("UserData6.dat", Header("Negative", -5));
  Put("UserData7.dat", Header("Beta", 0).Tag("options that do not parse"));  // only the header is read
  // Names a file may carry that would take the save folder elsewhere.
  Put("UserData11.dat", Profile("..\\..\\Windows", 50));
  Put("UserData12.dat", Profile("C:\\Temp", 50));
  Put("UserData13.dat", Profile("line\nbreak", 50));
  Put("Settings.dat", Profile("NotAProfile", 99));
  Put("UserData8.dat.new", Profile("SideFile", 99));
  // A folder can bear a profile's file name, so the name pattern alone is not enough to list an
  // entry. The file inside "Sub" shows that the scan does not descend.
  mkdir(HostFile("UserData9.dat").c_str(), 0777);
  mkdir(HostFile("Sub").c_str(), 0777);
  Put("Sub/UserData10.dat", Profile("Nested", 99));

  TKZOptionsStorePC options;
  Start(options);
  EXPECT_EQ(Names(options), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(options.GetMostRecentProfile(), 0);
  EXPECT_EQ(options.GetHighestStamp(), 3);
  // Records keep the engine's path on drive U:, not the host path. UserData7.dat stands at index 1
  // because list indices are unrelated to file numbers.
  EXPECT_STREQ(options.GetProfile(1)->path.CStr(), "U:\\My Games\\Vorthane II\\Profiles\\UserData7.dat");

  // A second scan does not list the same files twice.
  options.Refresh();
  EXPECT_EQ(options.GetProfileCount(), 2);
}

TEST_F(OptionStore, MostRecentIsTheFirstOfTheHighestStampsAboveZero) {
  struct Case {
    std::vector<int32_t> stamps;  // of UserData1.dat, UserData2.dat, ...
    int32_t mostRecent;
    int32_t highest;
  };
  // With stamps 0, 5, 5 the first 5 wins, which is index 1. A stamp of 0 belongs to a profile that
  // was created but not selected yet, so two zeros give no most recent profile and a highest stamp
  // of 0.
  const Case cases[] = {
      {{0, 5, 5}, 1, 5},
      {{4, 2, 9}, 2, 9},
      {{0, 0}, -1, 0},
  };
  for (const Case& c : cases) {
    for (size_t k = 0; k < c.stamps.size(); ++k)
      Put("UserData" + std::to_string(k + 1) + ".dat",
          Profile(("P" + std::to_string(k)).c_str(), c.stamps[k]));
    TKZOptionsStorePC options;
    Start(options);
    EXPECT_EQ(options.GetMostRecentProfile(), c.mostRecent);
    EXPECT_EQ(options.GetHighestStamp(), c.highest);
    // The cases share one folder. Without this clean-up the two-file case would still find
    // UserData3.dat with stamp 9 from the case before and report index 2 instead of -1.
    for (size_t k = 0; k < c.stamps.size(); ++k)
      std::remove(HostFile("UserData" + std::to_string(k + 1) + ".dat").c_str());
  }
}

// ---------------------------------------------------------------------------
// Creating profiles

TEST_F(OptionStore, FirstProfileInAnEmptyFolderHoldsTheDefaults) {
  TKZOptionsStorePC options;
  Start(options);
  struct stat st;
  ASSERT_EQ(stat(ProfilesHost().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_STREQ(options.GetProfilesFolder().CStr(), "U:\\My Games\\Vorthane II\\Profiles");

  // The new file takes the defaults, not what the user store holds.
  options.GetUserStore(0)->SetFloat(0.3f, Key("Music Volume"));
  // -2 is neither a valid index nor the -1 that a failed call stores, so the check proves that
  // CreateProfile wrote the value.
  int32_t index = -2;
  ASSERT_EQ(options.CreateProfile("Hero", &index), S_OK);
  EXPECT_EQ(index, 0);
  ByteFixture expected = Header("Hero", 0);
  const std::vector<uint8_t> defaults = Serialised(options.GetDefaults());
  expected.Bytes(defaults.data(), defaults.size());
  EXPECT_EQ(Bytes("UserData1.dat"), expected.String());
  EXPECT_FALSE(Exists("UserData1.dat.new"));
  EXPECT_EQ(options.GetProfile(0)->stamp, 0);
  // Creating adds a record with stamp 0 but does not make the profile current. SelectProfile has
  // to follow before anything can be saved to it.
  EXPECT_EQ(options.GetCurrentProfile(), -1);
}

TEST_F(OptionStore, NewFileNumberIsOneAboveTheLargestReadable) {
  struct Case {
    std::vector<std::string> files;
    int32_t expected;  // 0: no number left
  };
  // Gaps are not filled: 2 and 7 lead to 8. Names without a usable number are passed over: "X",
  // "-5" and 99999999999, which does not fit an int32. After 2147483647 there is no next int32, so
  // creation fails instead of wrapping round.
  const Case cases[] = {
      {{"UserData2.dat", "UserData7.dat"}, 8},
      {{"UserDataX.dat", "UserData3.dat"}, 4},
      {{"userdata9.DAT"}, 10},  // the same file to the engine as "UserData9.dat"
      {{"UserData-5.dat"}, 1},
      {{"UserData99999999999.dat", "UserData2.dat"}, 3},
      {{"UserData2147483647.dat"}, 0},
  };
  for (const Case& c : cases) {
    MakeProfilesFolder();
    // The contents are deliberately no profile. A file counts for the numbering even when the scan
    // does not list it, so a new profile cannot overwrite it.
    for (const std::string& file : c.files) Put(file, ByteFixture{}.Tag("not a profile"));
    TKZOptionsStorePC options;
    Start(options);
    int32_t index = -2;
    const HRESULT result = options.CreateProfile("New", &index);
    if (c.expected == 0) {
      EXPECT_EQ(result, E_FAIL);
      EXPECT_EQ(index, -1);
      EXPECT_EQ(options.GetProfileCount(), 0);
    } else {
      EXPECT_EQ(result, S_OK) << c.expected;
      const std::string name = "UserData" + std::to_string(c.expected) + ".dat";
      EXPECT_TRUE(Exists(name)) << name;
      std::remove(HostFile(name).c_str());
    }
    for (const std::string& file : c.files) std::remove(HostFile(file).c_str());
  }
}

TEST_F(OptionStore, CreateProfileRefusesBadNamesAndFilesItCannotWrite) {
  TKZOptionsStorePC options;
  Start(options);
  int32_t index = -2;
  // The name names the save folder "Save - <name>": none may leave it.
  for (const char* name : {"", "SixteenCharacter", static_cast<const char*>(nullptr), "..\\..\\Windows", "a/b",
                           "C:x", "up..", "tab\tname", "bell\x7f"}) {
    EXPECT_EQ(options.CreateProfile(name, &index), E_FAIL) << (name ? name : "null");
    EXPECT_EQ(index, -1);
  }
  EXPECT_EQ(options.GetProfileCount(), 0);
  EXPECT_FALSE(Exists("UserData1.dat"));
  // The same store accepts a good name of exactly 15 characters, so the refusals above came from
  // the names and not from the folder or the store.
  ASSERT_EQ(options.CreateProfile("FifteenCharName", &index), S_OK);

  // The profiles folder is a file: nothing can be created in it.
  ASSERT_TRUE(ByteFixture{}.Tag("x").SaveToHostFile(root_ + "/My Games/Vorthane II/Blocked"));
  TKZOptionsStorePC blocked;
  // "Profiles" is added below this path, so the folder would have to lie inside Blocked, which is
  // an ordinary file. No record may be left behind when the write fails.
  blocked.SetProfilesFolder(saveFolder_.Concat("Blocked\\").CStr());
  DeclareDisplayOptions(blocked);
  EXPECT_EQ(blocked.CreateProfile("Hero", &index), E_FAIL);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(blocked.GetProfileCount(), 0);
}

// ---------------------------------------------------------------------------
// Selecting, saving, loading

TEST_F(OptionStore, SelectingRaisesTheStampAndTheLastSelectedIsMostRecentAfterRestart) {
  {
    TKZOptionsStorePC options;
    Start(options);
    int32_t a = -1, b = -1;
    ASSERT_EQ(options.CreateProfile("Astrid", &a), S_OK);
    ASSERT_EQ(options.CreateProfile("Bjorn", &b), S_OK);
    // A selection writes the highest known stamp plus one into the chosen file. From 0, the four
    // selections give Bjorn 1, Astrid 2, Bjorn 3 and Bjorn 4; choosing the current profile again
    // counts as well.
    ASSERT_EQ(options.SelectProfile(b), S_OK);
    EXPECT_EQ(StampOf("UserData2.dat"), 1);
    ASSERT_EQ(options.SelectProfile(a), S_OK);
    EXPECT_EQ(StampOf("UserData1.dat"), 2);
    ASSERT_EQ(options.SelectProfile(b), S_OK);
    ASSERT_EQ(options.SelectProfile(b), S_OK);
    EXPECT_EQ(StampOf("UserData2.dat"), 4);
    EXPECT_EQ(options.GetCurrentProfile(), b);
    EXPECT_EQ(options.GetMostRecentProfile(), b);
    EXPECT_STREQ(options.GetCurrentProfileName().CStr(), "Bjorn");

    // Bjorn's options change and are saved; Astrid's stay at the defaults.
    options.GetUserStore(0)->SetFloat(0.25f, Key("Music Volume"));
    options.GetUserStore(0)->SetInt(3, Key("NumPillageMatchesWon"));
    // Saving keeps the stamp. After the restart the highest is still 4, and the next selection
    // makes it 5.
    ASSERT_EQ(options.SaveProfile(0), S_OK);
  }
  TKZOptionsStorePC options;
  Start(options);
  ASSERT_EQ(options.GetMostRecentProfile(), 1);
  EXPECT_EQ(options.GetHighestStamp(), 4);
  ASSERT_EQ(options.SelectProfile(options.GetMostRecentProfile()), S_OK);
  EXPECT_EQ(options.GetUserStore(0)->GetFloat(Key("Music Volume")), 0.25f);
  EXPECT_EQ(options.GetUserStore(0)->GetInt(Key("NumPillageMatchesWon")), 3);
  EXPECT_EQ(StampOf("UserData2.dat"), 5);
  // Loading replaces the user store completely. Bjorn's volume of 0.25 and his 3 wins must not
  // show through once Astrid's file, which still holds the defaults, is loaded.
  ASSERT_EQ(options.SelectProfile(0), S_OK);
  EXPECT_EQ(options.GetUserStore(0)->GetFloat(Key("Music Volume")), 1.0f);
  EXPECT_EQ(options.GetUserStore(0)->GetInt(Key("NumPillageMatchesWon")), 0);
}

TEST_F(OptionStore, LoadAndSaveNeedACurrentProfileWhoseFileExists) {
  Put("UserData1.dat", Profile("Solveig", 1));
  TKZOptionsStorePC options;
  Start(options);
  EXPECT_EQ(options.LoadProfile(0), E_FAIL);
  EXPECT_EQ(options.SaveProfile(0), E_FAIL);
  EXPECT_EQ(options.GetCurrentProfileName().Length(), 0);

  ASSERT_EQ(options.SelectProfile(0), S_OK);
  EXPECT_EQ(options.GetUserStore(0)->GetFloat(Key("Music Volume")), 0.25f);
  std::remove(HostFile("UserData1.dat").c_str());
  // A missing file gives -1, while having no current profile gives E_FAIL. The two codes differ,
  // so a caller can tell the cases apart.
  EXPECT_EQ(options.LoadProfile(0), -1);

  // Out-of-range selections change nothing.
  const int32_t highest = options.GetHighestStamp();
  EXPECT_EQ(options.SelectProfile(1), E_FAIL);
  EXPECT_EQ(options.SelectProfile(-1), E_FAIL);
  EXPECT_EQ(options.GetCurrentProfile(), 0);
  EXPECT_EQ(options.GetHighestStamp(), highest);
}

TEST_F(OptionStore, DamagedOptionsLeaveTheDefaultsAndTheFileUntouched) {
  Put("UserData1.dat", Profile("Intact", 1));
  ByteFixture broken = Profile("Broken", 2);
  // The entry count sits right behind the header, at offset 4 + 4 + 6 + 4 = 18. It is raised from
  // 1 to 2, but the second entry gets a key and nothing more.
  broken.PatchLE32(Header("Broken", 2).size(), 2).LE32(Key("SFX Volume"));  // a second entry, cut short
  Put("UserData2.dat", broken);
  TKZOptionsStorePC options;
  Start(options);
  ASSERT_EQ(options.GetMostRecentProfile(), 1);

  EXPECT_LT(options.SelectProfile(1), 0);
  EXPECT_EQ(options.GetUserStore(0)->GetFloat(Key("Music Volume")), 1.0f);
  // The defaults now in the user store belong to no profile: none is current,
  // and saving them would overwrite a profile's options.
  EXPECT_EQ(options.GetCurrentProfile(), -1);
  EXPECT_TRUE(options.GetCurrentProfileName().IsEmpty());
  EXPECT_EQ(options.SaveProfile(0), E_FAIL);
  EXPECT_EQ(Bytes("UserData1.dat"), Profile("Intact", 1).String());
  // The file still matches byte for byte, so the stamp is not raised when loading the options
  // fails. Otherwise a damaged profile would be rewritten just by being chosen.
  EXPECT_EQ(Bytes("UserData2.dat"), broken.String());

  // A good selection afterwards saves again.
  ASSERT_EQ(options.SelectProfile(0), S_OK);
  EXPECT_EQ(options.SaveProfile(0), S_OK);
}

TEST_F(OptionStore, FailedSaveKeepsTheOldFile) {
  Put("UserData1.dat", Profile("Locked", 1));
  TKZOptionsStorePC options;
  Start(options);
  ASSERT_EQ(options.SelectProfile(0), S_OK);
  // Taken after the selection, which has already rewritten the file with stamp 2. The bytes from
  // Put would not match any more.
  const std::string before = Bytes("UserData1.dat");
  ASSERT_TRUE(plat::SetFileAttributes("U:\\My Games\\Vorthane II\\Profiles\\UserData1.dat",
                                      plat::kAttributeReadOnly));

  options.GetUserStore(0)->SetFloat(0.5f, Key("Music Volume"));
  EXPECT_EQ(options.SaveProfile(0), E_FAIL);
  EXPECT_EQ(Bytes("UserData1.dat"), before);
  EXPECT_FALSE(Exists("UserData1.dat.new"));
  // The selection fails too, leaving the file as it was.
  EXPECT_EQ(options.SelectProfile(0), E_FAIL);
  EXPECT_EQ(Bytes("UserData1.dat"), before);
  chmod(HostFile("UserData1.dat").c_str(), 0666);
}

TEST_F(OptionStore, StampStopsAtTheLargestPositiveValue) {
  Put("UserData1.dat", Profile("Old", INT32_MAX));
  TKZOptionsStorePC options;
  Start(options);
  ASSERT_EQ(options.SelectProfile(0), S_OK);
  // One more than INT32_MAX would wrap to a negative stamp, and headers with negative stamps are
  // refused, so the profile would vanish from the next scan. Holding the value keeps it listed.
  EXPECT_EQ(StampOf("UserData1.dat"), INT32_MAX);
  TKZOptionsStorePC again;
  Start(again);
  EXPECT_EQ(again.GetMostRecentProfile(), 0);
}

// ---------------------------------------------------------------------------
// Deleting, listing, copying

TEST_F(OptionStore, DeleteProfileRemovesTheRecordAndLeavesNoCurrentProfile) {
  TKZOptionsStorePC options;
  Start(options);
  int32_t index = -1;
  for (const char* name : {"Arne", "Bodil", "Cnut"}) ASSERT_EQ(options.CreateProfile(name, &index), S_OK);
  // These selections give Cnut stamp 1 and Bodil stamp 2. Deleting Bodil must therefore bring the
  // highest stamp down from 2 to 1 and move Cnut from index 2 to 1.
  ASSERT_EQ(options.SelectProfile(2), S_OK);
  ASSERT_EQ(options.SelectProfile(1), S_OK);

  ASSERT_EQ(options.DeleteProfile(1, true), S_OK);
  EXPECT_FALSE(Exists("UserData2.dat"));
  EXPECT_EQ(Names(options), (std::vector<std::string>{"Arne", "Cnut"}));
  EXPECT_EQ(options.GetCurrentProfile(), -1);
  EXPECT_EQ(options.GetMostRecentProfile(), 1);  // Cnut, stamp 1
  EXPECT_EQ(options.GetHighestStamp(), 1);

  // A file that cannot be deleted keeps its record.
  ASSERT_TRUE(plat::SetFileAttributes(options.GetProfile(0)->path.CStr(), plat::kAttributeReadOnly));
  EXPECT_EQ(options.DeleteProfile(0, true), E_FAIL);
  EXPECT_EQ(options.GetProfileCount(), 2);
  // Without deleting the file, only the record goes.
  ASSERT_EQ(options.DeleteProfile(0, false), S_OK);
  EXPECT_TRUE(Exists("UserData1.dat"));
  chmod(HostFile("UserData1.dat").c_str(), 0666);
  // A file that is already gone counts as deleted.
  std::remove(HostFile("UserData3.dat").c_str());
  // With Arne's record gone, Cnut has moved to index 0. Indices shift on each delete and must not
  // be kept across one.
  EXPECT_EQ(options.DeleteProfile(0, true), S_OK);
  EXPECT_EQ(options.GetProfileCount(), 0);
  EXPECT_EQ(options.GetMostRecentProfile(), -1);
  EXPECT_EQ(options.DeleteProfile(0, false), E_FAIL);
}

// The profile-choice screen: refuse an existing name, create, copy the list
// into the display's other store, select.
TEST_F(OptionStore, ChooseProfileScreenCreatesListsAndCopiesProfiles) {
  Put("UserData4.dat", Profile("Hilda", 6));
  TKZOptionsStorePC first, second;
  Start(first);
  Start(second);
  // Both stores have scanned the folder already, so the first still remembers stamp 6 for Hilda.
  // Stores do not see each other's changes until a list is copied or the folder is scanned again.
  ASSERT_EQ(second.SelectProfile(0), S_OK);  // stamp 7

  EXPECT_TRUE(first.ProfileNameExists("Hilda"));
  EXPECT_FALSE(first.ProfileNameExists("hilda"));
  EXPECT_FALSE(first.ProfileNameExists(nullptr));
  ASSERT_FALSE(first.ProfileNameExists("Ivar"));
  int32_t index = -1;
  ASSERT_EQ(first.CreateProfile("Ivar", &index), S_OK);
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(Exists("UserData5.dat"));

  TEStringList names;
  // The leftover entry shows that ListProfileNames replaces the contents of the list and does not
  // append to it.
  names.Add("stale", 9);
  first.ListProfileNames(names);
  ASSERT_EQ(names.GetCount(), 2);
  EXPECT_STREQ(names.GetItem(0)->CStr(), "Hilda");
  EXPECT_STREQ(names.GetItem(1)->CStr(), "Ivar");
  EXPECT_EQ(names.GetValue(1), 0);

  // The second store keeps its current profile: the same file at the same index.
  second.CopyProfileList(first);
  EXPECT_EQ(Names(second), (std::vector<std::string>{"Hilda", "Ivar"}));
  EXPECT_STREQ(second.GetProfile(1)->path.CStr(), first.GetProfile(1)->path.CStr());
  EXPECT_EQ(second.GetCurrentProfile(), 0);
  EXPECT_EQ(second.SaveProfile(0), S_OK);

  ASSERT_EQ(first.SelectProfile(index), S_OK);
  EXPECT_STREQ(first.GetCurrentProfileName().CStr(), "Ivar");

  // A list in which the current index names another file leaves no current
  // profile, so no save can write into the wrong file.
  TKZOptionsStorePC other;
  other.SetProfilesFolder(saveFolder_.CStr());
  DeclareDisplayOptions(other);
  first.CopyProfileList(other);
  EXPECT_EQ(first.GetProfileCount(), 0);
  EXPECT_EQ(first.GetCurrentProfile(), -1);
  EXPECT_EQ(first.GetMostRecentProfile(), -1);
  EXPECT_EQ(first.SaveProfile(0), E_FAIL);
}

TEST_F(OptionStore, ProfileWorkLeavesNothingInTheThreadHeap) {
  ASSERT_TRUE(AllocThreadHeapSlot());
  Put("UserData1.dat", Profile("Heap", 1));
  TEDLHeap heap;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  TEHeap* previous = GetThreadHeap();
  // From here until the old heap is put back, the checks use EXPECT. A failing ASSERT would leave
  // the test at once, and the thread would keep a pointer to a local heap that no longer exists.
  SetThreadHeap(&heap);
  const int32_t before = heap.GetLiveBlockCount();
  {
    TKZOptionsStorePC options;
    options.SetProfilesFolder(saveFolder_.CStr());
    DeclareDisplayOptions(options);
    options.Refresh();
    int32_t index = -1;
    EXPECT_EQ(options.CreateProfile("Another", &index), S_OK);
    EXPECT_EQ(options.SelectProfile(0), S_OK);
    TKZOptionsStorePC copy;
    copy.CopyProfileList(options);
    EXPECT_EQ(options.DeleteProfile(1, true), S_OK);
    // Counted while both stores are still alive, so memory they hold on to would show as well, not
    // just what they fail to free at the end.
    EXPECT_EQ(heap.GetLiveBlockCount(), before);
  }
  SetThreadHeap(previous);
}

TEST_F(OptionStore, SaveFolderLiesUnderTheDocumentsFolder) {
  EXPECT_STREQ(saveFolder_.CStr(), "U:\\My Games\\Vorthane II\\");
  std::string host;
  ASSERT_TRUE(plat::GetDriveMapping(plat::kDocumentsDrive, &host));
  EXPECT_EQ(host, root_);
}

}  // namespace
