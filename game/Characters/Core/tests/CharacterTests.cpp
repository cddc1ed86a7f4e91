// A character changing its resource: the request's keep-life, take-resists
// and keep-mana options, the life recomputation and the dismount step.
#include <gtest/gtest.h>

#include "game/Characters/Combat/tests/MinionSpellStub.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Combat/CharacterHooks.h"
#include "game/Skills/Skill.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZResourceChangeRequest.h"
#include "kz/World/KZWorld.h"

namespace {

// Puts a character through activation, resource changes, dismounting and deactivation, and checks
// which values it keeps and which it takes from the new resource. The fixture binds a character to
// the walker, activates it and then lowers its life and mana; the tests mostly change it to the
// rider. Binding comes before activation, and deactivation before unbinding. The two resources are
// shared by all characters of a test, and a character's life tracker points into them and does not
// copy their settings.
class CharacterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    // The two kinds differ in every value used, 50 against 200 life, 0.1 against 0.6 resist and 20
    // against 80 mana, so an expected number tells which kind it came from.
    walker.lifeValues.maximumLife = 50.0f;
    walker.lifeValues.resists.values[0] = 0.1f;
    walker.mana = 20.0f;
    rider.lifeValues.maximumLife = 200.0f;
    rider.lifeValues.resists.values[0] = 0.6f;
    rider.mana = 80.0f;
    ASSERT_EQ(character.BindResource(&walker), 0);
    character.lifeTracker.Bind(&walker.lifeValues);
    character.Activate(nullptr);  // active without a manager: no world keeps it
    // Activation starts it full; then it is wounded and spent.
    character.lifeTracker.life = 30.0f;
    character.mana = 5.0f;
  }
  // Undoes SetUp in reverse order: the character leaves play while its resource is still bound,
  // and only then lets it go.
  void TearDown() override {
    character.Deactivate();
    character.UnbindResource();
  }

  TKZWorld world;
  // Members are destroyed in reverse order, so the character goes first and both resources outlive
  // it. Its life tracker holds plain pointers into them, which makes this order matter.
  TCharacterR walker;
  TCharacterR rider;
  TCharacterE character;
};

}  // namespace

TEST_F(CharacterTest, ActivationBindsTheSkillsAndStartsLifeDefencesAndManaFull) {
  TCharacterE fresh;
  // Wrong values on purpose, so the full amounts expected after activation cannot be leftovers.
  fresh.lifeTracker.life = 3.0f;
  fresh.lifeTracker.maximumLife = 7.0f;
  fresh.mana = 1.0f;
  // The kind's skill list makes the live skills: at the resource's binding
  // and again when the statistics are reset on entering play.
  TERef kindSkill;
  TECreateObject<TCSkillResource>(kindSkill);
  walker.skillList.Add(kindSkill.Get());
  ASSERT_EQ(fresh.BindResource(&walker), 0);
  ASSERT_EQ(fresh.skillManager.list.GetCount(), 1) << "made at the resource's binding";
  // This reference keeps the first skill alive after the list has been rebuilt. Its memory
  // therefore cannot be reused for the second skill, which would make the pointer comparison below
  // meaningless.
  TERef before(fresh.skillManager.list.GetItem(0));
  EXPECT_EQ(before.As<TCSkill>()->owner, nullptr) << "unbound until it enters play";
  fresh.Activate(nullptr);
  ASSERT_EQ(fresh.skillManager.list.GetCount(), 1);
  // Held past the deactivation as well, so that the skill's owner can still be read after the
  // character has cleared its list.
  TERef skill(fresh.skillManager.list.GetItem(0));
  EXPECT_NE(skill.Get(), before.Get()) << "made again at the statistics' reset";
  EXPECT_EQ(skill.As<TCSkill>()->resource.Get(), kindSkill.Get());
  EXPECT_EQ(skill.As<TCSkill>()->owner, &fresh) << "the skills act for the character";
  // No test code bound this tracker, so its settings must have come from binding the resource or
  // from activation.
  EXPECT_EQ(fresh.lifeTracker.settings, &walker.lifeValues);
  EXPECT_EQ(fresh.lifeTracker.maximumLife, 50.0f);
  EXPECT_EQ(fresh.lifeTracker.life, 50.0f);
  EXPECT_EQ(fresh.lifeTracker.resists.values[0], 0.1f);
  EXPECT_EQ(fresh.mana, 20.0f);
  TERef spell;
  // Any spell object will do here. The character shares it with the local reference, and only the
  // character's reference has to be gone after deactivation.
  spell.Adopt(new testsupport::MinionSpellStub);
  fresh.holdingSpell = spell;
  fresh.Deactivate();
  EXPECT_EQ(skill.As<TCSkill>()->owner, nullptr) << "and no longer once it leaves";
  EXPECT_EQ(fresh.skillManager.list.GetCount(), 0) << "cleared at deactivation";
  walker.skillList.SetCount(0);
  EXPECT_FALSE(fresh.holdingSpell) << "a holding spell is let go";
  fresh.UnbindResource();
}

TEST_F(CharacterTest, AChangeWithEveryOptionClearTakesTheNewValuesWhole) {
  // A new request has all its options clear, so nothing of the old state is asked to be kept.
  TKZResourceChangeRequest request;
  ASSERT_EQ(character.ChangeResource(&request, &world, &rider), 0);
  EXPECT_EQ(character.GetResource(), &rider);
  EXPECT_EQ(character.lifeTracker.settings, &rider.lifeValues);
  EXPECT_EQ(character.lifeTracker.maximumLife, 200.0f);
  EXPECT_EQ(character.lifeTracker.life, 200.0f) << "refilled";
  EXPECT_EQ(character.lifeTracker.resists.values[0], 0.6f);
  EXPECT_EQ(character.lifeTracker.extraResists, nullptr);
  // The bonus is added to the resource's mana for the maximum, 80 + 1 = 81. It is set after the
  // change, so the current mana stays at the 80 it was filled to.
  character.manaBonus = 1.0f;
  EXPECT_EQ(character.GetMaxMana(), 81.0f);
  EXPECT_EQ(character.mana, 80.0f);
}

TEST_F(CharacterTest, AChangeWithEveryOptionSetKeepsLifeAndManaAndTakesTheResists) {
  TKZResourceChangeRequest request;
  request.name = "Mounting";
  request.keepLife = request.takeResists = request.keepMana = 1;
  ASSERT_EQ(character.ChangeResource(&request, &world, &rider), 0);
  EXPECT_EQ(character.GetResource(), &rider);
  // The tracker now draws on both kinds: maximum life comes from the walker's settings, while
  // extraResists points into the rider and overrides the walker's 0.1 with 0.6. Both resources
  // must therefore stay alive.
  EXPECT_EQ(character.lifeTracker.settings, &walker.lifeValues) << "still the life values it had";
  EXPECT_EQ(character.lifeTracker.life, 30.0f) << "not refilled";
  EXPECT_EQ(character.lifeTracker.maximumLife, 50.0f);
  EXPECT_EQ(character.lifeTracker.extraResists, &rider.lifeValues.resists);
  EXPECT_EQ(character.lifeTracker.resists.values[0], 0.6f);
  EXPECT_EQ(character.mana, 5.0f);
}

TEST_F(CharacterTest, OptionsAreTakenOneByOne) {
  struct Case {
    uint8_t keepLife, takeResists, keepMana;
    // takeResists matters only together with keepLife. In the first row the old life values are
    // kept without the new resists, so 0.1 stays. In the last row the option is clear, yet the
    // resist is 0.6, because the rider's life values are taken whole.
    float life, resist, mana;
  } cases[] = {{1, 0, 0, 30.0f, 0.1f, 80.0f}, {0, 1, 1, 200.0f, 0.6f, 5.0f}, {0, 0, 1, 200.0f, 0.6f, 5.0f}};
  for (const Case& c : cases) {
    // A new character for each row, so that no extra resists or resource from an earlier change
    // carry over.
    TCharacterE other;
    ASSERT_EQ(other.BindResource(&walker), 0);
    other.lifeTracker.Bind(&walker.lifeValues);
    other.Activate(nullptr);
    other.lifeTracker.life = 30.0f;
    other.mana = 5.0f;
    TKZResourceChangeRequest request;
    request.keepLife = c.keepLife;
    request.takeResists = c.takeResists;
    request.keepMana = c.keepMana;
    ASSERT_EQ(other.ChangeResource(&request, &world, &rider), 0);
    EXPECT_EQ(other.lifeTracker.life, c.life);
    EXPECT_EQ(other.lifeTracker.resists.values[0], c.resist);
    EXPECT_EQ(other.mana, c.mana);
    other.Deactivate();
    other.UnbindResource();
  }
}

TEST_F(CharacterTest, RefusedChangesLeaveEverythingAsItWas) {
  TEObject* const before = character.GetResource();
  EXPECT_EQ(character.ChangeResource(nullptr, &world, &rider), -1);
  // A resource of the base entity's kind, which a character cannot use. For this one only a
  // negative result is promised, not a particular code.
  TKZLocalEntityResource notACharacter;
  TKZResourceChangeRequest request;
  EXPECT_LT(character.ChangeResource(&request, &world, &notACharacter), 0);
  EXPECT_EQ(character.GetResource(), before);
  EXPECT_EQ(character.lifeTracker.life, 30.0f);
  EXPECT_EQ(character.mana, 5.0f);
}

// The look goes over by name: the new kind's appearance of the same name,
// whatever its id; a name the new kind lacks refuses the change before
// anything changes; a character without a look keeps none.
TEST_F(CharacterTest, TheAppearanceGoesOverByNameOrTheChangeFails) {
  // Adds a look and gives back a plain pointer. The new object starts with one reference and the
  // list takes its own, so Release leaves the list as the owner. The pointer is good for as long
  // as the kind's list holds the look.
  auto addLook = [](TCharacterR& kind, const char* name, int32_t id) {
    auto* look = new TCAppearance;
    look->name = name;
    look->id = id;
    kind.appearances.list.Add(look);
    look->Release();
    return look;
  };
  addLook(walker, "Green", 3);
  addLook(rider, "Red", 1);
  TCAppearance* green = addLook(rider, "Green", 7);
  TKZResourceChangeRequest request;
  request.keepLife = request.keepMana = 1;

  ASSERT_EQ(character.ChangeResource(&request, &world, &rider), 0) << "no look: nothing to lose";
  EXPECT_EQ(character.appearanceId, -1);
  EXPECT_EQ(character.appearance.Get(), nullptr);
  ASSERT_EQ(character.ChangeResource(&request, &world, &walker), 0);

  // Only the id is set. It stands for "Green" in the walker, and that name has id 7 in the rider,
  // so the change has to go from id 3 to the name and from there to id 7 and the rider's own
  // object.
  character.appearanceId = 3;
  ASSERT_EQ(character.ChangeResource(&request, &world, &rider), 0);
  EXPECT_EQ(character.appearanceId, 7);
  EXPECT_EQ(character.appearance.Get(), green);

  character.appearanceId = 1;  // "Red", which the walker lacks
  // Id and object are set together to the rider's look, so that after the refusal both can be
  // checked as untouched.
  character.appearance = rider.appearances.list.GetAppearance(rider.FindAppearanceByName("Red"));
  EXPECT_EQ(character.ChangeResource(&request, &world, &walker), -1);
  EXPECT_EQ(character.GetResource(), &rider) << "the old resource stays bound";
  EXPECT_EQ(character.appearanceId, 1) << "the old id kept";
  EXPECT_EQ(character.appearance.Get(), rider.appearances.list.GetAppearance(rider.FindAppearanceByName("Red")));
  EXPECT_EQ(character.lifeTracker.life, 30.0f);
  character.appearanceId = -1;
  character.appearance.ReleaseRef();
}

TEST_F(CharacterTest, LifeIsNeverBelowOneAndCurrentLifeFollowsTheMaximumDown) {
  TCharacterR frail;
  frail.lifeValues.maximumLife = -5.0f;
  character.lifeTracker.settings = &frail.lifeValues;
  // The recomputation reads the settings through the pointer, so later edits to the resource take
  // effect at the next call. A maximum of -5 is raised to 1, and the current life of 30 is cut
  // down to it.
  character.UpdateLifeAndDefenses();
  EXPECT_EQ(character.lifeTracker.maximumLife, 1.0f);
  EXPECT_EQ(character.lifeTracker.life, 1.0f);
  frail.lifeValues.maximumLife = 500.0f;
  character.UpdateLifeAndDefenses();
  EXPECT_EQ(character.lifeTracker.life, 1.0f) << "a higher maximum does not heal";
}

TEST_F(CharacterTest, DismountingGoesBackToTheKeptResource) {
  // The character was never mounted, so there is no kept resource to return to and nothing may
  // change.
  EXPECT_EQ(character.PerformDismount(&world), -1) << "no dismount context";
  EXPECT_EQ(character.GetResource(), &walker);

  TKZResourceChangeRequest mounting;
  mounting.keepLife = mounting.takeResists = mounting.keepMana = 1;
  ASSERT_EQ(character.ChangeResource(&mounting, &world, &rider), 0);
  TERef context;
  TECreateObject<TCDismountContext>(context);
  // Dismounting finds the resource to return to in this context, not in the character's history.
  context.As<TCDismountContext>()->resource = &walker;
  character.mountContext = context;
  character.riddenCharacter = context;  // stands for the ridden mount
  ASSERT_EQ(character.PerformDismount(&world), 0);
  EXPECT_EQ(character.GetResource(), &walker);
  EXPECT_EQ(character.lifeTracker.life, 30.0f);
  // The way back keeps life and takes the resists, as the mounting did: life is still 30, and the
  // extra resists now point into the walker instead of the rider.
  EXPECT_EQ(character.lifeTracker.extraResists, &walker.lifeValues.resists);
  EXPECT_FALSE(character.mountContext);
  EXPECT_FALSE(character.riddenCharacter);
  // The local reference still keeps the context alive, so its hold on the walker, which is a
  // fixture member, is given up by hand.
  context.As<TCDismountContext>()->resource.ReleaseRef();
}

// The default behaviour mode is resolved against the bound kind's modes on
// activation and again after a resource change; deactivation forgets it.
TEST_F(CharacterTest, TheDefaultBehaviourModeFollowsTheKindsModes) {
  // Same ownership as for the looks: the kind's list is left as the owner, and the returned
  // pointer serves only for comparing.
  auto addMode = [](TCharacterR& kind, const char* name, bool isDefault) {
    auto* mode = new TCBehaviorMode;
    mode->name = name;
    mode->isDefault = isDefault;
    kind.behaviorResources.modes.Add(mode);
    mode->Release();
    return mode;
  };
  TCBehaviorMode* idle = addMode(walker, "Idle", true);
  TCBehaviorMode* guard = addMode(walker, "Guard", false);
  TCBehaviorMode* riderDefault = addMode(rider, "Ride", true);
  TCBehaviorMode* riderGuard = addMode(rider, "Guard", false);

  // "Guard" exists in both kinds as two separate objects, so the character must look the name up
  // again after the change and not keep the old pointer. An empty name and an unknown one both end
  // at the kind's default mode.
  struct Case {
    const char* name;
    TCBehaviorMode* walking;
    TCBehaviorMode* riding;
  } cases[] = {{"Guard", guard, riderGuard}, {"", idle, riderDefault}, {"Unknown", idle, riderDefault}};
  for (const Case& c : cases) {
    TCharacterE other;
    ASSERT_EQ(other.BindResource(&walker), 0);
    // Set before activation, since that is when the name is looked up among the kind's modes.
    other.defaultBehaviorMode.modeName = c.name;
    other.Activate(nullptr);
    EXPECT_EQ(other.behaviorManager.mode, c.walking) << "'" << c.name << "'";
    EXPECT_EQ(other.defaultBehaviorMode.mode, c.walking);
    TKZResourceChangeRequest request;
    request.keepLife = request.keepMana = 1;
    ASSERT_EQ(other.ChangeResource(&request, &world, &rider), 0);
    EXPECT_EQ(other.behaviorManager.mode, c.riding) << "'" << c.name << "' after the change";
    other.Deactivate();
    EXPECT_EQ(other.behaviorManager.mode, nullptr);
    EXPECT_EQ(other.defaultBehaviorMode.mode, nullptr);
    // Only the resolved pointers are cleared. The name is what gets saved, and another activation
    // needs it to find the mode again.
    EXPECT_STREQ(other.defaultBehaviorMode.modeName.CStr(), c.name) << "the saved name stays";
    other.UnbindResource();
  }
}

// A character's update interval is one tick: a tick that runs no update (the
// character is not active) leaves it scheduled for the next.
TEST_F(CharacterTest, ATickWithoutAnUpdateKeepsTheCharacterScheduled) {
  TCharacterE idle;
  ASSERT_EQ(idle.BindResource(&walker), 0);
  // Bound but never activated, so this tick finds no update to run.
  idle.Tick(10);
  EXPECT_TRUE(idle.IsScheduled());
  idle.UnbindResource();
}

// What the out-of-sync check reads of a character besides its transform:
// the class id of its running behaviour, -1 without one.
TEST_F(CharacterTest, TheSyncStateIsTheRunningBehavioursClassId) {
  EXPECT_EQ(character.GetSyncStateValue(), -1);
  TERef made;
  made.Adopt(new TFallB);
  // The behaviour is put in place directly and not started, since the sync value depends only on
  // which object is in this slot.
  character.behaviorManager.running = made;
  // The class id is unsigned, while the sync value is signed to leave room for -1, hence the cast.
  EXPECT_EQ(character.GetSyncStateValue(), static_cast<int32_t>(TFallB::kClassId));
  character.behaviorManager.running.ReleaseRef();
  EXPECT_EQ(character.GetSyncStateValue(), -1);
}
