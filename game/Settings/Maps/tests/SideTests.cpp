// Sides: relation lists (hostile when unlisted, the later of two items
// decides), the archive, the player link through a real entity manager and
// the read-only "Player Side".
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Entity/KZEntityManager.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The fixture holds no state. Each test builds its own objects, and the two helpers turn an object
// into bytes or a relation list into pairs, so that a whole state can be compared in one
// expectation.
class Sides : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterSideClasses(); }

  static Bytes Write(TEObject* object) {
    TEMemoryStream target;
    {
      // The inner block ends the writer's life before the buffer is copied, so the bytes are taken
      // only after Complete has been checked and the writer's destructor has run.
      TEWriteStorageStream writer(&target);
      object->Serialize(&writer);
      EXPECT_EQ(writer.Complete(), S_OK);
    }
    return Bytes(target.GetBuffer(), target.GetBuffer() + target.GetSize());
  }

  // The pairs keep the list's order and its duplicates, so a comparison checks the position of the
  // items as well as their values.
  static std::vector<std::pair<int32_t, int32_t>> Items(const TSideRelationList& list) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
      auto* item = static_cast<TSideRelationItem*>(list.GetItem(i));
      out.emplace_back(item->sideId, item->relation);
    }
    return out;
  }
};

TEST_F(Sides, RelationsAreHostileUnlessListedAndHostileRemovesTheItem) {
  TSideRelationList list;
  EXPECT_EQ(list.GetRelation(5), TSideRelationList::kHostile);
  // Hostile is what an unlisted side already answers, so setting it for one must not create an
  // item.
  list.SetRelation(5, TSideRelationList::kHostile);
  EXPECT_EQ(list.GetCount(), 0);
  list.SetRelation(5, TSideRelationList::kNeutral);
  list.SetRelation(6, TSideRelationList::kFriendly);
  list.SetRelation(5, TSideRelationList::kFriendly);  // rewritten in place
  // Side 5 still stands before side 6, which shows that the second call changed the item where it
  // was and did not remove and append it.
  EXPECT_EQ(Items(list), (std::vector<std::pair<int32_t, int32_t>>{{5, 1}, {6, 1}}));
  list.SetRelation(5, TSideRelationList::kHostile);
  EXPECT_EQ(Items(list), (std::vector<std::pair<int32_t, int32_t>>{{6, 1}}));
  EXPECT_EQ(list.GetRelation(5), TSideRelationList::kHostile);

  // Of two items for one side the later decides, and is the one changed.
  list.AddRelation(7, TSideRelationList::kNeutral);
  list.AddRelation(7, TSideRelationList::kFriendly);
  EXPECT_EQ(list.GetRelation(7), TSideRelationList::kFriendly);
  // Setting hostile takes out just the later of the two items. The earlier one then decides, so
  // the answer is neutral and not hostile.
  list.SetRelation(7, TSideRelationList::kHostile);
  EXPECT_EQ(list.GetRelation(7), TSideRelationList::kNeutral);
}

TEST_F(Sides, ASideReadsBackItsFieldsAndRelations) {
  TSideE side;
  EXPECT_STREQ(side.name.CStr(), "noname");
  side.name = "Bandits";
  side.relations.SetRelation(3, TSideRelationList::kNeutral);
  // Side 4 gets two items on purpose: the archive has to keep both, and in this order, or the
  // deciding relation would change on reading.
  side.relations.AddRelation(4, TSideRelationList::kNeutral);
  side.relations.AddRelation(4, TSideRelationList::kFriendly);
  side.playerLink.targetId = 12;
  side.onDamageHostile = 2;
  side.onDeathHostile = 3;
  const Bytes bytes = Write(&side);
  TSideE read;
  ASSERT_EQ(ReadObjectFromMemory(&read, bytes.data(), static_cast<int32_t>(bytes.size())), S_OK);
  EXPECT_STREQ(read.name.CStr(), "Bandits");
  EXPECT_EQ(Items(read.relations), (std::vector<std::pair<int32_t, int32_t>>{{3, 0}, {4, 0}, {4, 1}}));
  EXPECT_EQ(read.relations.GetRelation(4), TSideRelationList::kFriendly);
  EXPECT_EQ(read.playerLink.targetId, 12);
  EXPECT_EQ(read.onDamageHostile, 2);
  EXPECT_EQ(read.onDeathHostile, 3);
  // Writing the read side again and comparing the bytes also covers archived values that have no
  // expectation of their own above.
  EXPECT_EQ(Write(&read), bytes);
  EXPECT_EQ(read.ChangeResource(nullptr, nullptr, nullptr), -1);

  // Truncated archives read without harm.
  for (size_t size = 0; size < bytes.size(); size += 3) {
    // Each prefix length (0, 3, 6 and so on, below the full size) gets a fresh side. The result of
    // the read is ignored; the check is that no more than the three written items appear.
    TSideE partial;
    ReadObjectFromMemory(&partial, bytes.data(), static_cast<int32_t>(size));
    EXPECT_LE(partial.relations.GetCount(), 3);
  }
}

TEST_F(Sides, APlayerSideLastsWhileItsPlayerIsRegistered) {
  TKZEntityManager manager;
  TERef player;
  player.Adopt(new TKZEntity);
  auto* entity = static_cast<TKZEntity*>(player.Get());
  ASSERT_EQ(manager.GetRoot().AddEntity(entity), 0);

  TSideE side;
  // The link knows the player by id alone at this point, so the side does not count as a player
  // side yet.
  side.playerLink.targetId = entity->id;
  EXPECT_FALSE(side.IsPlayerSide());
  // This call runs with no manager set; the expectations follow the second call, which has one to
  // find the id in.
  side.Activate(nullptr);
  side.manager = &manager;
  side.Activate(nullptr);
  EXPECT_TRUE(side.IsPlayerSide());
  EXPECT_EQ(side.GetPlayerEntity(), entity);
  // Starting from 0 makes sure that the 1 expected below was written by the property read.
  uintptr_t value = 0;
  ASSERT_TRUE(GetObjectProperty(&side, "Player Side", &value));
  EXPECT_EQ(value, 1u);

  // Writing it is refused: nobody answers the set.
  EXPECT_FALSE(SetObjectProperty(&side, "Player Side", 0));
  EXPECT_TRUE(side.IsPlayerSide());
  EXPECT_TRUE(SetObjectProperty(&side, "OnDeathHostile", 3));
  EXPECT_EQ(side.onDeathHostile, 3);

  // An unregistered player is dropped on the next question.
  ASSERT_EQ(manager.GetRoot().RemoveEntity(entity), 0);
  EXPECT_FALSE(side.IsPlayerSide());
  // This check has to follow the question above, because asking is what clears the target.
  EXPECT_EQ(side.playerLink.target.Get(), nullptr);
  ASSERT_TRUE(GetObjectProperty(&side, "Player Side", &value));
  EXPECT_EQ(value, 0u);
  side.manager = nullptr;
}

}  // namespace
