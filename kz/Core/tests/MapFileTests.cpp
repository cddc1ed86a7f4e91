/*
 * Checks the formats of map files, save games and save indexes, from raw bytes up to the core's
 * commands. Helpers register the test classes and build an image in memory; the tests then compare
 * its header, patch it or cut it short, and expect the readers to refuse what is damaged. The file
 * tests work in a temporary game folder and also check that a failed save leaves the old file
 * alone. The last fixtures drive a core through commands, with map save and load results taken
 * from a completion that is reset beforehand. A class has to be registered before an image that
 * names it can be read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Storage/EByteOrder.h"
#include "base/Storage/EFileReplace.h"
#include "base/Object/EObject.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZFileThread.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Core/KZSaveGameManager.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Core/KZTimer.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Script/KZScript.h"
#include "kz/Core/tests/CoreTestDoubles.h"
#include "kz/World/KZWorld.h"
#include "testsupport/ByteFixture.h"
#include "testsupport/TempGameFolder.h"
#include "testsupport/MakeObject.h"

using testsupport::ByteFixture;
using testsupport::TempGameFolder;
using namespace coretest;

namespace {

using testsupport::Make;

// Adds one field to the base header, so a test can tell that the map's own header class was stored
// and that the reader created the same class again.
class FileTestMapHeader : public TKZMapHeader {
  TE_CLASS_INFO(FileTestMapHeader, TKZMapHeader, 0x7F2041)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    TKZMapHeader::SerializeFields(stream);
    // The same call writes or reads the field, depending on the stream's mode, so there is no
    // second key to keep in step.
    stream->SerializeInt(players, 120);
  }
  int32_t players = 0;
};

// Supplies its own header as well as its own fields, which lets one written object exercise both
// the header block and the map data behind it.
class FileTestMap : public TKZMap {
  TE_CLASS_INFO(FileTestMap, TKZMap, 0x7F2042)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    TKZMap::SerializeFields(stream);
    stream->SerializeInt(value, 120);
    stream->SerializeString(title, 121);
  }
  // A new object starts with a count of one and the assignment adds another. Release gives up the
  // first, so the caller's reference ends as the only owner; without it the header would leak.
  void CreateHeader(TERef& out) override {
    FileTestMapHeader* header = new FileTestMapHeader;
    out = header;
    header->Release();
  }
  void FillHeader(TKZMapHeader* header) override {
    // The parameter is only known to be a TKZMapHeader, so its class is checked before the cast; a
    // null or plain header is left as it is. The 4 is what the header test reads back.
    if (header && header->IsKindOf(FileTestMapHeader::kClassId)) static_cast<FileTestMapHeader*>(header)->players = 4;
  }
  int32_t value = 0;
  TEString title;
};

// A saved root object of another kind than a map (save files hold games).
class FileTestRoot : public TKZGame {
  TE_CLASS_INFO(FileTestRoot, TKZGame, 0x7F2043)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    TKZGame::SerializeFields(stream);
    stream->SerializeInt(score, 20);
  }
  int32_t score = 0;
};

// Has to stay out of every registration in this test program, since the refusal cases depend on no
// class answering to it.
constexpr uint32_t kUnregisteredClassId = 0x7F20FF;

// Several tests and both image helpers call this, so the same classes get registered repeatedly in
// one process. An image names its class by id alone, and the reader can only create ids it finds
// registered.
void RegisterClasses() {
  RegisterMapFileClasses();
  RegisterObjectClass<FileTestMapHeader>();
  RegisterObjectClass<FileTestMap>();
  RegisterObjectClass<FileTestRoot>();
}

// The bytes are taken out of the stream before it and the map go away on return, so callers can
// patch or cut the result freely.
ByteFixture MapImage(int32_t value = 7) {
  RegisterClasses();
  TERef map;
  FileTestMap* created = new FileTestMap;
  map.Adopt(created);
  created->value = value;
  created->title = "Valley";
  TEMemoryStream stream;
  // EXPECT is used because the ASSERT macros of gtest return without a value and do not compile in
  // a function that has a result. After a failed write the helper therefore carries on and returns
  // whatever was written.
  EXPECT_EQ(0, WriteMapImage(created, &stream));
  return ByteFixture().Bytes(stream.GetBuffer(), static_cast<size_t>(stream.GetSize()));
}

// Opens a new stream at the first byte for each call, so one read cannot disturb the position of
// the next. The result is 0 with the map in out, or -1.
int32_t ReadImage(const ByteFixture& bytes, TERef& out) {
  TEDataReadStream stream(bytes.data(), bytes.Size32());
  return ReadMapImage(&stream, out);
}

// Save-game counterpart of MapImage; the score is the value the tests look for after reading back.
ByteFixture SaveImage(int32_t score = 99) {
  RegisterClasses();
  TERef root;
  FileTestRoot* created = new FileTestRoot;
  root.Adopt(created);
  created->score = score;
  TEMemoryStream stream;
  EXPECT_EQ(0, BuildSaveGameImage(created, &stream));
  return ByteFixture().Bytes(stream.GetBuffer(), static_cast<size_t>(stream.GetSize()));
}

}  // namespace

TEST(MapFile, ImageHasTheFixedHeaderAndReadsBack) {
  const ByteFixture image = MapImage(7);
  // Must hold before the length is loaded from offset 12 and 36 bytes are compared, or both would
  // run past the buffer.
  ASSERT_GT(image.size(), 36u);
  // The length depends on what the header object writes, so it is taken from the image itself. The
  // comparison below then proves the other fields, and the check after it that the block is not
  // empty.
  const uint32_t blockLength = LoadLE32(image.data() + 12);
  ByteFixture expected;
  // Offsets: tag at 0, the number 36 at 4, zero at 8, length of the header block at 12, class id
  // of the map at 16 and zeros from 20 to 35. The header block starts at 36 and the map's data
  // follows it.
  expected.Tag("VMP").U8(0).I32(36).I32(0).LE32(blockLength).LE32(FileTestMap::kClassId).Zeros(16);
  EXPECT_EQ(0, std::memcmp(expected.data(), image.data(), 36));
  EXPECT_GT(blockLength, 0u);

  TERef map;
  ASSERT_EQ(0, ReadImage(image, map));
  FileTestMap* read = map.As<FileTestMap>();
  ASSERT_NE(nullptr, read);
  EXPECT_EQ(7, read->value);
  EXPECT_STREQ("Valley", read->title.CStr());

  TERef header;
  // A new stream is needed because ReadMapHeader starts at the tag too. Finding 4 players shows
  // that writing the image had the map create and fill its header.
  TEDataReadStream stream(image.data(), image.Size32());
  ASSERT_EQ(0, ReadMapHeader(&stream, header));
  ASSERT_NE(nullptr, header.As<FileTestMapHeader>());
  EXPECT_EQ(4, header.As<FileTestMapHeader>()->players);
}

TEST(MapFile, EmptyHeaderBlockLoads) {
  const ByteFixture image = MapImage(3);
  const size_t blockLength = LoadLE32(image.data() + 12);
  ByteFixture withoutBlock;
  // Keeps the fixed header, stores a length of 0 and drops the block. With a block of 50 bytes,
  // the map's data would move from offset 86 to 36, so the reader has to find it through the
  // stored length.
  withoutBlock.Bytes(image.data(), 36).PatchLE32(12, 0);
  withoutBlock.Bytes(image.data() + 36 + blockLength, image.size() - 36 - blockLength);
  TERef map;
  ASSERT_EQ(0, ReadImage(withoutBlock, map));
  EXPECT_EQ(3, map.As<FileTestMap>()->value);
  // Map lists need a header object.
  TERef header;
  TEDataReadStream stream(withoutBlock.data(), withoutBlock.Size32());
  EXPECT_EQ(-1, ReadMapHeader(&stream, header));
}

TEST(MapFile, MalformedImagesAreRefused) {
  const ByteFixture good = MapImage();
  struct Case {
    const char* name;
    size_t offset;
    uint32_t value;
  };
  // Values are stored little-endian. 0xFFFFFFFF reads as -1 when signed; 0x7FFFFFFF stays
  // positive, but adding the 36 header bytes to it would overflow a signed 32-bit sum, so a bounds
  // check must not rely on that sum.
  const Case cases[] = {
      {"wrong tag", 0, 0x00504D57},              // "WMP"
      {"tag without its zero", 0, 0x58504D56},   // "VMPX"
      {"negative block length", 12, 0xFFFFFFFF},
      {"block length past the end", 12, 0x7FFFFFFF},
      {"unknown class", 16, kUnregisteredClassId},
      {"class that is not a map", 16, FileTestRoot::kClassId},
      {"header class as map", 16, TKZMapHeader::kClassId},
  };
  for (const Case& c : cases) {
    // Each case starts from the good image again, so exactly one field is wrong at a time.
    ByteFixture bad = good;
    bad.PatchLE32(c.offset, c.value);
    TERef map;
    EXPECT_EQ(-1, ReadImage(bad, map)) << c.name;
    EXPECT_FALSE(map) << c.name;
    TERef header;
    TEDataReadStream stream(bad.data(), bad.Size32());
    // The field at offset 16 is the map's class, not the header's, so those cases assert nothing
    // about reading the header alone.
    if (c.offset == 12 || c.offset == 0) {
      EXPECT_EQ(-1, ReadMapHeader(&stream, header)) << c.name;
    }
  }
  // Every truncation fails cleanly.
  for (size_t n = 0; n < good.size(); ++n) {
    // Holds the first n bytes, from none at all up to one short of the whole image.
    ByteFixture cut;
    cut.Bytes(good.data(), n);
    TERef map;
    EXPECT_EQ(-1, ReadImage(cut, map)) << n;
    TERef header;
    TEDataReadStream stream(cut.data(), cut.Size32());
    const int32_t headerResult = ReadMapHeader(&stream, header);
    // The header can be complete although the map is cut. With a block of 50 bytes, lengths up to
    // 85 must fail, while from 86 on the result is left open.
    if (n < 36 + LoadLE32(good.data() + 12)) {
      EXPECT_EQ(-1, headerResult) << n;
    }
  }
}

TEST(MapFile, SaveAndLoadFileWithTrailer) {
  // Paths on drive C: land in this temporary folder, which is why the file saved as C:\Level.vmp
  // is read back as Level.vmp.
  TempGameFolder folder;
  RegisterClasses();
  TERef map;
  FileTestMap* created = new FileTestMap;
  map.Adopt(created);
  created->value = 42;
  ASSERT_EQ(0, SaveMapFile(created, "C:\\Level.vmp"));
  const std::string bytes = folder.HostBytes("Level.vmp");
  ASSERT_GT(bytes.size(), 52u);
  EXPECT_TRUE(BufferHasTrailer(bytes.data(), bytes.size()));
  // The explicit length of 4 keeps the zero byte; built from the literal alone, the string would
  // stop after three characters.
  EXPECT_EQ(0, bytes.compare(0, 4, std::string("VMP\0", 4)));
  // Saving goes through a side file named with .new, and nothing of it may be left once the save
  // has succeeded.
  EXPECT_EQ("", folder.HostBytes("Level.vmp.new"));

  TERef loaded;
  // Starts as true so that the check below proves the loader clears it.
  bool fileProblem = true;
  ASSERT_EQ(0, LoadMapFile("C:\\Level.vmp", loaded, &fileProblem));
  EXPECT_FALSE(fileProblem);
  EXPECT_EQ(42, loaded.As<FileTestMap>()->value);
}

TEST(MapFile, LoadFileProblems) {
  TempGameFolder folder;
  const ByteFixture image = MapImage();
  struct Case {
    const char* name;
    std::string bytes;
    bool fileProblem;
  };
  // A file of 36 bytes or fewer, with no room for anything behind the fixed header, counts as a
  // problem of the file itself. One byte more and the loader gets to parsing, so the failure is
  // one of content and the flag is false.
  const Case cases[] = {
      {"36 bytes", image.String().substr(0, 36), true},
      {"37 bytes", image.String().substr(0, 37), false},
      {"empty", "", true},
      {"foreign tag", "XYZ" + image.String().substr(3), false},
  };
  for (const Case& c : cases) {
    folder.MakeFile("Bad.vmp", c.bytes);
    TERef map;
    // Preset to the opposite of the expected value, so a loader that never writes the flag fails
    // the test.
    bool fileProblem = !c.fileProblem;
    EXPECT_EQ(-1, LoadMapFile("C:\\Bad.vmp", map, &fileProblem)) << c.name;
    EXPECT_EQ(c.fileProblem, fileProblem) << c.name;
  }
  TERef map;
  bool fileProblem = false;
  EXPECT_EQ(-1, LoadMapFile("C:\\Missing.vmp", map, &fileProblem));
  EXPECT_TRUE(fileProblem);
}

TEST(MapFile, FailedSaveKeepsThePreviousFile) {
  TempGameFolder folder;
  RegisterClasses();
  folder.MakeFile("Level.vmp", "old map");
  // The side file cannot be created where a folder of its name stands.
  folder.MakeFolder("Level.vmp.new");
  TERef map;
  FileTestMap* created = new FileTestMap;
  map.Adopt(created);
  EXPECT_EQ(-1, SaveMapFile(created, "C:\\Level.vmp"));
  EXPECT_EQ("old map", folder.HostBytes("Level.vmp"));
  // A null map and a missing target folder have to fail in the same way, again without touching
  // the existing file.
  EXPECT_EQ(-1, SaveMapFile(nullptr, "C:\\Level.vmp"));
  EXPECT_EQ(-1, SaveMapFile(created, "C:\\NoFolder\\Level.vmp"));
  EXPECT_EQ("old map", folder.HostBytes("Level.vmp"));
}

// The first 12 bytes are the version 1, the tag with its zero, and the root's class id; both
// numbers are big-endian, unlike those in a map file.
TEST(SaveGameFile, ImageHeaderIsBigEndianAndReadsBack) {
  const ByteFixture image = SaveImage(99);
  ByteFixture expected;
  expected.BE32(1).Tag("VSG").U8(0).BE32(FileTestRoot::kClassId);
  ASSERT_GE(image.size(), 12u);
  EXPECT_EQ(0, std::memcmp(expected.data(), image.data(), 12));
  TERef root;
  ASSERT_EQ(0, ParseSaveGameImage(image.data(), image.Size32(), root));
  ASSERT_NE(nullptr, root.As<FileTestRoot>());
  EXPECT_EQ(99, root.As<FileTestRoot>()->score);
}

TEST(SaveGameFile, MalformedImagesAreRefused) {
  const ByteFixture good = SaveImage();
  struct Case {
    const char* name;
    size_t offset;
    uint32_t value;  // stored little-endian at offset
  };
  // The reader takes the version as big-endian: the first case stores 01 00 00 00, which reads as
  // 16777216, and the second stores 00 00 00 02, which reads as 2. Only 1 is accepted.
  const Case cases[] = {
      {"little-endian version", 0, 1},
      {"version 2", 0, 0x02000000},
      {"index tag", 4, 0x00495356},  // "VSI"
  };
  for (const Case& c : cases) {
    ByteFixture bad = good;
    bad.PatchLE32(c.offset, c.value);
    TERef root;
    EXPECT_EQ(-1, ParseSaveGameImage(bad.data(), bad.Size32(), root)) << c.name;
    EXPECT_FALSE(root) << c.name;
  }
  ByteFixture unregistered = good;
  // Clears the four bytes of the class id, then sets the last three, which gives 00 7F 20 FF, the
  // unregistered id in big-endian order. The ASSERT below confirms the patch before the test
  // relies on it.
  unregistered.PatchLE32(8, 0).PatchU8(9, 0x7F).PatchU8(10, 0x20).PatchU8(11, 0xFF);
  ASSERT_EQ(kUnregisteredClassId, LoadBE32(unregistered.data() + 8));
  TERef root;
  // Any negative result will do here, while the damaged headers above have to give exactly -1.
  EXPECT_LT(ParseSaveGameImage(unregistered.data(), unregistered.Size32(), root), 0);
  EXPECT_FALSE(root);
  for (size_t n = 0; n < good.size(); ++n) {
    TERef cut;
    EXPECT_EQ(-1, ParseSaveGameImage(good.data(), static_cast<int32_t>(n), cut)) << n;
  }
  // A null buffer with a positive length and a good buffer with a negative length both have to be
  // refused before any byte is read.
  EXPECT_EQ(-1, ParseSaveGameImage(nullptr, 100, root));
  EXPECT_EQ(-1, ParseSaveGameImage(good.data(), -1, root));
}

TEST(SaveGameFile, SaveIndexRoundTripAndRefusals) {
  RegisterClasses();
  // The index functions work on an object the caller owns: building reads from this one, and
  // parsing fills the one passed in instead of creating it from a class id.
  FileTestRoot list;
  list.score = 5;
  TEMemoryStream stream;
  ASSERT_EQ(0, BuildSaveIndexImage(&list, &stream));
  ByteFixture image;
  image.Bytes(stream.GetBuffer(), static_cast<size_t>(stream.GetSize()));
  ByteFixture expected;
  expected.BE32(1).Tag("VSI").U8(0);
  EXPECT_EQ(0, std::memcmp(expected.data(), image.data(), 8));
  FileTestRoot read;
  ASSERT_EQ(0, ParseSaveIndexImage(image.data(), image.Size32(), &read));
  EXPECT_EQ(5, read.score);

  ByteFixture wrongTag = image;
  // Offset 6 is the third letter of the tag, so VSI becomes VSG and a save game's tag is refused
  // as an index.
  wrongTag.PatchU8(6, 'G');
  EXPECT_EQ(-1, ParseSaveIndexImage(wrongTag.data(), wrongTag.Size32(), &read));
  ByteFixture littleEndian = image;
  littleEndian.PatchLE32(0, 1);
  EXPECT_EQ(-1, ParseSaveIndexImage(littleEndian.data(), littleEndian.Size32(), &read));
  for (size_t n = 0; n < image.size(); ++n)
    EXPECT_EQ(-1, ParseSaveIndexImage(image.data(), static_cast<int32_t>(n), &read)) << n;
}

TEST(SaveGameFile, WriteReplacesOnlyOnSuccess) {
  TempGameFolder folder;
  RegisterClasses();
  folder.MakeFolder("Saves");
  FileTestRoot root;
  root.score = 1;
  ASSERT_EQ(0, WriteSaveGameFile(&root, "C:\\Saves\\slot1.vsg"));
  root.score = 2;
  ASSERT_EQ(0, WriteSaveGameFile(&root, "C:\\Saves\\slot1.vsg"));
  // Also serves as the reference for the failed write further down, which must leave exactly these
  // bytes.
  std::string bytes = folder.HostBytes("Saves/slot1.vsg");
  TERef read;
  ASSERT_EQ(0, ParseSaveGameImage(bytes.data(), static_cast<int32_t>(bytes.size()), read));
  EXPECT_EQ(2, read.As<FileTestRoot>()->score);

  // A folder in the place of the side file makes the next write fail before the slot is replaced.
  folder.MakeFolder("Saves/slot1.vsg.new");
  root.score = 3;
  EXPECT_EQ(-1, WriteSaveGameFile(&root, "C:\\Saves\\slot1.vsg"));
  EXPECT_EQ(bytes, folder.HostBytes("Saves/slot1.vsg"));
  EXPECT_EQ(-1, WriteSaveGameFile(nullptr, "C:\\Saves\\slot2.vsg"));
  // Four bytes are announced but the data pointer is null, so the call has to report an error.
  EXPECT_EQ(E_FAIL, ReplaceFileContents("C:\\Saves\\slot3.vsg", nullptr, 4));
}

class ThreadedCoreMapFile : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    SetNetworkTickFeedEnabled(false);
  }
};

TEST_F(ThreadedCoreMapFile, SaveMapWritesTheFileAndReportsFailures) {
  TempGameFolder folder;
  TestCore& core = MakeCore();
  // Gives the core a map to save. The temporary command lives until the end of this statement, so
  // it outlasts the call to Run.
  ASSERT_TRUE(core.Run(kCoreCommandNewMap, Make<TKZNewMapTCD>().Get()));

  TERef save = Make<TKZSaveMapTCD>();
  static_cast<TKZSaveMapTCD*>(save.Get())->fileName = "C:\\Level.vmp";
  // Without the reset, a signal or result left from an earlier save could satisfy the checks
  // below.
  core.ResetCompletion(kCompletionMapSaved);
  ASSERT_TRUE(core.Run(kCoreCommandSaveMap, save.Get()));
  EXPECT_TRUE(core.GetCompletionEvent(kCompletionMapSaved).IsSignalled());
  EXPECT_EQ(0, core.GetCompletionResult(kCompletionMapSaved));
  const std::string bytes = folder.HostBytes("Level.vmp");
  ASSERT_GT(bytes.size(), 52u);
  EXPECT_EQ(0, bytes.compare(0, 4, std::string("VMP\0", 4)));
  EXPECT_TRUE(BufferHasTrailer(bytes.data(), bytes.size()));
  // The status reaches the test's list while messages are pumped, so it is waited for, unlike the
  // completion, which is already signalled when Run returns.
  ASSERT_TRUE(PumpUntil([&] { return statuses_.Has(kCoreStatusMapSaved); }));

  // The same command object is used again with a path that cannot be written. Run still returns
  // true; the failure shows in the completion result and in the status.
  static_cast<TKZSaveMapTCD*>(save.Get())->fileName = "C:\\NoFolder\\Level.vmp";
  core.ResetCompletion(kCompletionMapSaved);
  ASSERT_TRUE(core.Run(kCoreCommandSaveMap, save.Get()));
  EXPECT_TRUE(core.GetCompletionEvent(kCompletionMapSaved).IsSignalled());
  EXPECT_EQ(-1, core.GetCompletionResult(kCompletionMapSaved));
  ASSERT_TRUE(PumpUntil([&] { return statuses_.Has(kCoreStatusMapSaveFailed); }));
}

TEST_F(ThreadedCoreMapFile, SaveGameAndReadSavedGame) {
  TempGameFolder folder;
  RegisterClasses();
  TestCore& core = MakeCore();
  TERef command = Make<TKZSaveGameTCD>();
  TKZSaveGameTCD* save = static_cast<TKZSaveGameTCD*>(command.Get());
  FileTestRoot* root = new FileTestRoot;
  // The command takes over the reference from new, so the raw pointer stays usable for as long as
  // the command holds the root.
  save->rootObject.Adopt(root);
  root->score = 17;
  save->fileName = "C:\\slot1.vsg";
  ASSERT_EQ(0, core.SaveGame(save));
  save->fileName = "C:\\NoFolder\\slot1.vsg";
  EXPECT_LT(core.SaveGame(save), 0);
  EXPECT_LT(core.SaveGame(nullptr), 0);

  const std::string bytes = folder.HostBytes("slot1.vsg");
  ASSERT_GE(bytes.size(), 12u);
  // A copy that can be changed, needed because one byte is damaged later on.
  std::vector<uint8_t> copy(bytes.begin(), bytes.end());
  TKZFileCommand* read = new TKZFileCommand;
  TERef held;
  held.Adopt(read);
  // The saved bytes go in as the command's write data, so this part needs no file thread to have
  // read them.
  ASSERT_TRUE(read->SetWriteData(copy.data(), static_cast<int32_t>(copy.size())));
  ASSERT_EQ(0, core.ReadSavedGame(read));
  ASSERT_NE(nullptr, core.GetSavedGame());
  EXPECT_EQ(17, static_cast<FileTestRoot*>(core.GetSavedGame())->score);

  // A damaged save keeps the object read before.
  copy[3] = 2;
  // Byte 3 is the lowest byte of the big-endian version, so the save now claims version 2. The
  // changed bytes are handed over again before the second read.
  ASSERT_TRUE(read->SetWriteData(copy.data(), static_cast<int32_t>(copy.size())));
  EXPECT_EQ(-1, core.ReadSavedGame(read));
  EXPECT_EQ(17, static_cast<FileTestRoot*>(core.GetSavedGame())->score);
}

// ---------------------------------------------------------------------------
// Maps read by the core's loader, attached to a world and registered.

namespace {

// Reads as a map; writes only the saved map size (fields 42 and 43) with no
// terrain, as a map file may hold them.
class SizeOnlyMap : public TKZMap {
  TE_CLASS_INFO(SizeOnlyMap, TKZMap, 0x7F2044)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    // Reading takes the full path of TKZMap, so its size checks see the stored numbers. Writing
    // goes straight to TEObject, because TKZMap would write its own real fields instead.
    if (stream->HasMode(kStorageModeRead)) return TKZMap::SerializeFields(stream);
    TEObject::SerializeFields(stream);
    stream->SerializeInt(savedWidth, 42);
    stream->SerializeInt(savedDepth, 43);
  }
  int32_t savedWidth = 0;
  int32_t savedDepth = 0;
};

// Registers the classes a loaded map may name. This happens once per test, after the set-up of the
// base fixture.
class ThreadedCoreMapLoad : public ThreadedCoreMapFile {
 protected:
  void SetUp() override {
    ThreadedCoreMapFile::SetUp();
    RegisterMapFileClasses();
    RegisterEntityModuleClasses();
    RegisterScriptControlClasses();
    RegisterScriptClasses();
    RegisterTimerClasses();
    RegisterMapClasses();
    // The layer tests save a plain TKZMap and the size test a SizeOnlyMap; the loader creates
    // either one from the id in the file header.
    RegisterObjectClass<TKZMap>();
    RegisterObjectClass<SizeOnlyMap>();
  }
  // Loads the file through the core; the load's completion result.
  int32_t Load(TestCore& core, const char* path) {
    TERef command = Make<TKZLoadMapTCD>();
    static_cast<TKZLoadMapTCD*>(command.Get())->fileName = path;
    // Reset first, so the result returned belongs to this load and not to the one before it in a
    // loop.
    core.ResetCompletion(kCompletionMapLoaded);
    EXPECT_TRUE(core.Run(kCoreCommandLoadMap, command.Get()));
    return core.GetCompletionResult(kCompletionMapLoaded);
  }
  // Registering is finished only when its status has arrived, so callers may look at the map's
  // layers after this returns.
  void Register(TestCore& core) {
    EXPECT_TRUE(core.Run(kCoreCommandRegisterMap, Make<TKZRegisterMapTCD>().Get()));
    EXPECT_TRUE(PumpUntil([&] { return statuses_.Has(kCoreStatusMapRegistered); }));
  }
  TempGameFolder folder_;
};

// A layer with the id, listing the children.
TKZLayer* AddLayer(TKZMap& map, int32_t id, std::initializer_list<int32_t> children, int32_t condition = -1) {
  TKZLayer* layer = new TKZLayer;
  layer->id = id;
  // With the default of -1 a layer can become active; the layer graph test passes 7 for one that
  // must stay inactive.
  layer->condition = condition;
  for (int32_t child : children) layer->childIds.Add(child);
  map.GetLayerManager().AddLayer(layer);
  // The manager keeps its own reference, so the one from new is dropped. The returned pointer is
  // borrowed and valid only while the map holds the layer.
  layer->Release();
  return layer;
}

}  // namespace

TEST_F(ThreadedCoreMapLoad, SavedMapSizeBeyondTheGridIsRefused) {
  struct Case {
    int32_t width, depth;
    bool loads;
  };
  // The node grid is twice as wide as the map, so a width of 1 << 30 would give 2147483648 nodes,
  // one more than a signed 32-bit number holds. The others are negative or just past the limit; 64
  // by 32 loads and gives 128 nodes across.
  const Case cases[] = {
      {1 << 30, 16, false}, {16, 1 << 30, false}, {-4, 16, false}, {16, -1, false},
      {TKZTerrainData::kMaxSize + 1, 8, false}, {64, 32, true},
  };
  TestCore& core = MakeCore();
  for (const Case& c : cases) {
    SizeOnlyMap written;
    // The extra reference keeps the count of this stack object above zero while it is being saved.
    written.AddRef();
    written.savedWidth = c.width;
    written.savedDepth = c.depth;
    ASSERT_EQ(0, SaveMapFile(&written, "C:\\Sized.vmp"));
    EXPECT_EQ(c.loads ? 0 : -1, Load(core, "C:\\Sized.vmp")) << c.width << " x " << c.depth;
    if (!c.loads) continue;
    {
      // The world belongs to the core, so it is looked at under the core's lock. The inner block
      // releases the lock before the close command runs.
      TECriticalSectionGuard guard(core.GetCoreLock());
      ASSERT_NE(nullptr, core.GetWorld());
      EXPECT_EQ(c.width, core.GetWorld()->GetMapWidth());
      EXPECT_EQ(2 * c.width, core.GetWorld()->GetNodeManagerObject().GetNodeWidth());
    }
    // Closes the loaded world so the next case starts without one; refused cases skip this.
    ASSERT_TRUE(core.Run(kCoreCommandCloseWorld, nullptr));
  }
}

TEST_F(ThreadedCoreMapLoad, LayerGraphIsWalkedOncePerLayer) {
  // Each layer lists its child twice and the next layer shares it: walked
  // once per path, activation would never end.
  constexpr int32_t kChain = 64;
  {
    TKZMap written;
    written.AddRef();
    // Layer 0 lists 1, 1 and 2. Layer 62 lists 63 twice and then itself, because 64 is not part of
    // the chain. The doubled links alone give 2 to the power of 63 paths from layer 0 to layer 63.
    for (int32_t id = 0; id < kChain - 1; ++id) AddLayer(written, id, {id + 1, id + 1, id + 2 < kChain ? id + 2 : id});
    AddLayer(written, kChain - 1, {0});  // back to the base layer
    AddLayer(written, kChain, {}, 7);    // a child whose condition does not hold
    // Added to layer 0 afterwards, so the walk does reach layer 64 and only its condition can keep
    // it inactive.
    written.GetLayerManager().GetLayers().FindById(0)->childIds.Add(kChain);
    ASSERT_EQ(0, SaveMapFile(&written, "C:\\Layers.vmp"));
  }
  TestCore& core = MakeCore();
  ASSERT_EQ(0, Load(core, "C:\\Layers.vmp"));
  Register(core);
  TECriticalSectionGuard guard(core.GetCoreLock());
  TKZLayerList& layers = core.GetMap()->GetLayerManager().GetLayers();
  // Covers layers 0 to 63: marking a layer as visited must not stop the walk from activating all
  // that can be reached.
  for (int32_t id = 0; id < kChain; ++id) EXPECT_TRUE(layers.FindById(id)->IsActive()) << id;
  EXPECT_FALSE(layers.FindById(kChain)->IsActive());
}

TEST_F(ThreadedCoreMapLoad, StoredNextLayerIdOutOfRangeIsRepaired) {
  struct Case {
    int32_t stored;
    std::vector<int32_t> held;
    int32_t given;  // the id a new layer gets
  };
  // A stored id that is out of range gives way to one past the highest held id: 4 leads to 5. With
  // INT32_MAX - 1 held, that would be INT32_MAX, which leaves no higher next id, so the free id 2
  // is used.
  const Case cases[] = {
      {INT32_MAX, {0, 4}, 5},
      {-7, {0, 2}, 3},
      {INT32_MAX, {0, 1, INT32_MAX - 1}, 2},
      {9, {0, 1}, 9},  // past the held ids: kept
  };
  TestCore& core = MakeCore();
  for (const Case& c : cases) {
    {
      TKZMap written;
      written.AddRef();
      for (int32_t id : c.held) AddLayer(written, id, {});
      // Set after the layers are added, so nothing that adding them does to the counter can
      // replace the value under test.
      written.GetLayerManager().SetNextLayerId(c.stored);
      ASSERT_EQ(0, SaveMapFile(&written, "C:\\Next.vmp"));
    }
    ASSERT_EQ(0, Load(core, "C:\\Next.vmp"));
    Register(core);
    {
      TECriticalSectionGuard guard(core.GetCoreLock());
      TKZLayerManager& manager = core.GetMap()->GetLayerManager();
      // No id is set here, unlike in the AddLayer helper, so the manager has to choose one.
      TKZLayer* added = new TKZLayer;
      TERef held;
      // Keeps a reference of the test's own, so the layer can still be examined whatever AddLayer
      // does with it.
      held.Adopt(added);
      ASSERT_EQ(0, manager.AddLayer(added)) << c.stored;
      EXPECT_EQ(c.given, added->id) << c.stored;
      // The counter must move past the id just given, or the next new layer would get the same
      // one.
      EXPECT_GT(manager.GetNextLayerId(), added->id);
    }
    ASSERT_TRUE(core.Run(kCoreCommandCloseWorld, nullptr));
  }
}
