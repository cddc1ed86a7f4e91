/*
 * Checks how resource packs number, name, archive and mount what they hold, and how a resource
 * link finds its target. Many tests fill a pack or list, send it through an in-memory archive with
 * RoundTrip and inspect the object that was read, because ids, library names and category indices
 * are settled during the read. Others attach libraries or links to a resource manager, or count
 * the dictionaries that carried language files add and remove. The suite starts the base library
 * once and registers the classes that the archives contain.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "base/System/EDebug.h"
#include "base/Text/EDictionary.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/Text/EStrings.h"
#include "kz/Core/KZLanguageLoad.h"
#include "kz/Core/KZPackLibrary.h"
#include "kz/Core/KZResourceLink.h"
#include "kz/World/KZResourceManager.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/tests/PackFixtures.h"
#include "testsupport/ByteFixture.h"
#include "testsupport/TempGameFolder.h"

using testsupport::ByteFixture;
using testsupport::TempGameFolder;

namespace {

// Collects the debug messages posted while it lives, as "level:text". Unlike
// a capture that frees the queue afterwards, it leaves the process's queue
// in place for the tests that follow.
class PackLibraryLogCapture {
 public:
  PackLibraryLogCapture() {
    InitDebugQueue(kDebugQueueEntries, kDebugQueueBytes, kDebugMaxLength);  // fails when there is one
    // Messages wait in the queue until somebody drains it. Draining before the handler is added
    // keeps those of earlier tests out of this capture.
    DrainDebugMessages();
    AddDebugHandler(this, &Handler);
  }
  ~PackLibraryLogCapture() {
    // Drained while the handler is still attached, so the messages of this capture do not stay
    // queued for the next one. The handler must be removed before the object goes, because it is
    // called with this pointer.
    DrainDebugMessages();
    RemoveDebugHandler(this, &Handler);
  }
  bool Contains(int32_t level, const char* part) {
    DrainDebugMessages();
    for (const std::string& m : messages_)
      if (m.rfind(std::to_string(level) + ":", 0) == 0 && m.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  static void Handler(const TEDebugMessage* message, void* userData) {
    static_cast<PackLibraryLogCapture*>(userData)->messages_.push_back(std::to_string(message->level) + ":" + message->text);
  }
  std::vector<std::string> messages_;
};

class PackLibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartupBaseLibrary();
    // Registered before any test runs, so that objects of these classes can be created again when
    // an archive holding them is read.
    RegisterObjectClass<TEDataResource>();
    RegisterObjectClass<TEVersionData>();
    RegisterResourcePackClasses();
  }
  static void TearDownTestSuite() { ShutdownBaseLibrary(); }
};

TERef NewResource(const char* secondName, int32_t id, uint8_t locked = 0) {
  TERef ref;
  auto* resource = new TEDataResource;
  // Adopt takes over the reference that the new object starts with, so the object is released
  // together with the returned TERef and needs no Release here.
  ref.Adopt(resource);
  resource->SetSecondName(secondName);
  resource->SetId(id);
  resource->SetExtraByte(locked);
  return ref;
}

TEResource* R(const TERef& ref) { return static_cast<TEResource*>(ref.Get()); }

// The object written and read back through a tagged archive.
template <class T>
void RoundTrip(T& source, T& target) {
  TEMemoryStream bytes;
  {
    // The writer lives in its own scope and is gone before the same stream is rewound for reading.
    // Complete is checked first, so a failed write is not mistaken for a reading error.
    TEWriteStorageStream writer(&bytes);
    source.Serialize(&writer);
    ASSERT_EQ(writer.Complete(), S_OK);
  }
  bytes.SetPosition(0);
  TEReadStorageStream reader(&bytes);
  target.Serialize(&reader);
  EXPECT_EQ(reader.GetError(), S_OK);
}

}  // namespace

TEST_F(PackLibraryTest, AddResourceRenewsForeignUnlockedAndTakenIds) {
  PackLibraryLogCapture capture;
  TKZResourcePack pack;
  pack.AssignPackNumber(2);
  pack.SetNextResourceNumber(20480);
  TKZResourcePackLibrary* library = pack.GetBuiltInLibrary(15);
  ASSERT_NE(library, nullptr);
  EXPECT_STREQ(library->GetName().CStr(), "271");

  // Each pack owns a block of 4194304 ids, and an id is pack number * 4194304 + resource number.
  // Pack 2 therefore starts at 8388608, and its counter value 20480 stands for 8409088.
  const int32_t foreignId = 3 * 4194304 + 5;  // 12,582,917: issued by pack 3
  TERef unlocked = NewResource("Unlocked", foreignId, 0);
  TERef locked = NewResource("Locked", foreignId + 1, 1);
  TERef own = NewResource("Own", PackResourceId(2, 7), 0);
  TERef fresh = NewResource("Fresh", -1, 1);
  EXPECT_EQ(library->AddResource(R(unlocked), "A"), S_OK);
  EXPECT_EQ(library->AddResource(R(locked), "B"), S_OK);
  EXPECT_EQ(library->AddResource(R(own), "C"), S_OK);
  EXPECT_EQ(library->AddResource(R(fresh), "D"), S_OK);
  // The unlocked resource with another pack's id takes 20480, and the one with id -1 takes 20481.
  // The locked foreign id and the id already in pack 2's own range stay and use up no number.
  EXPECT_EQ(R(unlocked)->GetId(), 2 * 4194304 + 20480);
  EXPECT_EQ(R(locked)->GetId(), foreignId + 1);
  EXPECT_EQ(R(own)->GetId(), PackResourceId(2, 7));
  EXPECT_EQ(R(fresh)->GetId(), 2 * 4194304 + 20481);
  EXPECT_EQ(R(fresh)->GetExtraByte(), 0);  // a new id is not locked
  EXPECT_TRUE(capture.Contains(3, "Unlocked: ID wasn't locked (saved), new ID generated!"));
  // The search respects case, so the message about "Unlocked", with its small l, does not count as
  // one about "Locked".
  EXPECT_FALSE(capture.Contains(3, "Locked: ID"));

  // An id the manager already holds is renewed even when locked, and the new
  // id skips ids the manager holds.
  TKZResourceManager manager;
  TERef taken = NewResource("Taken", PackResourceId(2, 20482), 0);
  TERef next = NewResource("Next", PackResourceId(2, 20483), 0);
  ASSERT_EQ(manager.RegisterResource(R(taken), "taken", R(taken)->GetId()), S_OK);
  ASSERT_EQ(manager.RegisterResource(R(next), "next", R(next)->GetId()), S_OK);
  ASSERT_EQ(library->AttachToManager(&manager), S_OK);
  TERef clash = NewResource("Clash", PackResourceId(2, 20482), 1);
  EXPECT_EQ(library->AddResource(R(clash), "E"), S_OK);
  // The counter stands at 20482 after the two ids given above. The manager holds 20482 and 20483,
  // so the first free id is 20484. The lock on Clash does not help, because two resources cannot
  // share an id in one manager.
  EXPECT_EQ(R(clash)->GetId(), PackResourceId(2, 20484));
  EXPECT_TRUE(capture.Contains(3, "Clash: ID is already used, new ID generated!"));
  // The manager files the resource under the library's name in brackets followed by the name
  // passed to AddResource, not under the resource's second name.
  EXPECT_EQ(manager.FindResource("[271]E"), R(clash));
  // Detached while the manager still exists. It was declared after the pack, so it is destroyed
  // before the pack and its library.
  library->DetachFromManager();

  EXPECT_EQ(library->AddResource(nullptr, "x"), E_FAIL);
  TKZResourcePackLibrary loose;  // no pack: ids stay
  TERef orphan = NewResource("Orphan", -1);
  EXPECT_EQ(loose.AddResource(R(orphan), "O"), S_OK);
  EXPECT_EQ(R(orphan)->GetId(), -1);
}

TEST_F(PackLibraryTest, ReadingAPackGivesMissingIdsFromTheStoredCounterAndNamesLibraries) {
  TKZResourcePack source;
  source.AssignPackNumber(2);
  source.SetNextResourceNumber(100);
  // Straight into the list: archived with id -1.
  for (const char* name : {"[x]A", "[x]B"}) {
    // Goes past AddResource, which would give an id at once. That way -1 gets into the archive and
    // the reading side has to hand out the ids.
    TERef r = NewResource(name, -1);
    R(r)->SetName(name);
    source.GetBuiltInLibrary(14)->GetResources().Add(r.Get());
  }
  TERef kept = NewResource("Kept", PackResourceId(2, 9), 1);
  source.GetBuiltInLibrary(13)->GetResources().Add(kept.Get());
  TKZCategory* category = new TKZCategory;
  category->name = "Trees";
  source.GetBuiltInLibrary(13)->GetCategories().Add(category);
  // The list keeps its own reference, so the one from new is given up here. Without this call the
  // category would outlive the pack.
  category->Release();

  TKZResourcePack read;
  RoundTrip(source, read);
  TKZResourcePackLibrary* second = read.GetBuiltInLibrary(14);
  ASSERT_EQ(second->GetResources().GetCount(), 2);
  // The numbers continue from the stored counter, 100 and then 101, within pack 2's block.
  // Afterwards the counter stands at 20480 and not at 102, and the bracketed prefix "[x]" has
  // become the real library name.
  EXPECT_EQ(second->GetResources().GetResource(0)->GetId(), 8388608 + 100);
  EXPECT_EQ(second->GetResources().GetResource(1)->GetId(), 8388608 + 101);
  EXPECT_EQ(second->GetResources().GetResource(0)->GetLibrary(), second);
  EXPECT_STREQ(second->GetResources().GetResource(0)->GetName().CStr(), "[270]A");
  EXPECT_EQ(read.GetNextResourceNumber(), 20480);
  EXPECT_EQ(read.GetBuiltInLibrary(13)->GetResources().GetResource(0)->GetId(), PackResourceId(2, 9));
  ASSERT_EQ(read.GetBuiltInLibrary(13)->GetCategories().GetCount(), 1);
  EXPECT_EQ(read.GetBuiltInLibrary(13)->GetCategories().GetCategory(0)->index, 0);

  TKZResourcePack three;
  three.SetPackNumber(3);
  TKZResourcePack readThree;
  RoundTrip(three, readThree);
  // A library's name is pack number * 128 + library number: 3 * 128 + 15 = 399. A pack without a
  // number counts as -1, which gives -128 + 13 = -115, and after ResetPackNumber the result is
  // plain 13.
  EXPECT_STREQ(readThree.GetBuiltInLibrary(15)->GetName().CStr(), "399");
  EXPECT_STREQ(readThree.GetBuiltInLibrary(14)->GetName().CStr(), "398");
  EXPECT_STREQ(readThree.GetBuiltInLibrary(13)->GetName().CStr(), "397");
  TKZResourcePack unset;
  EXPECT_STREQ(unset.GetBuiltInLibrary(13)->GetName().CStr(), "-115");
  unset.ResetPackNumber();
  EXPECT_STREQ(unset.GetBuiltInLibrary(13)->GetName().CStr(), "13");
}

TEST_F(PackLibraryTest, BuiltInLibrariesAreFiledOncePerNumber) {
  TKZResourcePack pack;
  EXPECT_EQ(pack.GetBuiltInLibraries().GetCount(), 3);
  TERef extra;
  extra.Adopt(new TKZResourcePackLibrary);
  auto* library = static_cast<TKZResourcePackLibrary*>(extra.Get());
  // Slot 15 is taken by one of the three libraries a pack is created with. The next call fails for
  // another reason: library 14 is already filed in this pack and cannot be filed twice.
  EXPECT_EQ(pack.AddBuiltInLibrary(library, 15), E_FAIL);
  EXPECT_EQ(pack.AddBuiltInLibrary(pack.GetBuiltInLibrary(14), 3), E_FAIL);
  EXPECT_EQ(pack.AddBuiltInLibrary(library, 200), S_OK);  // number >= 127 is not taken
  EXPECT_EQ(library->GetLibraryNumber(), 255);
  EXPECT_EQ(library->GetPack(), &pack);
  {
    TKZResourcePack shortLived;
    // The TERef now shares the library with the short-lived pack and keeps it alive when the pack
    // goes at the end of the scope. The library added before stays alive through the outer pack.
    extra = shortLived.GetBuiltInLibrary(15);
  }
  // The library outlives its pack without pointing back at it.
  EXPECT_EQ(static_cast<TKZResourcePackLibrary*>(extra.Get())->GetPack(), nullptr);
  TERef r = NewResource("Late", -1);
  // Without a pack there is no counter to take an id from, yet adding still works.
  EXPECT_EQ(static_cast<TKZResourcePackLibrary*>(extra.Get())->AddResource(R(r), "L"), S_OK);
}

TEST_F(PackLibraryTest, CategoriesGetTheSmallestFreeIndices) {
  // In the first case 0 and 2 are taken, so the three entries with -1 get 1, 3 and 4 in list
  // order. The first entry stands before the 0 and still does not receive it, so the stored
  // indices must all be known before any is handed out.
  struct Case {
    std::vector<int32_t> stored;
    std::vector<int32_t> read;
  } cases[] = {{{-1, 0, 2, -1, -1}, {1, 0, 2, 3, 4}},
               {{0, 2, -1}, {0, 2, 1}},
               {{0, 1, -1}, {0, 1, 2}},
               {{-1, -1}, {0, 1}}};
  for (const Case& c : cases) {
    TKZCategoryList list;
    for (int32_t index : c.stored) {
      auto* category = new TKZCategory;
      category->index = index;
      list.Add(category);
      category->Release();
    }
    TKZCategoryList read;
    auto* stale = new TKZCategory;  // reading replaces what the list held
    read.Add(stale);
    stale->Release();
    RoundTrip(list, read);
    ASSERT_EQ(read.GetCount(), static_cast<int32_t>(c.read.size()));
    for (size_t i = 0; i < c.read.size(); ++i)
      EXPECT_EQ(read.GetCategory(static_cast<int32_t>(i))->index, c.read[i]) << c.stored.size() << ":" << i;
  }
  TKZCategoryList empty;
  EXPECT_EQ(empty.FindFreeCategoryIndex(), 0);
}

TEST_F(PackLibraryTest, ListsReadOnlyTheirOwnItemClass) {
  // Each list is written holding an object of another registered class.
  TKZResourcePack source;
  TERef wrongDependency, wrongFile, rightDependency;
  // The two wrong objects are swapped on purpose: a language file goes into the dependency list
  // and a dependency into the language file list. They are dropped on reading without an error,
  // and the right dependency behind the wrong one is still read.
  wrongDependency.Adopt(new TKZResourcePackLanguageFile);
  wrongFile.Adopt(new TKZResourcePackDependency);
  rightDependency.Adopt(new TKZResourcePackDependency);
  static_cast<TKZResourcePackDependency*>(rightDependency.Get())->fileName = "RESOURCES\\a.rpk";
  source.GetDependencies().Add(wrongDependency.Get());
  source.GetDependencies().Add(rightDependency.Get());
  source.GetLanguageFiles().Add(wrongFile.Get());
  TERef version;
  version.Adopt(new TEVersionData);
  source.GetBuiltInLibrary(13)->GetCategories().Add(version.Get());

  TKZResourcePack read;
  RoundTrip(source, read);
  ASSERT_EQ(read.GetDependencies().GetCount(), 1);
  EXPECT_STREQ(read.GetDependencies().GetDependency(0)->fileName.CStr(), "RESOURCES\\a.rpk");
  EXPECT_EQ(read.GetLanguageFiles().GetCount(), 0);
  EXPECT_EQ(read.GetBuiltInLibrary(13)->GetCategories().GetCount(), 0);
}

TEST_F(PackLibraryTest, DependenciesTravelAndNeverNameFilesOutsideTheGameFolder) {
  TKZResourcePack source;
  source.SetPackName("P");
  struct Case {
    const char* name;
    // A name is kept only if it stays below the game folder. Drive letters, other colons, a
    // leading backslash and an empty name are refused. "Sub\\..\\..\\x.rpk" goes down one level
    // and up two, so it ends outside.
    bool kept;
  } cases[] = {{"RESOURCES\\Swamp.rpk", true}, {"C:\\Windows\\x.rpk", false}, {"..\\x.rpk", false},
               {"\\x.rpk", false},             {"a:b.rpk", false},           {"Sub\\..\\..\\x.rpk", false},
               {"", false}};
  for (const Case& c : cases) {
    TERef ref;
    auto* dependency = new TKZResourcePackDependency;
    ref.Adopt(dependency);
    dependency->fileName = c.name;
    dependency->text = "needed";
    dependency->number = 7;
    dependency->optional = 1;
    source.GetDependencies().Add(dependency);
  }
  TKZResourcePack read;
  RoundTrip(source, read);
  // All seven names survive the archive, including the ones that are refused. The filter sits in
  // CollectDependencyPaths, so code that uses the list directly has to check the names itself.
  ASSERT_EQ(read.GetDependencies().GetCount(), 7);
  TKZResourcePackDependency* first = read.GetDependencies().GetDependency(0);
  EXPECT_STREQ(first->text.CStr(), "needed");
  EXPECT_EQ(first->number, 7);
  EXPECT_EQ(first->optional, 1);

  PackLibraryLogCapture capture;
  TEStringList paths;
  EXPECT_EQ(read.CollectDependencyPaths("C:\\Game\\", paths), 1);
  ASSERT_EQ(paths.GetCount(), 1);
  EXPECT_STREQ(paths.GetItem(0)->CStr(), "C:\\Game\\RESOURCES\\Swamp.rpk");
  // A refused dependency is reported at level 4 under its stored name, so the reason for its
  // absence can be found in the log.
  EXPECT_TRUE(capture.Contains(4, "C:\\Windows\\x.rpk"));
  TEString out;
  for (const Case& c : cases) EXPECT_EQ(MakeDependencyPath("C:\\", c.name, out), c.kept) << c.name;
}

TEST_F(PackLibraryTest, LanguageFileArchiveBoundsItsBlock) {
  TKZResourcePackLanguageFile source;
  source.SetFileName("x:\\build\\language\\resources\\english.xml");
  ASSERT_TRUE(source.Allocate(5));
  TKZResourcePackLanguageFile read;
  RoundTrip(source, read);
  EXPECT_EQ(read.GetSize(), 5);
  EXPECT_STREQ(read.GetFileName().CStr(), "x:\\build\\language\\resources\\english.xml");
  EXPECT_FALSE(read.IsReleased());

  // A size larger than the archive holds fails the read without a block.
  struct Case {
    int32_t size;
    int32_t bytes;
  } cases[] = {{0x7FFFFFF0, 4}, {-3, 4}, {100, 99}};
  for (const Case& c : cases) {
    TEMemoryStream archive;
    {
      TEWriteStorageStream writer(&archive);
      TEString name("a.xml");
      int32_t size = c.size;
      // Written by hand with the tags for name, size and block, because Serialize would write a
      // size that matches its data.
      writer.SerializeString(name, 10);
      writer.SerializeInt(size, 11);
      std::string bytes(static_cast<size_t>(c.bytes), 'x');
      writer.SerializeBytes(bytes.data(), c.bytes, 12);
      ASSERT_EQ(writer.Complete(), S_OK);
    }
    archive.SetPosition(0);
    TKZResourcePackLanguageFile damaged;
    TEReadStorageStream reader(&archive);
    damaged.Serialize(&reader);
    EXPECT_EQ(reader.GetError(), E_FAIL) << c.size;
    // After a failed read the file must look empty. A size left standing beside a null block would
    // invite reads through the null pointer.
    EXPECT_EQ(damaged.GetSize(), 0);
    EXPECT_EQ(damaged.GetData(), nullptr);
  }
}

TEST_F(PackLibraryTest, LanguageFileMountsFromMemoryUnlessTheFileIsOnDisk) {
  TempGameFolder folder;
  const std::string sheet = LanguageSheet("PackTexts");
  folder.MakeFile("english.xml", sheet);
  TKZResourcePackLanguageFile file;
  EXPECT_FALSE(file.LoadFile("C:\\missing.xml"));
  EXPECT_EQ(file.GetSize(), 0);
  ASSERT_TRUE(file.LoadFile("C:\\english.xml"));
  // One byte more than the file on disk, because LoadFile adds a terminating zero behind the text.
  EXPECT_EQ(file.GetSize(), static_cast<int32_t>(sheet.size()) + 1);
  EXPECT_EQ(file.GetData()[sheet.size()], 0);
  // Removed before mounting, so that the dictionary can only come from the loaded block.
  std::remove(folder.Host("english.xml").c_str());

  file.SetFileName("x:\\build\\language\\resources\\english.xml");
  TEDictionaryManager* dictionaries = GetCoreDictionaryManager();
  const int32_t before = dictionaries->GetDictionaryCount();
  ASSERT_TRUE(file.Mount(false));
  EXPECT_FALSE(file.GetDictionaryName().IsEmpty());
  EXPECT_EQ(dictionaries->GetDictionaryCount(), before + 1);
  file.Unmount();
  EXPECT_TRUE(file.GetDictionaryName().IsEmpty());
  EXPECT_EQ(dictionaries->GetDictionaryCount(), before);

  // The same relative name on disk (or its enciphered form) wins.
  for (const char* onDisk : {"language/resources/english.xml", "resources/english.8ld"}) {
    folder.MakeFile(onDisk, "x");
    EXPECT_FALSE(file.Mount(false)) << onDisk;
    std::remove(folder.Host(onDisk).c_str());
  }
  file.FreeData();
  EXPECT_TRUE(file.IsReleased());
  // No copy is left on disk at this point, so the refusal comes from the released data alone.
  EXPECT_FALSE(file.Mount(false));
}

TEST_F(PackLibraryTest, PackCarriesLanguageFilesAndMountsThem) {
  TempGameFolder folder;
  // Declared after the temporary folder, so the previous base path is put back before that folder
  // goes.
  ScopedGameFolder gameFolder("C:\\");
  folder.MakeFile("Language/Resources/Named.xml", LanguageSheet("Named"));
  folder.MakeFile("Language/Resources/Forest.xml", LanguageSheet("Forest"));
  folder.MakeFolder("Resources");
  TKZResourcePack source;
  source.SetFilePath("C:\\Resources\\Forest.rpk");
  source.GetLanguageFileNames().Add("Named.xml", 0);
  source.GetLanguageFileNames().Add("Missing.xml", 0);
  source.GetLanguageFileNames().Add("..\\..\\etc.xml", 0);
  EXPECT_TRUE(source.LocateFiles());
  // Of the three listed names, only Named.xml is found and loaded, and its name leaves the list.
  // The missing one stays, and so does the one that climbs out with "..\\". Forest.xml is not
  // listed: it becomes the pack's own language file because it shares the name of Forest.rpk.
  ASSERT_EQ(source.GetLanguageFiles().GetCount(), 1);
  ASSERT_EQ(source.GetLanguageFileNames().GetCount(), 2);
  EXPECT_STREQ(source.GetLanguageFileNames().GetItem(0)->CStr(), "Missing.xml");
  EXPECT_GT(source.GetOwnLanguageFile().GetSize(), 0);

  TKZResourcePack read;
  RoundTrip(source, read);
  ASSERT_EQ(read.GetLanguageFiles().GetCount(), 1);
  EXPECT_EQ(read.GetLanguageFiles().GetFile(0)->GetSize(), source.GetLanguageFiles().GetFile(0)->GetSize());
  EXPECT_EQ(read.GetOwnLanguageFile().GetSize(), source.GetOwnLanguageFile().GetSize());

  // Both carried files mount from memory once the disk copies are gone.
  std::remove(folder.Host("Language/Resources/Named.xml").c_str());
  std::remove(folder.Host("Language/Resources/Forest.xml").c_str());
  TEDictionaryManager* dictionaries = GetCoreDictionaryManager();
  const int32_t before = dictionaries->GetDictionaryCount();
  TKZResourceManager manager;
  read.SetFilePath("C:\\Resources\\Forest.rpk");
  EXPECT_EQ(read.Load(&manager), S_OK);
  EXPECT_EQ(dictionaries->GetDictionaryCount(), before + 2);
  // Once mounted, the raw text is no longer needed and its block is released. Such a file cannot
  // be mounted a second time from memory, as the refused mount after FreeData in the test above
  // shows.
  EXPECT_TRUE(read.GetOwnLanguageFile().IsReleased());
  EXPECT_TRUE(read.GetLanguageFiles().GetFile(0)->IsReleased());
  EXPECT_EQ(read.Unload(&manager), S_OK);
  EXPECT_TRUE(read.GetOwnLanguageFile().GetDictionaryName().IsEmpty());
  // Embedded files stay mounted until they go.
  EXPECT_EQ(dictionaries->GetDictionaryCount(), before + 1);
  // Emptying the list destroys the embedded file, and that takes its dictionary away. The block
  // below gets the same result from destroying a whole pack that was mounted but not unloaded.
  read.GetLanguageFiles().SetCount(0);
  EXPECT_EQ(dictionaries->GetDictionaryCount(), before);
  {
    TKZResourcePack gone;
    RoundTrip(source, gone);
    ASSERT_TRUE(gone.GetLanguageFiles().GetFile(0)->Mount(false));
    EXPECT_EQ(dictionaries->GetDictionaryCount(), before + 1);
  }
  EXPECT_EQ(dictionaries->GetDictionaryCount(), before);
}

// ---------------------------------------------------------------------------
// The engine's resource link.

namespace {

// The class id decides what a TestLink accepts: a TestTarget carries it, a plain TKZResource does
// not.
constexpr uint32_t kTestTargetClassId = 0x7F3101;

class TestTarget : public TKZResource {
  TE_CLASS_INFO(TestTarget, TKZResource, kTestTargetClassId)
};

class TestLink : public TKZResourceLink {
  TE_CLASS_INFO(TestLink, TKZResourceLink, 0x7F3102)

 public:
  uint32_t GetTargetClassId() override { return kTestTargetClassId; }
};

// Counts the messages and keeps the fields of the latest one. The sender is a plain pointer
// without a reference, good for comparing while the link still lives.
class Listener : public TEObject {
 public:
  void Notify(TENotifyMessage* message) override {
    ++count;
    code = message->code;
    sender = message->sender;
  }
  int32_t count = 0;
  int32_t code = 0;
  TEObject* sender = nullptr;
};

// With accepted set to false the result is a plain TKZResource, which a TestLink must pass over
// even when the id fits.
TERef NewTarget(const char* name, int32_t id, int32_t kind, bool accepted = true) {
  TERef ref;
  TKZResource* resource = accepted ? new TestTarget : new TKZResource;
  ref.Adopt(resource);
  resource->SetName(name);
  resource->SetId(id);
  resource->kind = kind;
  return ref;
}

}  // namespace

TEST_F(PackLibraryTest, ResourceLinkAttachesByIdAndTakesTheKind) {
  TKZResourceManager manager;
  TERef a = NewTarget("A", 10, 4), b = NewTarget("B", 11, 0), other = NewTarget("Other", 12, 4, false);
  for (const TERef& r : {a, b, other}) ASSERT_EQ(manager.RegisterResource(R(r), R(r)->GetName().CStr(), R(r)->GetId()), S_OK);

  struct Case {
    int32_t id;
    int32_t kind;
    TEObject* target;
    // The target's kind is taken over unless both kinds are non-zero and differ: 0 against 4 gives
    // 4, and 5 against 0 gives 0, but 5 against 4 stays 5 and still attaches. Without a target the
    // link's kind is left as it was.
    int32_t kindAfter;
  } cases[] = {
      {10, 0, a.Get(), 4},  {10, 4, a.Get(), 4},       {10, 5, a.Get(), 5},  // kinds disagree: kept
      {11, 5, b.Get(), 0},  {12, 0, nullptr, 0},       {99, 3, nullptr, 3},  // unknown id
      {-1, 0, nullptr, 0},
  };
  TEObject owner;
  for (const Case& c : cases) {
    TestLink link;
    link.SetResourceId(c.id);
    link.SetKind(c.kind);
    // The call returns S_OK even when no target is found. Callers have to look at GetTarget to
    // learn whether the link is attached.
    EXPECT_EQ(link.AttachById(&owner, &manager), S_OK);
    EXPECT_EQ(link.GetTarget(), c.target) << c.id;
    EXPECT_EQ(link.GetKind(), c.kindAfter) << c.id << " " << c.kind;
    EXPECT_EQ(link.GetResourceId(), c.id);
    EXPECT_EQ(link.GetOwner(), &owner);
  }

  TestLink link;
  link.SetResourceId(10);
  link.SetTargetName("A");
  link.AttachById(&owner, &manager);
  TEString text("A");
  // The hash covers the resource name, the class name and the id run together, here
  // "ATestTarget10". Renaming the class in the test would change the expected value.
  text.AppendCString("TestTarget").AppendInt(10);
  EXPECT_EQ(link.GetTargetHash(), HashStringDjb2(text.CStr()));
  TEStringList names;
  EXPECT_EQ(link.ForEachCandidate(&names), 2);  // A and B, not Other
  EXPECT_TRUE(names.IndexOf("A") >= 0 && names.IndexOf("B") >= 0);
  EXPECT_EQ(names.GetValue(0), 0);

  TestLink archived;
  RoundTrip(static_cast<TKZResourceLink&>(link), static_cast<TKZResourceLink&>(archived));
  EXPECT_EQ(archived.GetResourceId(), 10);
  EXPECT_EQ(archived.GetKind(), 4);
  EXPECT_STREQ(archived.GetTargetName().CStr(), "A");

  EXPECT_EQ(link.Detach(), S_OK);
  EXPECT_EQ(link.GetTarget(), nullptr);
  // Detach drops the target but keeps the id, so the link can be attached again later. Clear,
  // tested next, resets the id to -1 and empties the name as well.
  EXPECT_EQ(link.GetResourceId(), 10);
}

TEST_F(PackLibraryTest, ResourceLinkClearNotifiesOnlyWithATarget) {
  TKZResourceManager manager;
  TERef a = NewTarget("A", 10, 0);
  ASSERT_EQ(manager.RegisterResource(R(a), "A", 10), S_OK);
  Listener listener;
  TestLink link;
  link.SetNotifyTarget(&listener);
  link.SetResourceId(77);
  link.SetTargetName("Gone");
  // Without a target, Clear does nothing at all: no message is sent, and id 77 and its name
  // remain. A link whose resource is absent keeps what it needs to find it later.
  link.Clear();
  EXPECT_EQ(listener.count, 0);
  EXPECT_EQ(link.GetResourceId(), 77);
  EXPECT_STREQ(link.GetTargetName().CStr(), "Gone");

  link.SetResourceId(10);
  link.AttachById(&listener, &manager);
  ASSERT_NE(link.GetTarget(), nullptr);
  link.Clear();
  // The listener is both the owner and the notify target here, so the count of 1 covers attaching
  // and clearing together.
  EXPECT_EQ(listener.count, 1);
  EXPECT_EQ(listener.code, 0x50007);
  EXPECT_EQ(listener.sender, &link);
  EXPECT_EQ(link.GetTarget(), nullptr);
  EXPECT_EQ(link.GetResourceId(), -1);
  EXPECT_TRUE(link.GetTargetName().IsEmpty());
}
