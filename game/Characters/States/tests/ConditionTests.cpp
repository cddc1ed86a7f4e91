// The condition kinds: their tests on characters in a world, the list walk,
// property rules, stored forms and class information.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterQueries.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/Characters/States/ConditionKinds.h"
#include "game/Characters/States/MarkerEffects.h"
#include "game/Characters/States/StateClasses.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;

// Answers as told and counts its tests.
class Probe : public TCCondition {
  TE_CLASS_INFO(Probe, TCCondition, 0x4643f0)

 public:
  // The count goes up before the answer is given, so a failing probe is counted too. The character
  // is ignored, which lets a list be tested without depending on any character state.
  bool Test(TCharacterE*) override {
    ++tests;
    return answer;
  }
  bool answer = true;
  int32_t tests = 0;
};

// The new condition starts with the creator's reference. The list takes its own in Add and the
// creator's is then released, so the returned pointer is good only while the list keeps the
// condition.
template <class T>
T* Adopt(TCConditionList& list) {
  auto* c = new T;
  list.Add(c);
  c->Release();
  return c;
}

// Gives the tests a world with placed characters and has the state effects and conditions
// registered, so that both can be made and asked as in play.
class Conditions : public locomotiontest::LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    RegisterStateEffectClasses();
    RegisterConditionClasses();
    kind.lifeValues.maximumLife = 100.0f;
    kind.lifeValues.destroyOnDeath = 0;
  }
  // The characters go first, while the world they were activated in still stands.
  void TearDown() override {
    ReleaseCharacters();
    LocomotionFixture::TearDown();
  }
  // Life is written after Activate, so whatever activation leaves there, the character begins at
  // 50 of 100.
  template <class T = TCharacterE>
  T* Spawn(int32_t x) {
    T* c = Place<T>(x, 10);
    c->Activate(&world);
    c->lifeTracker.maximumLife = 100.0f;
    c->lifeTracker.life = 50.0f;
    return c;
  }
  // After Release the local reference is the sole holder until the character's effect list takes
  // the effect. Setup comes before AddEffect, so the list receives an effect that is already set
  // up.
  template <class E>
  void AddEffect(TCharacterE* c) {
    TERef made(new E);
    made->Release();
    TCEffectSetup setup;
    setup.count = -1;
    made.As<TCEffect>()->Setup(setup);
    c->effects.AddEffect(made.As<TCEffect>());
  }
};

// The list is asked from its end towards its start: the last probe passes, the middle one fails
// and ends the walk, and the first is never reached. A condition that is costly to test therefore
// gains from standing early in the list.
TEST_F(Conditions, AListPassesEmptyAndStopsAtTheLastFailingCondition) {
  TCharacterE* c = Spawn(5);
  TCConditionList list;
  EXPECT_TRUE(list.TestAll(c));
  Probe* first = Adopt<Probe>(list);
  Probe* failing = Adopt<Probe>(list);
  Probe* last = Adopt<Probe>(list);
  failing->answer = false;
  EXPECT_FALSE(list.TestAll(c));
  EXPECT_EQ(last->tests, 1);
  EXPECT_EQ(failing->tests, 1);
  EXPECT_EQ(first->tests, 0) << "conditions before the failing one are not asked";
}

TEST_F(Conditions, HealthStatusAndContactAnswerTheirTables) {
  TCharacterE* c = Spawn(5);
  // The maximum is 100, so 30 is both the life and its percentage, and the numbers below read the
  // same either way.
  c->lifeTracker.life = 30.0f;
  c->stance = 2;
  TCHealthC health;
  health.value = 30;
  // Equality satisfies neither comparison: life 30 against value 30 fails for both. Raising the
  // value to 31 then makes condition 1 hold, since 30 is below it.
  for (int32_t condition : {0, 1}) {
    health.condition = condition;
    EXPECT_FALSE(health.Test(c)) << "exactly the value, condition " << condition;
  }
  health.value = 31;
  health.condition = 1;
  EXPECT_TRUE(health.Test(c));
  EXPECT_FALSE(health.Test(nullptr)) << "no character holds neither way";
  health.condition = 2;
  EXPECT_FALSE(health.Test(c)) << "a condition outside 0-1 never holds";
  // Floating is the float state's first flag; without a float state, not.
  TCFloatingC floating;
  EXPECT_FALSE(floating.Test(c));
  c->floatState = std::make_unique<TCFloatState>();
  c->floatState->states[1] = 1;
  EXPECT_FALSE(floating.Test(c)) << "the second flag is not the floating one";
  c->floatState->states[0] = 1;
  EXPECT_TRUE(floating.Test(c));
  c->floatState.reset();
  TCContactModeC contact;
  // The stance was set to 2 above, while a new condition asks for mode 1, the value its stored
  // form shows; it holds once the mode is 2 as well.
  EXPECT_FALSE(contact.Test(c));
  contact.mode = 2;
  EXPECT_TRUE(contact.Test(c));

  struct Case {
    int32_t type;
    uint8_t set;
    bool expected;
  };
  TCStatusC status;
  // For type 6, set chooses between the effect being absent (0) and present (1), so a character
  // without it passes with 0. That is not a plain negation for all types: 14 fails with both
  // values, and -1 fails even when absence is asked for.
  for (const Case& k : {Case{6, 0, true}, Case{6, 1, false}, Case{14, 0, false}, Case{14, 1, false},
                        Case{-1, 0, false}, Case{1, 1, false}}) {
    status.type = k.type;
    status.set = k.set;
    EXPECT_EQ(status.Test(c), k.expected) << k.type << " " << int(k.set);
  }
  // The drunk effect answers type 6 and the fire warning type 1. Both are asked with set at 1,
  // which also stays in force for the burning checks below.
  AddEffect<TCDrunkEffect>(c);
  AddEffect<TCFireWarningEffect>(c);
  status.type = 6;
  status.set = 1;
  EXPECT_TRUE(status.Test(c));
  status.type = 1;
  EXPECT_TRUE(status.Test(c));
  // Burning counts only once its effect has activated.
  AddEffect<TCBurningDE>(c);
  status.type = 0;
  // Whether adding the effect already activates it is left open: the condition only has to agree
  // with the effect list. Setting the flag by hand then forces the active case.
  EXPECT_EQ(status.Test(c), c->effects.IsActiveExact(TCBurningDE::kClassId));
  static_cast<TCDamageEffect*>(c->effects.FindExact(TCBurningDE::kClassId))->activated = 1;
  EXPECT_TRUE(status.Test(c));
}

// Answers 1 for kind index 0 alone. The minion below has colour 1, so its champion test can match
// level 1 only if the condition turns that colour into index 0.
int32_t ChampionOfTask(TEObject*, int32_t kindIndex) { return kindIndex == 0 ? 1 : 0; }

TEST_F(Conditions, MinionKindsAnswerForMinionsAndTheirDefaultsForOthers) {
  kind.minionColour = 1;  // brown
  TCharacterE* plain = Spawn(5);
  TMinionE* minion = Spawn<TMinionE>(7);
  TCMinionMissileC missile;
  TCBlinkingC blinking;
  TCMinionLevelC level;
  TCChampionLevelC champion;
  // With set at 0 these two ask for the absence of a missile or of blinking, which a character
  // that is no minion satisfies. The level kinds have no such reading and fail for it, even where
  // the champion level asked for is 0.
  missile.set = blinking.set = 0;
  EXPECT_TRUE(missile.Test(plain));
  EXPECT_TRUE(blinking.Test(plain));
  EXPECT_FALSE(level.Test(plain));
  champion.level = 0;
  EXPECT_FALSE(champion.Test(plain));
  EXPECT_TRUE(champion.Test(minion)) << "a minion without a task compares 0";

  // The hook table is shared by the whole program. A copy with one entry replaced is installed,
  // and the saved table is put back before the results are checked, so later tests find the former
  // hooks.
  TMinionTaskCalls calls = GetMinionTaskCalls();
  TMinionTaskCalls ours = calls;
  ours.championLevel = ChampionOfTask;
  SetMinionTaskCalls(ours);
  // The level is still 0 here. Had the hook been asked, it would have returned 1 for this minion
  // and the comparison with 0 would have failed.
  const bool idleStaysZero = champion.Test(minion);  // the hook is not asked without a task
  // A bare object will do as the task, because the replacement hook never looks at it.
  TERef task(new TEObject);
  task->Release();
  minion->task = task;
  champion.level = 1;
  const bool brownChampion = champion.Test(minion);
  minion->task.ReleaseRef();
  SetMinionTaskCalls(calls);
  EXPECT_TRUE(brownChampion);
  EXPECT_TRUE(idleStaysZero);

  minion->blinkTime = 0.5f;
  blinking.set = 1;
  EXPECT_TRUE(blinking.Test(minion));
  EXPECT_TRUE(minion->IsBlinking());
  missile.set = 1;
  EXPECT_FALSE(missile.Test(minion));
  // Adding the marker is enough here; unlike burning, no activated flag has to be set.
  AddEffect<TCMinionMissileEffect>(minion);
  EXPECT_TRUE(missile.Test(minion));
}

TEST_F(Conditions, AttachedWallSubduedSlotsAndFormationFollowTheirFlags) {
  TCharacterE* c = Spawn(5);
  TCAttachedToMeC attached;
  EXPECT_FALSE(attached.Test(c));
  attached.invert = 1;
  EXPECT_TRUE(attached.Test(c)) << "nothing attached, inverted";
  // The answer comes from the count, not from an attached object, so the count can be set alone.
  // It goes back to 0 once the checks are done.
  c->attachParent.attachedCount = 1;
  EXPECT_FALSE(attached.Test(c));
  attached.invert = 0;
  EXPECT_TRUE(attached.Test(c));
  c->attachParent.attachedCount = 0;
  // A character outside the world has no bound tracker: false either way.
  TERef loose(new TCharacterE);
  loose->Release();
  for (uint8_t invert : {0, 1}) {
    attached.invert = invert;
    EXPECT_FALSE(attached.Test(loose.As<TCharacterE>()));
    EXPECT_FALSE(attached.Test(nullptr)) << "no character, no parent";
  }

  TCOnWallC wall;
  EXPECT_FALSE(wall.Test(c));
  // Inversion flips a flag the character does have: off the wall now passes, and on the wall
  // fails.
  wall.invert = 1;
  EXPECT_TRUE(wall.Test(c));
  c->onWall = 1;
  EXPECT_FALSE(wall.Test(c));

  TCSubduedC subdued;
  EXPECT_FALSE(subdued.Test(c));
  AddEffect<TCSubdueDE>(c);
  // Sets the effect active by hand so that the check does not depend on how it activates.
  // FindExact must find the effect just added, as its result is used unchecked.
  static_cast<TCDamageEffect*>(c->effects.FindExact(TCSubdueDE::kClassId))->activated = 1;
  EXPECT_TRUE(subdued.Test(c));

  TCNumSurroundSlotsC slots;
  c->occupiedSurroundSlots = 2;
  struct Case {
    int32_t comparison, comparator;
    bool expected;
  };
  // Two slots are occupied. Comparison 0 holds at 2, and comparison 2 holds for 2 against 3; at
  // equality 4 holds while 3 does not. 6 and -1 are outside the range and fail even though the
  // comparator equals the count.
  for (const Case& k : {Case{0, 2, true}, Case{1, 2, false}, Case{2, 3, true}, Case{3, 2, false}, Case{4, 2, true},
                        Case{5, 3, false}, Case{6, 2, false}, Case{-1, 2, false}}) {
    slots.comparison = k.comparison;
    slots.comparator = k.comparator;
    EXPECT_EQ(slots.Test(c), k.expected) << k.comparison << " " << k.comparator;
  }

  TCBrokenFormationC formation;
  EXPECT_FALSE(formation.Test(c)) << "no group";
  // A group whose formation is whole (state 0) or broken (2), or that has
  // none (-1), asked whether it is broken and whether it is not.
  struct FormedGroup : TGroupE {
    // Replaces the group's own working out of its state, so a case can choose the state without
    // building a formation.
    int32_t GetFormationState() const override { return state; }
    int32_t state = 0;
  };
  TERef held(new FormedGroup);
  held->Release();
  auto* group = static_cast<FormedGroup*>(held.As<TGroupE>());
  group->id = 77;
  // The character names its group by pointer and by id. Both are set together here and cleared
  // together at the end of the test.
  c->group = group;
  c->groupId = group->id;
  struct FormationCase {
    int32_t state;
    uint8_t broken;
    bool expected;
  };
  // Asking for "not broken" is not the negation of asking for "broken": state -1 fails both,
  // whereas 0 and 2 each pass exactly one.
  for (const FormationCase& k : {FormationCase{0, 0, true}, FormationCase{0, 1, false}, FormationCase{2, 1, true},
                                 FormationCase{2, 0, false}, FormationCase{-1, 0, false}, FormationCase{-1, 1, false}}) {
    group->state = k.state;
    formation.broken = k.broken;
    EXPECT_EQ(formation.Test(c), k.expected) << k.state << " " << int{k.broken};
  }
  c->group.ReleaseRef();
  c->groupId = -1;
}

TEST(ConditionProperties, FlagsStoreOneComparatorStopsAtMinusOneAndUserDataIsGetOnly) {
  TCNumSurroundSlotsC slots;
  // Property values travel as an unsigned word. Going through 32 bits first leaves the upper half
  // of a 64-bit word zero, so the setter must take the low half as signed: it sees -5 and stores
  // -1.
  ASSERT_TRUE(SetObjectProperty(&slots, "Comparator", static_cast<uintptr_t>(static_cast<uint32_t>(-5))));
  EXPECT_EQ(slots.comparator, -1);
  ASSERT_TRUE(SetObjectProperty(&slots, "Comparator", 2));
  EXPECT_EQ(slots.comparator, 2) << "only a comparator below -1 is raised";
  ASSERT_TRUE(SetObjectProperty(&slots, "Comparison Type", 3));
  EXPECT_EQ(slots.comparator, 2) << "setting the comparison leaves the comparator";
  TCChampionLevelC champion;
  // This level is a flag, so 7 is stored as 1; the minion level further down is a number and keeps
  // its 7.
  ASSERT_TRUE(SetObjectProperty(&champion, "Level", 7));
  EXPECT_EQ(champion.level, 1);
  // Starts at a value that is neither 0 nor 1, so a getter that wrote nothing would be noticed.
  uintptr_t flag = 9;
  ASSERT_TRUE(GetObjectProperty(&champion, "Level", &flag));
  EXPECT_EQ(flag, 1u) << "a flag reads back as it was stored";
  ASSERT_TRUE(SetObjectProperty(&champion, "Level", 0));
  ASSERT_TRUE(GetObjectProperty(&champion, "Level", &flag));
  EXPECT_EQ(flag, 0u);
  TCMinionLevelC level;
  ASSERT_TRUE(SetObjectProperty(&level, "Level", 7));
  EXPECT_EQ(level.level, 7);
  TCStatusC status;
  ASSERT_TRUE(SetObjectProperty(&status, "Set", 9));
  EXPECT_EQ(status.set, 1);
  TCUserDataSimpleC user;
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&user, "Condition", &word));
  // The property hands out the address of the embedded data, not a copy, so it is good only as
  // long as the condition lives. Setting it is refused.
  EXPECT_EQ(word, reinterpret_cast<uintptr_t>(&user.data));
  EXPECT_FALSE(SetObjectProperty(&user, "Condition", 0));
  // Bound to nothing, it attaches its data to nothing.
  user.SetValue(0);
  EXPECT_EQ(user.boundValue, 0u);
  user.ClearValue();
}

// Each kind's fields after the name (20), with the archive defaults where
// the kind has one.
TEST(ConditionStoredForms, EveryKindWritesItsFields) {
  TCContactModeC contact;
  TCHealthC health;
  TCStatusC status;
  TCFloatingC floating;
  TCMinionLevelC level;
  TCChampionLevelC champion;
  TCNumSurroundSlotsC slots;
  TCBrokenFormationC formation;
  TCOnWallC wall;
  TCAttachedToMeC attached;
  TCSubduedC subdued;
  contact.name = "Near";
  champion.level = 1;
  slots.comparator = -1;
  slots.comparison = 3;
  attached.type = 3;
  subdued.invert = 1;
  // Empty texts and zero values are left out; enumerations are always written.
  const auto named = [] { return ArchiveChunk(); };
  // Expected chunks by field number. The slots, for example, store comparator -1 under 30 and
  // comparison 3 under 31, while the formation and wall conditions hold nothing but zeros and so
  // give an empty chunk.
  const struct {
    TEObject* object;
    std::vector<uint8_t> bytes;
  } rows[] = {
      {&contact, ArchiveChunk().String(20, "Near").UInt(30, 1).Bytes()},
      {&health, named().UInt(30, 0).Int(31, 10).Bytes()},
      {&status, named().UInt(30, 0).Byte(31, 1).Bytes()},
      {&floating, named().Byte(30, 1).Bytes()},
      {&level, named().Int(30, 1).Bytes()},
      {&champion, named().Int(30, 1).Bytes()},
      {&slots, named().Int(30, -1).UInt(31, 3).Bytes()},
      {&formation, named().Bytes()},
      {&wall, named().Bytes()},
      {&attached, named().UInt(40, 3).Bytes()},
      {&subdued, named().Byte(40, 1).Bytes()},
  };
  for (const auto& r : rows) EXPECT_EQ(testsupport::WriteArchive(*r.object), r.bytes) << r.object->GetClassName();
  // The user-data condition's embedded condition data, whole, under 30.
  TCUserDataSimpleC user;
  const testsupport::ArchiveEntryList entries = testsupport::ArchiveEntries(testsupport::WriteArchive(user));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first, 30);
  // The nested data must match byte for byte what it writes when archived alone.
  EXPECT_EQ(entries[0].second, testsupport::WriteArchive(user.data));
  // Read back over other values: the defaults of the kinds that have them.
  TCAttachedToMeC read;
  // Both fields are moved off their defaults first, so reading an empty chunk has to put back 254
  // and 0 rather than leave them alone.
  read.type = 5;
  read.invert = 1;
  ASSERT_TRUE(testsupport::ReadArchive(read, named().Bytes()));
  EXPECT_EQ(read.type, 254);
  EXPECT_EQ(read.invert, 0);
}

TEST(ConditionStoredForms, AWrittenSetReadsBackEmpty) {
  RegisterConditionClasses();
  TCConditionSet set;
  // The set does hold a condition when it is written, and the read succeeds, yet nothing comes
  // back: a set's contents do not survive storing, whereas a plain list's do.
  Adopt<TCHealthC>(set.list);
  TCConditionSet read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(set)));
  EXPECT_EQ(read.list.GetCount(), 0);
  // A list of kinds keeps them, re-created by class id.
  TCConditionList list;
  Adopt<TCStatusC>(list)->type = 8;
  Adopt<TCSubduedC>(list);
  TCConditionList again;
  ASSERT_TRUE(testsupport::ReadArchive(again, testsupport::WriteArchive(list)));
  // Asserted, because the items are fetched by index next. Their order and their own fields, here
  // type 8, must come through as well.
  ASSERT_EQ(again.GetCount(), 2);
  EXPECT_EQ(again.GetItem(0)->GetClassId(), TCStatusC::kClassId);
  EXPECT_EQ(static_cast<TCStatusC*>(again.GetItem(0))->type, 8);
  EXPECT_EQ(again.GetItem(1)->GetClassId(), TCSubduedC::kClassId);
}

// Registration order, display names and the kind tests by name and id.
TEST(ConditionClasses, RegisteredInOrderWithTheirIdentity) {
  // Several tests call this in one process so that each can run alone; the registration therefore
  // has to bear being repeated.
  RegisterConditionClasses();
  const struct {
    uint32_t id;
    const char* display;
  } kinds[] = {{0x464324, "Contact Mode"},     {0x464328, "Health"},
               {0x46432a, "Status"},           {0x46bc75, "Floating In Water"},
               {0x46432e, "Minion Level"},     {0x46bc76, "Carrying Item"},
               {0x46bc77, "Hiding In Gnome Hole"}, {0x46bc84, "Blinking"},
               {0x46bcd4, "Minion Missile"},   {0x46bce5, "ChampionLevel"},
               {0x46c007, "User Data [simple]"}, {0x46bca0, "Surround Slots"},
               {0x46bca7, "Broken Formation"}, {0x46c010, "On Wall"},
               {0x46c011, "Attached To Me"},   {0x46c017, "Subdued"}};
  for (const auto& k : kinds) {
    TERef made;
    // Both checks stop the test on failure, since the condition is dereferenced straight after.
    ASSERT_GE(CreateObjectByClassId(k.id, made), 0) << std::hex << k.id;
    auto* condition = made.As<TCCondition>();
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->GetBaseClassId(), 0x46431fu) << k.display;
    EXPECT_STREQ(condition->GetDisplayName().CStr(), k.display);
    EXPECT_TRUE(condition->IsKindOf(0x46431f));
    EXPECT_TRUE(condition->IsKindOf(0x400009));
    EXPECT_TRUE(condition->IsKindOfName("TEObject"));
    // Class names match without regard to case, and a base class's name is accepted as well as the
    // object's own.
    EXPECT_TRUE(condition->IsKindOfName("tccondition"));
  }
  TERef set, list;
  ASSERT_GE(CreateObjectByClassId(0x46430e, set), 0);
  ASSERT_GE(CreateObjectByClassId(0x46430f, list), 0);
  EXPECT_TRUE(set->IsKindOfName("tcconditionset"));
  EXPECT_TRUE(list->IsKindOf(0x400009));
  // The list holds conditions but is not one itself, so it must not pass where a condition is
  // expected.
  EXPECT_FALSE(list->IsKindOf(0x46431f));
  EXPECT_FALSE(set->IsKindOfName(nullptr));
}

}  // namespace
