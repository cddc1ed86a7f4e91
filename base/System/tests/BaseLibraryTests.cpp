#include <gtest/gtest.h>

#include "base/Memory/EHeap.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/System/EBaseLibrary.h"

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
  EXPECT_EQ(RegisterObjectClass(0x40000A, 0x400009, nullptr), E_FAIL);
  TERef list;
  ASSERT_EQ(CreateObjectByClassId(0x40000A, list), S_OK);
  EXPECT_TRUE(list->IsKindOfName("TEObjectList"));
  EXPECT_EQ(list->GetRefCount(), 1);
  list.ReleaseRef();
  EXPECT_EQ(ShutdownBaseLibrary(), S_OK);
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
  EXPECT_EQ(countListClass(out), 1);
  for (uint32_t id : {0x400034u, 0x400045u, 0x400049u}) {
    int n = 0;
    for (int i = 0; i < out.count; ++i) n += out.items[i].classId == id && out.items[i].creator;
    EXPECT_EQ(n, 1) << std::hex << id;
  }
  ListClassesDerivedFrom(&out, TEObjectList::kClassId);
  EXPECT_EQ(countListClass(out), 2);
  ShutdownBaseLibrary();
}

}  // namespace
