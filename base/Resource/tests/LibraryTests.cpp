/*
 * Exercises a resource library end to end: saving to and loading from a file, reading data on
 * demand, renaming, and attaching to a manager. Most tests save a small library through the
 * fixture, damage or reload its file, then check what the library and its resources still hold.
 * The tests share one file layout: a 24-byte header with the directory size at byte 12 and the
 * data size at 16, the directory, the data area, and a 16-byte trailer. Data offsets count from
 * the start of the data area. Objects are held by counted references, so several tests depend on
 * what is released first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/Resource/ELibrary.h"
#include "base/Resource/EResource.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EByteOrder.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "testsupport/ByteFixture.h"
#include "testsupport/TempGameFolder.h"

using testsupport::ByteFixture;

namespace {

// Writes the data offset it is told to instead of the real one, so that
// tests can forge directories that point anywhere.
class ForgedOffsetResource : public TEDataResource {
  TE_CLASS_INFO(ForgedOffsetResource, TEDataResource, 0x7FB301)

 public:
  // Only writing is overridden. Reading goes to the base class, so the ordinary code takes in the
  // planted number as the data offset. The write path has to file the same values in the same
  // order as the base class, or the directory would fail for reasons other than the offset.
  void Serialize(TEStorageStream* stream) override {
    if (stream->HasMode(kStorageModeRead)) return TEDataResource::Serialize(stream);
    SerializeFields(stream);
    stream->SerializeInt(forged, 19);
  }
  // Filed as it stands, with no range check, so negative and huge values reach the directory.
  int32_t forged = 0;
};

// The returned reference holds the only count on the new resource, which lets tests check that the
// count is back to 1 after a library or manager lets go. The default id of -1 is the one id a
// manager accepts more than once, so resources made without an id never collide by id.
TERef NewData(const char* name, const std::string& bytes, int32_t id = -1) {
  TERef ref;
  auto* resource = new TEDataResource;
  ref.Adopt(resource);
  resource->SetName(name);
  resource->SetId(id);
  resource->SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
  return ref;
}

// The name is set with a null manager, so nothing is looked up or registered. The library starts
// detached and the returned reference is its only owner.
TERef NewLibrary(const char* name) {
  TERef ref;
  ref.Adopt(new TELibrary);
  static_cast<TELibrary*>(ref.Get())->SetName(nullptr, name);
  return ref;
}

// Neither cast checks the kind, so D may only be used on resources that were created as
// TEDataResource or a class derived from it.
TELibrary* L(const TERef& ref) { return static_cast<TELibrary*>(ref.Get()); }
TEDataResource* D(TEResource* resource) { return static_cast<TEDataResource*>(resource); }

// The length comes from the data size rather than a terminator, so blocks with zero bytes compare
// in full. It copies what the buffer holds now and never triggers a load; the text may therefore
// be left from an earlier use.
std::string Bytes(TEResource* resource) {
  auto* data = D(resource);
  return std::string(reinterpret_cast<const char*>(data->GetData()),
                     static_cast<size_t>(data->GetDataSize()));
}

// Reads four little-endian bytes with no bounds check: the caller has to know that offset + 4 lies
// within the string.
uint32_t Word(const std::string& bytes, size_t offset) { return LoadLE32(bytes.data() + offset); }

// The folder base maps the game's paths to host files, so "C:\\Lib\\System.clb" given to a library
// and "Lib/System.clb" given to the host helpers name the same file.
class LibraryTest : public ::testing::Test, protected testsupport::TempGameFolder {
 protected:
  // Loading a directory has to create the resources it lists, so both classes are registered once,
  // before any test of the suite runs.
  static void SetUpTestSuite() {
    RegisterObjectClass<TEDataResource>();
    RegisterObjectClass<ForgedOffsetResource>();
  }
  void SetUp() override { MakeFolder("Lib"); }

  // A saved library SYSTEM with three resources of the given bytes.
  void SaveThree(const char* path, const std::vector<std::string>& blocks) {
    // Ids and name endings count from 1, so the second block is resource "[SYSTEM]TX\\2" with id 2
    // at list index 1. A failed ASSERT in here leaves only this helper; the calling test runs on.
    TERef library = NewLibrary("SYSTEM");
    int32_t n = 0;
    for (const std::string& block : blocks) {
      const std::string name = "[SYSTEM]TX\\" + std::to_string(++n);
      TERef r = NewData(name.c_str(), block, n);
      ASSERT_EQ(L(library)->AddResource(static_cast<TEResource*>(r.Get()), "unused"), S_OK);
      static_cast<TEResource*>(r.Get())->SetName(name.c_str());  // detached: AddResource kept the name
    }
    ASSERT_EQ(L(library)->Save(path), S_OK);
  }

  // Replaces bytes of a host file in place.
  void Patch(const char* relative, size_t offset, const std::string& bytes) {
    // The replacement has the same length as what it covers, so the sizes and offsets recorded
    // elsewhere in the file stay true. The range check keeps a patch from making the file longer.
    std::string file = HostBytes(relative);
    ASSERT_LE(offset + bytes.size(), file.size());
    file.replace(offset, bytes.size(), bytes);
    MakeFile(relative, file);
  }
};

}  // namespace

// Checks the saved bytes by hand instead of through Load, so an error made alike in writing and
// reading can't cancel out.
TEST_F(LibraryTest, SavedFileHasHeaderDirectoryDataAreaAndTrailer) {
  TERef library = NewLibrary("SYSTEM");
  // The third block begins with a zero byte and needs its explicit length; without it the string
  // would be empty. The long second block makes the distance between offsets clearly visible.
  const std::vector<std::string> blocks = {"first block", std::string(1000, 'x'), std::string("\0\1\2", 3)};
  std::vector<TERef> refs;
  for (size_t i = 0; i < blocks.size(); ++i) {
    refs.push_back(NewData(("[SYSTEM]TX\\" + std::to_string(i)).c_str(), blocks[i]));
    ASSERT_EQ(L(library)->AddResource(static_cast<TEResource*>(refs.back().Get()), "ignored"), S_OK);
  }
  ASSERT_EQ(L(library)->Save("C:\\Lib\\System.clb"), S_OK);
  EXPECT_STREQ(L(library)->GetPath().CStr(), "C:\\Lib\\System.clb");

  const std::string file = HostBytes("Lib/System.clb");
  ASSERT_GE(file.size(), 40u);
  EXPECT_EQ(file.substr(0, 4), std::string("CRL\0", 4));
  EXPECT_EQ(Word(file, 4), 0x405945u);
  EXPECT_EQ(Word(file, 8), 0u);
  const uint32_t directorySize = Word(file, 12);
  const uint32_t dataSize = Word(file, 16);
  EXPECT_EQ(Word(file, 20), 0u);
  // Ties both header sizes to the real file length: 24 bytes of header, the directory, the data
  // area and 16 bytes of trailer, with nothing between them.
  ASSERT_EQ(file.size(), 24u + directorySize + dataSize + 16u);
  const size_t trailer = file.size() - 16;
  EXPECT_EQ(Word(file, trailer), 0xDEADBEEFu);
  EXPECT_EQ(Word(file, trailer + 4), 0xFEEDDEAFu);
  // The checksum covers everything ahead of the trailer, header included, but not the two marker
  // words before it. Any change to those earlier bytes changes this word.
  EXPECT_EQ(Word(file, trailer + 8), ByteFixture::CrcRegister(file.data(), trailer));

  // Every resource recorded where its archive starts in the data area, in
  // the order the directory walk met them.
  const int32_t offsets[3] = {static_cast<TEResource*>(refs[0].Get())->GetDataOffset(),
                              static_cast<TEResource*>(refs[1].Get())->GetDataOffset(),
                              static_cast<TEResource*>(refs[2].Get())->GetDataOffset()};
  // Save writes the offsets back into the live resources. They are relative to the data area, so
  // the first is 0 even though its bytes lie after the header and directory.
  EXPECT_EQ(offsets[0], 0);
  EXPECT_GT(offsets[1], offsets[0]);
  EXPECT_GT(offsets[2], offsets[1]);
  EXPECT_LT(static_cast<uint32_t>(offsets[2]), dataSize);
  for (int i = 0; i < 3; ++i) {
    // File position = 24 + directory size + offset. The stream is given only what remains of the
    // data area, so a wrong size in one archive can't make it read into the trailer.
    const uint8_t* area = reinterpret_cast<const uint8_t*>(file.data()) + 24 + directorySize + offsets[i];
    TEDataReadStream chunk(area, static_cast<int32_t>(dataSize) - offsets[i]);
    TEReadStorageStream reader(&chunk);
    int32_t size = -1;
    reader.SerializeInt(size, 30);
    ASSERT_EQ(size, static_cast<int32_t>(blocks[i].size()));
    std::string bytes(static_cast<size_t>(size), '?');
    reader.SerializeBytes(bytes.data(), size, 31);
    EXPECT_EQ(bytes, blocks[i]);
  }

  // The directory is the library's archive: name, then the resources with
  // their offsets.
  TERef copy = NewLibrary("other");
  ASSERT_EQ(ReadObjectFromMemory(copy.Get(), file.data() + 24, static_cast<int32_t>(directorySize)), S_OK);
  EXPECT_STREQ(L(copy)->GetName().CStr(), "SYSTEM");
  ASSERT_EQ(L(copy)->GetResources().GetCount(), 3);
  EXPECT_EQ(L(copy)->GetResources().GetResource(2)->GetDataOffset(), offsets[2]);
}

// Follows one resource through load, discard and a second load. Changing the file between the
// steps shows exactly when it is read.
TEST_F(LibraryTest, LoadedResourcesReadTheirDataOnlyWhileUsed) {
  SaveThree("C:\\Lib\\System.clb", {"aaaa", "bbbbbbbb", "cccc"});
  TERef library = NewLibrary("x");
  // A relative path goes in, and the library keeps the full path, as the next line checks.
  ASSERT_EQ(L(library)->Load("Lib\\System.clb"), S_OK);
  EXPECT_STREQ(L(library)->GetPath().CStr(), "C:\\Lib\\System.clb");
  EXPECT_STREQ(L(library)->GetName().CStr(), "SYSTEM");
  EXPECT_TRUE(L(library)->HasDataInFile());
  const TEResourceList& resources = L(library)->GetResources();
  ASSERT_EQ(resources.GetCount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    TEResource* r = resources.GetResource(i);
    EXPECT_EQ(r->GetLibrary(), L(library));
    EXPECT_TRUE(r->CanLoad());
    EXPECT_EQ(r->GetDataSize(), 0) << i;
    EXPECT_FALSE(r->IsDataLoaded());
  }
  EXPECT_EQ(resources.GetResource(0)->GetDataOffset(), 0);
  EXPECT_STREQ(resources.GetResource(1)->GetName().CStr(), "[SYSTEM]TX\\2");
  EXPECT_EQ(resources.GetResource(1)->GetId(), 2);

  // Nothing was read at load time: bytes changed on disk now are what the
  // first use reads.
  const std::string file = HostBytes("Lib/System.clb");
  const size_t second = file.find("bbbbbbbb");
  ASSERT_NE(second, std::string::npos);
  // The eight letters are replaced by eight others, so the recorded size and the offsets of the
  // other resources still hold.
  Patch("Lib/System.clb", second, "BBBBBBBB");

  TEResource* r = resources.GetResource(1);
  // Going from 0 to 1 reads the data. The second AddUse only counts, and the data is given up when
  // the count returns to 0.
  EXPECT_EQ(r->AddUse(), 1);
  EXPECT_TRUE(r->IsDataLoaded());
  EXPECT_EQ(Bytes(r), "BBBBBBBB");
  EXPECT_EQ(L(library)->GetOpenCount(), 0);  // the file was given back
  EXPECT_EQ(r->AddUse(), 2);
  EXPECT_EQ(r->ReleaseUse(), 1);
  EXPECT_EQ(r->ReleaseUse(), 0);
  EXPECT_FALSE(r->IsDataLoaded());
  EXPECT_EQ(Bytes(r), "BBBBBBBB");  // kept
  const uint8_t* block = D(r)->GetData();

  Patch("Lib/System.clb", second, "b2b2b2b2");
  // The earlier bytes were still in the buffer, but the resource no longer counted as loaded, so
  // this first use reads the file again and picks up the new text.
  EXPECT_EQ(r->AddUse(), 1);
  EXPECT_EQ(Bytes(r), "b2b2b2b2");
  EXPECT_EQ(D(r)->GetData(), block);  // same size: the buffer is reused
  // Using one resource loads that one alone: its neighbour is still empty.
  EXPECT_EQ(Bytes(resources.GetResource(0)), "");
}

// A library's use count stands for one use of each of its resources, taken when the count leaves 0
// and given back when it returns there.
TEST_F(LibraryTest, LibraryUseLoadsAndDiscardsEveryResource) {
  SaveThree("C:\\Lib\\A.clb", {"1", "22", "333"});
  TERef library = NewLibrary("x");
  ASSERT_EQ(L(library)->Load("C:\\Lib\\A.clb"), S_OK);
  const TEResourceList& resources = L(library)->GetResources();
  // A marker value: the library's first use has to reset it to 0.
  resources.GetResource(0)->SetSpareWord(0, 9);
  EXPECT_EQ(L(library)->AddUse(), 1);
  EXPECT_TRUE(L(library)->GetFlags() & TELibrary::kFlagInUse);
  EXPECT_EQ(resources.GetResource(0)->GetSpareWord(0), 0);
  EXPECT_EQ(Bytes(resources.GetResource(2)), "333");
  EXPECT_EQ(L(library)->AddUse(), 2);
  // The library's second use is not passed on. Otherwise a resource would stand at 2 here, and
  // giving back a single use per resource at the end would leave its data loaded.
  EXPECT_EQ(resources.GetResource(2)->GetUseCount(), 1);
  EXPECT_EQ(L(library)->ReleaseUse(), 1);
  EXPECT_EQ(L(library)->ReleaseUse(), 0);
  EXPECT_FALSE(L(library)->GetFlags() & TELibrary::kFlagInUse);
  for (int32_t i = 0; i < 3; ++i) EXPECT_FALSE(resources.GetResource(i)->IsDataLoaded());
  // An extra release at 0 stays at 0, so the count can't go negative and swallow the next AddUse.
  EXPECT_EQ(L(library)->ReleaseUse(), 0);

  // A resource added while in use gets a use; one removed gives it back.
  EXPECT_EQ(L(library)->AddUse(), 1);
  TERef extra = NewData("extra", "e");
  ASSERT_EQ(L(library)->AddResource(static_cast<TEResource*>(extra.Get()), "extra"), S_OK);
  EXPECT_EQ(static_cast<TEResource*>(extra.Get())->GetUseCount(), 1);
  ASSERT_EQ(L(library)->RemoveResource(static_cast<TEResource*>(extra.Get())), S_OK);
  EXPECT_EQ(static_cast<TEResource*>(extra.Get())->GetUseCount(), 0);
  EXPECT_EQ(static_cast<TEResource*>(extra.Get())->GetLibrary(), nullptr);
  // Only the test's own reference is left: the library gave back its count along with the use.
  EXPECT_EQ(extra->GetRefCount(), 1);
}

// The file being written is also the source of the data not yet loaded. All of it has to be in
// memory before the file is overwritten, or the two unread blocks would be lost.
TEST_F(LibraryTest, SavingOverTheLoadedFileKeepsEveryResourcesData) {
  SaveThree("C:\\Lib\\System.clb", {"alpha", std::string(5000, 'm'), "omega"});
  TERef library = NewLibrary("x");
  ASSERT_EQ(L(library)->Load("C:\\Lib\\System.clb"), S_OK);
  L(library)->GetResources().GetResource(0)->AddUse();  // one already loaded, two not
  ASSERT_EQ(L(library)->Save("C:\\Lib\\System.clb"), S_OK);
  EXPECT_FALSE(L(library)->HasDataInFile());
  // This resource was never used by the test, so its 5000 bytes can only have been pulled in by
  // the save.
  EXPECT_EQ(Bytes(L(library)->GetResources().GetResource(1)), std::string(5000, 'm'));

  // A second library reads the file afresh, which checks what is on disk apart from what the first
  // one holds in memory.
  TERef reloaded = NewLibrary("y");
  ASSERT_EQ(L(reloaded)->Load("C:\\Lib\\System.clb"), S_OK);
  L(reloaded)->AddUse();
  const TEResourceList& resources = L(reloaded)->GetResources();
  ASSERT_EQ(resources.GetCount(), 3);
  EXPECT_EQ(Bytes(resources.GetResource(0)), "alpha");
  EXPECT_EQ(Bytes(resources.GetResource(1)), std::string(5000, 'm'));
  EXPECT_EQ(Bytes(resources.GetResource(2)), "omega");
  L(reloaded)->ReleaseUse();
}

TEST_F(LibraryTest, SaveReportsFailuresAndKeepsTheOldFileWhenDataCannotBePulled) {
  SaveThree("C:\\Lib\\System.clb", {"one", "two", "three"});
  TERef library = NewLibrary("x");
  ASSERT_EQ(L(library)->Load("C:\\Lib\\System.clb"), S_OK);
  EXPECT_TRUE(Failed(L(library)->Save("C:\\Missing\\Folder\\Out.clb")));
  EXPECT_TRUE(Failed(L(library)->Save(nullptr)));

  // The source file loses its data area: nothing can be pulled, so a save
  // fails before touching any file and the library still reads from its file.
  const std::string original = HostBytes("Lib/System.clb");
  // Keeps the header and the whole directory but no data. Load needs only those two parts and
  // succeeds; the loss shows when data is asked for.
  ByteFixture cut;
  cut.Bytes(original.data(), 24 + Word(original, 12));
  MakeFile("Lib/System.clb", cut.String());
  TERef fresh = NewLibrary("y");
  ASSERT_EQ(L(fresh)->Load("C:\\Lib\\System.clb"), S_OK);
  // The target gets known contents first, so that any write to it by the failing save would show.
  MakeFile("Lib/Target.clb", cut.String());
  EXPECT_EQ(L(fresh)->Save("C:\\Lib\\Target.clb"), E_FAIL);
  EXPECT_EQ(HostBytes("Lib/Target.clb"), cut.String());
  EXPECT_TRUE(L(fresh)->HasDataInFile());
  for (int32_t i = 0; i < 3; ++i) {
    TEResource* r = L(fresh)->GetResources().GetResource(i);
    // A save that fails while pulling data must leave the resources as they were: still naming
    // their place in the file, and with no use left behind that would keep their data loaded.
    EXPECT_NE(r->GetDataOffset(), -1);
    EXPECT_EQ(r->GetUseCount(), 0);
  }
}

TEST_F(LibraryTest, LoadDataFailsWithEmptyDataWhenTheFileIsGoneOrDamaged) {
  SaveThree("C:\\Lib\\System.clb", {"one", "two", "three"});
  TERef library = NewLibrary("x");
  ASSERT_EQ(L(library)->Load("C:\\Lib\\System.clb"), S_OK);
  TEResource* r = L(library)->GetResources().GetResource(2);

  // The data chunk claims more bytes than follow.
  const std::string file = HostBytes("Lib/System.clb");
  // The file position of this resource's archive. The search below starts here so that it can't
  // match bytes in the directory or an earlier block.
  const size_t at = 24 + Word(file, 12) + static_cast<size_t>(r->GetDataOffset());
  ASSERT_EQ(r->LoadData(), S_OK);
  EXPECT_EQ(Bytes(r), "three");
  r->DiscardData();
  // The size (30) is filed just before the bytes (31).
  const size_t bytesAt = file.find("three", at);
  ASSERT_NE(bytesAt, std::string::npos);
  // Confirms that the four bytes ahead of the text really are its length, 5 for "three", before
  // they are overwritten.
  ASSERT_EQ(Word(file, bytesAt - 4), 5u);
  // The bytes FF FF 00 00 read as 65535 in little-endian order, far more than the few bytes left
  // in this small file.
  Patch("Lib/System.clb", bytesAt - 4, std::string("\xFF\xFF\0\0", 4));
  EXPECT_EQ(r->LoadData(), E_FAIL);
  EXPECT_EQ(D(r)->GetDataSize(), 0);
  EXPECT_TRUE(r->IsDataLoaded());  // not retried until discarded
  EXPECT_TRUE(r->HasLoadFailed());
  // The file is given back on the failure path too. A count left here would keep it open.
  EXPECT_EQ(L(library)->GetOpenCount(), 0);

  std::remove(Host("Lib/System.clb").c_str());
  TEResource* first = L(library)->GetResources().GetResource(0);
  // The count rises to 1 although nothing could be read: AddUse doesn't report the failure, so a
  // caller has to ask HasLoadFailed.
  EXPECT_EQ(first->AddUse(), 1);
  EXPECT_TRUE(first->HasLoadFailed());
  EXPECT_EQ(D(first)->GetDataSize(), 0);
  EXPECT_EQ(L(library)->GetOpenCount(), 0);
}

TEST_F(LibraryTest, ForgedDataOffsetsNeverReadOutsideTheDataArea) {
  TERef library = NewLibrary("F");
  // 3 is the first offset past the end, 1 << 20 lies far beyond the file, and 0x7FFFFFFF would
  // overflow 32 bits as soon as the start of the data area is added. The negative one tests the
  // directory reader instead of the data loader.
  const int32_t forged[] = {3, 1 << 20, 0x7FFFFFFF, -5};  // the data area holds 3 bytes
  std::vector<TERef> refs;
  for (int32_t offset : forged) {
    TERef ref;
    auto* r = new ForgedOffsetResource;
    ref.Adopt(r);
    r->forged = offset;
    r->SetName(("[F]" + std::to_string(offset)).c_str());
    L(library)->GetResources().Add(r);
    refs.push_back(ref);
  }
  TEMemoryStream directory;
  ASSERT_EQ(L(library)->WriteDirectory(&directory), S_OK);
  ByteFixture file;
  // The header is built by hand with only the directory size filled in. Its data size stays 0
  // although three bytes follow the directory, and there is no trailer; Load accepts both.
  file.Tag("CRL")
      .U8(0)
      .LE32(TELibrary::kClassId)
      .LE32(0)
      .LE32(static_cast<uint32_t>(directory.GetSize()))
      .LE32(0)
      .LE32(0);
  file.Bytes(directory.GetBuffer(), static_cast<size_t>(directory.GetSize()));
  file.Zeros(3);
  MakeFile("Lib/Forged.clb", file.String());

  TERef loaded = NewLibrary("x");
  ASSERT_EQ(L(loaded)->Load("C:\\Lib\\Forged.clb"), S_OK);
  const TEResourceList& resources = L(loaded)->GetResources();
  ASSERT_EQ(resources.GetCount(), 4);
  EXPECT_EQ(resources.GetResource(3)->GetDataOffset(), -1);  // negative: not in the file
  EXPECT_FALSE(resources.GetResource(3)->CanLoad());
  // Stops before the fourth resource, whose negative offset left it unable to load at all. The
  // other three look loadable and have to fail when read, with no data and the file given back.
  for (int32_t i = 0; i < 3; ++i) {
    TEResource* r = resources.GetResource(i);
    ASSERT_TRUE(r->CanLoad());
    EXPECT_EQ(r->LoadData(), E_FAIL) << forged[i];
    EXPECT_EQ(r->GetDataSize(), 0);
    EXPECT_EQ(L(loaded)->GetOpenCount(), 0);
  }
}

TEST_F(LibraryTest, LoadChecksTheHeaderAgainstTheFile) {
  SaveThree("C:\\Lib\\Good.clb", {"a", "b", "c"});
  const std::string good = HostBytes("Lib/Good.clb");
  const uint32_t directorySize = Word(good, 12);

  // Only the directory size counts: another tag still loads.
  {
    ByteFixture f;
    // Changes the tag, the class id and the data size, and leaves bytes 12 to 15 alone. All three
    // resources are still found.
    f.Bytes(good.data(), good.size()).PatchU8(0, 'X').PatchLE32(4, 0).PatchLE32(16, 12345);
    MakeFile("Lib/Tag.clb", f.String());
    TERef library = NewLibrary("x");
    EXPECT_EQ(L(library)->Load("C:\\Lib\\Tag.clb"), S_OK);
    EXPECT_EQ(L(library)->GetResources().GetCount(), 3);
  }

  struct Case {
    const char* what;
    uint32_t directorySize;
    size_t keep;  // bytes of the file kept
  };
  // The sizes cover distinct ways to go wrong: 0x80000000 is negative as a signed 32-bit number,
  // and 0x7FFFFFFF overflows when the 24 header bytes are added. The cuts remove part of the
  // header, all of the file, or half of a directory whose size field is still right.
  const Case cases[] = {
      {"directory past the end", directorySize + 1000, good.size()},
      {"negative directory size", 0x80000000u, good.size()},
      {"huge directory size", 0x7FFFFFFFu, good.size()},
      {"empty directory", 0, good.size()},
      {"short header", directorySize, 10},
      {"no bytes at all", directorySize, 0},
      {"directory cut short", directorySize, 24 + directorySize / 2},
  };
  for (const Case& c : cases) {
    ByteFixture f;
    f.Bytes(good.data(), good.size());
    // The size field occupies bytes 12 to 15, so patching it only matters when at least 16 bytes
    // survive the cut.
    if (c.keep >= 16) f.PatchLE32(12, c.directorySize);
    f.Truncate(c.keep);
    MakeFile("Lib/Bad.clb", f.String());
    TERef library = NewLibrary("KEEP");
    TERef kept = NewData("[KEEP]r", "r");
    L(library)->AddResource(static_cast<TEResource*>(kept.Get()), "r");
    EXPECT_TRUE(Failed(L(library)->Load("C:\\Lib\\Bad.clb"))) << c.what;
  }

  // A missing file returns the open failure; the library keeps its
  // resources and only its path changes.
  TERef library = NewLibrary("KEEP");
  TERef kept = NewData("[KEEP]r", "r");
  L(library)->AddResource(static_cast<TEResource*>(kept.Get()), "r");
  EXPECT_TRUE(Failed(L(library)->Load("C:\\Lib\\Missing.clb")));
  EXPECT_STREQ(L(library)->GetPath().CStr(), "C:\\Lib\\Missing.clb");
  EXPECT_EQ(L(library)->GetResources().GetCount(), 1);
  EXPECT_FALSE(L(library)->HasDataInFile());
}

// A load that fails after opening the file must undo everything. Path, data start and directory
// belong together: the old offsets used with the new path or start would read the wrong bytes.
TEST_F(LibraryTest, ARefusedReloadLeavesTheLibraryReadingItsOwnFile) {
  SaveThree("C:\\Lib\\System.clb", {"aaaa", std::string(300, 'b'), "cc"});
  // Every block differs in length and content from its counterpart in System.clb, so the bytes
  // read tell which file they came from.
  SaveThree("C:\\Lib\\Other.clb", {"zzzzzzzzzz", std::string(900, 'y'), "xxxxx"});
  const std::string other = HostBytes("Lib/Other.clb");
  const uint32_t directorySize = Word(other, 12);
  ByteFixture pastEnd, unreadable, damagedInside;
  // The directory is said to be as long as the whole file; counted from byte 24, it ends 24 bytes
  // past the end.
  pastEnd.Bytes(other.data(), other.size()).PatchLE32(12, static_cast<uint32_t>(other.size()));
  // The size of 8 fits the file exactly, so the size check passes and the failure has to come from
  // reading the eight FF bytes.
  unreadable.Bytes(other.data(), 24).Fill(0xFF, 8).PatchLE32(12, 8);
  // The root directory reads; the last resource's values lie past the cut.
  damagedInside.Bytes(other.data(), other.size()).PatchLE32(12, directorySize - 6);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {{"directory past the end", pastEnd.String()},
               {"unreadable directory", unreadable.String()},
               {"directory damaged inside", damagedInside.String()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeFile("Lib/Bad.clb", c.bytes);
    TERef library = NewLibrary("x");
    ASSERT_EQ(L(library)->Load("C:\\Lib\\System.clb"), S_OK);
    // Remembered before the refused load, as resource offsets are turned into file positions from
    // this value.
    const int32_t dataStart = L(library)->GetDataStart();
    EXPECT_TRUE(Failed(L(library)->Load("C:\\Lib\\Bad.clb")));
    EXPECT_STREQ(L(library)->GetPath().CStr(), "C:\\Lib\\System.clb");
    EXPECT_EQ(L(library)->GetDataStart(), dataStart);
    EXPECT_STREQ(L(library)->GetName().CStr(), "SYSTEM");
    // The data still comes from the file the directory was read from.
    L(library)->AddUse();
    const TEResourceList& resources = L(library)->GetResources();
    ASSERT_EQ(resources.GetCount(), 3);
    EXPECT_EQ(Bytes(resources.GetResource(0)), "aaaa");
    EXPECT_EQ(Bytes(resources.GetResource(1)), std::string(300, 'b'));
    EXPECT_EQ(Bytes(resources.GetResource(2)), "cc");
    L(library)->ReleaseUse();
  }

  // A good file loads over the old one: the data then comes from it.
  TERef library = NewLibrary("x");
  ASSERT_EQ(L(library)->Load("C:\\Lib\\System.clb"), S_OK);
  ASSERT_EQ(L(library)->Load("C:\\Lib\\Other.clb"), S_OK);
  L(library)->AddUse();
  EXPECT_EQ(Bytes(L(library)->GetResources().GetResource(1)), std::string(900, 'y'));
  L(library)->ReleaseUse();
}

// Attaching directly and adding through the manager are two ways in, and only the second puts the
// library in the manager's list. The manager has to detach both kinds when it goes, or the first
// would keep a pointer to freed memory.
TEST_F(LibraryTest, ALibraryAttachedByItselfIsDetachedWhenTheManagerGoesFirst) {
  TERef solo = NewLibrary("SOLO");
  TERef listed = NewLibrary("LISTED");
  TERef a = NewData("a", "1", 71);
  TERef b = NewData("b", "2", 72);
  ASSERT_EQ(L(solo)->AddResource(static_cast<TEResource*>(a.Get()), "a"), S_OK);
  ASSERT_EQ(L(listed)->AddResource(static_cast<TEResource*>(b.Get()), "b"), S_OK);
  TERef manager;
  manager.Adopt(new TEResourceManager);
  auto* m = static_cast<TEResourceManager*>(manager.Get());
  ASSERT_EQ(L(solo)->AttachToManager(m), S_OK);
  ASSERT_EQ(m->AddLibrary("LISTED", L(listed)), S_OK);
  EXPECT_EQ(m->FindResourceById(71), a.Get());
  EXPECT_EQ(m->GetLibraries().GetCount(), 1);  // only the added one is listed
  // Drops the only reference, so the manager is destroyed here while both libraries live on.
  manager.ReleaseRef();
  for (TELibrary* library : {L(solo), L(listed)}) {
    EXPECT_FALSE(library->IsAttached()) << library->GetName().CStr();
    EXPECT_EQ(library->GetManager(), nullptr);
    EXPECT_EQ(library->GetRegistered().GetCount(), 0);
  }
  EXPECT_FALSE(static_cast<TEResource*>(a.Get())->IsAttached());
  // Neither calls into the freed manager now.
  EXPECT_EQ(L(solo)->DetachFromManager(), E_FAIL);
  // The libraries go last on purpose: their destruction must not reach for the manager either.
  solo.ReleaseRef();
  listed.ReleaseRef();
}

TEST_F(LibraryTest, AnUnreadableDirectoryChangesNothingAndAnEmptyOneEmptiesTheLibrary) {
  ByteFixture garbage;
  garbage.Tag("CRL").U8(0).LE32(TELibrary::kClassId).LE32(0).LE32(8).LE32(0).LE32(0).Fill(0xFF, 8);
  MakeFile("Lib/Garbage.clb", garbage.String());
  TERef library = NewLibrary("KEEP");
  TERef kept = NewData("[KEEP]r", "r");
  L(library)->AddResource(static_cast<TEResource*>(kept.Get()), "r");
  EXPECT_EQ(L(library)->Load("C:\\Lib\\Garbage.clb"), E_FAIL);
  EXPECT_STREQ(L(library)->GetName().CStr(), "KEEP");
  EXPECT_EQ(L(library)->GetResources().GetCount(), 1);
  EXPECT_FALSE(L(library)->HasDataInFile());

  // A library archive without resources replaces the old ones by none.
  TERef empty = NewLibrary("EMPTY");
  TEMemoryStream directory;
  ASSERT_EQ(L(empty)->WriteDirectory(&directory), S_OK);
  // Writing leaves the stream at its end, so it has to be rewound before the directory can be read
  // back.
  directory.SetPosition(0);
  ASSERT_EQ(L(library)->ReadDirectory(&directory), S_OK);
  EXPECT_STREQ(L(library)->GetName().CStr(), "EMPTY");
  EXPECT_EQ(L(library)->GetResources().GetCount(), 0);
  EXPECT_EQ(static_cast<TEResource*>(kept.Get())->GetLibrary(), nullptr);
}

// Cuts the file at every third length, through header, directory, data and trailer. A cut past the
// directory still loads, and each resource then has either its whole block (4, 300 or 2 bytes) or
// none, never a part.
TEST_F(LibraryTest, TruncatedFilesNeverCrashTheLoader) {
  SaveThree("C:\\Lib\\Good.clb", {"aaaa", std::string(300, 'b'), "cc"});
  const std::string good = HostBytes("Lib/Good.clb");
  for (size_t n = 0; n < good.size(); n += 3) {
    ByteFixture f;
    f.Bytes(good.data(), n);
    MakeFile("Lib/Cut.clb", f.String());
    TERef library = NewLibrary("x");
    if (Succeeded(L(library)->Load("C:\\Lib\\Cut.clb"))) {
      L(library)->AddUse();
      for (int32_t i = 0; i < L(library)->GetResources().GetCount(); ++i) {
        const int32_t size = L(library)->GetResources().GetResource(i)->GetDataSize();
        EXPECT_TRUE(size == 0 || size == 4 || size == 300 || size == 2) << n;
      }
      L(library)->ReleaseUse();
    }
  }
}

TEST_F(LibraryTest, AddResourcePrefixesTheLibraryNameOnlyWhenAttached) {
  // Declared before the library, so it is destroyed after it: locals go in reverse order.
  TEResourceManager manager;
  TERef library = NewLibrary("SYSTEM");
  ASSERT_EQ(manager.AddLibrary("SYSTEM", L(library)), S_OK);
  TERef tex = NewData("TX\\5", "t", 5);
  ASSERT_EQ(L(library)->AddResource(static_cast<TEResource*>(tex.Get()), "TX\\5"), S_OK);
  EXPECT_STREQ(static_cast<TEResource*>(tex.Get())->GetName().CStr(), "[SYSTEM]TX\\5");
  EXPECT_EQ(manager.FindResource("[SYSTEM]TX\\5"), tex.Get());
  EXPECT_EQ(L(library)->GetRegistered().GetCount(), 1);
  EXPECT_TRUE(L(library)->GetFlags() & TELibrary::kFlagModified);
  // The resource is in the library already. A second add is refused and must not rename or
  // register it again.
  EXPECT_EQ(L(library)->AddResource(static_cast<TEResource*>(tex.Get()), "again"), E_FAIL);
  EXPECT_EQ(L(library)->AddResource(nullptr, "x"), E_FAIL);

  // A duplicate id is refused by the manager: the resource stays in the
  // library, unregistered.
  TERef twin = NewData("TX\\6", "t", 5);
  ASSERT_EQ(L(library)->AddResource(static_cast<TEResource*>(twin.Get()), "TX\\6"), S_OK);
  EXPECT_EQ(L(library)->GetResources().GetCount(), 2);
  EXPECT_EQ(L(library)->GetRegistered().GetCount(), 1);
  EXPECT_FALSE(static_cast<TEResource*>(twin.Get())->IsAttached());
  EXPECT_EQ(L(library)->UnregisterFromManager(static_cast<TEResource*>(twin.Get())), E_FAIL);

  ASSERT_EQ(L(library)->RemoveResource(static_cast<TEResource*>(tex.Get())), S_OK);
  EXPECT_EQ(manager.FindResource("[SYSTEM]TX\\5"), nullptr);
  EXPECT_EQ(L(library)->RemoveResource(static_cast<TEResource*>(tex.Get())), E_FAIL);
  // The library and the manager's tables have all let go; only the test's reference remains.
  EXPECT_EQ(tex->GetRefCount(), 1);

  TERef detached = NewLibrary("OTHER");
  TERef loose = NewData("TX\\1", "l");
  ASSERT_EQ(L(detached)->AddResource(static_cast<TEResource*>(loose.Get()), "TX\\1"), S_OK);
  EXPECT_STREQ(static_cast<TEResource*>(loose.Get())->GetName().CStr(), "TX\\1");

  // Also clears the twin, which the manager never registered: being in the library and being
  // registered are separate states.
  L(library)->RemoveAllResources();
  EXPECT_EQ(L(library)->GetResources().GetCount(), 0);
  EXPECT_EQ(static_cast<TEResource*>(twin.Get())->GetLibrary(), nullptr);
  EXPECT_EQ(twin->GetRefCount(), 1);
}

TEST_F(LibraryTest, SetNameRenamesEveryResourceThroughTheManager) {
  TEResourceManager manager;
  TERef library = NewLibrary("FIRST");
  std::vector<TERef> refs;
  for (const char* name : {"A", "B", "C"}) {
    refs.push_back(NewData(name, name));
    ASSERT_EQ(L(library)->AddResource(static_cast<TEResource*>(refs.back().Get()), name), S_OK);
    // A detached library adds no prefix, so the full name is set by hand. Attaching under the same
    // name "FIRST" then registers these names unchanged.
    static_cast<TEResource*>(refs.back().Get())->SetName((std::string("[FIRST]") + name).c_str());
  }
  ASSERT_EQ(manager.AddLibrary("FIRST", L(library)), S_OK);
  // A name the manager already holds cannot be taken.
  TERef blocker = NewData("[SECOND]C", "x");
  ASSERT_EQ(manager.RegisterResource(static_cast<TEResource*>(blocker.Get()), "[SECOND]C", -1), S_OK);

  // Each resource is renamed through the manager on its own. "[SECOND]C" is taken, so that
  // resource keeps "[FIRST]C", while the library and the other two still change.
  L(library)->SetName(&manager, "SECOND");
  EXPECT_STREQ(L(library)->GetName().CStr(), "SECOND");
  EXPECT_STREQ(static_cast<TEResource*>(refs[0].Get())->GetName().CStr(), "[SECOND]A");
  EXPECT_STREQ(static_cast<TEResource*>(refs[1].Get())->GetName().CStr(), "[SECOND]B");
  EXPECT_STREQ(static_cast<TEResource*>(refs[2].Get())->GetName().CStr(), "[FIRST]C");
  EXPECT_EQ(manager.FindResource("[SECOND]A"), refs[0].Get());
  EXPECT_EQ(manager.FindResource("[FIRST]A"), nullptr);

  // Without a manager the names are set directly; a name without brackets
  // gets the prefix.
  TERef plain = NewLibrary("P");
  TERef bare = NewData("bare", "b");
  L(plain)->AddResource(static_cast<TEResource*>(bare.Get()), "bare");
  L(plain)->SetName(nullptr, "Q");
  EXPECT_STREQ(static_cast<TEResource*>(bare.Get())->GetName().CStr(), "[Q]bare");
  // A null name counts as an empty one: the text between the brackets is replaced and the brackets
  // stay, giving "[]bare".
  L(plain)->SetName(nullptr, nullptr);
  EXPECT_STREQ(L(plain)->GetName().CStr(), "");
  EXPECT_STREQ(static_cast<TEResource*>(bare.Get())->GetName().CStr(), "[]bare");
}

// Activation and attachment are independent: the library goes active and back without any manager.
// Repeating a step, or undoing one not taken, returns E_FAIL.
TEST_F(LibraryTest, StateTransitionsRefuseRepeats) {
  TEResourceManager manager;
  TERef library = NewLibrary("S");
  EXPECT_EQ(L(library)->Deactivate(), E_FAIL);
  EXPECT_EQ(L(library)->Activate(), S_OK);
  EXPECT_EQ(L(library)->Activate(), E_FAIL);
  EXPECT_EQ(L(library)->Deactivate(), S_OK);
  EXPECT_EQ(L(library)->DetachFromManager(), E_FAIL);
  EXPECT_EQ(L(library)->AttachToManager(&manager), S_OK);
  EXPECT_EQ(L(library)->AttachToManager(&manager), E_FAIL);
  // Attaching has to leave the manager's use count balanced. A count left above 0 would hold later
  // registrations in the pending list with their links unresolved.
  EXPECT_EQ(manager.GetUseCount(), 0);
  EXPECT_EQ(L(library)->DetachFromManager(), S_OK);
  EXPECT_EQ(L(library)->GetManager(), nullptr);
  EXPECT_EQ(L(library)->AttachToManager(nullptr), E_FAIL);
}

TEST_F(LibraryTest, ReadingTheDirectoryOfAnAttachedLibraryReRegistersItsResources) {
  SaveThree("C:\\Lib\\System.clb", {"1", "2", "3"});
  TEResourceManager manager;
  TERef library = NewLibrary("SYSTEM");
  TERef old = NewData("[SYSTEM]OLD", "o");
  L(library)->AddResource(static_cast<TEResource*>(old.Get()), "OLD");
  ASSERT_EQ(manager.AddLibrary("SYSTEM", L(library)), S_OK);
  EXPECT_NE(manager.FindResource("[SYSTEM]OLD"), nullptr);

  // Loading replaces the resources of an attached library: the old one leaves the manager, the
  // three new ones are registered, and the library stays attached throughout.
  ASSERT_EQ(L(library)->Load("C:\\Lib\\System.clb"), S_OK);
  EXPECT_EQ(manager.FindResource("[SYSTEM]OLD"), nullptr);
  EXPECT_EQ(static_cast<TEResource*>(old.Get())->GetLibrary(), nullptr);
  EXPECT_EQ(old->GetRefCount(), 1);
  EXPECT_TRUE(L(library)->IsAttached());
  EXPECT_EQ(L(library)->GetRegistered().GetCount(), 3);
  TEResource* second = manager.FindResource("[SYSTEM]TX\\2");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->AddUse(), 1);
  EXPECT_EQ(Bytes(second), "2");
}

// The resource outlives its library because the test holds a reference. The library has to clear
// the back pointer as it goes, or the checks after the inner scope would follow a dangling one.
TEST_F(LibraryTest, DestroyedLibraryLeavesNoPointerInItsResources) {
  TERef kept = NewData("[L]kept", "k");
  {
    TERef library = NewLibrary("L");
    L(library)->AddResource(static_cast<TEResource*>(kept.Get()), "kept");
    EXPECT_EQ(static_cast<TEResource*>(kept.Get())->GetLibrary(), library.Get());
  }
  EXPECT_EQ(static_cast<TEResource*>(kept.Get())->GetLibrary(), nullptr);
  EXPECT_FALSE(static_cast<TEResource*>(kept.Get())->CanLoad());
}

TEST(LibraryFile, FileTypeAndFilter) {
  TELibrary library;
  EXPECT_EQ(library.GetClassId(), 0x405945u);
  EXPECT_TRUE(library.IsKindOfName("TELibrary"));
  EXPECT_STREQ(library.GetName().CStr(), "noname");
  EXPECT_STREQ(library.GetFileExtension(), ".clb");
  EXPECT_STREQ(library.GetFileFilter(), "Library (*.clb)|*.clb");
  struct Case {
    const char* path;
    bool mine;
  };
  // Only the end of the path counts, without regard to case: ".Clb" alone matches, while
  // "x.clb.bak" and "x.clbx" do not. Null and empty paths are refused.
  const Case cases[] = {
      {"C:\\DATA\\SYSTEM.CLB", true},
      {"system.clb", true},
      {"C:\\DATA\\SYSTEM", false},
      {"x.clbx", false},
      {"x.clb.bak", false},
      {"", false},
      {nullptr, false},
      {".Clb", true},
  };
  for (const Case& c : cases) EXPECT_EQ(library.IsMyFileType(c.path), c.mine) << (c.path ? c.path : "null");
}

TEST(LibraryFile, ContentFileNamesStayInsideTheGameFolder) {
  struct Case {
    const char* name;
    bool safe;
  };
  // Names are judged part by part, so "a..b" passes while a part that is just dots is refused.
  // Windows drops trailing dots and spaces from a name, which is why ".. " is treated like "..".
  // "C:System.clb" has no slash but still names a drive, so it is refused as well, whereas a
  // leading ".\\" stays in the folder.
  const Case cases[] = {
      {"Data\\System.clb", true},
      {"System.clb", true},
      {"a..b\\c.clb", true},
      {"..\\System.clb", false},
      {"Data\\..\\..\\x", false},
      {"Data/../x", false},
      {"C:\\System.clb", false},
      {"C:System.clb", false},
      {"\\System.clb", false},
      {"/etc/passwd", false},
      {"Data\\...\\x", false},
      {"Data\\.. \\x", false},
      {"", false},
      {nullptr, false},
      {"..", false},
      {".\\System.clb", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeContentFileName(c.name), c.safe) << (c.name ? c.name : "null");
}
