// The character's record defaults, update groups, scale, contact radius
// clamps and message handling.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Entity/Values/Damage.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "testsupport/DebugCapture.h"

namespace {

// Message words are integers, so the record travels as its address. The record must outlive the
// Notify call that carries it.
intptr_t WordOf(const TDamageRecord* record) { return reinterpret_cast<intptr_t>(record); }

// Remembers every message the life tracker is handed.
class RecordingCharacter : public TCharacterE {
 public:
  std::vector<int32_t> seen;

 protected:
  void NotifyLifeTracker(TENotifyMessage* message) override {
    // Noted before the base class handles the message, so the list keeps the order of arrival
    // while the normal handling still runs.
    seen.push_back(message->code);
    TCharacterE::NotifyLifeTracker(message);
  }
};

class CharacterLifecycle : public ::testing::Test {
 protected:
  // Runs before each test, so the registrations are repeated within one program and have to stand
  // that.
  void SetUp() override {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    kind.lifeValues.maximumLife = 40.0f;
  }

  // Counted, as the world's lists count the characters they hold.
  TCharacterE* Make() {
    // A new object starts with one reference. The entry in held adds its own and Release gives the
    // first one back, so held alone keeps the character alive until the test ends.
    auto* character = new TCharacterE;
    held.emplace_back(character);
    character->Release();
    EXPECT_EQ(character->BindResource(&kind), 0);
    character->lifeTracker.Bind(&kind.lifeValues);
    return character;
  }

  // Declared before held because members are destroyed in reverse order: the characters go first,
  // while the resource they are bound to still exists.
  TCharacterR kind;
  std::vector<TERef> held;
};

}  // namespace

TEST_F(CharacterLifecycle, ConstructorDefaults) {
  // Made without Make, so no resource is bound and each value below comes from the constructor
  // alone.
  TCharacterE character;
  EXPECT_EQ(character.stateFlags, 0x8000000u | 0x200000u | 0x100u);
  EXPECT_EQ(character.updateGroup, 0);
  EXPECT_EQ(character.forceBehaviorStep, 1);
  EXPECT_EQ(character.attachRefreshTime, -1);
  EXPECT_EQ(character.contactRadius, -1.0f);
  EXPECT_EQ(character.contactRadiusOnHit, -1.0f);
  EXPECT_EQ(character.scale, 1.0f);
  EXPECT_EQ(character.walkAway, 1);
  EXPECT_EQ(character.speechHandle, -1);
  EXPECT_EQ(character.poseRefreshTime, -1);
  EXPECT_EQ(character.wayPoints.homeRadius, 5.0f);
  EXPECT_EQ(character.timedEntities.owner, &character);
}

TEST_F(CharacterLifecycle, UpdateGroupsTakeTheEmptierHalfPerWorld) {
  TKZWorld first, second;
  std::vector<TCharacterE*> here, there;
  std::vector<int32_t> groups;
  for (int i = 0; i < 4; ++i) {
    here.push_back(Make());
    here.back()->Activate(&first);
    groups.push_back(here.back()->updateGroup);
  }
  // A new character joins the group with fewer members, and a tie goes to group 1. The counts go
  // 0/0, 1/0, 1/1, 2/1, which gives 1, 2, 1, 2.
  EXPECT_EQ(groups, (std::vector<int32_t>{1, 2, 1, 2}));
  EXPECT_EQ(here[0]->forceBehaviorStep, 1);

  // Another world counts apart.
  there.push_back(Make());
  there.back()->Activate(&second);
  EXPECT_EQ(there.back()->updateGroup, 1);
  EXPECT_EQ(TCharacterE::GetUpdateGroupCount(&second, 1), 1);
  EXPECT_EQ(TCharacterE::GetUpdateGroupCount(&first, 1), 2);

  // A group-1 character leaves: the next joins group 1.
  here[0]->Deactivate();
  EXPECT_EQ(here[0]->updateGroup, 0);
  EXPECT_EQ(here[0]->stateFlags & TCharacterE::kStateActive, 0u);
  here.push_back(Make());
  here.back()->Activate(&first);
  EXPECT_EQ(here.back()->updateGroup, 1);

  // Deactivation after death decrements once, however often it is called.
  here[1]->dead = 1;
  here[1]->stateFlags |= TCharacterE::kStateDead;
  here[1]->Deactivate();
  here[1]->Deactivate();
  EXPECT_EQ(TCharacterE::GetUpdateGroupCount(&first, 2), 1);
  EXPECT_EQ(TCharacterE::GetUpdateGroupCount(&first, 1), 2);

  // here[0] and here[1] are inactive already, so this also repeats their Deactivate. Both counts
  // must still end at exactly 0 in both worlds.
  for (TCharacterE* c : here) c->Deactivate();
  for (TCharacterE* c : there) c->Deactivate();
  for (const TKZWorld* w : {&first, &second}) {
    EXPECT_EQ(TCharacterE::GetUpdateGroupCount(w, 1), 0);
    EXPECT_EQ(TCharacterE::GetUpdateGroupCount(w, 2), 0);
  }
}

TEST_F(CharacterLifecycle, ActivationTakesScaleAndAvoidHazardsFromTheResource) {
  kind.scaleMin = 0.7f;
  kind.scaleMax = 1.9f;
  TERef look(new TCAppearance);
  // Gives back the reference from new, so look is the owner left and the appearance lasts to the
  // end of the test.
  look->Release();
  auto* appearance = look.As<TCAppearance>();
  appearance->scaleMinMod = 0.13f;
  appearance->scaleMaxMod = -0.21f;
  struct Case {
    uint8_t seed;
    float scale;
  };
  // Seed 0 gives the lower end of the range and 255 the upper, each with the appearance's modifier
  // added: 0.83 and 1.69. The expected values are written as float sums because the comparison
  // below is exact.
  for (const Case& c : {Case{0, 0.13f + 0.7f}, Case{255, -0.21f + 1.9f}}) {
    TCharacterE* character = Make();
    character->appearance = appearance;
    character->scaleSeed = c.seed;
    character->Activate(nullptr);
    EXPECT_EQ(character->scale, c.scale) << "seed " << int(c.seed);
    EXPECT_EQ(character->GetScale(), c.scale);
    EXPECT_EQ(character->stateFlags & TCharacterE::kStateAvoidHazards, 0u) << "copied from the resource";
    EXPECT_NE(character->stateFlags & TCharacterE::kStateActive, 0u);
    character->Deactivate();
  }
  TCharacterE* middle = Make();
  // 51 / 255 = 0.2. Without an appearance the range is 0.7 to 1.9, so the scale is 0.7 + 0.2 * 1.2
  // = 0.94.
  middle->scaleSeed = 51;  // a fifth of the way
  // Changed after Make has bound the resource and before Activate, which shows that the flag is
  // copied at activation and not at binding.
  kind.avoidHazards = 1;
  middle->Activate(nullptr);
  EXPECT_NEAR(middle->scale, 0.7f + 0.2f * 1.2f, 1e-5f);
  EXPECT_NE(middle->stateFlags & TCharacterE::kStateAvoidHazards, 0u);
  middle->Deactivate();
}

TEST_F(CharacterLifecycle, ContactRadiusClamps) {
  struct Case {
    uint8_t boss, large;
    float set, stored;
  };
  // The limit is 50 and rises to 100 only when both boss flags are set; either one alone changes
  // nothing. A negative radius becomes -1, the constructor's value, while 0 is kept as a radius of
  // its own.
  const Case cases[] = {
      {0, 0, 70.0f, 50.0f}, {1, 0, 70.0f, 50.0f}, {0, 1, 70.0f, 50.0f}, {1, 1, 70.0f, 70.0f},
      {1, 1, 130.0f, 100.0f}, {0, 0, -3.0f, -1.0f}, {0, 0, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    // The limit is read from the resource when the property is set, so the flags have to be in
    // place before AccessProperty.
    kind.bossProperties.bigBadBoss = c.boss;
    kind.bossProperties.allowLargeContactRadius = c.large;
    TCharacterE* character = Make();
    // Both properties go through the same clamp, so each case is run on both fields.
    for (const char* property : {"Contact Radius", "Contact Radius (OnHit)"}) {
      TEPropertyRequest request;
      request.operation = kPropertySet;
      request.name = property;
      TEPropertyValue value;
      value.value = PropertyWordFromFloat(c.set);
      character->AccessProperty(&request, &value);
      EXPECT_EQ(value.status, 0) << property;
    }
    EXPECT_EQ(character->contactRadius, c.stored) << c.set << " boss " << int(c.boss) << int(c.large);
    EXPECT_EQ(character->contactRadiusOnHit, c.stored);
  }
}

TEST_F(CharacterLifecycle, MessagesReachTheLifeTrackerOnlyWhileActive) {
  // A local object that Make does not handle, so the test binds the resource and the life tracker
  // itself and unbinds the resource at the end.
  RecordingCharacter character;
  ASSERT_EQ(character.BindResource(&kind), 0);
  character.lifeTracker.Bind(&kind.lifeValues);
  character.mana = 6.0f;
  kind.mana = 6.0f;  // activation fills it to the kind's

  TENotifyMessage drain;
  InitNotifyMessage(&drain);
  drain.code = TCharacterE::kMessageManaDrain;
  TDamageRecord record;
  record.amount = 10.0f;
  // The message holds the record's address and not a copy, so changing record.amount below changes
  // what the same message drains.
  drain.words[0] = WordOf(&record);
  character.Notify(&drain);  // inactive: the local entity's part only
  EXPECT_EQ(character.mana, 6.0f);
  EXPECT_TRUE(character.seen.empty());

  character.Activate(nullptr);
  record.amount = 2.5f;
  // Now that the character is active the drain counts: 6.0 - 2.5 = 3.5. The later drain of 10.0
  // finds only those 3.5 and stops at 0.
  character.Notify(&drain);
  EXPECT_EQ(character.mana, 3.5f);
  drain.words[0] = 0;  // a shield hit without a record drains nothing
  character.Notify(&drain);
  EXPECT_EQ(character.mana, 3.5f);
  record.amount = 10.0f;
  drain.words[0] = WordOf(&record);
  character.Notify(&drain);
  EXPECT_EQ(character.mana, 0.0f) << "at most the current mana";

  // Drops whatever the drain messages left behind, so the list holds only the codes sent in the
  // loop.
  character.seen.clear();
  const std::vector<int32_t> codes = {0x50005, 0x5000e, 0x7000d, 0x7000e, 0x70014, 0x7001b, 0x70099};
  for (int32_t code : codes) {
    TENotifyMessage message;
    InitNotifyMessage(&message);
    message.code = code;
    character.Notify(&message);
  }
  // Seven codes go in and six arrive in the same order; 0x7000e is the one that does not reach the
  // life tracker. A code needs no special handling to be passed on, as 0x70099 shows.
  EXPECT_EQ(character.seen, (std::vector<int32_t>{0x50005, 0x5000e, 0x7000d, 0x70014, 0x7001b, 0x70099}));
  EXPECT_NE(character.stateFlags & TCharacterE::kStateNodeCheck, 0u) << "0x5000e asks for a node check";
  character.Deactivate();
  character.UnbindResource();
}

TEST_F(CharacterLifecycle, SimulationJoinsTheGroupOfItsIdAndStopLeavesIt) {
  TKZEntityManager manager;
  TERef groupRef, otherRef;
  // Adopt takes over the reference that new created, so no Release is needed here, unlike in Make.
  groupRef.Adopt(new TGroupE);
  otherRef.Adopt(new TGroupE);
  auto* group = groupRef.As<TGroupE>();
  auto* other = otherRef.As<TGroupE>();
  ASSERT_EQ(manager.GetRoot().AddEntity(group), 0);
  ASSERT_EQ(manager.GetRoot().AddEntity(other), 0);
  TCharacterE* character = Make();
  ASSERT_EQ(manager.GetRoot().AddEntity(character), 0);

  character->JoinGroupById();  // -1: nothing
  EXPECT_EQ(character->GetGroup(), nullptr);
  // The id alone is enough for GetGroup, which looks the entity up by it. Membership and the group
  // reference come only with the join.
  character->groupId = group->id;
  EXPECT_EQ(character->GetGroup(), group) << "found in the table before joining";
  EXPECT_FALSE(character->hostilityTracker);
  // Starting the simulation does two things: it creates the hostility tracker and joins the group
  // named by groupId.
  character->StartSimulation(nullptr);
  EXPECT_NE(character->hostilityTracker.As<TCHostilityTrackerE>(), nullptr);
  EXPECT_TRUE(character->HasFlags(TKZEntity::kFlagSimulating));
  EXPECT_EQ(character->group.Get(), group);
  EXPECT_TRUE(ListContainsEntity(&group->members.members, character));

  character->groupId = other->id;
  // Setting the id moves nobody. This call takes the character off the old group's member list and
  // puts it on the new one, so it is never left in both.
  character->JoinGroupById();
  EXPECT_FALSE(ListContainsEntity(&group->members.members, character));
  EXPECT_TRUE(ListContainsEntity(&other->members.members, character));
  EXPECT_EQ(character->GetGroup(), other);

  // The editor's "Group": the group entity; a set takes its id and joins it.
  auto access = [&](int32_t operation, uintptr_t word) {
    TEPropertyRequest request;
    request.operation = operation;
    request.name = "Group";
    TEPropertyValue value;
    value.value = word;
    character->AccessProperty(&request, &value);
    EXPECT_EQ(value.status, 0);
    return value.value;
  };
  EXPECT_EQ(access(kPropertyGet, 0), PropertyWordFromPointer(other));
  // The set carries the group as a pointer. It takes over the id, leaves the other group and joins
  // this one, with no separate JoinGroupById.
  access(kPropertySet, PropertyWordFromPointer(group));
  EXPECT_EQ(character->groupId, group->id);
  EXPECT_TRUE(ListContainsEntity(&group->members.members, character));
  EXPECT_FALSE(ListContainsEntity(&other->members.members, character));
  access(kPropertySet, 0);
  EXPECT_EQ(character->groupId, -1);
  // The null set above cleared the id to -1, so the character joins a group again to give
  // StopSimulation a membership to end.
  character->groupId = other->id;
  character->JoinGroupById();

  character->StopSimulation();
  EXPECT_FALSE(character->hostilityTracker);
  EXPECT_FALSE(character->HasFlags(TKZEntity::kFlagSimulating));
  EXPECT_FALSE(ListContainsEntity(&other->members.members, character));
  EXPECT_EQ(character->group.Get(), nullptr);
  // Because the id survives, another StartSimulation could join the same group again.
  EXPECT_EQ(character->groupId, other->id) << "the id is kept";
  // The entities leave the manager before it is destroyed at the end of the test.
  EXPECT_EQ(manager.GetRoot().RemoveEntity(character), 0);
  EXPECT_EQ(manager.GetRoot().RemoveEntity(group), 0);
  EXPECT_EQ(manager.GetRoot().RemoveEntity(other), 0);
}

TEST_F(CharacterLifecycle, SuspensionClearsTheActiveBitAndAHeldCharacterStaysInactive) {
  TCharacterE* character = Make();
  character->Activate(nullptr);
  character->Suspend();
  EXPECT_EQ(character->stateFlags & TCharacterE::kStateActive, 0u);
  EXPECT_TRUE(character->HasFlags(TKZEntity::kFlagSuspended));
  character->Resume();
  EXPECT_NE(character->stateFlags & TCharacterE::kStateActive, 0u);
  // With a freeze count above zero, Resume still clears the suspended flag but does not give the
  // active bit back.
  character->freezeCount = 1;
  character->Suspend();
  character->Resume();
  EXPECT_EQ(character->stateFlags & TCharacterE::kStateActive, 0u) << "held";
  EXPECT_FALSE(character->HasFlags(TKZEntity::kFlagSuspended));
  character->Deactivate();
}

TEST_F(CharacterLifecycle, TheConstructorMakesTheScriptControl) {
  TCharacterE character;
  TCharacterESC* control = character.GetCharacterScriptControl();
  // The control points back to its character, and the general GetScriptControl returns the same
  // object as the typed getter.
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->character, &character);
  EXPECT_EQ(character.GetScriptControl(), control);
}

TEST_F(CharacterLifecycle, AFlaggedCharacterWithoutAValidNodeIsReportedAndStillActivates) {
  TKZWorld world;  // no terrain: no node anywhere
  TCharacterE* character = Make();
  character->stateFlags |= TCharacterE::kStatePlaceOnValidNode;
  // Must exist before Activate, since the report is made during that call. rfind with position 0
  // looks at the start of the line only, so it works as a prefix test.
  testsupport::DebugCapture capture;
  character->Activate(&world);
  bool reported = false;
  for (const std::string& line : capture.Messages())
    reported |= line.rfind("4:Invalid character found:", 0) == 0;
  EXPECT_TRUE(reported);
  EXPECT_NE(character->stateFlags & TCharacterE::kStateActive, 0u) << "activation goes on";
  EXPECT_NE(character->stateFlags & TCharacterE::kStatePlaceOnValidNode, 0u) << "still flagged";
  // Group membership shows that activation ran on past the failed placement.
  EXPECT_EQ(character->updateGroup, 1);
  character->Deactivate();

  // Unflagged: nothing is reported.
  TCharacterE* plain = Make();
  // The world still has no node anywhere, so the silence comes from the missing flag and not from
  // a placement that worked.
  testsupport::DebugCapture quiet;
  plain->Activate(&world);
  for (const std::string& line : quiet.Messages()) EXPECT_EQ(line.find("Invalid character found:"), std::string::npos);
  plain->Deactivate();
}

TEST_F(CharacterLifecycle, TheResetRotationMessageGivesTheIdentity) {
  TCharacterE* character = Make();
  // A quarter turn about y, with w as the last component; 0.7071 is both the sine and the cosine
  // of 45 degrees.
  TKZTransform turned = {{3.0f, 0.0f, 4.0f}, {0.0f, 0.70710677f, 0.0f, 0.70710677f}};
  character->SetWorldTransform(turned, true);
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.code = TCharacterE::kMessageResetRotation;
  character->Notify(&message);  // inactive: kept
  EXPECT_EQ(character->GetWorldTransform().rotation.y, 0.70710677f);
  character->Activate(nullptr);
  character->Notify(&message);
  const TKZTransform& now = character->GetWorldTransform();
  EXPECT_EQ(now.rotation.y, 0.0f);
  EXPECT_EQ(now.rotation.w, 1.0f);
  EXPECT_EQ(now.position.x, 3.0f) << "the position stays";
  character->Deactivate();
}

TEST_F(CharacterLifecycle, TheTurnMessageTurnsAboutTheVerticalAndTheFacingFollowsTheTransform) {
  TCharacterE* character = Make();
  character->SetWorldTransform({{3.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
  character->Activate(nullptr);
  // The identity rotation faces +z, which is the starting point for the quarter turn below.
  EXPECT_FLOAT_EQ(character->motion.facingZ, 1.0f) << "activation takes the facing from the rotation";
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.code = TCharacterE::kMessageTurn;
  const float quarter = 1.5707964f;
  // The angle's bits are copied into the word. A plain assignment would convert the number and
  // leave 1.
  std::memcpy(&message.words[0], &quarter, sizeof quarter);
  character->Notify(&message);
  const TKZTransform& now = character->GetWorldTransform();
  // A quarter turn stores the sine of half its angle, sin 45° = 0.7071. A positive angle turns +z
  // towards +x, and the facing is brought up to date within the same Notify.
  EXPECT_NEAR(now.rotation.y, 0.70710677f, 1e-6f);
  EXPECT_EQ(now.position.x, 3.0f) << "the position stays";
  EXPECT_NEAR(character->motion.facingX, 1.0f, 1e-6f) << "a quarter turn faces +x";
  EXPECT_NEAR(character->motion.facingZ, 0.0f, 1e-6f);

  // The footprint message marks the footprint and places it again at once.
  character->footprint.flags = TCFootprint::kWanted;
  message.code = TCharacterE::kMessageRefreshFootprint;
  character->Notify(&message);
  EXPECT_EQ(character->footprint.flags & TCFootprint::kRecompute, 0u) << "placed again";
  character->Deactivate();
}

TEST_F(CharacterLifecycle, TheItemsRideTheComponentChainAndRegisterWhatTheyCarry) {
  TKZEntityManager manager;
  TCharacterE* character = Make();
  // The items are a member of the character and also the head of its component chain, so both
  // lookups must return that member's address.
  EXPECT_EQ(character->GetFirstComponent(), &character->items);
  EXPECT_EQ(character->FindComponentByClass(TCItems::kClassId), &character->items);
  EXPECT_EQ(character->items.entity, character);
  ASSERT_EQ(manager.GetRoot().AddEntity(character), 0);

  // An item taken while the character is registered is registered through
  // the items and found through the character's containers.
  TERef itemRef;
  itemRef.Adopt(new TKZEntity);
  auto* item = itemRef.As<TKZEntity>();
  // The character is registered by now, so AddItem registers the item at once. The count must be
  // 1, not 2, although the item can be reached both through the manager and through the character.
  ASSERT_EQ(character->items.AddItem(item), 0);
  EXPECT_EQ(item->registrationCount, 1);
  EXPECT_EQ(manager.FindEntityById(item->id), item);
  EXPECT_EQ(character->FindEntityInContainers(item->id), item);

  // The character's unregistration takes its items along.
  EXPECT_EQ(manager.GetRoot().RemoveEntity(character), 0);
  EXPECT_EQ(item->registrationCount, 0);
  EXPECT_EQ(manager.FindEntityById(item->id), nullptr);
  // Unregistering takes the item out of the manager's table but not out of the character's hands,
  // so it keeps index 0.
  EXPECT_EQ(character->items.IndexOfItem(item), 0) << "still carried";
}

TEST_F(CharacterLifecycle, DestructionLeavesTheComponentsAfterTheItemsCountedOnce) {
  // A component the resource adds sits behind the items in the chain; the
  // character's destruction must release it exactly once.
  TERef extra;
  extra.Adopt(new TKZEComponentE);
  {
    TERef character;
    character.Adopt(new TCharacterE);
    // Added behind the items, the component has two references: one from extra and one from the
    // chain.
    character.As<TCharacterE>()->AddComponent(extra.As<TKZEComponentE>());
    ASSERT_EQ(character.As<TCharacterE>()->items.GetNext(), extra.Get());
    EXPECT_EQ(extra->GetRefCount(), 2);
  }
  // The inner scope has destroyed the character, and only the reference in extra is left. A second
  // release would have brought the count to 0 and destroyed the component while extra still
  // pointed to it. Its entity pointer must be cleared too, as the character is gone.
  EXPECT_EQ(extra->GetRefCount(), 1);
  EXPECT_EQ(extra.As<TKZEComponentE>()->entity, nullptr);
}
