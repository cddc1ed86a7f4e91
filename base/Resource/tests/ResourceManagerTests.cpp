/*
 * Exercises the resource manager's tables and the moments at which it has links resolved or
 * released. Test resources write each such call to a shared log, so a test can compare the exact
 * order after registering, batching, activating or unregistering. Other checks read reference
 * counts, which show which tables hold a resource, and captured debug messages. Libraries go
 * through the same registration as a group, either built in memory or loaded from files assembled
 * here byte by byte. The last tests cover the process-wide manager and what remains after a
 * manager is destroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/DebugCapture.h"
#include "base/Storage/EByteOrder.h"
#include "base/System/EDebug.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Resource/EResource.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStream.h"
#include "testsupport/ByteFixture.h"
#include "testsupport/TempGameFolder.h"

using testsupport::ByteFixture;

namespace {

// Shared by all tests here. SetUp empties it before each one, and tests clear it again to look at
// a single step.
std::vector<std::string> g_log;

// Records the resolve and release calls it receives.
class LoggingResource : public TEDataResource {
  TE_CLASS_INFO(LoggingResource, TEDataResource, 0x7FB201)

 public:
  // The entry is made before the base class is called, so a call that the base class refuses is
  // logged too.
  HRESULT ResolveLinks() override {
    g_log.push_back("resolve " + std::string(GetName().CStr()));
    return TEDataResource::ResolveLinks();
  }
  HRESULT ReleaseLinks() override {
    g_log.push_back("release " + std::string(GetName().CStr()));
    return TEDataResource::ReleaseLinks();
  }
};

// A typed selection list that takes logging resources only.
class LoggingList : public TEResourceList {
  TE_CLASS_INFO(LoggingList, TEResourceList, 0x7FB202)

 public:
  // Answers for an existing resource, where AcceptsClass answers for a class id alone. Both use
  // the same base class, so classes derived from LoggingResource pass as well.
  bool Accepts(TEResource* resource) override {
    return resource && resource->IsKindOf(LoggingResource::kClassId);
  }
  bool AcceptsClass(uint32_t classId) override {
    return IsClassDerivedFrom(classId, LoggingResource::kClassId);
  }
};

// Adds nothing but a class of its own, so that a manager can be requested once by a derived class
// and once by its base.
class TestManager : public TEResourceManager {
  TE_CLASS_INFO(TestManager, TEResourceManager, 0x7FB203)
};

// The library class the manager loads ".clb" files with.
class TestLibrary : public TELibrary {
  TE_CLASS_INFO(TestLibrary, TELibrary, 0x7FB204)
};

using testsupport::DebugCapture;

// Builds a LoggingResource unless another class is named, and returns the only reference to it.
// Without a second name none is set, and an id of -1 means that no id will be registered.
template <class T = LoggingResource>
TERef Make(const char* name, const char* second = nullptr, int32_t id = -1) {
  TERef ref;
  T* resource = new T;
  ref.Adopt(resource);
  resource->SetName(name);
  if (second) resource->SetSecondName(second);
  resource->SetId(id);
  return ref;
}

TEResource* ResourceManagerR(const TERef& ref) { return static_cast<TEResource*>(ref.Get()); }

// A library file holding the given resources inline under the library name.
ByteFixture LibraryFile(const char* libraryName, const std::vector<TERef>& resources) {
  TERef library;
  library.Adopt(new TELibrary);
  TEMemoryStream directory;
  {
    auto* lib = static_cast<TELibrary*>(library.Get());
    lib->SetName(nullptr, libraryName);
    // The resources go straight into the library's list, so their names stay exactly as the caller
    // chose them.
    for (const TERef& r : resources) lib->GetResources().Add(r.Get());
    // The directory is written to memory first because its size has to go into the header that
    // precedes it.
    EXPECT_EQ(WriteObjectToStream(lib, &directory), S_OK);
  }
  ByteFixture file;
  // The fields are little endian, and the directory bytes follow the header directly. The header
  // names TELibrary, yet the loading test receives a TestLibrary, so the class created does not
  // follow from this field.
  file.Tag("CRL")
      .U8(0)
      .LE32(TELibrary::kClassId)
      .LE32(0)
      .LE32(static_cast<uint32_t>(directory.GetSize()))
      .LE32(0)
      .LE32(0);
  file.Bytes(directory.GetBuffer(), static_cast<size_t>(directory.GetSize())).Trailer();
  return file;
}

class ResourceManagerTest : public ::testing::Test {
 protected:
  // Objects are created by class id when library files are loaded and when the process-wide
  // manager is requested, so the classes have to be registered before any test runs.
  static void SetUpTestSuite() {
    RegisterObjectClass<TEDataResource>();
    RegisterObjectClass<LoggingResource>();
    RegisterObjectClass<TestManager>();
    RegisterObjectClass<TestLibrary>();
  }
  void SetUp() override { g_log.clear(); }

  TEResourceManager manager;
};

}  // namespace

TEST_F(ResourceManagerTest, RegisteredNamesAreFoundByTheirExactBytes) {
  TERef tex = Make("[SYSTEM]TX\\5", "stone.tga", 5);
  ASSERT_EQ(manager.RegisterResource(ResourceManagerR(tex), "[SYSTEM]TX\\5", 5), S_OK);
  EXPECT_EQ(tex->GetRefCount(), 2);  // the name table holds it
  EXPECT_EQ(ResourceManagerR(tex)->GetOwner(), &manager);
  EXPECT_TRUE(ResourceManagerR(tex)->IsAttached());

  EXPECT_EQ(manager.FindResource("[SYSTEM]TX\\5"), ResourceManagerR(tex));
  EXPECT_EQ(manager.FindResourceById(5), ResourceManagerR(tex));
  // The second name is matched without regard to case, unlike the registered name.
  EXPECT_EQ(manager.FindResourceBySecondName("STONE.TGA"), ResourceManagerR(tex));
  // Another spelling hashes to another key (usually), so it is not found.
  ASSERT_NE(HashStringDjb2("[system]tx\\5"), HashStringDjb2("[SYSTEM]TX\\5"));
  EXPECT_EQ(manager.FindResource("[system]tx\\5"), nullptr);
  EXPECT_EQ(manager.FindResource(nullptr), nullptr);

  // Registration takes the name and id it is given.
  TERef other = Make("old name", nullptr, 1);
  ASSERT_EQ(manager.RegisterResource(ResourceManagerR(other), "[SYSTEM]TX\\6", -1), S_OK);
  EXPECT_STREQ(ResourceManagerR(other)->GetName().CStr(), "[SYSTEM]TX\\6");
  EXPECT_EQ(ResourceManagerR(other)->GetId(), -1);
  // Only the id 5 of the first resource is in the table: the second was registered with -1, which
  // makes no entry, and its earlier id 1 was overwritten.
  EXPECT_EQ(manager.GetIdMap().GetCount(), 1);

  TERef stray = Make("stray");
  EXPECT_EQ(manager.RegisterResource(nullptr, "x", -1), E_FAIL);
  EXPECT_EQ(manager.RegisterResource(ResourceManagerR(stray), nullptr, -1), E_FAIL);
  EXPECT_EQ(manager.RegisterResource(ResourceManagerR(tex), "[SYSTEM]TX\\7", -1), E_FAIL);  // already registered
  // The refused call must not leave the new name in the table either.
  EXPECT_EQ(manager.FindResource("[SYSTEM]TX\\7"), nullptr);
}

// A kind found by a name that resources of other kinds share: a shader
// program and a character may both be known as "Vorthane".
TEST_F(ResourceManagerTest, AKindIsFoundByItsNameAmongResourcesOfOtherKindsSharingIt) {
  std::vector<TERef> others;
  // Eight resources of another kind share the second name, so a lookup that stops at the first
  // match would most likely miss the wanted one.
  for (int i = 0; i < 8; ++i) {
    const std::string name = "[SHADERS]" + std::to_string(i);
    others.push_back(Make<TEDataResource>(name.c_str(), "Vorthane"));
    ASSERT_EQ(manager.RegisterResource(ResourceManagerR(others.back()), name.c_str(), -1), S_OK);
  }
  TERef kind = Make("[CHARACTERS]HERO", "Vorthane");
  ASSERT_EQ(manager.RegisterResource(ResourceManagerR(kind), "[CHARACTERS]HERO", -1), S_OK);
  // Checks the premise: the plain lookup returns one of the others, so the next call can only
  // succeed by going on past resources of the wrong kind.
  ASSERT_NE(manager.FindResourceBySecondName("Vorthane"), ResourceManagerR(kind));  // the map's order
  EXPECT_EQ(manager.FindResourceOfKind("vorthane", LoggingResource::kClassId), ResourceManagerR(kind));
  EXPECT_EQ(manager.FindResourceOfKind("[CHARACTERS]HERO", LoggingResource::kClassId), ResourceManagerR(kind));
  // The name exists, but its resource is not a LoggingResource; a match of the name alone is not
  // enough.
  EXPECT_EQ(manager.FindResourceOfKind("[SHADERS]3", LoggingResource::kClassId), nullptr);
  // The same name with the right kind is found, which shows that the null above came from the
  // kind.
  EXPECT_EQ(manager.FindResourceOfKind("[SHADERS]3", TEDataResource::kClassId), ResourceManagerR(others[3]));
  EXPECT_EQ(manager.FindResourceOfKind("Nobody", LoggingResource::kClassId), nullptr);
  EXPECT_EQ(manager.FindResourceOfKind(nullptr, LoggingResource::kClassId), nullptr);
}

TEST_F(ResourceManagerTest, DuplicatesFailAndOnlyADuplicateIdIsReported) {
  DebugCapture capture;
  LoggingList typed;
  // The manager is given a pointer to a local list that is destroyed before the manager, so the
  // set has to be emptied again before the test ends.
  manager.GetSelectionSet().Add(&typed);
  TERef first = Make("[A]first", "first.src", 7);
  ASSERT_EQ(manager.RegisterResource(ResourceManagerR(first), "[A]first", 7), S_OK);

  TERef sameName = Make("[A]first", "again.src", -1);
  // A name that is taken is refused without a message.
  EXPECT_EQ(manager.RegisterResource(ResourceManagerR(sameName), "[A]first", -1), E_FAIL);
  EXPECT_TRUE(capture.Messages().empty());

  TERef sameClass = Make("[A]second", "second.src", 7);
  // The name is new here, but the id 7 is taken. This case is reported, and the text gets longer
  // when the two resources differ in class.
  EXPECT_EQ(manager.RegisterResource(ResourceManagerR(sameClass), "[A]second", 7), E_FAIL);
  TERef otherClass = Make<TEDataResource>("[A]third", "third.src", 7);
  EXPECT_EQ(manager.RegisterResource(ResourceManagerR(otherClass), "[A]third", 7), E_FAIL);

  const std::vector<std::string> expected = {
      "4:second.src: Double Resource ID found! (existing:first.src / [A]first ID:7)",
      "4:third.src: Double Resource ID found! (existing:first.src / [A]first ID:7) Oh, and they also are "
      "from "
      "total different classes! This is nuts, homes!existing:LoggingResource, new one: TEDataResource",
  };
  EXPECT_EQ(capture.Messages(), expected);
  // A refused registration leaves nothing behind: the resource is unattached, and the count of 1
  // is the test's own reference.
  for (const TERef* refused : {&sameName, &sameClass, &otherClass}) {
    EXPECT_FALSE(ResourceManagerR(*refused)->IsAttached());
    EXPECT_EQ((*refused)->GetRefCount(), 1);
  }
  // Still only the first resource, although sameName and sameClass are of a class the list
  // accepts.
  EXPECT_EQ(typed.GetCount(), 1);
  EXPECT_EQ(manager.FindResourceById(7), ResourceManagerR(first));
  manager.GetSelectionSet().SetCount(0);
}

TEST_F(ResourceManagerTest, ABatchDefersResolutionUntilItEndsThenResolvesInRegistrationOrder) {
  ASSERT_EQ(manager.Activate(), S_OK);
  EXPECT_EQ(manager.Activate(), E_FAIL);
  // Batches nest and the call returns the depth, so nothing is resolved until the count is back at
  // zero.
  EXPECT_EQ(manager.AddUse(), 1);
  EXPECT_EQ(manager.AddUse(), 2);
  std::vector<TERef> refs;
  for (const char* name : {"c", "a", "b"}) {
    refs.push_back(Make(name));
    ASSERT_EQ(manager.RegisterResource(ResourceManagerR(refs.back()), name, -1), S_OK);
  }
  // The manager is active, but the open batch holds the three resources back in the pending list.
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(manager.GetPendingList().GetCount(), 3);
  EXPECT_EQ(manager.ReleaseUse(), 1);
  // One batch is still open at depth 1, so the inner release resolves nothing.
  EXPECT_TRUE(g_log.empty());
  // A pending resource that leaves is not resolved (leaving asks it to
  // release its links, which it refuses: they were never resolved).
  ASSERT_EQ(manager.UnregisterResource(ResourceManagerR(refs[1])), S_OK);
  EXPECT_EQ(manager.ReleaseUse(), 0);
  // The remaining two follow registration order, c before b, not the order of their names.
  EXPECT_EQ((std::vector<std::string>{"release a", "resolve c", "resolve b"}), g_log);
  EXPECT_EQ(manager.GetPendingList().GetCount(), 0);
  EXPECT_EQ(manager.ReleaseUse(), 0);  // no batch open: nothing changes

  // Outside a batch an active manager resolves at once.
  g_log.clear();
  TERef d = Make("d");
  ASSERT_EQ(manager.RegisterResource(ResourceManagerR(d), "d", -1), S_OK);
  EXPECT_EQ((std::vector<std::string>{"resolve d"}), g_log);

  g_log.clear();
  ASSERT_EQ(manager.Deactivate(), S_OK);
  EXPECT_EQ(manager.Deactivate(), E_FAIL);
  EXPECT_EQ(g_log.size(), 3u);  // c, b and d
  // The loop includes "a", which left before it was resolved and so never had the flag.
  for (const TERef& ref : refs) EXPECT_FALSE(ResourceManagerR(ref)->GetFlags() & TEResource::kFlagLinksResolved);
}

TEST_F(ResourceManagerTest, AnInactiveManagerResolvesOnActivationOnly) {
  // Here the batch is open while the manager is inactive.
  manager.AddUse();
  TERef a = Make("a");
  ASSERT_EQ(manager.RegisterResource(ResourceManagerR(a), "a", -1), S_OK);
  manager.ReleaseUse();
  EXPECT_TRUE(g_log.empty());
  // Ending the batch empties the pending list without resolving anything. Activation therefore has
  // to reach the resources by another way than this list.
  EXPECT_EQ(manager.GetPendingList().GetCount(), 0);
  ASSERT_EQ(manager.Activate(), S_OK);
  EXPECT_EQ((std::vector<std::string>{"resolve a"}), g_log);
}

TEST_F(ResourceManagerTest, UnregisterTakesTheResourceOutOfEveryTable) {
  LoggingList typed;
  manager.GetSelectionSet().Add(&typed);
  ASSERT_EQ(manager.Activate(), S_OK);
  TERef a = Make("[L]a", nullptr, 3);
  TERef plain = Make<TEDataResource>("[L]plain", nullptr, 4);
  ASSERT_EQ(manager.RegisterResource(ResourceManagerR(a), "[L]a", 3), S_OK);
  ASSERT_EQ(manager.RegisterResource(ResourceManagerR(plain), "[L]plain", 4), S_OK);
  // The list takes only "[L]a"; the plain data resource is registered but not accepted.
  EXPECT_EQ(typed.GetCount(), 1);
  // The holders are the test's reference, the name table and the typed list.
  EXPECT_EQ(a->GetRefCount(), 3);

  g_log.clear();
  ASSERT_EQ(manager.UnregisterResource(ResourceManagerR(a)), S_OK);
  EXPECT_EQ((std::vector<std::string>{"release [L]a"}), g_log);
  EXPECT_EQ(manager.FindResource("[L]a"), nullptr);
  EXPECT_EQ(manager.FindResourceById(3), nullptr);
  EXPECT_EQ(typed.GetCount(), 0);
  EXPECT_FALSE(ResourceManagerR(a)->IsAttached());
  // Both the name table and the typed list have let go, so only the test's reference is left.
  EXPECT_EQ(a->GetRefCount(), 1);
  // The resource is no longer attached, so a second attempt fails instead of releasing twice.
  EXPECT_EQ(manager.UnregisterResource(ResourceManagerR(a)), E_FAIL);
  EXPECT_EQ(manager.UnregisterResource(nullptr), E_FAIL);

  // A resource attached to another owner is not this manager's to release.
  TEObject otherOwner;
  TERef foreign = Make("foreign");
  ResourceManagerR(foreign)->AttachOwner(&otherOwner);
  // The refusal must also leave the other owner in place.
  EXPECT_EQ(manager.UnregisterResource(ResourceManagerR(foreign)), E_FAIL);
  EXPECT_EQ(ResourceManagerR(foreign)->GetOwner(), &otherOwner);

  // An id changed after registration leaves no stale pointer behind.
  ResourceManagerR(plain)->SetId(40);
  // The resource now says 40, but its entry was made under 4. Removing by the current id would
  // miss that entry, so the id table has to end up empty here.
  ASSERT_EQ(manager.UnregisterResource(ResourceManagerR(plain)), S_OK);
  EXPECT_EQ(manager.FindResourceById(4), nullptr);
  EXPECT_EQ(manager.GetIdMap().GetCount(), 0);
  manager.GetSelectionSet().SetCount(0);
}

TEST_F(ResourceManagerTest, RenameMovesARegisteredResourceToItsNewKey) {
  LoggingList typed;
  manager.GetSelectionSet().Add(&typed);
  TERef a = Make("[L]a");
  TERef b = Make("[L]b");
  ASSERT_EQ(manager.RegisterResource(ResourceManagerR(a), "[L]a", -1), S_OK);
  ASSERT_EQ(manager.RegisterResource(ResourceManagerR(b), "[L]b", -1), S_OK);
  // The new name belongs to b, so the rename is refused and a keeps its old name and key.
  EXPECT_EQ(manager.RenameResource(ResourceManagerR(a), "[L]b"), E_FAIL);
  EXPECT_STREQ(ResourceManagerR(a)->GetName().CStr(), "[L]a");

  ASSERT_EQ(manager.RenameResource(ResourceManagerR(a), "[M]a"), S_OK);
  EXPECT_STREQ(ResourceManagerR(a)->GetName().CStr(), "[M]a");
  EXPECT_EQ(manager.FindResource("[M]a"), ResourceManagerR(a));
  EXPECT_EQ(manager.FindResource("[L]a"), nullptr);
  EXPECT_EQ(typed.GetCount(), 2);
  // Still three holders: the test, the name table and the typed list. The move to the new key
  // neither loses nor adds a reference.
  EXPECT_EQ(a->GetRefCount(), 3);
  ASSERT_EQ(manager.UnregisterResource(ResourceManagerR(a)), S_OK);  // found under its new key
  EXPECT_EQ(a->GetRefCount(), 1);

  // Not attached: only renamed.
  TERef loose = Make("loose");
  ASSERT_EQ(manager.RenameResource(ResourceManagerR(loose), "[M]loose"), S_OK);
  // The new name is set on the resource, but no table entry is made for it.
  EXPECT_STREQ(ResourceManagerR(loose)->GetName().CStr(), "[M]loose");
  EXPECT_EQ(manager.FindResource("[M]loose"), nullptr);
  manager.GetSelectionSet().SetCount(0);
}

TEST_F(ResourceManagerTest, LibrariesAreAddedOnceByNameAndRenamedWithTheirResources) {
  TERef first;
  first.Adopt(new TELibrary);
  auto* library = static_cast<TELibrary*>(first.Get());
  library->SetName(nullptr, "FIRST");
  for (const char* name : {"[FIRST]A", "[FIRST]B"}) {
    // The local reference ends with each pass; from then on the library's list keeps the resource
    // alive.
    TERef r = Make(name);
    ResourceManagerR(r)->SetLibrary(library);
    library->GetResources().Add(r.Get());
  }
  ASSERT_EQ(manager.Activate(), S_OK);
  g_log.clear();
  // The library is added under a name other than its own, so the library and the bracketed part of
  // each resource name change together: "[FIRST]A" becomes "[SECOND]A".
  ASSERT_EQ(manager.AddLibrary("SECOND", library), S_OK);
  EXPECT_STREQ(library->GetName().CStr(), "SECOND");
  EXPECT_NE(manager.FindResource("[SECOND]A"), nullptr);
  EXPECT_NE(manager.FindResource("[SECOND]B"), nullptr);
  EXPECT_EQ(library->GetRegistered().GetCount(), 2);
  EXPECT_TRUE(library->GetFlags() & TELibrary::kFlagActive);
  EXPECT_EQ(library->GetManager(), &manager);
  // One batch: both are resolved after both were registered.
  EXPECT_EQ((std::vector<std::string>{"resolve [SECOND]A", "resolve [SECOND]B"}), g_log);

  // Library names are compared without regard to case, unlike the names of resources.
  EXPECT_EQ(manager.FindLibrary("second"), library);
  EXPECT_EQ(manager.FindLibrary("FIRST"), nullptr);
  // Refused even though the name is free, because the library already belongs to the manager.
  EXPECT_EQ(manager.AddLibrary("THIRD", library), E_FAIL);
  TERef other;
  other.Adopt(new TELibrary);
  // "Second" matches the existing "SECOND", so a different library cannot take it.
  EXPECT_EQ(manager.AddLibrary("Second", static_cast<TELibrary*>(other.Get())), E_FAIL);
  EXPECT_EQ(manager.AddLibrary("X", nullptr), E_FAIL);

  ASSERT_EQ(manager.Deactivate(), S_OK);
  EXPECT_FALSE(library->GetFlags() & TELibrary::kFlagActive);
}

TEST_F(ResourceManagerTest, LoadLibraryNamesTheLibraryByItsFileTitleAndRefusesASecondOfTheSameTitle) {
  testsupport::TempGameFolder folder;
  folder.MakeFolder("Data");
  folder.MakeFolder("Other");
  TERef a = Make<TEDataResource>("[OLD]TX\\5", "a.tga", 5);
  TERef b = Make<TEDataResource>("[OLD]MESH\\9", "b.mesh", 9);
  // The file calls its library OLD, so the names checked after loading can only come from the file
  // title.
  ASSERT_TRUE(LibraryFile("OLD", {a, b}).SaveToHostFile(folder.Host("Data/System.clb")));
  // The same title in another folder and another case, to clash with the first file.
  ASSERT_TRUE(LibraryFile("OTHER", {}).SaveToHostFile(folder.Host("Other/system.CLB")));

  TEResourceManager loader;  // lists the library classes registered by now
  ASSERT_GE(loader.GetLibraryClasses().count, 1);
  TELibrary* library = loader.LoadLibrary("C:\\Data\\System.clb");
  ASSERT_NE(library, nullptr);
  EXPECT_STREQ(library->GetClassName(), "TestLibrary");
  // "System.clb" gives the title "System", which becomes "SYSTEM" and replaces the stored "OLD",
  // also in the resource names. The ids stay as they were saved.
  EXPECT_STREQ(library->GetName().CStr(), "SYSTEM");
  EXPECT_STREQ(library->GetPath().CStr(), "C:\\Data\\System.clb");
  EXPECT_EQ(library->GetRefCount(), 1);  // held by the library list
  TEResource* tex = loader.FindResource("[SYSTEM]TX\\5");
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(loader.FindResourceById(9), loader.FindResource("[SYSTEM]MESH\\9"));
  EXPECT_EQ(tex->GetLibrary(), library);

  DebugCapture capture;
  // The title of this path also becomes "SYSTEM", so the clash is found although folder and
  // spelling differ. The first library stays loaded.
  EXPECT_EQ(loader.LoadLibrary("C:\\Other\\system.CLB"), nullptr);
  EXPECT_EQ(capture.Messages(),
            (std::vector<std::string>{
                "1:Error loading libary: C:\\Other\\system.CLB A library with an identical name "
                "is alread loaded: C:\\Data\\System.clb"}));
  EXPECT_EQ(loader.GetLibraries().GetCount(), 1);

  EXPECT_EQ(loader.LoadLibrary("C:\\Data\\System"), nullptr);      // no extension
  EXPECT_EQ(loader.LoadLibrary("C:\\Data\\System.xyz"), nullptr);  // no class claims it
  EXPECT_EQ(loader.LoadLibrary("C:\\Data\\Missing.clb"), nullptr);
  EXPECT_EQ(loader.LoadLibrary(nullptr), nullptr);
  EXPECT_EQ(loader.GetLibraries().GetCount(), 1);
  // The four failures above are silent; the only message is the one about the identical name.
  EXPECT_EQ(capture.Messages().size(), 1u);
}

TEST_F(ResourceManagerTest, ProcessWideManagerIsCreatedOnceByClassId) {
  // The test needs a process without such a manager, so no earlier test may leave one alive.
  ASSERT_EQ(GetProcessResourceManager(), nullptr);
  TERef unrelated;
  EXPECT_TRUE(Failed(GetResourceManager(0x7FB2FF, unrelated)));                // not registered
  EXPECT_EQ(GetResourceManager(TEDataResource::kClassId, unrelated), E_FAIL);  // not a manager
  EXPECT_EQ(GetProcessResourceManager(), nullptr);

  TERef first;
  // The first successful request creates the manager and makes it the process-wide one.
  ASSERT_EQ(GetResourceManager(TestManager::kClassId, first), S_OK);
  ASSERT_NE(first.Get(), nullptr);
  EXPECT_EQ(GetProcessResourceManager(), first.Get());
  TERef second;
  // Asking for a base class is satisfied by the existing TestManager, so no second manager is
  // made.
  ASSERT_EQ(GetResourceManager(TEResourceManager::kClassId, second), S_OK);  // a base of it
  EXPECT_EQ(second.Get(), first.Get());
  // One reference each for first and second; the process-wide pointer does not count.
  EXPECT_EQ(first->GetRefCount(), 2);

  TERef held(&manager);
  EXPECT_EQ(GetResourceManager(TEDataResource::kClassId, held), E_FAIL);
  EXPECT_EQ(held.Get(), &manager);  // untouched
  held.ReleaseRef();

  second.ReleaseRef();
  first.ReleaseRef();
  // Since that pointer holds no reference, the manager goes with the last TERef and the pointer
  // must be cleared.
  EXPECT_EQ(GetProcessResourceManager(), nullptr);
}

TEST_F(ResourceManagerTest, DestroyedManagerLeavesNoPointerInWhatOutlivesIt) {
  TERef library;
  library.Adopt(new TELibrary);
  auto* lib = static_cast<TELibrary*>(library.Get());
  lib->SetName(nullptr, "L");
  // One resource reaches the manager through a library and the other directly, so both ways out
  // are covered.
  TERef inLibrary = Make("[L]x");
  lib->GetResources().Add(inLibrary.Get());
  TERef direct = Make("direct");
  {
    TERef owned;
    owned.Adopt(new TEResourceManager);
    auto* m = static_cast<TEResourceManager*>(owned.Get());
    // Activated first, so that both resources get their links resolved and the destruction has
    // something to release.
    ASSERT_EQ(m->Activate(), S_OK);
    ASSERT_EQ(m->AddLibrary("L", lib), S_OK);
    ASSERT_EQ(m->RegisterResource(ResourceManagerR(direct), "direct", -1), S_OK);
  }
  // The library and both resources outlive the manager, so each must have lost its pointer back to
  // it.
  EXPECT_EQ(lib->GetManager(), nullptr);
  EXPECT_FALSE(lib->IsAttached());
  EXPECT_EQ(lib->GetRegistered().GetCount(), 0);
  for (const TERef* r : {&inLibrary, &direct}) {
    EXPECT_EQ(ResourceManagerR(*r)->GetOwner(), nullptr);
    EXPECT_FALSE(ResourceManagerR(*r)->IsAttached());
    EXPECT_FALSE(ResourceManagerR(*r)->GetFlags() & TEResource::kFlagLinksResolved);
    // The resource in the library is held by the test and the library's list, the direct one by
    // the test alone; none of the manager's references remain.
    EXPECT_EQ((*r)->GetRefCount(), r == &inLibrary ? 2 : 1);
  }
}
