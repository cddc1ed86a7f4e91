/*
 * Tests the counted start-up and shutdown of the base library, and the class registry behind it:
 * creating objects by id, asking for a base id and listing derived classes. Every test ends with
 * as many shutdowns as start-ups, because the count is shared by the process and the first test
 * asserts that it begins at 0.
 */
#include <gtest/gtest.h>

#include "base/Memory/EHeap.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/System/EBaseLibrary.h"
#include "base/System/EThread.h"

namespace {

TEST(BaseLibrary, CountedStartupNeedsMatchingShutdowns) {
  ASSERT_EQ(GetBaseLibraryStartupCount(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(StartupBaseLibrary(), S_OK);
  EXPECT_EQ(GetBaseLibraryStartupCount(), 3);
  EXPECT_TRUE(IsThreadHeapSlotAllocated());
  EXPECT_EQ(ShutdownBaseLibrary(), S_OK);
  EXPECT_EQ(ShutdownBaseLibrary(), S_OK);
  EXPECT_TRUE(IsThreadHeapSlotAllocated());
  EXPECT_EQ(ShutdownBaseLibrary(), S_OK);
  EXPECT_EQ(GetBaseLibraryStartupCount(), 0);
  EXPECT_FALSE(IsThreadHeapSlotAllocated());
  // An extra shutdown does nothing.
  EXPECT_EQ(ShutdownBaseLibrary(), S_OK);
  EXPECT_EQ(GetBaseLibraryStartupCount(), 0);
}

TEST(BaseLibrary, RestartAfterFullShutdownKeepsRegistrations) {
  ASSERT_EQ(StartupBaseLibrary(), S_OK);
  ASSERT_EQ(ShutdownBaseLibrary(), S_OK);
  ASSERT_EQ(StartupBaseLibrary(), S_OK);
  // The refusal shows that the id is still taken: the full shutdown did not empty the registry.
  EXPECT_EQ(RegisterObjectClass(0x40000A, 0x400009, nullptr), E_FAIL);
  TERef list;
  ASSERT_EQ(CreateObjectByClassId(0x40000A, list), S_OK);
  EXPECT_TRUE(list->IsKindOfName("TEObjectList"));
  EXPECT_EQ(list->GetRefCount(), 1);
  list.ReleaseRef();
  EXPECT_EQ(ShutdownBaseLibrary(), S_OK);
}

TEST(BaseLibrary, ThreadEventListIsAnObjectListOfEvents) {
  ASSERT_EQ(StartupBaseLibrary(), S_OK);
  TERef list;
  ASSERT_EQ(CreateObjectByClassId(0x40002C, list), S_OK);
  uint32_t base = 0;
  ASSERT_EQ(GetBaseClassId(0x40002C, &base), S_OK);
  EXPECT_EQ(base, 0x40000Au);
  auto* events = list.As<TEThreadEventList>();
  ASSERT_NE(events, nullptr);
  EXPECT_STREQ(events->GetClassName(), "TEThreadEventList");
  EXPECT_TRUE(events->IsKindOfName("TEObjectList"));
  EXPECT_EQ(events->GetBaseClassId(), 0x40000Au);
  TERef event, other;
  event.Adopt(new TEThreadEvent);
  other.Adopt(new TEObjectList);
  events->Add(event.Get());
  events->Add(other.Get());
  EXPECT_EQ(events->GetEvent(0), event.Get());
  EXPECT_EQ(events->GetEvent(1), nullptr);  // not an event
  // One past the two items just added.
  EXPECT_EQ(events->GetEvent(2), nullptr);
  list.ReleaseRef();
  // The released list gave back its own reference to the event, so the one held by `event` is
  // left.
  EXPECT_EQ(event->GetRefCount(), 1);
  ShutdownBaseLibrary();
}

TEST(BaseLibrary, ListClassesDerivedFromObjectListAppends) {
  ASSERT_EQ(StartupBaseLibrary(), S_OK);
  auto countListClass = [](const TEClassCreatorList& out) {
    int n = 0;
    for (int i = 0; i < out.count; ++i)
      if (out.items[i].classId == TEObjectList::kClassId && out.items[i].creator) ++n;
    return n;
  };
  TEClassCreatorList out;
  ListClassesDerivedFrom(&out, TEObjectList::kClassId);
  // The class itself is listed among those derived from it.
  EXPECT_EQ(countListClass(out), 1);
  for (uint32_t id : {0x400034u, 0x400045u, 0x400049u, 0x40002Cu}) {
    int n = 0;
    for (int i = 0; i < out.count; ++i) n += out.items[i].classId == id && out.items[i].creator;
    EXPECT_EQ(n, 1) << std::hex << id;
  }
  ListClassesDerivedFrom(&out, TEObjectList::kClassId);
  // The second call appends to the same list without clearing it, so the entry now appears twice.
  EXPECT_EQ(countListClass(out), 2);
  ShutdownBaseLibrary();
}

}  // namespace
