// Action sets, links and selections: resolution against a character
// resource's action list, the default set, set numbering, weighted draws and
// the stored fields.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Characters/Resources/tests/ChunkFields.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

namespace {

using chunkfields::Bytes;
using chunkfields::Fields;
using chunkfields::TopFields;

// Each test gets its own empty action list and set manager. The helpers only fill them, so nothing
// is linked until the test calls ResolveLinks or assigns an id itself.
class ActionSets : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterActionClasses();
    // A negative index means this thread has no random slot yet. The fixture allocates one only in
    // that case and remembers it, so TearDown frees what was allocated here and leaves a slot that
    // already existed alone.
    ownsRandomSlot = GetRandomSlotIndex() < 0;
    if (ownsRandomSlot) AllocRandomSlot();  // the simulation thread's own generator
  }
  void TearDown() override {
    if (ownsRandomSlot) FreeRandomSlot();
  }
  bool ownsRandomSlot = false;
  TCActionR* AddAction(uint32_t classId, int32_t id) {
    TERef made;
    CreateObjectByClassId(classId, made);
    auto* resource = made.As<TCActionR>();
    resource->actionId = id;
    // The local reference ends with this function, so the list's hold on the resource is what
    // keeps the returned pointer usable.
    actions.Add(resource);
    return resource;
  }
  // The id goes in exactly as given and manager.lastSetId is left alone, which lets a test set up
  // a counter that disagrees with the ids in use.
  TCActionSet* AddSet(const char* name, int32_t id) {
    TERef made;
    made.Adopt(new TCActionSet());
    auto* set = made.As<TCActionSet>();
    set->name = name;
    set->setId = id;
    manager.sets.Add(set);
    return set;
  }
  static void AddItem(TCActionSet* set, int32_t actionId, int32_t weight) {
    TERef made;
    made.Adopt(new TCActionSetItem());
    made.As<TCActionSetItem>()->actionId = actionId;
    made.As<TCActionSetItem>()->weight = weight;
    set->items.Add(made.Get());
  }
  TCActionListR actions;
  TCActionManager manager;
};

TEST_F(ActionSets, DefaultSetIsMadeLockedWhenMissing) {
  AddSet("_default_", 0);  // not the default: the match is case-sensitive
  manager.lastSetId = 0;
  manager.ResolveLinks(&actions);
  ASSERT_EQ(manager.sets.GetCount(), 2);
  auto* made = static_cast<TCActionSet*>(manager.sets.GetItem(1));
  EXPECT_EQ(manager.defaultSet, made);
  EXPECT_STREQ(made->name.CStr(), "_DEFAULT_");
  EXPECT_EQ(made->nameLocked, 1);
  // Counting on from the last id 0 gives 1, which also avoids the 0 held by "_default_".
  EXPECT_EQ(made->setId, 1);
  EXPECT_EQ(made->manager, &manager);
  // The setter may either refuse the call or accept it without effect. Only a reported success
  // together with a changed name fails here, and the next check pins the name in both cases.
  EXPECT_FALSE(SetObjectProperty(made, "Name", reinterpret_cast<uintptr_t>("Renamed")) &&
               std::string(made->name.CStr()) != "_DEFAULT_");
  EXPECT_STREQ(made->name.CStr(), "_DEFAULT_");
}

TEST_F(ActionSets, TheLastOfSeveralDefaultSetsIsKept) {
  AddSet("_DEFAULT_", 1);
  TCActionSet* last = AddSet("_DEFAULT_", 2);
  manager.ResolveLinks(&actions);
  EXPECT_EQ(manager.sets.GetCount(), 2);
  EXPECT_EQ(manager.defaultSet, last);
  // FindDefaultSet gives a position in the list, not a set id: 1 is the second set.
  EXPECT_EQ(manager.FindDefaultSet(), 1);
}

TEST_F(ActionSets, NextFreeSetIdCountsOnAndNeverOverflows) {
  manager.lastSetId = 3;
  AddSet("a", 4);
  AddSet("b", 5);
  // Counting starts after 3 and skips the taken ids 4 and 5, so 6 is returned and also stored as
  // the new last id.
  EXPECT_EQ(manager.NextFreeSetId(), 6);
  EXPECT_EQ(manager.lastSetId, 6);
  // A pack whose last id is the largest integer: the smallest free id.
  manager.lastSetId = INT_MAX;
  AddSet("c", 0);
  // Nothing can follow INT_MAX, so the search starts over from the bottom. With 4, 5 and 0 taken
  // the smallest free id is 1, and the counter moves back to it.
  EXPECT_EQ(manager.NextFreeSetId(), 1);
  EXPECT_EQ(manager.lastSetId, 1);
  TCActionSet* fresh = AddSet("d", -1);
  // The set's -1 stands for no id. Numbering continues from the last id 1 just stored, and 2 is
  // free.
  manager.AssignSetId(fresh);
  EXPECT_EQ(fresh->setId, 2);
}

// A stored last id below 0 would number the made default set -1 (no set)
// or below: it takes the first free id from 0 on, where FindSetById finds it.
TEST_F(ActionSets, ANegativeLastIdGivesTheDefaultSetAFindableId) {
  // Plain counting would give -1 for -2, and 0 for -1, which "Idle" already holds. All three
  // stored values have to end at 1, the first free id from 0 on.
  for (const int32_t stored : {-2, -1, INT_MIN}) {
    TCActionManager fresh;
    TERef taken;
    taken.Adopt(new TCActionSet());
    taken.As<TCActionSet>()->name = "Idle";
    taken.As<TCActionSet>()->setId = 0;
    fresh.sets.Add(taken.Get());
    fresh.lastSetId = stored;
    fresh.ResolveLinks(&actions);
    ASSERT_NE(fresh.defaultSet, nullptr) << stored;
    EXPECT_EQ(fresh.defaultSet->setId, 1) << stored;
    EXPECT_EQ(fresh.FindSetById(fresh.defaultSet->setId), fresh.defaultSet) << stored;
  }
}

TEST_F(ActionSets, UnresolvableItemsAreRemovedWithAMessage) {
  TCActionR* a = AddAction(TCCustomAR::kClassId, 0);
  TCActionSet* set = AddSet("Idle", 0);
  // Of the ids -1, 0 and 9 only 0 is in the action list, so the first and last items must go while
  // the middle one stays. This also covers removal on both sides of a kept item.
  AddItem(set, -1, 1);
  AddItem(set, 0, 2);
  AddItem(set, 9, 1);
  testsupport::DebugCapture capture;
  manager.ResolveLinks(&actions);
  ASSERT_EQ(set->items.GetCount(), 1);
  EXPECT_EQ(static_cast<TCActionSetItem*>(set->items.GetItem(0))->action, a);
  int32_t removed = 0;
  // Only exact matches count, so other messages captured during the resolve do not disturb the
  // total.
  for (const std::string& m : capture.Messages())
    if (m == "4:Action removed from ActionSet: Idle") ++removed;
  EXPECT_EQ(removed, 2);
  manager.ReleaseLinks();
  // Releasing clears the pointers but keeps the item in its set.
  EXPECT_EQ(static_cast<TCActionSetItem*>(set->items.GetItem(0))->action, nullptr);
  EXPECT_EQ(set->manager, nullptr);
}

TEST_F(ActionSets, WeightedDrawsOfASelection) {
  AddAction(TCCustomAR::kClassId, 0);
  AddAction(TCCustomAR::kClassId, 1);
  TCActionR* single = AddAction(TCPoseAR::kClassId, 2);
  TCActionSet* set = AddSet("Moves", 7);
  AddItem(set, 0, 1);
  AddItem(set, 1, 1);
  manager.ResolveLinks(&actions);
  TCActionSelection selection;
  selection.actionLink.actionId = 2;
  selection.actionWeight = 3;
  selection.setLink.setId = 7;
  selection.Resolve(&manager);
  ASSERT_EQ(selection.actionLink.action, single);
  ASSERT_EQ(selection.setLink.set, set);
  TCActionQuery query;
  // A fixed seed makes the sequence of draws repeatable, so the tolerance below cannot fail now
  // and then by chance.
  SeedRandom(12345);
  int32_t singles = 0;
  const int32_t draws = 5000;
  for (int32_t i = 0; i < draws; ++i)
    if (TCActionSelection::BuildChanceList(&selection, query) == single) ++singles;
  // The single action weighs 3 and the set's two items 1 each, so its share is 3 / (3 + 1 + 1) =
  // 0.6. Over 5000 draws the standard deviation is about 0.007, which makes 0.03 more than four of
  // them.
  EXPECT_NEAR(singles / double(draws), 0.6, 0.03);
  TEObjectList collected;
  // Collecting counts each matching action once whatever its weight: the single action first, then
  // the set's two.
  EXPECT_EQ(TCActionSelection::CollectActions(&collected, &selection, query), 3);
  EXPECT_EQ(collected.GetItem(0), single);

  // A query the single action does not meet: only the set's items.
  query.classId = TCCustomAR::kClassId;
  query.exact = 1;
  // The single action is a TCPoseAR, so its weight of 3 must drop out of the draw completely.
  for (int32_t i = 0; i < 50; ++i) EXPECT_NE(TCActionSelection::BuildChanceList(&selection, query), single);
  // Every weight 0: nothing.
  for (int32_t i = 0; i < set->items.GetCount(); ++i) static_cast<TCActionSetItem*>(set->items.GetItem(i))->weight = 0;
  // The items' actions still match the query here, so it is the zero weights alone that leave
  // nothing to draw.
  EXPECT_EQ(TCActionSet::BuildChanceList(set, query), nullptr);
  EXPECT_EQ(TCActionSelection::BuildChanceList(nullptr, query), nullptr);
  TCActionSelection empty;
  EXPECT_EQ(TCActionSelection::BuildChanceList(&empty, query), nullptr);
}

TEST_F(ActionSets, LargeSetsDrawOverEveryItem) {
  // Past the candidates kept on the stack the draw goes on over all.
  TCActionSet* set = AddSet("Many", 1);
  for (int32_t i = 0; i < 100; ++i) {
    AddAction(TCCustomAR::kClassId, i);
    // Only items 3 and 99 carry weight, one near the front and one at the very end. A draw that
    // stopped early would never give 99, and one that ignored weights would soon give another
    // action.
    AddItem(set, i, i == 99 || i == 3 ? 1 : 0);
  }
  manager.ResolveLinks(&actions);
  TCActionQuery query;
  bool sawFirst = false, sawLast = false;
  for (int32_t i = 0; i < 200; ++i) {
    TCActionR* drawn = TCActionSet::BuildChanceList(set, query);
    // Actions were added in id order, so an id is also the position in the list.
    ASSERT_TRUE(drawn == actions.GetItem(99) || drawn == actions.GetItem(3));
    sawFirst = sawFirst || drawn == actions.GetItem(3);
    sawLast = sawLast || drawn == actions.GetItem(99);
  }
  // With even odds, missing either one in 200 draws is practically impossible, so no seed is
  // needed.
  EXPECT_TRUE(sawFirst && sawLast);
}

TEST_F(ActionSets, StoredFieldsByTheirIds) {
  TCActionSetItem item;
  EXPECT_TRUE(TopFields(testsupport::WriteArchive(item)).empty()) << "defaults left out";
  item.weight = 3;
  item.actionId = 7;
  const Fields fields = TopFields(testsupport::WriteArchive(item));
  ASSERT_EQ(chunkfields::Ids(fields), (std::vector<int32_t>{20, 21}));
  // Field 20 is the weight and 21 the action id, each stored as four bytes with the lowest first.
  EXPECT_EQ(fields[0].second, (Bytes{3, 0, 0, 0}));
  EXPECT_EQ(fields[1].second, (Bytes{7, 0, 0, 0}));

  TCActionLink link;
  // Four different bytes make the stored order visible.
  link.actionId = 0x01020304;
  const Fields linkFields = TopFields(testsupport::WriteArchive(link));
  ASSERT_EQ(chunkfields::Ids(linkFields), (std::vector<int32_t>{20}));
  EXPECT_EQ(linkFields[0].second, (Bytes{4, 3, 2, 1}));

  TCActionSet set;
  set.setId = 5;
  set.name = "Run";
  set.nameLocked = 1;
  // Three members were changed but four fields appear, so at least one is written even at its
  // initial value.
  EXPECT_EQ(chunkfields::Ids(TopFields(testsupport::WriteArchive(set))), (std::vector<int32_t>{30, 31, 32, 33}));
  TCActionSelection selection;
  EXPECT_EQ(chunkfields::Ids(TopFields(testsupport::WriteArchive(selection))), (std::vector<int32_t>{30, 31, 32}));
  TCCustomAR custom;
  custom.actionId = 2;
  custom.significance = 1;
  custom.name = "Wave";
  const Fields customFields = TopFields(testsupport::WriteArchive(custom));
  // The order is that of writing, not of the ids. The positions below therefore matter: 1 is field
  // 17, the action id, and 2 is field 18, the significance.
  ASSERT_EQ(chunkfields::Ids(customFields), (std::vector<int32_t>{10, 17, 18, 15, 20}));
  EXPECT_EQ(customFields[1].second, (Bytes{2, 0, 0, 0}));
  EXPECT_EQ(customFields[2].second, (Bytes{1, 0, 0, 0}));
  // Defaults are left out when written; read, a missing "Significance"
  // keeps the current value while a missing action id reads as -1.
  TCCustomAR plain;
  const Bytes plainBytes = testsupport::WriteArchive(plain);
  EXPECT_EQ(chunkfields::Ids(TopFields(plainBytes)), (std::vector<int32_t>{15, 20}));
  TCCustomAR into;
  // Both members start away from their defaults, so the read shows which one is kept and which is
  // reset.
  into.significance = 3;
  into.actionId = 5;
  ASSERT_TRUE(testsupport::ReadArchive(into, plainBytes));
  EXPECT_EQ(into.significance, 3);
  EXPECT_EQ(into.actionId, -1);

  // A set read back, then cut short at every length.
  AddItem(&set, 4, 2);
  const Bytes bytes = testsupport::WriteArchive(set);
  TCActionSet read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_EQ(read.setId, 5);
  EXPECT_STREQ(read.name.CStr(), "Run");
  EXPECT_EQ(read.nameLocked, 1);
  ASSERT_EQ(read.items.GetCount(), 1);
  EXPECT_EQ(static_cast<TCActionSetItem*>(read.items.GetItem(0))->weight, 2);
  // The cuts run from no input at all to one byte short of the whole. The result of the read is
  // not checked: the loop only requires that each read returns.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TCActionSet truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);
  }
}

}  // namespace
