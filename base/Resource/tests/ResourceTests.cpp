/*
 * Checks data resources, resource lists and their memory counters by building objects, running one
 * operation and comparing the visible state. The archive tests follow one path: ResourceMakeData
 * builds an object, a writer stream serializes it into a memory stream, Complete ends the writing,
 * and after a rewind to position 0 a reader fills a second object. Some tests write or read single
 * numbered properties by hand, so that the stored layout is pinned and not just the round trip.
 * The fixture registers the classes once for the whole suite, while the plain counter test works
 * without it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Object/EObjectList.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/EResource.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "testsupport/TempGameFolder.h"

namespace {

// A resource class with a size of its own and a memory usage.
class SizedResource : public TEDataResource {
  TE_CLASS_INFO(SizedResource, TEDataResource, 0x7FB101)

 public:
  int32_t GetMemoryUsage() override { return usage; }
  // Set directly by a test, so the amount a list must add up is known exactly.
  int32_t usage = 0;
};

// Registered, archivable, but not a resource.
class NotAResource : public TEObject {
  TE_CLASS_INFO(NotAResource, TEObject, 0x7FB1FE)
};

// A null name or second name skips its setter, leaving that text as a fresh object has it, while
// "" still goes through SetName. The bytes come as a std::string with its own length, so a zero
// byte does not end them.
TERef ResourceMakeData(const char* name = "", const char* second = nullptr, const std::string& bytes = "") {
  TERef ref;
  auto* resource = new TEDataResource;
  // From here ref keeps the object, and the raw pointer is only a shortcut for the setters below.
  ref.Adopt(resource);
  if (name) resource->SetName(name);
  if (second) resource->SetSecondName(second);
  // Runs for empty bytes too, with size 0; the first test expects a null data pointer after that.
  resource->SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
  return ref;
}

// The cast is unchecked, so ref must hold a TEDataResource or a class derived from it.
// NotAResource would not qualify.
TEDataResource* Data(const TERef& ref) { return static_cast<TEDataResource*>(ref.Get()); }

// Takes the length from GetDataSize instead of searching for a terminator, so blocks with zero
// bytes inside compare in full.
std::string Bytes(const TEDataResource* resource) {
  return std::string(reinterpret_cast<const char*>(resource->GetData()),
                     static_cast<size_t>(const_cast<TEDataResource*>(resource)->GetDataSize()));
}

class ResourceTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The list test reads back objects it did not
  // create itself, so their classes have to be known by then.
  static void SetUpTestSuite() {
    RegisterObjectClass<TEDataResource>();
    RegisterObjectClass<SizedResource>();
    RegisterObjectClass<NotAResource>();
  }
};

}  // namespace

TEST_F(ResourceTest, NewDataResourceAndItsClassAnswers) {
  // The null name matters: the checks for empty texts below would otherwise see the result of
  // SetName("") and not an untouched object.
  TERef ref = ResourceMakeData(nullptr);
  TEDataResource* r = Data(ref);
  EXPECT_EQ(r->GetClassId(), 0x400032u);
  EXPECT_EQ(r->GetBaseClassId(), 0x923434u);
  EXPECT_STREQ(r->GetClassName(), "TEDataResource");
  for (uint32_t id : {0x400032u, 0x923434u, 0x400009u}) EXPECT_TRUE(r->IsKindOf(id)) << std::hex << id;
  EXPECT_FALSE(r->IsKindOf(0x904954u));
  // "teresource" differs in case from the other spellings on purpose: names of classes match
  // regardless of case.
  for (const char* name : {"TEDataResource", "teresource", "TEObject"})
    EXPECT_TRUE(r->IsKindOfName(name)) << name;
  EXPECT_FALSE(r->IsKindOfName("TEResourceList"));

  EXPECT_TRUE(r->GetName().IsEmpty());
  EXPECT_TRUE(r->GetSecondName().IsEmpty());
  EXPECT_EQ(r->GetId(), -1);
  EXPECT_EQ(r->GetExtraByte(), 0);
  EXPECT_EQ(r->GetOwner(), nullptr);
  EXPECT_EQ(r->GetFlags(), 0);
  EXPECT_EQ(r->GetLibrary(), nullptr);
  // The same -1 is what the archive test finds stored as property 19 for inline data.
  EXPECT_EQ(r->GetDataOffset(), -1);
  EXPECT_EQ(r->GetUseCount(), 0);
  EXPECT_EQ(r->GetSpareWord(0), 0);
  EXPECT_EQ(r->GetSpareWord(1), 0);
  EXPECT_EQ(r->GetDataSize(), 0);
  EXPECT_EQ(r->GetData(), nullptr);
  EXPECT_STREQ(r->GetTypeTag(), "");
  EXPECT_EQ(r->GetMemoryUsage(), 0);
  EXPECT_FALSE(r->CanLoad());
}

TEST_F(ResourceTest, OwnerAndLinkFlagsRefuseRepeatedTransitions) {
  TERef ref = ResourceMakeData("r");
  TEDataResource* r = Data(ref);
  TEObject owner;
  // Nothing is attached yet, so even a valid owner cannot be detached.
  EXPECT_EQ(r->DetachOwner(&owner), E_FAIL);
  EXPECT_EQ(r->AttachOwner(&owner), S_OK);
  EXPECT_EQ(r->GetOwner(), &owner);
  // A refused attach must change nothing: the first owner stays, and the flags below still show
  // just the attached bit.
  EXPECT_EQ(r->AttachOwner(nullptr), E_FAIL);
  EXPECT_EQ(r->GetOwner(), &owner);
  EXPECT_EQ(r->GetFlags(), TEResource::kFlagAttached);

  EXPECT_EQ(r->ReleaseLinks(), E_FAIL);
  EXPECT_EQ(r->ResolveLinks(), S_OK);
  EXPECT_EQ(r->ResolveLinks(), E_FAIL);
  // The two states are separate bits. Resolving links adds its bit beside the attached one, and
  // each is cleared by its own counterpart.
  EXPECT_EQ(r->GetFlags(), TEResource::kFlagAttached | TEResource::kFlagLinksResolved);
  EXPECT_EQ(r->ReleaseLinks(), S_OK);
  EXPECT_EQ(r->ReleaseLinks(), E_FAIL);

  EXPECT_EQ(r->DetachOwner(&owner), S_OK);
  EXPECT_EQ(r->GetOwner(), nullptr);
  EXPECT_EQ(r->DetachOwner(&owner), E_FAIL);
  // Links were released and the owner detached, so neither bit may remain.
  EXPECT_EQ(r->GetFlags(), 0);
}

TEST_F(ResourceTest, UseCountWithoutLibraryNeverTouchesTheData) {
  TERef ref = ResourceMakeData("r", nullptr, "abc");
  TEDataResource* r = Data(ref);
  EXPECT_EQ(r->AddUse(), 1);
  EXPECT_EQ(r->AddUse(), 2);
  // The bytes "abc" are present, but they were set directly, and taking a use without a library
  // does not mark them as loaded.
  EXPECT_FALSE(r->IsDataLoaded());
  EXPECT_EQ(r->ReleaseUse(), 1);
  EXPECT_EQ(r->ReleaseUse(), 0);
  EXPECT_EQ(r->ReleaseUse(), 0);  // no use to give back
  // Shows that the count stopped at 0. Had the surplus release taken it to -1, this call would
  // return 0 instead of 1.
  EXPECT_EQ(r->AddUse(), 1);
  EXPECT_EQ(Bytes(r), "abc");
}

TEST_F(ResourceTest, PlainArchiveWritesDataInlineAndReadsItBack) {
  // The explicit length 5 is needed because the first byte is zero; built from the literal alone,
  // the string would be empty.
  TERef ref = ResourceMakeData("[LIB]TX\\5", "stone.tga", std::string("\x00\x01\xFFzz", 5));
  Data(ref)->SetId(77);
  Data(ref)->SetExtraByte(9);
  TEMemoryStream archive;
  {
    TEWriteStorageStream writer(&archive);
    ref->Serialize(&writer);
    // The archive is read only after Complete has succeeded and the writer's scope has ended.
    ASSERT_EQ(writer.Complete(), S_OK);
  }

  // Raw view: 19 = -1 and the data in chunk 1 as 30 (size) and 31 (bytes).
  {
    archive.SetPosition(0);
    TEReadStorageStream reader(&archive);
    int32_t offset = 0, size = 0;
    reader.SerializeInt(offset, 19);
    EXPECT_EQ(offset, -1);
    // Property 30 lies inside chunk 1, so it can be read only between BeginChunk and EndChunk,
    // whereas 19 is read outside it.
    ASSERT_EQ(reader.BeginChunk(nullptr, 1), S_OK);
    reader.SerializeInt(size, 30);
    EXPECT_EQ(size, 5);
    reader.EndChunk(1);
  }

  // The raw view moved the position, so the archive is rewound before the real read.
  archive.SetPosition(0);
  // The copy starts without names or data, so each value checked below must have come from the
  // archive.
  TERef copy = ResourceMakeData(nullptr);
  TEReadStorageStream reader(&archive);
  copy->Serialize(&reader);
  EXPECT_EQ(reader.GetError(), S_OK);
  TEDataResource* c = Data(copy);
  EXPECT_STREQ(c->GetName().CStr(), "[LIB]TX\\5");
  EXPECT_STREQ(c->GetSecondName().CStr(), "stone.tga");
  EXPECT_EQ(c->GetId(), 77);
  EXPECT_EQ(c->GetExtraByte(), 9);
  EXPECT_EQ(c->GetDataOffset(), -1);
  EXPECT_EQ(Bytes(c), std::string("\x00\x01\xFFzz", 5));
  // Inline data is never loaded or discarded by the use count.
  EXPECT_FALSE(c->CanLoad());
  c->AddUse();
  c->ReleaseUse();
  EXPECT_EQ(Bytes(c), std::string("\x00\x01\xFFzz", 5));
}

// Writes archives by hand whose data size and bytes disagree, for example 1000 announced with 4
// stored. Each must end with an empty block, not with a partial one.
TEST_F(ResourceTest, DamagedInlineDataLeavesTheBlockEmpty) {
  struct Case {
    const char* what;
    int32_t size;
    std::string bytes;
    bool withChunk;
  };
  const Case cases[] = {
      {"size past the bytes", 1000, "abcd", true},
      {"negative size", -4, "abcd", true},
      {"no chunk", 0, "", false},
      {"size without bytes", 3, "", true},
  };
  for (const Case& c : cases) {
    TEMemoryStream archive;
    {
      TEWriteStorageStream writer(&archive);
      TEString name("x");
      writer.SerializeString(name, 20);
      int32_t none = -1;
      writer.SerializeInt(none, 19);
      if (c.withChunk) {
        writer.BeginChunk(nullptr, 1);
        int32_t size = c.size;
        writer.SerializeInt(size, 30);
        // With no bytes, property 31 is left out entirely, so the last case announces 3 bytes that
        // are not there.
        if (!c.bytes.empty())
          writer.SerializeBytes(const_cast<char*>(c.bytes.data()), static_cast<int32_t>(c.bytes.size()), 31);
        writer.EndChunk(1);
      }
      ASSERT_EQ(writer.Complete(), S_OK);
    }
    archive.SetPosition(0);
    // The target starts with data of its own. Ending at size 0 therefore proves that a failed read
    // also drops the old block.
    TERef ref = ResourceMakeData(nullptr, nullptr, "old bytes");
    TEReadStorageStream reader(&archive);
    ref->Serialize(&reader);
    EXPECT_EQ(Data(ref)->GetDataSize(), 0) << c.what;
    EXPECT_EQ(Data(ref)->GetData(), nullptr) << c.what;
    // Damage in the data chunk must not cost the name, which is stored outside it as property 20.
    EXPECT_STREQ(Data(ref)->GetName().CStr(), "x") << c.what;
  }
}

// The second text is archive property 21 alone: written there, read from
// there whatever else the archive holds, and left empty without it.
TEST_F(ResourceTest, SecondTextIsPropertyTwentyOne) {
  struct Case {
    int32_t property;
    const char* read;
  };
  // The same text is stored under 21 and under both neighbouring numbers; only 21 may reach the
  // second name.
  for (const Case& c : {Case{21, "feedback_potion"}, Case{20, ""}, Case{22, ""}}) {
    TEMemoryStream archive;
    {
      TEWriteStorageStream writer(&archive);
      TEString text("feedback_potion");
      writer.SerializeString(text, c.property);
      ASSERT_EQ(writer.Complete(), S_OK);
    }
    archive.SetPosition(0);
    TERef ref = ResourceMakeData(nullptr);
    TEReadStorageStream reader(&archive);
    ref->Serialize(&reader);
    EXPECT_STREQ(Data(ref)->GetSecondName().CStr(), c.read) << c.property;
  }

  TERef written = ResourceMakeData("name", "second text");
  TEMemoryStream archive;
  {
    TEWriteStorageStream writer(&archive);
    written->Serialize(&writer);
    ASSERT_EQ(writer.Complete(), S_OK);
  }
  archive.SetPosition(0);
  TEReadStorageStream reader(&archive);
  TEString raw;
  // Reads the property directly, without a resource, so a mistake made alike in writing and
  // reading cannot hide.
  reader.SerializeString(raw, 21);
  EXPECT_STREQ(raw.CStr(), "second text");
}

TEST_F(ResourceTest, TruncatedArchivesNeverReadOutOfBounds) {
  TERef ref = ResourceMakeData("[LIB]name", "second", std::string(300, 'q'));
  TEMemoryStream archive;
  {
    TEWriteStorageStream writer(&archive);
    ref->Serialize(&writer);
    ASSERT_EQ(writer.Complete(), S_OK);
  }
  const std::vector<uint8_t> whole(archive.GetBuffer(), archive.GetBuffer() + archive.GetSize());
  // Tries each proper prefix, from no bytes up to one byte short of the whole archive.
  for (size_t n = 0; n < whole.size(); ++n) {
    TEDataReadStream cut(whole.data(), static_cast<int32_t>(n));
    TERef copy = ResourceMakeData(nullptr);
    TEReadStorageStream reader(&cut);
    copy->Serialize(&reader);
    const int32_t size = Data(copy)->GetDataSize();
    // The data is all or nothing. A cut inside the 300 bytes must give size 0, never something
    // like 120, while a cut behind them may still leave all 300.
    EXPECT_TRUE(size == 0 || size == 300) << n;
  }
}

TEST_F(ResourceTest, ListReadInsideALibraryGivesItsResourcesTheLibraryAndKeepsOnlyResources) {
  TERef library;
  library.Adopt(new TELibrary);
  TEObjectList mixed;  // written as a plain list: a reader of resources must drop the stranger
  TERef a = ResourceMakeData("a", nullptr, "1");
  TERef b;
  b.Adopt(new NotAResource);
  TERef c = ResourceMakeData("c", nullptr, "3");
  mixed.Add(a.Get());
  mixed.Add(b.Get());
  mixed.Add(c.Get());
  TEMemoryStream archive;
  {
    TEWriteStorageStream writer(&archive);
    // The library is passed as context, and the reader has to ask for the same property number,
    // 21.
    writer.SerializeEmbedded(&mixed, library.Get(), 21);
    ASSERT_EQ(writer.Complete(), S_OK);
  }
  archive.SetPosition(0);
  TEResourceList list;
  TEReadStorageStream reader(&archive);
  reader.SerializeEmbedded(&list, library.Get(), 21);
  // Three objects were written and two remain, so "c" moves from index 2 to index 1.
  ASSERT_EQ(list.GetCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    ASSERT_NE(list.GetResource(i), nullptr);
    EXPECT_EQ(list.GetResource(i)->GetLibrary(), library.Get());
  }
  EXPECT_STREQ(list.GetResource(1)->GetName().CStr(), "c");
  // The library was not read from a file: the data came inline.
  EXPECT_EQ(Bytes(static_cast<TEDataResource*>(list.GetResource(1))), "3");

  // Outside a library context the resources stay without one.
  archive.SetPosition(0);
  // Reads the same archive with a null context, which shows that the library comes from the
  // reader's context and not from the stored data.
  TEResourceList plain;
  TEReadStorageStream again(&archive);
  again.SerializeEmbedded(&plain, nullptr, 21);
  ASSERT_EQ(plain.GetCount(), 2);
  EXPECT_EQ(plain.GetResource(0)->GetLibrary(), nullptr);
}

// The list holds first at 0, second at 1, null at 2, unnamed at 3, sized at 4 and unnamed again at
// 5. The expected indexes below rest on this order.
TEST_F(ResourceTest, ListLookupsTakeTheLastMatchIgnoringCase) {
  TEResourceList list;
  TERef first = ResourceMakeData("[SYS]TX\\1", "Rock.tga");
  TERef second = ResourceMakeData("[sys]tx\\1", "rock.TGA");
  TERef sized;
  sized.Adopt(new SizedResource);
  static_cast<TEResource*>(sized.Get())->SetName("[SYS]TX\\2");
  static_cast<TEResource*>(sized.Get())->SetSecondName("rock.tga");
  TERef unnamed = ResourceMakeData(nullptr);  // no text buffers at all
  list.Add(first.Get());
  list.Add(second.Get());
  // The null entry takes up index 2, and lookups have to step over it.
  list.Add(nullptr);
  list.Add(unnamed.Get());
  list.Add(sized.Get());
  list.Add(unnamed.Get());

  // Entries 0 and 1 have the same name apart from case, and the later one wins.
  EXPECT_EQ(list.IndexOfName("[SYS]TX\\1"), 1);
  EXPECT_EQ(list.CountName("[Sys]Tx\\1"), 2);
  EXPECT_EQ(list.IndexOfName("[SYS]TX\\3"), -1);
  EXPECT_EQ(list.IndexOfName(nullptr), -1);
  EXPECT_EQ(list.IndexOfName(""), -1);  // texts without a buffer never match
  EXPECT_EQ(list.CountName(""), 0);
  EXPECT_EQ(list.IndexOfSecondName("ROCK.TGA"), 4);
  EXPECT_EQ(list.IndexOfSecondName(nullptr), -1);
  // The class filter accepts derived classes: SizedResource derives from TEDataResource, so entry
  // 4 also answers to the base id.
  EXPECT_EQ(list.IndexOfSecondNameOfClass("rock.tga", TEDataResource::kClassId), 4);
  EXPECT_EQ(list.IndexOfSecondNameOfClass("rock.tga", SizedResource::kClassId), 4);
  // Without the sized entry no SizedResource is left, and the last match for the base class falls
  // back to index 1.
  list.RemoveAt(4);
  EXPECT_EQ(list.IndexOfSecondNameOfClass("rock.tga", SizedResource::kClassId), -1);
  EXPECT_EQ(list.IndexOfSecondNameOfClass("rock.tga", TEDataResource::kClassId), 1);
}

TEST_F(ResourceTest, ListAcceptsEverythingAndSumsMemoryUsage) {
  TEResourceList list;
  EXPECT_EQ(list.GetClassId(), 0x904954u);
  EXPECT_TRUE(list.IsKindOf(0x40000Au));
  EXPECT_TRUE(list.IsKindOfName("TEObjectList"));
  EXPECT_TRUE(list.AcceptsClass(0x12345));
  TERef a, b;
  a.Adopt(new SizedResource);
  b.Adopt(new SizedResource);
  static_cast<SizedResource*>(a.Get())->usage = 1000;
  static_cast<SizedResource*>(b.Get())->usage = 24;
  EXPECT_TRUE(list.Accepts(static_cast<TEResource*>(a.Get())));
  list.Add(a.Get());
  list.Add(nullptr);
  list.Add(b.Get());
  // The null entry adds nothing: 1000 + 24 = 1024.
  EXPECT_EQ(list.GetTotalMemory(), 1024);
}

TEST(ResourceMemoryInfo, CountersAddByWhichSideHasValues) {
  struct Case {
    ResourceMemoryCounter a, b, expected;
  };
  // A side has values only if neither half is -1. The sums are added in every case, whatever
  // happens to the halves; in the second row B's 30 goes into each, giving 1 + 30 and 2 + 30.
  const Case cases[] = {
      {{1, 2, 3}, {10, 20, 30}, {11, 22, 33}},    // both have values
      {{1, 2, 3}, {-1, -1, 30}, {31, 32, 33}},    // only A: B's sum counts into both
      {{-1, -1, 3}, {10, 20, 30}, {10, 20, 33}},  // only B: taken over
      {{-1, 5, 3}, {-1, -1, 30}, {-1, 5, 33}},    // neither (one absent half is enough)
      {{1, 2, 3}, {-1, -1, 0}, {1, 2, 3}},        // a cleared counter changes nothing
  };
  for (const Case& c : cases) {
    // Add changes its left side, so it works on a copy of the table entry.
    ResourceMemoryCounter a = c.a;
    a.Add(c.b);
    EXPECT_EQ(a.first, c.expected.first);
    EXPECT_EQ(a.second, c.expected.second);
    EXPECT_EQ(a.sum, c.expected.sum);
  }

  ResourceMemoryInfo x, y;
  x.total = 5;
  y.total = 7;
  y.counters[2] = {4, 4, 8};
  x.Add(y);
  EXPECT_EQ(x.total, 12);
  EXPECT_EQ(x.counters[2].first, 4);
  EXPECT_EQ(x.counters[2].sum, 8);
  // Two counters without values stay at -1; adding the halves blindly would give -2.
  EXPECT_EQ(x.counters[0].first, -1);
}

TEST_F(ResourceTest, MemoryInfoFillsCountersTwoFourAndFive) {
  TERef ref = ResourceMakeData("r", nullptr, "data");
  ResourceMemoryInfo info;
  // Filled with other values first, to show that GetMemoryInfo starts afresh instead of adding to
  // what it is given.
  info.total = 99;
  info.counters[0] = {1, 1, 1};
  EXPECT_EQ(static_cast<TEResource*>(ref.Get())->GetMemoryInfo(&info), &info);
  EXPECT_EQ(info.total, 0);
  const int32_t size = static_cast<int32_t>(ref->GetInstanceSize());
  EXPECT_EQ(size, static_cast<int32_t>(sizeof(TEDataResource)));
  for (int32_t i = 0; i < 5; ++i) {
    // The indexes count from zero, so 1, 3 and 4 are the second, fourth and fifth counter.
    const bool filled = i == 1 || i == 3 || i == 4;
    EXPECT_EQ(info.counters[i].first, -1) << i;
    EXPECT_EQ(info.counters[i].second, -1) << i;
    // Only the instance size is counted; the four data bytes do not appear in the sum.
    EXPECT_EQ(info.counters[i].sum, filled ? size : 0) << i;
  }
}

TEST_F(ResourceTest, SetDataKeepsTheBlockWhenTheSizeIsUnchanged) {
  TERef ref = ResourceMakeData("r", nullptr, "abcd");
  TEDataResource* r = Data(ref);
  const uint8_t* block = r->GetData();
  EXPECT_TRUE(r->SetData("wxyz", 4));
  // Same size, same block: a pointer taken earlier stays valid and sees the new bytes.
  EXPECT_EQ(r->GetData(), block);
  EXPECT_EQ(Bytes(r), "wxyz");
  // A negative size is refused and leaves the content alone, whereas 0 is a valid size that gives
  // the block up.
  EXPECT_FALSE(r->SetDataSize(-1));
  EXPECT_EQ(Bytes(r), "wxyz");
  EXPECT_TRUE(r->SetDataSize(0));
  EXPECT_EQ(r->GetData(), nullptr);
}

TEST_F(ResourceTest, LoadDataFromFileReadsTheWholeFile) {
  testsupport::TempGameFolder folder;
  folder.MakeFile("Sound/hit.wav", std::string("RIFF\0\x01\x02", 7));
  folder.MakeFile("Sound/empty.wav", "");
  TERef ref = ResourceMakeData("r", nullptr, "old");
  TEDataResource* r = Data(ref);
  // An arbitrary offset, set to show that reading from a file does not change it.
  r->SetDataOffset(12);

  EXPECT_TRUE(Failed(r->LoadDataFromFile("C:\\Sound\\missing.wav")));
  // The old bytes survive a file that cannot be found.
  EXPECT_EQ(Bytes(r), "old");
  EXPECT_TRUE(Failed(r->LoadDataFromFile(nullptr)));

  // The path differs from the created file in case and separators and must still find it.
  EXPECT_EQ(r->LoadDataFromFile("C:\\SOUND\\Hit.wav"), S_OK);
  EXPECT_EQ(Bytes(r), std::string("RIFF\0\x01\x02", 7));
  EXPECT_EQ(r->GetDataOffset(), 12);
  EXPECT_FALSE(r->IsDataLoaded());

  // An empty file is a success with size 0, not a failure.
  EXPECT_EQ(r->LoadDataFromFile("Sound\\empty.wav"), S_OK);
  EXPECT_EQ(r->GetDataSize(), 0);
}
