/*
 * Exercises how a resource link turns a reference text into a resource pointer, and how that
 * pointer is cleared or updated when resources, managers, libraries or other links change. The
 * fixture gives each test a fresh manager with one registered data resource, "[SYSTEM]TX\\5" with
 * id 5, and a library named SYSTEM that is not added to that manager. A test attaches links,
 * changes one side, then reads the reference text, the cached target and the manager's chain of
 * links. Links hold no reference on their target, so the TERefs and the manager's name table
 * decide how long a resource lives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Resource/ELibrary.h"
#include "base/Resource/ELink.h"
#include "base/Resource/EResource.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/Text/EStrings.h"
#include "testsupport/TempGameFolder.h"

namespace {

// Records the notifications it receives.
class Listener : public TEObject {
 public:
  void Notify(TENotifyMessage* message) override {
    senders.push_back(message->sender);
    codes.push_back(message->code);
    // Every argument word has to be zero, so a change message says what happened through its
    // sender and code alone.
    for (intptr_t word : message->words) EXPECT_EQ(word, 0);
  }
  std::vector<TEObject*> senders;
  std::vector<int32_t> codes;
};

// A typed link: accepts data resources and offers every registered one.
class DataLink : public TEResourceLink {
  TE_CLASS_INFO(DataLink, TEResourceLink, 0x7FB401)

 public:
  // Reads the name map of the link's manager, so the link must be attached before its candidates
  // are asked for. The result is the total in the list, not the number added by this call.
  int32_t CollectCandidates(TEResourceList* list) override {
    GetManager()->GetNameMap().CollectKindOf(*list, TEDataResource::kClassId);
    return list->GetCount();
  }
  bool AcceptsResource(TEResource* resource) override {
    return resource && resource->IsKindOf(TEDataResource::kClassId);
  }
  uint32_t GetTargetClassId() override { return TEDataResource::kClassId; }
};

// A resource that refers to another one through a link it archives and
// attaches while its links are resolved.
class LinkedResource : public TEDataResource {
  TE_CLASS_INFO(LinkedResource, TEDataResource, 0x7FB402)

 public:
  LinkedResource() { link.SetOwner(this); }
  // One method serves both saving and loading, so the order of these two calls is the layout of
  // the archive: the base fields first, then the embedded link.
  void SerializeFields(TEStorageStream* stream) override {
    TEDataResource::SerializeFields(stream);
    stream->SerializeEmbedded(&link, this, 40);
  }
  // The link is attached only once the base class has accepted the resolution. The owner is cast
  // without a check, so this resource must belong to a resource manager by then. Passing the
  // library lets a "[]" reference take on the library's current name during the attach.
  HRESULT ResolveLinks() override {
    const HRESULT result = TEDataResource::ResolveLinks();
    if (Succeeded(result)) link.Attach(this, static_cast<TEResourceManager*>(GetOwner()), GetLibrary());
    return result;
  }
  // Mirrors ResolveLinks: if the base class refuses the release, the link stays as it is.
  HRESULT ReleaseLinks() override {
    const HRESULT result = TEDataResource::ReleaseLinks();
    if (Succeeded(result)) link.Detach();
    return result;
  }
  // The library has to be set before the expansion, because a "[]" reference without a known
  // library is left unchanged.
  void ExpandLinkReferences() override {
    link.SetLibrary(GetLibrary());
    link.ExpandOwnLibrary();
  }
  // Held by value, so it is destroyed together with the resource and must leave the manager's
  // chain at that moment.
  TEResourceLink link;
};

// The new object is adopted at once, so the returned TERef holds its only reference. Registering
// with an id of -1 makes no entry in the id table.
TERef MakeData(const char* name, int32_t id = -1) {
  TERef ref;
  auto* resource = new TEDataResource;
  ref.Adopt(resource);
  resource->SetName(name);
  resource->SetId(id);
  return ref;
}

// The cast is unchecked: the reference must hold a resource.
TEResource* R(const TERef& ref) { return static_cast<TEResource*>(ref.Get()); }

// Only creates and names the library. It belongs to no manager and lists no resources, which is
// enough for tests that need just its name for "[]" references.
TERef MakeLibrary(const char* name) {
  TERef ref;
  ref.Adopt(new TELibrary);
  static_cast<TELibrary*>(ref.Get())->SetName(nullptr, name);
  return ref;
}

TELibrary* LinkL(const TERef& ref) { return static_cast<TELibrary*>(ref.Get()); }

class LinkTest : public ::testing::Test {
 protected:
  // The library test at the end reads its objects back from a file, which needs their classes to
  // be registered.
  static void SetUpTestSuite() {
    RegisterObjectClass<TEDataResource>();
    RegisterObjectClass<LinkedResource>();
  }
  void SetUp() override {
    tex = MakeData("[SYSTEM]TX\\5", 5);
    ASSERT_EQ(manager.RegisterResource(R(tex), "[SYSTEM]TX\\5", 5), S_OK);
    system = MakeLibrary("SYSTEM");
  }

  // Members are destroyed in reverse order, so the fixture's own references are dropped while the
  // manager still holds the registered resource in its name table.
  TEResourceManager manager;
  TERef tex;
  TERef system;
  Listener listener;
};

}  // namespace

TEST(Link, ClassAnswersAndOwnership) {
  TELink link;
  EXPECT_EQ(link.GetClassId(), 0x400042u);
  EXPECT_EQ(link.GetBaseClassId(), 0x400009u);
  EXPECT_TRUE(link.IsKindOfName("TELink"));
  EXPECT_TRUE(link.IsKindOfName("TEObject"));
  EXPECT_EQ(link.GetTargetHash(), 0u);
  // The default target class is the same id as the link's base class, so a plain link asks for no
  // narrower kind.
  EXPECT_EQ(link.GetTargetClassId(), 0x400009u);
  EXPECT_EQ(link.GetOwner(), nullptr);

  TEObject x, y;
  link.SetNotifyTarget(&x);  // no owner yet: the target becomes the owner
  EXPECT_EQ(link.GetNotifyTarget(), &x);
  EXPECT_EQ(link.GetOwner(), &x);
  link.SetNotifyTarget(&y);  // an owner stays
  EXPECT_EQ(link.GetOwner(), &x);
  EXPECT_EQ(static_cast<const TELink&>(link).GetNotifyTarget(), &y);
  link.SetNotifyTarget(nullptr);
  EXPECT_EQ(link.GetOwner(), &x);

  TEResourceLink resourceLink;
  EXPECT_EQ(resourceLink.GetClassId(), 0x405947u);
  EXPECT_EQ(resourceLink.GetBaseClassId(), 0x400042u);
  for (const char* name : {"TEResourceLink", "TELink", "TEObject"})
    EXPECT_TRUE(resourceLink.IsKindOfName(name));
  EXPECT_TRUE(resourceLink.IsKindOf(0x400042u));
  EXPECT_TRUE(resourceLink.IsCaching());
  EXPECT_TRUE(resourceLink.GetReference().IsEmpty());
  EXPECT_FALSE(resourceLink.IsAttached());
  // With no reference text and no manager, both lookups answer null.
  EXPECT_EQ(resourceLink.GetResource(), nullptr);
  EXPECT_EQ(resourceLink.FindResource(), nullptr);
  EXPECT_FALSE(resourceLink.AcceptsResource(nullptr));
}

TEST_F(LinkTest, OwnLibraryReferenceExpandsOnAttachAndCachesTheTarget) {
  LinkedResource owner;
  TEResourceLink link;
  link.SetTargetByName("[]TX\\5");
  EXPECT_STREQ(link.GetReference().CStr(), "[]TX\\5");
  // Attaching with a library rewrites "[]TX\\5" to "[SYSTEM]TX\\5". The text then names its
  // library itself, so the link keeps no library pointer afterwards.
  ASSERT_EQ(link.Attach(&owner, &manager, LinkL(system)), S_OK);
  EXPECT_STREQ(link.GetReference().CStr(), "[SYSTEM]TX\\5");
  EXPECT_EQ(link.GetLibrary(), nullptr);
  EXPECT_EQ(link.GetOwner(), &owner);
  EXPECT_EQ(link.GetManager(), &manager);
  EXPECT_EQ(link.GetResource(), R(tex));
  EXPECT_EQ(link.GetCachedTarget(), R(tex));
  EXPECT_EQ(manager.GetLinkHead(), &link);
  // The two references are the fixture's tex and the manager's name table; a counting link would
  // make it three.
  EXPECT_EQ(tex->GetRefCount(), 2);  // links do not count

  ASSERT_EQ(link.Detach(), S_OK);
  // Detaching drops the manager and the cached pointer but keeps the text in its expanded form, so
  // the "[]" form does not come back.
  EXPECT_EQ(link.GetResource(), nullptr);
  EXPECT_EQ(link.GetCachedTarget(), nullptr);
  EXPECT_EQ(manager.GetLinkHead(), nullptr);
  EXPECT_STREQ(link.GetReference().CStr(), "[SYSTEM]TX\\5");
}

TEST_F(LinkTest, SetTargetCutsOnlyTheLinksOwnLibraryName) {
  TEResourceLink link;
  link.SetNotifyTarget(&listener);
  // Set directly instead of through Attach, so nothing is expanded and SetTarget can shorten the
  // name to its "[]" form. The link has no manager here; SetTarget caches the pointer it is handed
  // without a lookup.
  link.SetLibrary(LinkL(system));
  link.SetTarget(R(tex));
  EXPECT_STREQ(link.GetReference().CStr(), "[]TX\\5");
  EXPECT_EQ(link.GetCachedTarget(), R(tex));
  link.SetTarget(R(tex));  // no change, no message
  EXPECT_EQ(listener.codes, (std::vector<int32_t>{0x10001}));
  EXPECT_EQ(listener.senders, (std::vector<TEObject*>{&link}));
  TEString full;
  link.GetFullReference(full);
  EXPECT_STREQ(full.CStr(), "[SYSTEM]TX\\5");

  // The comparison with the library name respects case: "system" is not "SYSTEM", so the prefix
  // stays in the text.
  TERef lower = MakeLibrary("system");
  TEResourceLink other;
  other.SetLibrary(LinkL(lower));
  other.SetTarget(R(tex));
  EXPECT_STREQ(other.GetReference().CStr(), "[SYSTEM]TX\\5");

  // Clearing notifies once; clearing an empty link does not.
  link.SetTarget(nullptr);
  EXPECT_TRUE(link.GetReference().IsEmpty());
  EXPECT_EQ(link.GetCachedTarget(), nullptr);
  link.SetTarget(nullptr);
  // Two messages in all: the first SetTarget with a resource and the first one with null.
  EXPECT_EQ(listener.codes.size(), 2u);
}

TEST_F(LinkTest, SetTargetByNameLooksUpTheNameAsGiven) {
  TEResourceLink link;
  link.SetNotifyTarget(&listener);
  ASSERT_EQ(link.Attach(nullptr, &manager, nullptr), S_OK);
  // The library is set after attaching, so it stays with the link and the stored text can be
  // shortened. The lookup still uses the full name that was passed in; "[]TX\\5" itself is not a
  // registered name.
  link.SetLibrary(LinkL(system));
  link.SetTargetByName("[SYSTEM]TX\\5");
  EXPECT_STREQ(link.GetReference().CStr(), "[]TX\\5");
  EXPECT_EQ(link.GetResource(), R(tex));
  // Shortens to the text already stored, so it counts as no change and sends nothing.
  link.SetTargetByName("[SYSTEM]TX\\5");
  EXPECT_EQ(listener.codes.size(), 1u);

  link.SetTargetByName("[OTHER]TX\\1");  // not registered: no target
  EXPECT_STREQ(link.GetReference().CStr(), "[OTHER]TX\\1");
  EXPECT_EQ(link.GetResource(), nullptr);
  link.SetTargetByName(nullptr);
  EXPECT_TRUE(link.GetReference().IsEmpty());
  // The three messages are for the known name, the unknown name and the clearing. A changed text
  // is reported whether or not a resource is found for it.
  EXPECT_EQ(listener.codes.size(), 3u);
  link.SetTargetByName("");
  EXPECT_EQ(listener.codes.size(), 3u);  // null and "" are the same text
}

TEST_F(LinkTest, ReferenceFormsAndExpansion) {
  struct Case {
    const char* text;
    bool withLibrary;
    const char* full;
  };
  // Only a leading "[]" followed by more text is replaced, and only with a library: "[]X" becomes
  // "[SYSTEM]X", while "[]" alone, another library's name and unbracketed text pass through.
  const Case cases[] = {
      {"[]TX\\5", true, "[SYSTEM]TX\\5"},
      {"[]", true, "[]"},
      {"[]X", true, "[SYSTEM]X"},
      {"[]TX\\5", false, "[]TX\\5"},
      {"[A]B", true, "[A]B"},
      {"plain", true, "plain"},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    TEResourceLink link;
    link.SetTargetByName(c.text);
    if (c.withLibrary) link.SetLibrary(LinkL(system));
    TEString full;
    link.GetFullReference(full);
    EXPECT_STREQ(full.CStr(), c.full) << c.text;
    // GetFullReference fills the caller's string, while ExpandOwnLibrary changes the link's own
    // text; both must agree for each row.
    link.ExpandOwnLibrary();
    EXPECT_STREQ(link.GetReference().CStr(), c.full) << c.text;
  }
}

TEST_F(LinkTest, UncachedLinksLookUpEveryTimeAndDetachedLinksFindNothing) {
  TEResourceLink link;
  link.SetCaching(false);
  link.SetTargetByName("[SYSTEM]MESH\\9");
  link.Attach(nullptr, &manager, nullptr);
  // The failed lookup is not remembered: once the resource is registered, the next call finds it
  // without any refresh.
  EXPECT_EQ(link.GetResource(), nullptr);
  TERef mesh = MakeData("[SYSTEM]MESH\\9");
  ASSERT_EQ(manager.RegisterResource(R(mesh), "[SYSTEM]MESH\\9", -1), S_OK);
  EXPECT_EQ(link.GetResource(), R(mesh));
  EXPECT_EQ(link.GetCachedTarget(), nullptr);

  // "[]rest" with a known library is looked up in its full form.
  TEResourceLink own;
  own.SetCaching(false);
  own.SetTargetByName("[]MESH\\9");
  own.Attach(nullptr, &manager, nullptr);
  // Without a library the text is looked up as "[]MESH\\9", which is no registered name.
  EXPECT_EQ(own.FindResource(), nullptr);
  own.SetLibrary(LinkL(system));
  EXPECT_EQ(own.FindResource(), R(mesh));
}

TEST_F(LinkTest, CandidatesGoToTheVisitorWithTheirIds) {
  TEResourceLink plain;
  plain.Attach(nullptr, &manager, nullptr);
  TEStringList names;
  // The base class offers no candidates, even though the fixture has already registered a
  // resource.
  EXPECT_EQ(plain.ForEachCandidate(&names), 0);
  EXPECT_EQ(names.GetCount(), 0);

  DataLink typed;
  typed.Attach(nullptr, &manager, nullptr);
  TERef other = MakeData("[SYSTEM]TX\\6", 6);
  ASSERT_EQ(manager.RegisterResource(R(other), "[SYSTEM]TX\\6", 6), S_OK);
  // The fixture's resource and the one just registered.
  EXPECT_EQ(typed.ForEachCandidate(&names), 2);
  ASSERT_EQ(names.GetCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    // No order is assumed for the names. Each one is looked up again, and the value stored beside
    // it must be the id of the resource found.
    TEResource* r = manager.FindResource(names.GetItem(i)->CStr());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(names.GetValue(i), r->GetId());
  }
  EXPECT_EQ(typed.GetTargetClassId(), TEDataResource::kClassId);
}

TEST_F(LinkTest, TargetHashCoversNameClassAndId) {
  TEResourceLink link;
  link.SetTargetByName("[SYSTEM]TX\\5");
  // Zero stands for having no target. Once there is one, the hash runs over name, class name and
  // decimal id joined without separators.
  EXPECT_EQ(link.GetTargetHash(), 0u);  // not attached: no target
  link.Attach(nullptr, &manager, nullptr);
  EXPECT_EQ(link.GetTargetHash(), HashStringDjb2("[SYSTEM]TX\\5TEDataResource5"));
}

TEST_F(LinkTest, ChainKeepsEveryAttachedLinkAndRefreshFindsReplacedTargets) {
  TEResourceLink a, b, c, uncached;
  for (TEResourceLink* link : {&a, &b, &c}) {
    link->SetTargetByName("[SYSTEM]TX\\5");
    link->Attach(nullptr, &manager, nullptr);
  }
  uncached.SetCaching(false);
  uncached.Attach(nullptr, &manager, nullptr);
  // Each attach puts the link at the head, so attaching a, b, c and uncached gives the chain
  // uncached, c, b, a. A link belongs to it even without caching or a reference text.
  EXPECT_EQ(manager.GetLinkHead(), &uncached);
  EXPECT_EQ(uncached.GetNext(), &c);
  EXPECT_EQ(c.GetNext(), &b);
  EXPECT_EQ(b.GetNext(), &a);
  b.Detach();
  EXPECT_EQ(c.GetNext(), &a);
  EXPECT_EQ(a.GetPrevious(), &c);
  a.Attach(nullptr, &manager, nullptr);  // attaching again moves it to the head
  EXPECT_EQ(manager.GetLinkHead(), &a);
  EXPECT_EQ(a.GetNext(), &uncached);
  // The chain is now a, uncached, c; the neighbours of the old position were joined when a moved.
  EXPECT_EQ(c.GetNext(), nullptr);

  // The resource is replaced under the same name: the caches still point at
  // the old one until the links are refreshed.
  TERef oldTex = tex;
  // oldTex keeps the replaced resource alive. If this were its last reference, its destruction
  // would clear the caches and no old pointer would be left to observe.
  ASSERT_EQ(manager.UnregisterResource(R(tex)), S_OK);
  tex = MakeData("[SYSTEM]TX\\5", 5);
  ASSERT_EQ(manager.RegisterResource(R(tex), "[SYSTEM]TX\\5", 5), S_OK);
  EXPECT_EQ(a.GetResource(), R(oldTex));
  manager.RefreshLinks();
  EXPECT_EQ(a.GetResource(), R(tex));
  EXPECT_EQ(c.GetResource(), R(tex));
  EXPECT_EQ(b.GetCachedTarget(), nullptr);  // detached: not refreshed
}

TEST_F(LinkTest, DestroyedResourceClearsEveryCacheThatHoldsIt) {
  TEResourceManager second;
  TEResourceLink inFirst, inSecond, detached;
  inFirst.SetTargetByName("[SYSTEM]TX\\5");
  inFirst.Attach(nullptr, &manager, nullptr);
  inSecond.Attach(nullptr, &second, nullptr);
  // The resource is given directly, so it is cached although the second manager does not know its
  // name.
  inSecond.SetTarget(R(tex));  // caches a resource of another manager
  detached.SetTarget(R(tex));  // caches while detached
  // The resource keeps its own chain of the links that cache it, newest first. That chain reaches
  // links of other managers and detached links, which the first manager's chain does not hold.
  EXPECT_EQ(R(tex)->GetFirstCachingLink(), &detached);

  ASSERT_EQ(manager.UnregisterResource(R(tex)), S_OK);
  // Unregistering alone leaves the caches in place; only destruction or a refresh changes them.
  EXPECT_EQ(inFirst.GetResource(), R(tex));
  tex.ReleaseRef();  // the last reference: the resource goes
  EXPECT_EQ(inFirst.GetCachedTarget(), nullptr);
  EXPECT_EQ(inFirst.GetResource(), nullptr);
  EXPECT_EQ(inSecond.GetCachedTarget(), nullptr);
  EXPECT_EQ(detached.GetCachedTarget(), nullptr);
  // Only the pointer is cleared. The text stays, so the link still knows what it refers to.
  EXPECT_STREQ(inSecond.GetReference().CStr(), "[SYSTEM]TX\\5");
  manager.RefreshLinks();
  EXPECT_EQ(inFirst.GetResource(), nullptr);
  EXPECT_TRUE(inFirst.IsAttached());
}

TEST_F(LinkTest, NothingKeepsAPointerToALinkManagerOrLibraryThatWent) {
  TEResourceLink survivor;
  {
    // Attached first, so that survivor, attached after it, points to it as its next link. Leaving
    // the block destroys it while it is still attached.
    TEResourceLink gone;
    gone.Attach(nullptr, &manager, nullptr);
    survivor.SetTargetByName("[SYSTEM]TX\\5");
    survivor.Attach(nullptr, &manager, nullptr);
    EXPECT_EQ(survivor.GetNext(), &gone);
  }
  EXPECT_EQ(survivor.GetNext(), nullptr);
  EXPECT_EQ(manager.GetLinkHead(), &survivor);
  // Walks the chain once more after the destruction, so a link left behind in it would be touched
  // here.
  manager.RefreshLinks();

  {
    TERef temporary;
    temporary.Adopt(new TEResourceManager);
    // Attaching to another manager takes the link out of the first one's chain, which is why that
    // chain is empty below.
    survivor.Attach(nullptr, static_cast<TEResourceManager*>(temporary.Get()), nullptr);
  }
  EXPECT_FALSE(survivor.IsAttached());
  EXPECT_EQ(survivor.GetResource(), nullptr);
  EXPECT_EQ(manager.GetLinkHead(), nullptr);

  {
    TERef library = MakeLibrary("GONE");
    survivor.SetLibrary(LinkL(library));
  }
  EXPECT_EQ(survivor.GetLibrary(), nullptr);

  // A resource going with its links attached takes them out of the chain.
  {
    TERef owner;
    owner.Adopt(new LinkedResource);
    auto* linked = static_cast<LinkedResource*>(owner.Get());
    // Attached by hand without registering the resource, so only the destruction of the resource
    // and its member can take the link out.
    linked->link.Attach(linked, &manager, nullptr);
    EXPECT_EQ(manager.GetLinkHead(), &linked->link);
  }
  EXPECT_EQ(manager.GetLinkHead(), nullptr);
}

TEST_F(LinkTest, ReferenceTextIsArchived) {
  TEResourceLink link;
  link.SetTargetByName("[]TX\\5");
  TEMemoryStream archive;
  {
    // The inner scope ends the writer before the stream is rewound and read.
    TEWriteStorageStream writer(&archive);
    link.Serialize(&writer);
    ASSERT_EQ(writer.Complete(), S_OK);
  }
  archive.SetPosition(0);
  TEReadStorageStream reader(&archive);
  TEString text;
  // The text can be read back as a plain string from the start of the archive, and it is stored in
  // its "[]" form, not expanded.
  reader.SerializeString(text, 20);
  EXPECT_STREQ(text.CStr(), "[]TX\\5");
  archive.SetPosition(0);
  TEResourceLink copy;
  TEReadStorageStream again(&archive);
  copy.Serialize(&again);
  EXPECT_STREQ(copy.GetReference().CStr(), "[]TX\\5");
}

TEST_F(LinkTest, LibraryResourcesResolveTheirOwnLibraryLinksOnActivation) {
  testsupport::TempGameFolder folder;
  folder.MakeFolder("Lib");
  {
    // Everything built here is dropped at the end of the block, so the objects checked later come
    // from the file.
    TERef library = MakeLibrary("SYSTEM");
    TERef target = MakeData("[SYSTEM]TX\\1", 1);
    TERef source;
    source.Adopt(new LinkedResource);
    R(source)->SetName("[SYSTEM]MAT\\2");
    R(source)->SetId(2);
    static_cast<LinkedResource*>(source.Get())->link.SetTargetByName("[]TX\\1");
    // The name given to AddResource has no library part, while the resource itself carries the
    // full "[SYSTEM]" name.
    LinkL(library)->AddResource(R(target), "TX\\1");
    LinkL(library)->AddResource(R(source), "MAT\\2");
    ASSERT_EQ(LinkL(library)->Save("C:\\Lib\\Mine.clb"), S_OK);
  }

  TERef library;
  library.Adopt(new TELibrary);
  ASSERT_EQ(LinkL(library)->Load("C:\\Lib\\Mine.clb"), S_OK);
  // The library was saved as SYSTEM and is added as MINE, so its resources are found under
  // "[MINE]". The "[]" link follows the new name; a stored "[SYSTEM]TX\\1" would match nothing
  // from this library.
  ASSERT_EQ(manager.AddLibrary("MINE", LinkL(library)), S_OK);
  auto* material = static_cast<LinkedResource*>(manager.FindResource("[MINE]MAT\\2"));
  ASSERT_NE(material, nullptr);
  EXPECT_FALSE(material->link.IsAttached());  // inactive manager: nothing resolved
  // Activation makes the manager resolve its resources, which runs LinkedResource::ResolveLinks
  // and so attaches the link with its library.
  ASSERT_EQ(manager.Activate(), S_OK);
  EXPECT_STREQ(material->link.GetReference().CStr(), "[MINE]TX\\1");
  EXPECT_EQ(material->link.GetResource(), manager.FindResource("[MINE]TX\\1"));
  ASSERT_EQ(manager.Deactivate(), S_OK);
  EXPECT_FALSE(material->link.IsAttached());
}
