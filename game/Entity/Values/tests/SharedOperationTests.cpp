// The small shared operations: placement and node tests, the aligned
// rotation, the last entity of a class, freeing a word list.
#include <gtest/gtest.h>

#include <cmath>

#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "game/Entity/Values/SharedOperations.h"
#include "kz/Entity/KZEntity.h"

namespace {

// Both tests compare exact values, with no tolerance and no notion of equivalent rotations.
TEST(SharedOperations, IdentityAndNodeTestsCompareEveryPart) {
  TKZTransform placement{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  EXPECT_TRUE(IsIdentityTransform(placement));
  placement.rotation.w = -1.0f;
  EXPECT_FALSE(IsIdentityTransform(placement)) << "the same rotation, not the same record";
  // 1e-30 is far below any usual tolerance but isn't zero, so it must count as a difference.
  placement = {{0.0f, 1e-30f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  EXPECT_FALSE(IsIdentityTransform(placement));
  // Each address in the loop differs from this one in a single part, so leaving out any one
  // comparison fails.
  const TKZNode a{1, 2, 127};
  for (const TKZNode& b : {TKZNode{2, 2, 127}, TKZNode{1, 3, 127}, TKZNode{1, 2, 126}})
    EXPECT_TRUE(NodeAddressDiffers(a, b));
  EXPECT_FALSE(NodeAddressDiffers(a, TKZNode{1, 2, 127}));
}

TEST(SharedOperations, AlignedRotationIsRowVectorTimesTheUpperLeftPart) {
  TEMatrix4x4 m{};
  float v = 1.0f;
  // Numbers the cells 1 to 16 row by row, which puts 13, 14 and 15 in the last row. If that row
  // were added as a translation, x would come out as 51 instead of 38.
  for (auto& row : m.m)
    for (float& cell : row) cell = v++;
  TEVector3 out{};
  AlignedMatrixRotatePoint({1.0f, 2.0f, 3.0f}, &out, m);
  // x = 1*1 + 2*5 + 3*9, y = 1*2 + 2*6 + 3*10, z = 1*3 + 2*7 + 3*11: no translation.
  EXPECT_EQ(out.x, 38.0f);
  EXPECT_EQ(out.y, 44.0f);
  EXPECT_EQ(out.z, 50.0f);
}

TEST(SharedOperations, LastEntityOfExactlyTheClassAndFreedLists) {
  TEObjectList list;
  // The references made here count on top of the one each new object starts with, so the Release
  // calls below leave the TERef as the only owner besides the list.
  TERef first(new TKZEntity), second(new TKZEntity), other(new TEObject);
  first->Release();
  second->Release();
  other->Release();
  list.Add(first.Get());
  list.Add(second.Get());
  list.Add(other.Get());
  // Both entities match; the later one in the list is the answer.
  EXPECT_EQ(FindEntityOfClass(&list, TKZEntity::kClassId), second.Get());
  EXPECT_EQ(FindEntityOfClass(&list, TEObject::kClassId), nullptr) << "not an entity";
  EXPECT_EQ(FindEntityOfClass(nullptr, TKZEntity::kClassId), nullptr);

  TEList words;
  words.Add(uintptr_t{7});
  // Gives up the storage as well as the items, hence the zero capacity and the null buffer.
  FreeListItemBuffer(&words);
  EXPECT_EQ(words.GetCount(), 0);
  EXPECT_EQ(words.GetCapacity(), 0);
  EXPECT_EQ(words.GetItems(), nullptr);
  EXPECT_EQ(words.GetAt(0), 0u) << "an index past the count answers nothing";
}

}  // namespace
