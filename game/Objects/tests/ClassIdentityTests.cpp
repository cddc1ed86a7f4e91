// The class identities of other subsystems' classes: the rows as data, the
// landed least forms answering them, the kind tests every class shares and
// the factory's handling of a held slot.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/Entity/Values/ArmouryRegion.h"
#include "game/Entity/Core/LocalEntityList.h"
#include "game/Entity/Core/MinimapMarker.h"
#include "game/Objects/ClassIdentities.h"
#include "game/Objects/Objects.h"
#include "render/Materials/REMaterialFamilies.h"
#include "render/Materials/RETreeMaterial.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/NoRoomHeap.h"

namespace {

TEST(ClassIdentities, TheRowsOfOtherSubsystemsAreData) {
  int32_t count = 0;
  const TClassIdentityRow* rows = GetOtherSubsystemIdentities(&count);
  // Stops the test here on a wrong count, before the loop relies on it.
  ASSERT_EQ(count, 128);
  int32_t machines = 0;
  std::set<std::string> names;
  for (int32_t i = 0; i < count; ++i) {
    if (rows[i].subsystem == 26) ++machines;
    // insert reports false in second for a name already in the set, so a repeated row fails under
    // its own name.
    EXPECT_TRUE(names.insert(rows[i].name).second) << rows[i].name << " twice";
  }
  EXPECT_EQ(machines, 108);
  const TClassIdentityRow* gate = FindOtherSubsystemIdentity(0x46be18);
  ASSERT_NE(gate, nullptr);
  EXPECT_STREQ(gate->name, "TMountGateOE");
  EXPECT_EQ(gate->baseClassId, 0x464684u);
  const TClassIdentityRow* wall = FindOtherSubsystemIdentity(0x1234433);
  ASSERT_NE(wall, nullptr);
  EXPECT_STREQ(wall->name, "TMachineControlAreaE") << "the id outside the module scheme";
  EXPECT_STREQ(FindOtherSubsystemIdentity(0x46bc8e)->displayName, "Ship");
  EXPECT_EQ(FindOtherSubsystemIdentity(0x46bc8d)->displayName, nullptr) << "entities have none";
  EXPECT_EQ(FindOtherSubsystemIdentity(0x12345), nullptr);
}

// A landed class answers its row: id, base id and name.
template <class T>
void ExpectRow(const char* name) {
  T object;
  int32_t count = 0;
  const TClassIdentityRow* rows = GetOtherSubsystemIdentities(&count);
  const TClassIdentityRow* row = nullptr;
  // The search runs to the end and would keep the last match; the uniqueness check in the test
  // above is what makes that the only one.
  for (int32_t i = 0; i < count; ++i)
    if (std::string(rows[i].name) == name) row = &rows[i];
  // A fatal failure returns from this helper only, so the calling test still goes on to the next
  // class.
  ASSERT_NE(row, nullptr) << name;
  EXPECT_EQ(object.GetClassId(), row->classId) << name;
  EXPECT_EQ(object.GetBaseClassId(), row->baseClassId) << name;
  EXPECT_STREQ(object.GetClassName(), row->name);
  // The base is asked for by name and by id, because a class can share its id with another and
  // then only the name tells them apart.
  EXPECT_TRUE(object.IsKindOfName(row->baseName)) << name << " is a " << row->baseName;
  EXPECT_TRUE(object.IsKindOf(row->baseClassId)) << name;
  EXPECT_FALSE(object.IsKindOfName(nullptr));
  EXPECT_TRUE(object.IsKindOfName("TEObject"));
  EXPECT_TRUE(object.IsKindOfName("teobject")) << "letter case folded";
  EXPECT_TRUE(object.IsKindOf(0x400009));
}

TEST(ClassIdentities, TheLandedLeastFormsAnswerTheirRows) {
  ExpectRow<TLocalEntity>("TLocalEntity");
  ExpectRow<TLocalEntityList>("TLocalEntityList");
  ExpectRow<TLocalEntityGlobalResource>("TLocalEntityGlobalResource");
  ExpectRow<TMarkerData>("TMarkerData");
  ExpectRow<TMarkerDataList>("TMarkerDataList");
  ExpectRow<TRETreeMR>("TRETreeMR");
  ExpectRow<TKZERegion>("TKZERegion");
  ExpectRow<TArmouryRegion>("TArmouryRegion");
  TRETreeMR tree;
  EXPECT_STREQ(tree.GetTypeTag(), "Tree");
  // ExpectRow has already matched this class's id with its row, so the row too carries the sphere
  // region's id. A lookup by that id cannot single out the armoury region.
  TArmouryRegion armoury;
  EXPECT_EQ(armoury.GetClassId(), TKZESphereRegion::kClassId) << "no id of its own";
  EXPECT_TRUE(armoury.IsKindOfName("TKZESphereRegion"));
}

TEST(ClassIdentities, MarkerDataStoredForm) {
  using testsupport::ArchiveChunk;
  TMarkerData fresh;
  EXPECT_EQ(fresh.markerId, -1);
  TEObject plain;
  // Equal bytes mean that a marker with default values adds nothing to what a bare TEObject
  // writes.
  EXPECT_EQ(testsupport::WriteArchive(fresh), testsupport::WriteArchive(plain)) << "defaults are not stored";
  TMarkerData read;
  // All three values differ from their defaults; a default one would be left out when written back
  // and the byte comparison below would fail.
  ASSERT_TRUE(testsupport::ReadArchive(read, ArchiveChunk().Float(20, 1.5f).Float(21, -2.0f).Int(22, 7).Bytes()));
  EXPECT_EQ(read.x, 1.5f);
  EXPECT_EQ(read.z, -2.0f);
  EXPECT_EQ(read.markerId, 7);
  EXPECT_EQ(testsupport::WriteArchive(read), ArchiveChunk().Float(20, 1.5f).Float(21, -2.0f).Int(22, 7).Bytes());
}

// Counts its destructions.
class CountedMarkerData : public TMarkerData {
 public:
  // The counter belongs to the caller and must outlive the object, whose destructor writes to it.
  explicit CountedMarkerData(int32_t* destroyed) : destroyed_(destroyed) {}
  ~CountedMarkerData() override { ++*destroyed_; }

 private:
  int32_t* destroyed_;
};

TEST(ClassIdentities, AFactoryOverAHeldSlotReleasesItOnce) {
  int32_t destroyed = 0;
  TERef slot;
  // Adopt takes over the reference from new without adding one, so the count is 1 here and 2 after
  // the AddRef below.
  slot.Adopt(new CountedMarkerData(&destroyed));
  TEObject* held = slot.Get();
  held->AddRef();  // a second holder keeps it alive to count
  TECreateObject<TMarkerData>(slot);
  ASSERT_TRUE(slot);
  EXPECT_NE(slot.Get(), held);
  EXPECT_EQ(slot->GetRefCount(), 1) << "the slot holds the only reference";
  EXPECT_EQ(held->GetRefCount(), 1) << "released exactly once";
  // This time nobody else holds the old object, so the slot gives up its last reference while
  // taking the new one.
  TECreateObject<TMarkerData>(slot);
  EXPECT_EQ(slot->GetRefCount(), 1);
  // Drops the test's own reference, the last one left, so the destructor runs here and the counter
  // reaches 1.
  held->Release();
  EXPECT_EQ(destroyed, 1);
}

}  // namespace

namespace {

TEST(OwnedFactories, OwnersCreateThroughThemAndAFailedAllocationKeepsTheSlot) {
  TStateOR resource;
  TERef slot;
  resource.CreateAttributes(slot);
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->GetClassId(), TSOAttributesR::kClassId);
  TEObject* first = slot.Get();
  // Without this reference the first record would be gone once the slot is refilled, and its count
  // could not be read.
  first->AddRef();
  TStateOE entity;
  // The same slot is passed on from the resource's factory to the entity's, so each call also has
  // to release a record of another class.
  entity.CreateAttributes(slot);
  EXPECT_EQ(slot->GetClassId(), TSOAttributesE::kClassId);
  EXPECT_EQ(first->GetRefCount(), 1) << "the old record released once";
  first->Release();
  CreateStateObjectSC(slot);
  EXPECT_EQ(slot->GetClassId(), TStateObjectSC::kClassId);
  EXPECT_EQ(slot->GetRefCount(), 1);

  // The heap scope needs the thread's heap slot. The test allocates one only if the thread has
  // none, and frees it at the end only in that case, leaving the thread as it was found.
  const bool hadSlot = IsThreadHeapSlotAllocated();
  if (!hadSlot) AllocThreadHeapSlot();
  // A plain pointer without a reference of its own, which is why the count expected below is 1.
  TEObject* held = slot.Get();
  testsupport::DebugCapture capture;
  testsupport::NoRoomHeap full;
  {
    // The full heap is in force only inside these braces, so the checks that follow can allocate
    // normally again.
    TEHeapScopeGuard scope(&full);
    CreateSOAttributesR(slot);
  }
  EXPECT_EQ(slot.Get(), held) << "the slot keeps what it held";
  EXPECT_EQ(held->GetRefCount(), 1);
  EXPECT_TRUE(capture.Contains(1, "Out of memory"));
  if (!hadSlot) FreeThreadHeapSlot();
}

TEST(OwnedFactories, EachScriptControlFactoryBuildsItsClassAndReleasesTheOldOnce) {
  struct Case {
    void (*factory)(TERef&);
    uint32_t classId;
  };
  const Case cases[] = {
      {&CreateStateObjectSC, TStateObjectSC::kClassId},   {&CreateAreaMarkerSC, TAreaMarkerSC::kClassId},
      {&CreateDockingAreaMarkerSC, TDockingAreaMarkerSC::kClassId}, {&CreateTriggerSC, TTriggerSC::kClassId},
      {&CreateFlammableObjectSC, TFlammableObjectSC::kClassId},
  };
  for (const Case& c : cases) {
    TERef slot;
    c.factory(slot);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->GetClassId(), c.classId);
    EXPECT_EQ(slot->GetRefCount(), 1);
    TEObject* old = slot.Get();
    // Brings the count to 2, so a single release by the next factory call leaves 1. It also keeps
    // the old object's address from being reused, which the inequality check depends on.
    old->AddRef();
    c.factory(slot);
    EXPECT_NE(slot.Get(), old);
    EXPECT_EQ(old->GetRefCount(), 1) << "released exactly once";
    // A control's own instance creation makes its own class.
    TERef instance;
    // The old control is used after the slot let go of it; the reference taken above keeps it
    // alive until the Release at the end of the loop.
    static_cast<TKZScriptControl*>(old)->CreateInstance(instance);
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->GetClassId(), c.classId);
    old->Release();
  }
}

}  // namespace
