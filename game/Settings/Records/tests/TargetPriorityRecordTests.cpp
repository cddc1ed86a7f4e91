// Target priority sets, their links and task resources as the editor sets
// them and the archive stores them, and the target lists catapults fill.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "game/Settings/System/tests/TableClasses.h"
#include "kz/Entity/KZEntity.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ReadArchive;
using testsupport::WriteArchive;

class TargetPriorityRecords : public ::testing::Test {
 protected:
  // The settings tables and the priority classes must be known before a list creates its sets or
  // an archive brings them back.
  static void SetUpTestSuite() {
    settingstest::RegisterSettingsTableClasses();
    RegisterTargetPriorityClasses();
  }
};

// Which of the ids the object's archive holds.
std::vector<int32_t> WrittenIds(TEObject& object, const std::vector<int32_t>& ids) {
  // The bytes must stay alive while the reader is in use, so they are held in a local variable and
  // not passed on as a temporary.
  const std::vector<uint8_t> bytes = WriteArchive(object);
  TEDataReadStream source(bytes.data(), static_cast<int32_t>(bytes.size()));
  TEReadStorageStream reader(&source);
  std::vector<int32_t> written;
  // The result follows the order of the ids asked for, not the order in the archive. Comparing it
  // shows which values are present and nothing about their sequence.
  for (int32_t id : ids)
    if (reader.HasValue(id)) written.push_back(id);
  return written;
}

// The order is kept as enumerated, since the tests below compare it with the order shown in the
// editor.
std::vector<std::string> PropertyNames(TEObject& object) {
  TEPropertyInfoList list;
  EnumerateObjectProperties(&object, &list);
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.count; ++i) names.emplace_back(list.items[i].name);
  return names;
}

TEST_F(TargetPriorityRecords, APrioritySetWritesItsFixedFieldsAlwaysAndTheOthersWhenChanged) {
  TTargetPrioritySet set;
  const std::vector<int32_t> all = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 34, 35, 36, 37, 39, 40};
  // An untouched set writes ten values, 20 to 28 and 37. The other nine ids appear only once their
  // field differs from its default.
  EXPECT_EQ(WrittenIds(set, all), (std::vector<int32_t>{20, 21, 22, 23, 24, 25, 26, 27, 28, 37}));

  // Every optional field below gets a value other than its default. A default left in place would
  // drop its id and fail the comparison with the full list.
  set.name = "Attack";
  set.id = 4;
  set.multipleMinions = 1;
  for (int32_t i = 0; i < 4; ++i) set.colourPriorities[i] = 10 + i;
  set.blinkMinionPriority = 5;
  set.vorthanePriority = 6;
  set.searchCondition = 2;
  set.minionOrder = 3;
  set.canBeLocked = 1;
  set.autoFocus = 1;
  set.autoFocusRange = 2.5f;
  set.showIcon = 0;
  set.mountedMinionOrder = 1;
  set.damageBlockPriority = 7;
  set.damageObjectPriority = 8;
  set.mountedMinionSelection = 2;
  set.overrideResponses.responses[3] = 1;
  set.weakenedPriority = 9;
  set.selectionMode = 1;
  EXPECT_EQ(WrittenIds(set, all), all);

  TTargetPrioritySet read;
  ASSERT_TRUE(ReadArchive(read, WriteArchive(set)));
  // Comparing the bytes covers every archived field at once. The single checks after it show that
  // values also landed in the right members.
  EXPECT_EQ(WriteArchive(read), WriteArchive(set));
  EXPECT_STREQ(read.name.CStr(), "Attack");
  EXPECT_EQ(read.id, 4);
  EXPECT_EQ(read.colourPriorities[3], 13);
  EXPECT_EQ(read.autoFocusRange, 2.5f);
  EXPECT_EQ(read.showIcon, 0);
  EXPECT_EQ(read.overrideResponses.responses[3], 1);
  EXPECT_EQ(read.selectionMode, 1);

  // Every cut of the archive reads without harm; a damaged one is reported.
  const std::vector<uint8_t> whole = WriteArchive(set);
  int32_t refused = 0;
  // The loop tries each proper beginning of the archive, from no bytes to all but the last, with a
  // new set each time so that nothing carries over.
  for (size_t n = 0; n < whole.size(); ++n) {
    TTargetPrioritySet cut;
    refused += ReadArchive(cut, whole.data(), n) ? 0 : 1;
  }
  // At least one refusal is asked for, not one for every cut.
  EXPECT_GT(refused, 0);

  // Values read are taken as found, negative priorities included.
  set.colourPriorities[0] = -4;
  ASSERT_TRUE(ReadArchive(read, WriteArchive(set)));
  EXPECT_EQ(read.colourPriorities[0], -4);
}

TEST_F(TargetPriorityRecords, TheEditorStoresNegativePrioritiesAsZeroAndLimitsTheFocusRange) {
  TTargetPrioritySet set;
  const std::vector<std::string> names = PropertyNames(set);
  const std::vector<std::string> expected = {
      "Name", "Multiple Minions", "Custom Override Responses", "Blink Minion Priority", "Priority Selection Mode",
      "Weakened Priority", "Brown Priority", "Red Priority", "Green Priority", "Blue Priority", "Vorthane Priority",
      "Damage Block Priority", "Damage Object Priority", "Search Condition", "Minion Order", "Mounted Minion Order",
      "Mounted Minion Selection", "Can be locked", "Auto Focus", "Auto Focus Range (-1=Default)", "Show Icon"};
  EXPECT_EQ(names, expected);

  // Each row ties the name shown in the editor to the field it must change, so a property bound to
  // the wrong priority fails under its own name.
  struct {
    const char* name;
    int32_t* field;
  } const priorities[] = {{"Blink Minion Priority", &set.blinkMinionPriority},
                          {"Weakened Priority", &set.weakenedPriority},
                          {"Brown Priority", &set.colourPriorities[0]},
                          {"Blue Priority", &set.colourPriorities[3]},
                          {"Vorthane Priority", &set.vorthanePriority},
                          {"Damage Block Priority", &set.damageBlockPriority},
                          {"Damage Object Priority", &set.damageObjectPriority}};
  for (const auto& p : priorities) {
    // The negative value goes first and must store 0. The 12 that follows shows that valid values
    // pass unchanged and that the field is not simply stuck at 0.
    ASSERT_TRUE(SetObjectProperty(&set, p.name, PropertyWordFromInt(-3))) << p.name;
    EXPECT_EQ(*p.field, 0) << p.name;
    ASSERT_TRUE(SetObjectProperty(&set, p.name, PropertyWordFromInt(12))) << p.name;
    EXPECT_EQ(*p.field, 12) << p.name;
  }
  // Enumerations keep what they are given.
  ASSERT_TRUE(SetObjectProperty(&set, "Priority Selection Mode", PropertyWordFromInt(-1)));
  EXPECT_EQ(set.selectionMode, -1);

  // Above 5 the range is cut to 5, so 7.5 gives 5, and 5 itself stays. Zero and below become -1,
  // the value for the default, so both 0 and -3 end there.
  const struct {
    float given, stored;
  } ranges[] = {{7.5f, 5.0f}, {0.0f, -1.0f}, {2.5f, 2.5f}, {-3.0f, -1.0f}, {5.0f, 5.0f}};
  for (const auto& r : ranges) {
    ASSERT_TRUE(SetObjectProperty(&set, "Auto Focus Range (-1=Default)", PropertyWordFromFloat(r.given)));
    uintptr_t word = 0;
    ASSERT_TRUE(GetObjectProperty(&set, "Auto Focus Range (-1=Default)", &word));
    EXPECT_EQ(FloatFromPropertyWord(word), r.stored) << r.given;
  }
  // Any non-zero word is stored as exactly 1.
  ASSERT_TRUE(SetObjectProperty(&set, "Show Icon", 7));
  EXPECT_EQ(set.showIcon, 1);
}

TEST_F(TargetPriorityRecords, ASetListNamesNewSetsAndLinksFindThemById) {
  TTargetPrioritySetList list;
  TERef first;
  TERef second;
  list.CreateItem(first);
  list.CreateItem(second);
  ASSERT_TRUE(first.As<TTargetPrioritySet>());
  // The name comes from the list and is given on creation, before the set is added.
  EXPECT_STREQ(first.As<TTargetPrioritySet>()->name.CStr(), "PrioritySet1");
  list.AddItem(first.As<TTargetPrioritySet>());
  list.AddItem(second.As<TTargetPrioritySet>());
  const int32_t id = second.As<TTargetPrioritySet>()->id;

  TTargetPriorityLink link;
  link.id = id;
  link.Resolve(&list);
  // Resolve turns the stored id into the set itself. The second set is chosen so that a link which
  // just took the first would fail.
  EXPECT_EQ(link.GetSet(), second.Get());
  link.id = 999;
  // Resolving again replaces the earlier result, so the link does not keep pointing to the set it
  // found before.
  link.Resolve(&list);
  EXPECT_EQ(link.GetSet(), nullptr) << "an id no set has leaves the link unresolved";

  TTargetPrioritySetList read;
  ASSERT_TRUE(ReadArchive(read, WriteArchive(list)));
  ASSERT_EQ(read.GetCount(), 2);
  EXPECT_EQ(read.FindSet(id)->id, id);
}

// The task resource as an older version wrote it: the icon's height alone.
class OldTaskForm : public TEObject {
  TE_CLASS_INFO(OldTaskForm, TEObject, 0x460070)

 public:
  // The order and the ids matter here: the base fields come first, then the height under 21 if
  // wanted, then the spawn radius under 23.
  void SerializeFields(TEStorageStream* stream) override {
    TEObject::SerializeFields(stream);
    if (hasHeight) stream->SerializeFloat(height, 21);
    stream->SerializeFloat(spawnRadius, 23);
  }
  // When this is false, the archive has neither the height nor an icon position.
  bool hasHeight = true;
  float height = 2.0f;
  float spawnRadius = 4.0f;
};

TEST_F(TargetPriorityRecords, ATaskResourceReadsTheOlderIconHeightWhenItHasNoIconPosition) {
  OldTaskForm old;
  TTaskResource task;
  ASSERT_TRUE(ReadArchive(task, WriteArchive(old)));
  // The old height of 2 becomes the position (0, 2, 0). The checks from sweepEnabled on cover
  // fields this archive lacks, which must get their defaults.
  EXPECT_EQ(task.iconPosition.x, 0.0f);
  EXPECT_EQ(task.iconPosition.y, 2.0f);
  EXPECT_EQ(task.iconPosition.z, 0.0f);
  EXPECT_EQ(task.spawnRadius, 4.0f);
  EXPECT_EQ(task.sweepEnabled, 1);
  EXPECT_EQ(task.surroundSlots, -1);
  EXPECT_EQ(task.surroundQueueRadius, -1.0f);
  EXPECT_EQ(task.priorityLink.id, -1);

  // The same task is read into again. Its height was 2 from the first read, so 1.5 proves that the
  // default is set anew.
  old.hasHeight = false;
  ASSERT_TRUE(ReadArchive(task, WriteArchive(old)));
  EXPECT_EQ(task.iconPosition.y, 1.5f) << "neither field: the starting position";

  // The current form: the position wins, and 21 is never written.
  TTaskResource current;
  current.iconPosition = {1.0f, 3.0f, -1.0f};
  current.priorityLink.id = 6;
  current.surroundSlots = 5;
  // Three fields were changed and three ids are written. The spawn radius and the rest keep their
  // defaults and are left out.
  EXPECT_EQ(WrittenIds(current, {21, 22, 23, 24, 25, 26, 27, 28}), (std::vector<int32_t>{22, 26, 27}));
  ASSERT_TRUE(ReadArchive(task, WriteArchive(current)));
  EXPECT_EQ(task.iconPosition.x, 1.0f);
  EXPECT_EQ(task.iconPosition.z, -1.0f);
  EXPECT_EQ(task.priorityLink.id, 6);
  EXPECT_EQ(WriteArchive(task), WriteArchive(current));

  // An icon at the entity's origin is written too, and stays there.
  current.iconPosition = {0.0f, 0.0f, 0.0f};
  // A missing position reads as a height of 1.5, so a zero position has to be stored or the icon
  // would move up on the next read.
  EXPECT_EQ(WrittenIds(current, {21, 26}), (std::vector<int32_t>{26}));
  ASSERT_TRUE(ReadArchive(task, WriteArchive(current)));
  EXPECT_EQ(task.iconPosition.y, 0.0f);
  EXPECT_EQ(WriteArchive(task), WriteArchive(current));
}

TEST_F(TargetPriorityRecords, ATaskResourceOffersItsPropertiesInEditorOrder) {
  TTaskResource task;
  EXPECT_EQ(PropertyNames(task),
            (std::vector<std::string>{"Icon Position", "Icon Movement in Camera Direction", "Spawn Radius",
                                      "Priority Set", "Sweep Enabled", "Surround Slots", "Surround Queue Radius"}));
  const TEVector3 position{0.5f, 2.5f, 0.25f};
  ASSERT_TRUE(SetObjectProperty(&task, "Icon Position", PropertyWordFromPointer(&position)));
  EXPECT_EQ(task.iconPosition.y, 2.5f);
  // A word of 0 is a null pointer here. The setter refuses it and reports false instead of reading
  // through it.
  EXPECT_FALSE(SetObjectProperty(&task, "Icon Position", 0)) << "no vector, nothing applied";
  ASSERT_TRUE(SetObjectProperty(&task, "Spawn Radius", PropertyWordFromFloat(-1.0f)));
  EXPECT_EQ(task.spawnRadius, -1.0f) << "stored unchanged";
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&task, "Priority Set", &word));
  // The word is the address of the link inside the task and not a copy, so it is valid only as
  // long as the task is.
  EXPECT_EQ(word, PropertyWordFromPointer(&task.priorityLink));
}

// --- Target lists ------------------------------------------------------------------------

TMoveTarget Target(TEObject* entity, int32_t x, float px) {
  // The second argument goes into the node and the third into the position, so a test can vary
  // either one alone.
  TMoveTarget target;
  target.entity = entity;
  target.node = {x, 2, 127};
  target.x = px;
  target.y = 0.0f;
  target.z = 1.0f;
  return target;
}

TEST_F(TargetPriorityRecords, ATargetListGrowsInItsStepsAndHoldsItsEntities) {
  TERef entity;
  // Adopt takes over the reference the new entity starts with, so its count is 1 before any record
  // holds it.
  entity.Adopt(new TKZEntity);
  TTargetList list;
  std::vector<int32_t> capacities;
  for (int32_t i = 0; i < 12; ++i) {
    list.Add(Target(entity.Get(), i, 0.0f));
    capacities.push_back(list.GetCapacity());
  }
  // A full list grows by 4 at these sizes: the 5th record takes it to 8 and the 9th to 12.
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12}));
  // One reference is the test's own, and each of the 12 records holds another.
  EXPECT_EQ(entity->GetRefCount(), 13);

  TTargetList nine;
  nine.SetCapacity(9);
  for (int32_t i = 0; i < 10; ++i) nine.Add(Target(entity.Get(), i, 0.0f));
  EXPECT_EQ(nine.GetCapacity(), 25) << "the tenth record grows 9 by 16";
  nine.SetCapacity(70);
  for (int32_t i = 10; i < 71; ++i) nine.Add(Target(nullptr, i, 0.0f));
  // The 71st record finds the list full at 70, and a quarter of 70 is 17 in whole numbers, which
  // gives 87. The records added here have no entity and leave its count alone.
  EXPECT_EQ(nine.GetCapacity(), 87) << "a quarter more from 65 on";

  // Shrinking drops and releases the records beyond it.
  nine.SetCapacity(3);
  EXPECT_EQ(nine.GetCount(), 3);
  // The count is 1 for the test, 12 for the first list and 3 for the records kept here. The other
  // seven entity records were released.
  EXPECT_EQ(entity->GetRefCount(), 16);
  // A negative capacity is treated as zero, which empties the list.
  nine.SetCapacity(-5);
  EXPECT_EQ(nine.GetCount(), 0);
  EXPECT_EQ(nine.GetCapacity(), 0);

  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
  // Clear releases the entities but keeps the array, so the list can be filled again without
  // growing.
  EXPECT_EQ(list.GetCapacity(), 12);
  EXPECT_EQ(entity->GetRefCount(), 1);
}

TEST_F(TargetPriorityRecords, ATargetListAddsOneOfItsOwnRecordsWhenTheAddGrowsIt) {
  TERef entity;
  entity.Adopt(new TKZEntity);
  TTargetList list;
  // Only record 1 has an entity, and its position is 0.25, so the copy made below can be
  // recognised.
  for (int32_t i = 0; i < 4; ++i) list.Add(Target(i == 1 ? entity.Get() : nullptr, i, 0.25f * i));
  ASSERT_EQ(list.GetCount(), list.GetCapacity()) << "the next add grows the array";
  // The record comes from the very list that is growing. Add must have its contents before the old
  // array is given up, or the new record would be built from released memory.
  list.Add(list.GetAt(1));
  ASSERT_EQ(list.GetCount(), 5);
  EXPECT_EQ(list.GetAt(4).entity.Get(), entity.Get());
  EXPECT_EQ(list.GetAt(4).node, list.GetAt(1).node);
  EXPECT_FLOAT_EQ(list.GetAt(4).x, 0.25f);
  // The test, record 1 and record 4 hold one reference each.
  EXPECT_EQ(entity->GetRefCount(), 3);
}

TEST_F(TargetPriorityRecords, ATargetListRemovesInPlaceAndFindsTheLaterOfEqualRecords) {
  TERef a;
  TERef b;
  a.Adopt(new TKZEntity);
  b.Adopt(new TKZEntity);
  TTargetList list;
  list.Add(Target(a.Get(), 1, 0.5f));
  list.Add(Target(b.Get(), 2, 0.5f));
  list.Add(Target(a.Get(), 1, 0.5f));
  // Records 0 and 2 are equal, and the later one is found. Entity, node and position must all
  // match.
  EXPECT_EQ(list.Find(Target(a.Get(), 1, 0.5f)), 2);
  EXPECT_EQ(list.Find(Target(a.Get(), 1, 0.75f)), -1) << "every coordinate counts";
  EXPECT_EQ(list.Find(Target(b.Get(), 3, 0.5f)), -1) << "every node id counts";

  // Index 3 equals the count and -1 lies below the range. Both are ignored and leave the list as
  // it was.
  list.RemoveAt(3);
  list.RemoveAt(-1);
  EXPECT_EQ(list.GetCount(), 3);
  list.RemoveAt(0);
  ASSERT_EQ(list.GetCount(), 2);
  // The records behind the gap move down one place and keep their order, so b is now at 0 and the
  // remaining a at 1.
  EXPECT_EQ(list.GetAt(0).entity.Get(), b.Get());
  EXPECT_EQ(list.GetAt(1).entity.Get(), a.Get());
  // Three references became two: the removed record released its own, and moving the others
  // changed no count.
  EXPECT_EQ(a->GetRefCount(), 2);
  EXPECT_EQ(list.Find(Target(a.Get(), 1, 0.5f)), 1);

  TTargetList empty;
  EXPECT_EQ(empty.Find(TMoveTarget{}), -1);

  // A copy made in raw storage holds its own reference.
  alignas(TMoveTarget) unsigned char storage[sizeof(TMoveTarget)];
  CopyConstructMoveTarget(storage, list.GetAt(0));
  auto* copy = reinterpret_cast<TMoveTarget*>(storage);
  // The test, the list's record and the copy each hold b.
  EXPECT_EQ(b->GetRefCount(), 3);
  EXPECT_EQ(copy->node, list.GetAt(0).node);
  // Clearing releases the entity and puts the node and position back to their unset values, but
  // the object itself still exists.
  ClearMoveTarget(copy);
  EXPECT_EQ(b->GetRefCount(), 2);
  EXPECT_EQ(copy->node.layer, -1);
  EXPECT_EQ(copy->y, kMoveTargetUnset);
  // The storage is a plain byte array, so no destructor runs by itself. The copy was cleared
  // before, so there is no entity left to release a second time.
  copy->~TMoveTarget();
}

}  // namespace
