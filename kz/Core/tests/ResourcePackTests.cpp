/*
 * Exercises resource packs along their whole path: a pack is filled, encoded as a 176-byte header
 * plus archive, read back, loaded into a manager, activated and unloaded. Tests of damaged input
 * build the bytes in memory with PackBytes and ReadBytes, so a single field can be patched or cut;
 * tests of saving and loading go through a temporary game folder that stands for C:\. Tests that
 * read archives run under a fixture that starts the base library and registers the classes,
 * because reading looks them up by id. The plain TEST cases cover number arithmetic, header
 * coding, locks and path lookup, which need no registration.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "base/System/EBaseLibrary.h"
#include "base/Storage/EByteOrder.h"
#include "base/Text/EDictionary.h"
#include "base/Storage/ECompressor.h"
#include "base/Memory/EHeap.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Resource/EResource.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "kz/Core/KZResourceLink.h"
#include "kz/World/KZResourceManager.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/tests/PackFixtures.h"
#include "render/Device/REDevice.h"
#include "render/Resources/REResource.h"
#include "testsupport/ByteFixture.h"
#include "testsupport/TempGameFolder.h"

using testsupport::ByteFixture;
using testsupport::TempGameFolder;

namespace {

class ResourcePackTest : public ::testing::Test {
 protected:
  // Runs once for the suite, not once per test, so the registrations are shared by its tests. The
  // base library starts before any class is registered. TEDataResource is the resource type put
  // into packs; TEVersionData is there as a known class that is not a pack.
  static void SetUpTestSuite() {
    StartupBaseLibrary();
    RegisterObjectClass<TEDataResource>();
    RegisterObjectClass<TEVersionData>();
    RegisterResourcePackClasses();
  }
  static void TearDownTestSuite() { ShutdownBaseLibrary(); }
};

// The new pack is owned by the returned reference, so a test has to keep that TERef for as long as
// it uses the pointer from P().
TERef NewPack() {
  TERef ref;
  ref.Adopt(new TKZResourcePack);
  return ref;
}

// The cast is unchecked: the reference must hold a pack. After a refused read the reference is
// null, so tests assert S_OK before they call through this.
TKZResourcePack* P(const TERef& ref) { return static_cast<TKZResourcePack*>(ref.Get()); }

// The id is stored as given. Tests pass -1 when the resource goes into a built-in library, where
// it ends up with an id from the pack's own range.
TERef ResourcePackNewResource(const char* name, int32_t id) {
  TERef ref;
  auto* resource = new TEDataResource;
  ref.Adopt(resource);
  resource->SetName(name);
  resource->SetId(id);
  return ref;
}

// The pack's archive as written by SavePackFile, behind a header.
ByteFixture PackBytes(TKZResourcePack* pack, uint32_t classId) {
  // No trailer is appended here, unlike in SavePackFile, so everything after byte 176 is archive.
  // The size tests rely on this.
  TEMemoryStream archive;
  {
    TEWriteStorageStream writer(&archive);
    pack->Serialize(&writer);
    // A gtest ASSERT can only be used in a function returning void, so this helper records a
    // failure with EXPECT and carries on.
    EXPECT_EQ(writer.Complete(), S_OK);
  }
  uint8_t header[kPackHeaderSize];
  // The header is encoded last because it holds the archive's length, known only once the writer
  // has completed.
  EncodePackHeader(header, classId, pack->GetPackNumber(), archive.GetSize(), pack->GetPackName().CStr());
  ByteFixture bytes;
  bytes.Bytes(header, sizeof header).Bytes(archive.GetBuffer(), static_cast<size_t>(archive.GetSize()));
  return bytes;
}

// The path names no file on disk; it is only what the pack reports afterwards from GetFilePath.
// Tests reuse the same reference for several calls, so a refused read must also clear the pack
// left by an earlier good one.
HRESULT ReadBytes(const ByteFixture& bytes, TERef& out) {
  TEDataReadStream stream(bytes.data(), bytes.Size32());
  return ReadPackHeader(&stream, "C:\\RESOURCES\\x.rpk", out);
}

}  // namespace

// The name field takes bytes 16 to 45. A name of exactly 30 characters fills it and leaves no
// terminator in the file, so the decoder has to supply one. The 36-character name is cut after its
// thirtieth character, '3', which therefore sits at byte 45, while "Forest" leaves that byte zero.
TEST(ResourcePackHeader, NameIsCutToThirtyCharactersAndReadBackTerminated) {
  struct Case {
    const char* name;
    const char* expected;
    uint8_t byteAt45;  // last byte of the name field
  } cases[] = {
      {"Forest", "Forest", 0},
      {"", "", 0},
      {"abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwxyz0123", '3'},
      {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz0123", '3'},
  };
  for (const Case& c : cases) {
    uint8_t header[kPackHeaderSize];
    // Filling the buffer with a non-zero byte first exposes any header byte the encoder fails to
    // write, since unused space is expected to be zero.
    std::memset(header, 0xCC, sizeof header);
    EncodePackHeader(header, TKZResourcePack::kClassId, 7, 1234, c.name);
    ByteFixture expected;
    // The fields add up to the header size: 3 + 1 + 4 + 4 + 4 + 30 + 130 = 176. Integers are
    // little-endian, with the class id at offset 4, the pack number at 8 and the archive length at
    // 12.
    expected.Tag("RPK").U8(0).LE32(0x400001A).I32(7).I32(1234).FixedString(c.name, 30).Zeros(130);
    ASSERT_EQ(expected.size(), size_t{kPackHeaderSize});
    EXPECT_EQ(0, std::memcmp(header, expected.data(), kPackHeaderSize)) << c.name;
    EXPECT_EQ(header[45], c.byteAt45);

    TKZPackFileHeader decoded;
    ASSERT_TRUE(DecodePackHeader(header, kPackHeaderSize, &decoded));
    EXPECT_STREQ(decoded.name, c.expected);
    EXPECT_EQ(decoded.packNumber, 7);
    EXPECT_EQ(decoded.archiveLength, 1234);
    EXPECT_EQ(decoded.classId, 0x400001Au);
  }
  uint8_t header[kPackHeaderSize] = {};
  TKZPackFileHeader decoded;
  // One byte short of a full header is refused even though the buffer itself is complete, so the
  // decoder goes by the size it is told.
  EXPECT_FALSE(DecodePackHeader(header, kPackHeaderSize - 1, &decoded));
  EXPECT_FALSE(DecodePackHeader(nullptr, kPackHeaderSize, &decoded));
}

TEST(ResourcePackNumbers, LibraryNamesAndResourceIdsFollowThePackNumber) {
  // The library number is pack number * 128 + library index: 2 * 128 + 13 = 269, and -1 * 128 + 13
  // = -115 for a pack without a number yet.
  EXPECT_EQ(PackLibraryNameNumber(13, 2), 269);
  EXPECT_EQ(PackLibraryNameNumber(13, -1), -115);
  EXPECT_EQ(PackLibraryNameNumber(15, 3), 399);
  EXPECT_EQ(PackLibraryNameNumber(13, 3), 397);
  // A resource id is pack number * 4194304 (2 to the 22nd) + resource number, so the low 22 bits
  // count resources and the upper 10 bits hold the pack.
  EXPECT_EQ(PackResourceId(2, 5), 2 * 4194304 + 5);
  // 1000 * 4194304 is above the largest int32, so this id is negative. Getting 1000 back needs the
  // upper ten bits taken as unsigned; a signed shift or division would give a negative pack
  // number.
  EXPECT_EQ(PackNumberOfResourceId(PackResourceId(1000, 20480)), 1000);
  // Absurd numbers from a file wrap instead of overflowing.
  EXPECT_EQ(PackResourceId(0x7FFFFFFF, 1), static_cast<int32_t>(0xFFC00001u));
  // 0x7FFFFFFF * 128 keeps only its low 32 bits, 0xFFFFFF80. The arithmetic has to be unsigned, as
  // signed overflow is undefined in C++.
  EXPECT_EQ(PackLibraryNameNumber(0, 0x7FFFFFFF), static_cast<int32_t>(0xFFFFFF80u));

  TKZResourcePack pack;
  EXPECT_EQ(pack.GetPackNumber(), -1);
  EXPECT_EQ(pack.GetPackHandle(), -1);
  // A new pack has number -1, meaning none assigned; resetting gives 0, which is a different
  // state.
  pack.ResetPackNumber();
  EXPECT_EQ(pack.GetPackNumber(), 0);
  pack.SetPackNumber(3);
  pack.SetNextResourceNumber(20480);
  // The counter is used first and raised afterwards: two calls hand out 20480 and 20481 and leave
  // 20482 as the next number.
  EXPECT_EQ(pack.NextResourceId(), 3 * 4194304 + 20480);
  EXPECT_EQ(pack.NextResourceId(), 3 * 4194304 + 20481);
  EXPECT_EQ(pack.GetNextResourceNumber(), 20482);

  // The extension is matched without regard to case and needs its dot: "rpk" alone is a bare name,
  // not a pack file.
  EXPECT_TRUE(IsPackFileName("C:\\RESOURCES\\a.RPK"));
  for (const char* ext : {"x.spk", "x.vpk", "x.psp", "x.pvp", "x.prp"}) EXPECT_TRUE(IsPackFileName(ext));
  EXPECT_FALSE(IsPackFileName("x.clb"));
  EXPECT_FALSE(IsPackFileName("rpk"));
  EXPECT_FALSE(IsPackFileName(nullptr));
}

// A lock is a bit, not a count. Lock returns 0 when it sets the bit and -1 when it was already
// set; Unlock returns -1 when there was nothing to clear. Pack a is locked directly and again
// through LockAll, yet a single UnlockAll frees it.
TEST(ResourcePackLock, LockAndUnlockReportTheBitsState) {
  TKZResourcePackList list;
  TERef a = NewPack(), b = NewPack();
  list.Add(a.Get());
  list.Add(b.Get());
  EXPECT_EQ(P(a)->Unlock(), -1);
  EXPECT_EQ(P(a)->Lock(), 0);
  EXPECT_EQ(P(a)->Lock(), -1);
  list.LockAll();
  EXPECT_EQ(P(b)->GetLockBits(), 1u);
  list.UnlockAll();
  EXPECT_EQ(P(a)->GetLockBits(), 0u);
  EXPECT_EQ(P(b)->Unlock(), -1);
}

// Resource numbers below 20480 are raised to that value on the way through the archive, including
// negative ones: 100 and -5 both come back as 20480, while 30000 is kept. Empty and all-blank
// language names are dropped, but leading spaces in a real name survive, so four entries become
// two.
TEST_F(ResourcePackTest, ArchiveRoundTripTidiesLanguageNamesAndRaisesTheCounter) {
  struct Case {
    int32_t stored;
    int32_t expected;
  } cases[] = {{100, 20480}, {30000, 30000}, {-5, 20480}};
  for (const Case& c : cases) {
    TERef source = NewPack();
    TKZResourcePack* pack = P(source);
    pack->SetPackNumber(3);
    pack->SetPackName("Forest of the North");
    pack->SetNextResourceNumber(c.stored);
    pack->GetLanguageFileNames().Add("a.xml", 0);
    pack->GetLanguageFileNames().Add("   ", 0);
    pack->GetLanguageFileNames().Add("  b.xml", 0);
    pack->GetLanguageFileNames().Add("", 0);
    pack->GetLibraryFileNames().Add("RESOURCES\\forest.clb", 0);
    TERef own = ResourcePackNewResource("Tree", PackResourceId(3, 20480));
    pack->GetOwnResources().Add(own.Get());

    TERef read;
    ASSERT_EQ(ReadBytes(PackBytes(pack, TKZResourcePack::kClassId), read), S_OK);
    TKZResourcePack* copy = P(read);
    EXPECT_EQ(copy->GetPackNumber(), 3);
    EXPECT_STREQ(copy->GetPackName().CStr(), "Forest of the North");
    EXPECT_EQ(copy->GetNextResourceNumber(), c.expected);
    ASSERT_EQ(copy->GetLanguageFileNames().GetCount(), 2);
    EXPECT_STREQ(copy->GetLanguageFileNames().GetItem(0)->CStr(), "a.xml");
    EXPECT_STREQ(copy->GetLanguageFileNames().GetItem(1)->CStr(), "  b.xml");
    ASSERT_EQ(copy->GetLibraryFileNames().GetCount(), 1);
    ASSERT_EQ(copy->GetOwnResources().GetCount(), 1);
    EXPECT_STREQ(copy->GetOwnResources().GetResource(0)->GetName().CStr(), "Tree");
    EXPECT_EQ(copy->GetOwnResources().GetResource(0)->GetId(), PackResourceId(3, 20480));
    EXPECT_STREQ(copy->GetFilePath().CStr(), "C:\\RESOURCES\\x.rpk");
    EXPECT_GT(copy->GetFileSize(), kPackHeaderSize);
  }
}

// Each case patches one header field of an otherwise good pack, so a refusal can only come from
// that field. The first good read leaves a pack in the reference, which the first refused read
// must clear.
TEST_F(ResourcePackTest, HeaderTagSizeAndClassIdAreTested) {
  TKZResourcePack pack;
  pack.SetPackNumber(4);
  ByteFixture good = PackBytes(&pack, TKZResourcePack::kClassId);
  TERef read;
  ASSERT_EQ(ReadBytes(good, read), S_OK);
  EXPECT_EQ(P(read)->GetPackNumber(), 4);
  // The announced archive length, stored at offset 12.
  const uint32_t archive = LoadLE32(good.data() + 12);

  // A header without "RPK", or announcing more archive than follows it
  // (also as a negative size), is refused.
  struct Case {
    const char* what;
    int32_t offset;
    uint32_t value;
  };
  // Offset 0 is the tag and offset 12 the length. 0x006b7072 is stored little-endian as 'r', 'p',
  // 'k', 0, so the tag is case-sensitive. 0xFFFFFFF0 is -16 as a signed length and must not slip
  // past a "larger than the data" comparison.
  const Case cases[] = {{"no tag", 0, 0x12345678u},
                        {"lower-case tag", 0, 0x006b7072u},
                        {"size one past the data", 12, static_cast<uint32_t>(good.size()) - 176u + 1u},
                        {"negative size", 12, 0xFFFFFFF0u}};
  for (const Case& c : cases) {
    ByteFixture bytes = good;
    bytes.PatchLE32(c.offset, c.value);
    EXPECT_EQ(ReadBytes(bytes, read), E_FAIL) << c.what;
    EXPECT_EQ(read.Get(), nullptr) << c.what;
  }
  // The exact remaining size reads.
  ByteFixture exact = good;
  // The limit is inclusive: a length equal to the bytes after the header reads, and one more, as
  // in the cases above, fails.
  exact.PatchLE32(12, static_cast<uint32_t>(good.size()) - 176u);
  EXPECT_EQ(ReadBytes(exact, read), S_OK);
  EXPECT_LE(archive, static_cast<uint32_t>(good.size()) - 176u);

  // Unknown ids and registered classes that are not packs are refused.
  for (uint32_t classId : {0x7F99999u, TEVersionData::kClassId, TEDataResource::kClassId, 0u}) {
    ByteFixture other = PackBytes(&pack, classId);
    EXPECT_EQ(ReadBytes(other, read), E_FAIL) << std::hex << classId;
    EXPECT_EQ(read.Get(), nullptr);
  }
}

// Cuts the file at every length and then flips every archive byte in turn. What must hold is that
// any cut inside the header fails and that a failed read of a cut file never leaves a half-read
// pack in the reference.
TEST_F(ResourcePackTest, TruncatedAndDamagedFilesAreRefusedCleanly) {
  TKZResourcePack pack;
  pack.SetPackNumber(2);
  pack.SetPackName("P");
  pack.GetLibraryFileNames().Add("RESOURCES\\a.clb", 0);
  pack.GetLanguageFileNames().Add("a.xml", 0);
  ByteFixture full = PackBytes(&pack, TKZResourcePack::kClassId);
  TERef read;
  for (size_t cut = 0; cut < full.size(); ++cut) {
    ByteFixture bytes = full;
    bytes.Truncate(cut);
    HRESULT result = ReadBytes(bytes, read);
    if (cut < static_cast<size_t>(kPackHeaderSize)) {
      EXPECT_EQ(result, E_FAIL) << cut;
    }
    if (Failed(result)) {
      EXPECT_EQ(read.Get(), nullptr);
    }
  }
  // Every byte of the archive flipped: reads either succeed or fail, never crash.
  for (size_t at = kPackHeaderSize; at < full.size(); ++at) {
    ByteFixture bytes = full;
    bytes.PatchU8(at, static_cast<uint8_t>(bytes.data()[at] ^ 0xFF));
    ReadBytes(bytes, read);
  }
  ByteFixture garbage;
  // The zeros complete the 176 bytes after the 8 of tag and class id, so the tag and class are
  // valid and the fault lies in what follows: a zero length and 64 bytes of 0xFF.
  garbage.Tag("RPK").U8(0).LE32(TKZResourcePack::kClassId).Zeros(168).Fill(0xFF, 64);
  EXPECT_EQ(ReadBytes(garbage, read), E_FAIL);
}

// The saved file is header, archive, trailer. The archive length in the header leaves out the
// trailer, so it equals file size - 176 - kTrailerSize.
TEST_F(ResourcePackTest, SaveWritesHeaderArchiveAndTrailer) {
  TempGameFolder folder;
  TKZResourcePack pack;
  pack.SetPackNumber(5);
  pack.SetPackName("A pack name that is far longer than thirty");
  pack.SetFilePath("C:\\p.rpk");
  pack.SetNextResourceNumber(20500);
  ASSERT_EQ(SavePackFile(&pack), S_OK);

  std::string bytes = folder.HostBytes("p.rpk");
  ASSERT_GT(bytes.size(), size_t{kPackHeaderSize + kTrailerSize});
  TKZPackFileHeader header;
  ASSERT_TRUE(DecodePackHeader(bytes.data(), static_cast<int32_t>(bytes.size()), &header));
  EXPECT_EQ(0, std::memcmp(header.tag, "RPK", 4));
  EXPECT_EQ(header.packNumber, 5);
  // The header holds just the first 30 characters; the full name is kept in the archive, which is
  // why the pack read back below reports it uncut.
  EXPECT_STREQ(header.name, "A pack name that is far longer");
  EXPECT_EQ(static_cast<size_t>(header.archiveLength), bytes.size() - kPackHeaderSize - kTrailerSize);
  EXPECT_TRUE(BufferHasTrailer(bytes.data(), bytes.size()));

  TERef read;
  ASSERT_EQ(ReadPackFile("C:\\p.rpk", read), S_OK);
  // 20500 lies above the 20480 minimum, so reading does not change it.
  EXPECT_EQ(P(read)->GetNextResourceNumber(), 20500);
  EXPECT_STREQ(P(read)->GetPackName().CStr(), "A pack name that is far longer than thirty");
  EXPECT_EQ(ReadPackFile("C:\\missing.rpk", read), E_FAIL);
  EXPECT_EQ(read.Get(), nullptr);

  // A save that cannot complete leaves the previous file whole.
  folder.MakeFolder("p.rpk.new");
  pack.SetNextResourceNumber(20600);
  EXPECT_EQ(SavePackFile(&pack), E_FAIL);
  EXPECT_EQ(folder.HostBytes("p.rpk"), bytes);
}

// Resources are shared by name. Loading the first pack registers a; loading the second finds
// "Shared" taken, counts a once more and leaves its own b unregistered. Spare word 1 holds that
// count, here 2.
TEST_F(ResourcePackTest, PacksShareResourcesOfTheSameNameUntilBothAreUnloaded) {
  TKZResourceManager manager;
  TERef first = NewPack(), second = NewPack();
  TERef a = ResourcePackNewResource("Shared", 10), b = ResourcePackNewResource("Shared", 11), c = ResourcePackNewResource("OnlySecond", 12);
  P(first)->GetOwnResources().Add(a.Get());
  P(second)->GetOwnResources().Add(b.Get());
  P(second)->GetOwnResources().Add(c.Get());

  EXPECT_EQ(P(first)->Load(&manager), S_OK);
  EXPECT_EQ(P(second)->Load(&manager), S_OK);
  EXPECT_EQ(manager.FindResource("Shared"), a.Get());
  auto* shared = static_cast<TEResource*>(a.Get());
  EXPECT_EQ(shared->GetSpareWord(1), 2);
  EXPECT_EQ(static_cast<TEResource*>(b.Get())->GetSpareWord(1), 0);
  EXPECT_EQ(P(second)->GetRegisteredResources().IndexOf(a.Get()), 0);
  // A pack contains its own resource even when another pack's object of the same name stands in
  // for it in the manager.
  EXPECT_TRUE(P(second)->ContainsResource(static_cast<TEResource*>(b.Get())));
  EXPECT_FALSE(P(first)->ContainsResource(static_cast<TEResource*>(c.Get())));

  // This brings the count from 2 to 1, so the resource stays. Only the second unload takes it to 0
  // and out of the manager.
  EXPECT_EQ(P(first)->Unload(&manager), S_OK);
  EXPECT_EQ(manager.FindResource("Shared"), a.Get());
  EXPECT_EQ(P(second)->Unload(&manager), S_OK);
  EXPECT_EQ(manager.FindResource("Shared"), nullptr);
  EXPECT_EQ(manager.FindResource("OnlySecond"), nullptr);
  EXPECT_EQ(P(second)->GetRegisteredResources().GetCount(), 0);
}

// A name that cannot be used does not fail the load: it is passed over and Load still returns
// S_OK. Of the four names, only the relative one to an existing library below the game folder
// counts.
TEST_F(ResourcePackTest, LoadOpensLibraryFilesAndSkipsMissingOrUnsafeNames) {
  TempGameFolder folder;
  folder.MakeFolder("RESOURCES");
  {
    TERef library;
    library.Adopt(new TELibrary);
    auto* lib = static_cast<TELibrary*>(library.Get());
    lib->SetName(nullptr, "forest");
    TERef r = ResourcePackNewResource("Oak", 1);
    lib->GetResources().Add(r.Get());
    ASSERT_EQ(lib->Save("C:\\RESOURCES\\forest.clb"), S_OK);
  }
  folder.MakeFile("outside.clb", "not a library");
  TKZResourceManager manager;
  ScopedGameFolder gameFolder("C:\\");
  TERef pack = NewPack();
  // The third name points at the very file that the fourth one opens, but as an absolute path. The
  // loaded count of 1 shows that it was turned down for its form, not for a missing file.
  for (const char* name : {"RESOURCES\\missing.clb", "..\\outside.clb", "C:\\RESOURCES\\forest.clb",
                           "RESOURCES\\forest.clb"})
    P(pack)->GetLibraryFileNames().Add(name, 0);

  EXPECT_EQ(P(pack)->Load(&manager), S_OK);
  EXPECT_EQ(P(pack)->GetLoadedLibraries().GetCount(), 1);
  TEResource* oak = manager.FindResource("Oak");
  ASSERT_NE(oak, nullptr);
  EXPECT_TRUE(P(pack)->ContainsResource(oak));
  EXPECT_EQ(P(pack)->Unload(&manager), S_OK);
  EXPECT_EQ(manager.FindResource("Oak"), nullptr);
}

TEST_F(ResourcePackTest, AppendResourcesAddsToTheOwnResources) {
  TEResourceList list;
  TERef r = ResourcePackNewResource("Extra", 3);
  list.Add(r.Get());
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&list, &stream), S_OK);
  // Writing leaves the stream at its end, so it must be rewound before the list can be read.
  stream.SetPosition(0);
  TKZResourcePack pack;
  EXPECT_EQ(pack.AppendResources(&stream), S_OK);
  ASSERT_EQ(pack.GetOwnResources().GetCount(), 1);
  EXPECT_STREQ(pack.GetOwnResources().GetResource(0)->GetName().CStr(), "Extra");

  ByteFixture garbage;
  garbage.Fill(0xFF, 40);
  TEDataReadStream bad(garbage.data(), garbage.Size32());
  // A failed append must leave the resources already in the pack as they were, hence the unchanged
  // count of 1.
  EXPECT_EQ(pack.AppendResources(&bad), E_FAIL);
  EXPECT_EQ(pack.GetOwnResources().GetCount(), 1);
}

TEST_F(ResourcePackTest, ManagerLoadPackReadsTheFileAndRegistersItsResources) {
  TempGameFolder folder;
  folder.MakeFolder("RESOURCES");
  {
    TKZResourcePack pack;
    pack.SetPackNumber(1);
    pack.SetFilePath("C:\\RESOURCES\\p.rpk");
    TERef r = ResourcePackNewResource("Rock", PackResourceId(1, 20480));
    pack.GetOwnResources().Add(r.Get());
    ASSERT_EQ(SavePackFile(&pack), S_OK);
  }
  // 200 bytes are more than a header needs, so this file is refused for its content rather than
  // its size.
  folder.MakeFile("RESOURCES/bad.rpk", std::string(200, 'x'));
  TKZResourceManager manager;
  EXPECT_EQ(manager.LoadPack("C:\\RESOURCES\\p.rpk", nullptr), S_OK);
  EXPECT_EQ(manager.LoadPack("C:\\RESOURCES\\bad.rpk", nullptr), E_FAIL);
  EXPECT_EQ(manager.LoadPack("C:\\RESOURCES\\none.rpk", nullptr), E_FAIL);
  // The two failed loads must not leave an entry among the loaded packs.
  ASSERT_EQ(manager.GetLoadedPacks().GetCount(), 1);
  TEResource* rock = manager.FindResource("Rock");
  ASSERT_NE(rock, nullptr);
  EXPECT_EQ(PackNumberOfResourceId(rock->GetId()), 1);
  EXPECT_EQ(static_cast<TKZResourcePack*>(manager.GetLoadedPacks().GetItem(0))->GetResourceManager(), &manager);
}

// When z.rpk is absent, reading falls back to the compressed z.rpk.rzf beside it. The pack still
// reports the plain path, so later code need not know which form it came from.
TEST_F(ResourcePackTest, CompressedFormIsInflatedAndDamagedOnesAreRefused) {
  TempGameFolder folder;
  TKZResourcePack pack;
  pack.SetPackNumber(9);
  pack.SetFilePath("C:\\z.rpk");
  ASSERT_EQ(SavePackFile(&pack), S_OK);
  std::string plain = folder.HostBytes("z.rpk");
  TECompressor* zip = FindCompressor(".rzf");
  ASSERT_NE(zip, nullptr);
  uint8_t* packed = nullptr;
  int32_t packedSize = 0;
  ASSERT_EQ(CompressBuffer(zip, plain.data(), static_cast<int32_t>(plain.size()), &packed, &packedSize), S_OK);
  std::string compressed(reinterpret_cast<const char*>(packed), static_cast<size_t>(packedSize));
  // The compressor hands over a heap buffer that the caller frees; its bytes were copied into the
  // string just before.
  ThreadHeapFree(packed);
  folder.MakeFile("z.rpk.rzf", compressed);
  // The plain file has to go, otherwise the read could succeed without touching the compressed
  // one.
  std::remove(folder.Host("z.rpk").c_str());

  TERef read;
  ASSERT_EQ(ReadPackFile("C:\\z.rpk", read), S_OK);
  EXPECT_EQ(P(read)->GetPackNumber(), 9);
  EXPECT_STREQ(P(read)->GetFilePath().CStr(), "C:\\z.rpk");

  // Covers an empty file, a few bytes, half the data and all but the last byte, so even the
  // smallest loss at the end is noticed.
  for (size_t cut : {size_t{0}, size_t{3}, compressed.size() / 2, compressed.size() - 1}) {
    folder.MakeFile("z.rpk.rzf", compressed.substr(0, cut));
    EXPECT_EQ(ReadPackFile("C:\\z.rpk", read), E_FAIL) << cut;
  }
  std::string flipped = compressed;
  flipped[6] = static_cast<char>(flipped[6] ^ 0x55);
  folder.MakeFile("z.rpk.rzf", flipped);
  EXPECT_EQ(ReadPackFile("C:\\z.rpk", read), E_FAIL);
}

// Names in the list are taken relative to Language\Resources below the game folder. From there
// "..\secret.xml" would reach Game\Language\secret.xml and "..\..\secret.xml" would reach
// Game\secret.xml, both of which exist here, so a wrongly accepted name would raise the mounted
// count.
TEST_F(ResourcePackTest, MountLoadsSafeLanguageFilesAndSkipsMissingAndUnsafeOnes) {
  TempGameFolder folder;
  folder.MakeFolder("Game");
  // Every unsafe name below would reach one of these files.
  folder.MakeFile("secret.xml", LanguageSheet("Secret"));
  folder.MakeFile("Game/secret.xml", LanguageSheet("Secret"));
  folder.MakeFile("Game/Language/secret.xml", LanguageSheet("Secret"));
  folder.MakeFile("Game/Language/Resources/Named.xml", LanguageSheet("Named"));
  folder.MakeFile("Game/Language/Resources/Carried.xml", LanguageSheet("Carried"));
  TKZResourceManager manager;
  ScopedGameFolder gameFolder("C:\\Game\\");
  TKZResourcePack pack;
  for (const char* name : {"missing.xml", "..\\..\\secret.xml", "C:\\secret.xml", "..\\secret.xml", "Named.xml"})
    pack.GetLanguageFileNames().Add(name, 0);
  // Carried files without a block fall back to their file name on disk: only
  // the name part, below the language folder.
  for (const char* name : {"..", "C:secret.xml", "x\\..", "Resources\\..\\..\\secret.xml", "Build\\Carried.xml"}) {
    TERef ref;
    auto* file = new TKZResourcePackLanguageFile;
    ref.Adopt(file);
    file->SetFileName(name);
    pack.GetLanguageFiles().Add(file);
  }
  TEDictionaryManager* dictionaries = GetCoreDictionaryManager();
  // The dictionary manager is global and may already hold entries, so the test compares against
  // the count before loading.
  const int32_t before = dictionaries->GetDictionaryCount();
  EXPECT_EQ(pack.Load(&manager), S_OK);
  // "secret.xml" by its name part mounts only from the language folder, where
  // there is none.
  ASSERT_EQ(pack.GetMountedDictionaryNames().GetCount(), 2);
  EXPECT_EQ(dictionaries->GetDictionaryCount(), before + 2);
  EXPECT_EQ(pack.Unload(&manager), S_OK);
  EXPECT_EQ(pack.GetMountedDictionaryNames().GetCount(), 0);
  EXPECT_EQ(dictionaries->GetDictionaryCount(), before);
}

TEST_F(ResourcePackTest, ActivationDropsResourcesNoLongerAttached) {
  TKZResourceManager manager;
  TKZResourcePack pack;
  TERef kept = ResourcePackNewResource("Kept", 1), gone = ResourcePackNewResource("Gone", 2);
  pack.GetOwnResources().Add(kept.Get());
  pack.GetOwnResources().Add(gone.Get());
  ASSERT_EQ(pack.Load(&manager), S_OK);
  ASSERT_EQ(pack.GetRegisteredResources().GetCount(), 2);
  // Takes the resource out of the manager without telling the pack, whose own list still names it
  // until activation compares the two.
  manager.UnregisterResource(static_cast<TEResource*>(gone.Get()));

  pack.ActivateResources();
  EXPECT_TRUE(pack.AreResourcesActive());
  ASSERT_EQ(pack.GetRegisteredResources().GetCount(), 1);
  EXPECT_EQ(pack.GetRegisteredResources().GetItem(0), kept.Get());
  // Activating again changes nothing: one deactivation is enough to make the pack inactive, so the
  // state is a flag and not a count.
  pack.ActivateResources();
  pack.DeactivateResources();
  EXPECT_FALSE(pack.AreResourcesActive());
  EXPECT_EQ(pack.Unload(&manager), S_OK);
  EXPECT_EQ(manager.FindResource("Kept"), nullptr);
}

// A path that exists as given is kept exactly as spelt. Otherwise only the file name is searched
// for, ignoring case, through the folders below RESOURCES and EXPANSION, and the name is rewritten
// to the upper-case path found. When nothing matches, the result is -1 and the name is left alone.
TEST(ResourcePackLibraryPath, NamesAreFoundInTheResourceAndExpansionTrees) {
  TempGameFolder folder;
  folder.MakeFile("RESOURCES/Here.clb");
  folder.MakeFile("RESOURCES/Deep/Sub/Forest.clb");
  folder.MakeFile("EXPANSION/Pack1/Swamp.clb");
  struct Case {
    const char* name;
    const char* expected;
    int32_t result;
  } cases[] = {
      {"RESOURCES\\Here.clb", "RESOURCES\\Here.clb", 0},
      {"Old\\Place\\forest.CLB", "RESOURCES\\DEEP\\SUB\\FOREST.CLB", 0},
      {"swamp.clb", "EXPANSION\\PACK1\\SWAMP.CLB", 0},
      {"RESOURCES\\none.clb", "RESOURCES\\none.clb", -1},
  };
  for (const Case& c : cases) {
    TEString name = c.name;
    EXPECT_EQ(ResolvePackLibraryPath("C:\\", name), c.result) << c.name;
    EXPECT_STREQ(name.CStr(), c.expected);
  }
}

TEST_F(ResourcePackTest, SavedFileStartsWithTheExactHeader) {
  TempGameFolder folder;
  struct Case {
    const char* name;
    int32_t number;
  } cases[] = {{"Forest", 2}, {"abcdefghijklmnopqrstuvwxyz0123456789", 3}};
  for (const Case& c : cases) {
    TKZResourcePack pack;
    // The number is assigned before the resource is added, so that its id falls in this pack's
    // range: PackResourceId(2, 0) is 8388608 and PackResourceId(3, 0) is 12582912.
    pack.AssignPackNumber(c.number);
    pack.SetPackName(c.name);
    pack.SetFilePath("C:\\h.rpk");
    TERef r = ResourcePackNewResource("R", -1);
    ASSERT_EQ(pack.GetBuiltInLibrary(15)->AddResource(static_cast<TEResource*>(r.Get()), "R"), S_OK);
    ASSERT_EQ(SavePackFile(&pack), S_OK);
    // Saving locks the ids it archives.
    EXPECT_EQ(static_cast<TEResource*>(r.Get())->GetExtraByte(), 1);
    std::string bytes = folder.HostBytes("h.rpk");
    const int32_t length = static_cast<int32_t>(bytes.size()) - kPackHeaderSize - kTrailerSize;
    ByteFixture expected;
    expected.Tag("RPK").U8(0).LE32(TKZResourcePack::kClassId).I32(c.number).I32(length).FixedString(c.name, 30).Zeros(130);
    ASSERT_GE(bytes.size(), expected.size());
    EXPECT_EQ(0, std::memcmp(bytes.data(), expected.data(), expected.size())) << c.name;

    TERef read;
    ASSERT_EQ(ReadPackFile("C:\\h.rpk", read), S_OK);
    TKZResourcePackLibrary* library = P(read)->GetBuiltInLibrary(15);
    ASSERT_EQ(library->GetResources().GetCount(), 1);
    EXPECT_EQ(library->GetResources().GetResource(0)->GetId(), PackResourceId(c.number, 0));
    // The library must point back at the pack that was read, not at the one that was saved.
    EXPECT_EQ(library->GetPack(), P(read));
  }
}

TEST_F(ResourcePackTest, BuiltInResourcesAreRegisteredAndFoundWithoutLoadingAgain) {
  TempGameFolder folder;
  folder.MakeFolder("RESOURCES");
  {
    TERef library;
    library.Adopt(new TELibrary);
    auto* lib = static_cast<TELibrary*>(library.Get());
    lib->SetName(nullptr, "FOREST");
    TERef r = ResourcePackNewResource("[FOREST]Oak", 1);
    lib->GetResources().Add(r.Get());
    ASSERT_EQ(lib->Save("C:\\RESOURCES\\forest.clb"), S_OK);
  }
  TKZResourceManager manager;
  ScopedGameFolder gameFolder("C:\\");
  TERef pack = NewPack();
  P(pack)->AssignPackNumber(1);
  P(pack)->GetLibraryFileNames().Add("RESOURCES\\forest.clb", 0);
  // 141 is the library number of index 13 in pack 1: 1 * 128 + 13. The id -1 is replaced by the
  // pack's first one, which the lookup by id below confirms.
  TERef built = ResourcePackNewResource("[141]Stone", -1);
  ASSERT_EQ(P(pack)->GetBuiltInLibrary(13)->AddResource(static_cast<TEResource*>(built.Get()), "Stone"), S_OK);
  ASSERT_EQ(P(pack)->Load(&manager), S_OK);
  TEResource* stone = manager.FindResource("[141]Stone");
  ASSERT_EQ(stone, built.Get());
  EXPECT_EQ(manager.FindResourceById(PackResourceId(1, 0)), stone);
  TEResource* oak = manager.FindResource("[FOREST]Oak");
  ASSERT_NE(oak, nullptr);
  EXPECT_TRUE(P(pack)->ContainsResource(stone));
  EXPECT_TRUE(P(pack)->ContainsResource(oak));
  // Nothing was loaded a second time to answer.
  EXPECT_EQ(manager.GetLibraries().GetCount(), 0);
  // Same name and same id as the library's Oak, but another object: containment is decided by
  // identity, not by name.
  TERef stranger = ResourcePackNewResource("[FOREST]Oak", 1);
  EXPECT_FALSE(P(pack)->ContainsResource(static_cast<TEResource*>(stranger.Get())));
  EXPECT_FALSE(P(pack)->ContainsResource(nullptr));
  EXPECT_EQ(P(pack)->Unload(&manager), S_OK);
  EXPECT_EQ(manager.FindResource("[141]Stone"), nullptr);
}

// A loaded pack's libraries, read from files or built in, answer the manager
// their resources are registered with (their links resolve through it), and
// forget it when the pack unloads or the manager goes first; the library
// neither registers nor unregisters anything itself.
TEST_F(ResourcePackTest, PackLibrariesAnswerTheManagerTheirResourcesAreIn) {
  TempGameFolder folder;
  folder.MakeFolder("RESOURCES");
  {
    TERef library;
    library.Adopt(new TELibrary);
    auto* lib = static_cast<TELibrary*>(library.Get());
    lib->SetName(nullptr, "FOREST");
    TERef r = ResourcePackNewResource("[FOREST]Oak", 1);
    lib->GetResources().Add(r.Get());
    ASSERT_EQ(lib->Save("C:\\RESOURCES\\forest.clb"), S_OK);
  }
  ScopedGameFolder gameFolder("C:\\");
  // The resource and the pack are declared outside the manager's block so that they outlive it,
  // which the check after that block depends on.
  TERef built = ResourcePackNewResource("[141]Stone", -1);
  TERef pack = NewPack();
  {
    TKZResourceManager manager;
    P(pack)->AssignPackNumber(1);
    P(pack)->GetLibraryFileNames().Add("RESOURCES\\forest.clb", 0);
    ASSERT_EQ(P(pack)->GetBuiltInLibrary(13)->AddResource(static_cast<TEResource*>(built.Get()), "Stone"), S_OK);
    ASSERT_EQ(P(pack)->Load(&manager), S_OK);
    TEResource* oak = manager.FindResource("[FOREST]Oak");
    ASSERT_NE(oak, nullptr);
    ASSERT_NE(oak->GetLibrary(), nullptr);
    EXPECT_EQ(oak->GetLibrary()->GetManager(), &manager);
    // Having a manager to resolve links through is not the same as being attached to it: the pack
    // registers the resources, and the library stays unattached.
    EXPECT_FALSE(oak->GetLibrary()->IsAttached());
    auto* stone = static_cast<TEResource*>(built.Get());
    ASSERT_NE(stone->GetLibrary(), nullptr);
    EXPECT_EQ(stone->GetLibrary()->GetManager(), &manager);
    EXPECT_EQ(stone->GetLibrary()->LinkManagerForResolving(&manager), E_FAIL) << "it has one";
    EXPECT_EQ(manager.GetLibraries().GetCount(), 0) << "not the manager's own libraries";

    ASSERT_EQ(P(pack)->Unload(&manager), S_OK);
    EXPECT_EQ(stone->GetLibrary()->GetManager(), nullptr);
    EXPECT_EQ(manager.FindResource("[141]Stone"), nullptr);

    // Loaded again, then the manager goes while the pack still holds it.
    ASSERT_EQ(P(pack)->Load(&manager), S_OK);
    EXPECT_EQ(stone->GetLibrary()->GetManager(), &manager);
  }
  // The pack was never unloaded here, so it is the manager's destruction that must have cleared
  // the pointer; otherwise the library would keep a dangling one.
  EXPECT_EQ(static_cast<TEResource*>(built.Get())->GetLibrary()->GetManager(), nullptr);
  // A linked library that goes first leaves the manager's chain.
  TKZResourceManager other;
  {
    TERef library;
    library.Adopt(new TELibrary);
    ASSERT_EQ(library.As<TELibrary>()->LinkManagerForResolving(&other), S_OK);
  }
}

// Activation of a pack raises the activation count of its render resources
// once, and with the attach-all flag clear that is what attaches them.
TEST_F(ResourcePackTest, ActivationAttachesRenderResourcesOnce) {
  TKZResourceManager manager;
  // With attach-all set, activating the manager could attach the resource by itself and hide what
  // the pack's activation does.
  manager.SetAttachAll(0);
  TREDevice device;
  ASSERT_EQ(manager.AttachDevice(&device), S_OK);
  TKZResourcePack pack;
  TERef render;
  render.Adopt(new TREResource);
  static_cast<TEResource*>(render.Get())->SetName("Render");
  static_cast<TEResource*>(render.Get())->SetId(1);
  // A resource without render state sits in the same pack, so activation also has to cope with
  // entries it cannot attach.
  TERef plain = ResourcePackNewResource("Plain", 2);
  auto* resource = static_cast<TREResource*>(render.Get());
  pack.GetOwnResources().Add(render.Get());
  pack.GetOwnResources().Add(plain.Get());
  ASSERT_EQ(pack.Load(&manager), S_OK);
  ASSERT_EQ(manager.Activate(), S_OK);
  EXPECT_EQ(resource->GetDevice(), nullptr);
  pack.DeactivateResources();  // not active: nothing
  // An unmatched deactivation must not take the count to -1, or the next activation would only
  // bring it back to 0 and attach nothing.
  EXPECT_EQ(resource->GetActivationCount(), 0);
  pack.ActivateResources();
  pack.ActivateResources();
  // The second activation adds nothing, so the count is 1 and the first deactivation already
  // detaches the resource.
  EXPECT_EQ(resource->GetActivationCount(), 1);
  EXPECT_EQ(resource->GetDevice(), &device);
  pack.DeactivateResources();
  pack.DeactivateResources();
  EXPECT_EQ(resource->GetActivationCount(), 0);
  EXPECT_EQ(resource->GetDevice(), nullptr);

  // Unloading an active pack gives its counts back.
  pack.ActivateResources();
  EXPECT_EQ(resource->GetDevice(), &device);
  EXPECT_EQ(pack.Unload(&manager), S_OK);
  EXPECT_EQ(resource->GetActivationCount(), 0);
  EXPECT_EQ(resource->GetDevice(), nullptr);
  // Locals are destroyed in reverse order, so the device goes before the manager and has to be
  // detached while both still exist.
  EXPECT_EQ(manager.DetachDevice(), S_OK);
}
