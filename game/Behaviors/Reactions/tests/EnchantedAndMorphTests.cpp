// The enchanted and hurting-toe reactions (the counter paired over starts
// and stops, only the character's own line silenced, a hit ending the toe,
// state bit 14) and the morph and spawning behaviours (the target lookup,
// the morph time's second tick, the replacement taking over name, place,
// variables, group and leadership, a failed spawn putting the old one
// back).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/Behaviors/Core/BehaviorWorldServices.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Behaviors/Reactions/EnchantedBehaviors.h"
#include "game/Behaviors/Reactions/MorphBehaviors.h"
#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Resources/tests/SystemPackLibrary.h"
#include "game/Characters/States/TakeoverEffects.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Script/KZScriptControl.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/ByteFixture.h"

namespace {

using behaviorworld::BehaviorWorldFixture;

// Receives each character whose speech is asked to stop; SetUp empties it.
std::vector<TCharacterE*> g_enchantSilenced;

// Two characters of one kind, four nodes apart, with the stop-speech service replaced by a
// recorder.
class Reactions : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    ASSERT_EQ(kind.ResolveLinks(), 0);
    character = PlaceKind(&kind, 20, 20);
    other = PlaceKind(&kind, 24, 20);
    keptWorld = GetBehaviorWorldServices();
    // A changed copy, so the other services stay as they were and TearDown can put the whole set
    // back.
    TBehaviorWorldServices services = keptWorld;
    services.stopSpeechOf = [](TCharacterE* speaker) { g_enchantSilenced.push_back(speaker); };
    SetBehaviorWorldServices(services);
    g_enchantSilenced.clear();
  }
  void TearDown() override {
    SetBehaviorWorldServices(keptWorld);
    character->effects.ClearEffects();
    character->actionControl.Reset();
    ReleaseCharacters();
    BehaviorWorldFixture::TearDown();
  }
  void Enchant(TCharacterE* who) {
    TERef made(new TCEnchantedEffect);
    // Gives back the count the new object came with, so that the one made holds is the only one
    // left. Adopt, used elsewhere, takes that first count over instead.
    made->Release();
    TCEffectSetup setup;
    made.As<TCEnchantedEffect>()->Setup(setup);
    who->effects.AddEffect(made.As<TCEnchantedEffect>());
  }
  static TCBehaviorEvent Event(int32_t kind, int32_t id) { return TCBehaviorEvent{kind, id, nullptr}; }

  TBehaviorWorldServices keptWorld;
  TCharacterR kind;
  TCharacterE* character = nullptr;
  TCharacterE* other = nullptr;
};

TEST_F(Reactions, EnchantedStartsAndStopsPairTheCounterAndARefusedStartLowersNothing) {
  const int32_t before = character->enchantmentCount;
  {
    TEnchantedB refused;
    refused.Reset(character);
    EXPECT_FALSE(refused.IsApplicable()) << "no enchantment effect";
    EXPECT_EQ(refused.Start(character), -1);
    // Stop must know that this behaviour never raised the counter; lowering it regardless would
    // leave it one below before.
    refused.Stop();
    EXPECT_EQ(character->enchantmentCount, before) << "a stop after a refused start lowers nothing";
  }
  Enchant(character);
  // Read again after the effect is added, so that whatever the effect does to the counter stays
  // out of the comparison.
  const int32_t enchanted = character->enchantmentCount;
  for (int32_t round = 0; round < 2; ++round) {
    TEnchantedB behaviour;
    behaviour.Reset(character);
    ASSERT_TRUE(behaviour.IsApplicable());
    ASSERT_EQ(behaviour.Start(character), 0);
    EXPECT_EQ(character->enchantmentCount, enchanted + 1);
    behaviour.Stop();
    // The second Stop must change nothing, or the counter would end at enchanted - 1. Two rounds
    // with fresh behaviours show that no drift builds up.
    behaviour.Stop();
    EXPECT_EQ(character->enchantmentCount, enchanted) << "round " << round;
  }
  // One entry for each round: neither the refused start nor the repeated Stop silences anyone.
  ASSERT_EQ(g_enchantSilenced.size(), 2u);
  EXPECT_EQ(g_enchantSilenced[0], character) << "only the enchanted character's own line";
}

TEST_F(Reactions, EnchantedFinishesOnItsOwnActionsEndAndWhenTheCharacterDies) {
  Enchant(character);
  TEnchantedB behaviour;
  behaviour.Reset(character);
  ASSERT_EQ(behaviour.Start(character), 0);
  // Set by hand so that the events below can hit or miss a known id.
  behaviour.actionId = 5;
  behaviour.HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, 6));
  EXPECT_FALSE(behaviour.flags & TCBehavior::kFlagFinished) << "another action";
  // A failed action ends the reaction just as a successful one does, as long as the id is its own.
  behaviour.HandleEvent(Event(TCBehaviorEvent::kActionFailed, 5));
  EXPECT_TRUE(behaviour.flags & TCBehavior::kFlagFinished);
  EXPECT_EQ(behaviour.actionId, -1);

  // Cleared so that only the update on a dead character can set it again.
  behaviour.flags &= ~TCBehavior::kFlagFinished;
  character->dead = 1;
  behaviour.Update(0, 0);
  EXPECT_TRUE(behaviour.flags & TCBehavior::kFlagFinished);
  character->dead = 0;
  // Pairs the Start above, so the counter is lowered before the fixture goes.
  behaviour.Stop();
}

TEST_F(Reactions, AHurtingToeNeverAppliesUnderStateBitFourteenAndAHitEndsIt) {
  THurtingToeB toe;
  toe.Reset(character);
  // Unlike the enchanted reaction, the toe needs no effect on the character to apply.
  EXPECT_TRUE(toe.IsApplicable());
  character->stateFlags |= THurtingToeB::kBlockingStateBit;
  EXPECT_FALSE(toe.IsApplicable());
  EXPECT_EQ(toe.Start(character), -1);
  toe.Stop();
  character->stateFlags &= ~THurtingToeB::kBlockingStateBit;

  // A hit and a stop request end the toe whatever id they carry: -1 does not match 9. An action's
  // end counts only with id 9, so the failure of 8 is ignored, and an event of kind 5 does nothing
  // even with the matching id.
  struct Case {
    int32_t kind;
    int32_t actionId;
    bool finishes;
  } cases[] = {
      {TCBehaviorEvent::kHit, -1, true},
      {TCBehaviorEvent::kStopRequest, -1, true},
      {TCBehaviorEvent::kActionSucceeded, 9, true},
      {TCBehaviorEvent::kActionFailed, 8, false},
      {5, 9, false},
  };
  for (const Case& c : cases) {
    // Assigned and not merged, which wipes the finished flag the previous row may have left.
    toe.flags = TCBehavior::kFlagRunning;
    toe.actionId = 9;
    toe.HandleEvent(Event(c.kind, c.actionId));
    EXPECT_EQ((toe.flags & TCBehavior::kFlagFinished) != 0, c.finishes) << c.kind;
  }
  // The made behaviour keeps its source until its stop.
  TERef made;
  MakeBehaviorById(kHurtingToeBehaviorClassId, made);
  ASSERT_NE(made.As<THurtingToeB>(), nullptr);
  GetBehaviorServices().setBehaviorSource(made.Get(), other);
  EXPECT_EQ(made.As<THurtingToeB>()->source.Get(), other);
  made.As<THurtingToeB>()->Reset(character);
  // Stop lets go of the source even though this behaviour was never started.
  made.As<THurtingToeB>()->Stop();
  EXPECT_EQ(made.As<THurtingToeB>()->source.Get(), nullptr);
}

// ---------------------------------------------------------------------------
// Morph and spawning.

class Morphs : public Reactions {
 protected:
  // Puts two kinds in the library under the ids the tests ask for: the old one as 5790 and the
  // target as 5791. The target lists the single appearance 3, so asking for 4 must fail. The
  // character is member and leader of a group, which gives a replacement both to take over.
  void SetUp() override {
    Reactions::SetUp();
    ASSERT_TRUE(library.ready);
    ASSERT_EQ(target.ResolveLinks(), 0);
    kind.SetId(5790);
    target.SetId(5791);
    ASSERT_EQ(library.library->AddResource(&kind, "OLD"), S_OK);
    ASSERT_EQ(library.library->AddResource(&target, "NEW"), S_OK);
    TERef look;
    TCharacterR::CreateAppearance(look);
    look.As<TCAppearance>()->id = 3;
    target.appearances.list.Add(look.Get());
    group.Adopt(new TGroupE);
    group.As<TGroupE>()->id = 5795;
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(group.As<TGroupE>()), 0);
    group.As<TGroupE>()->AddMember(character);
    group.As<TGroupE>()->SetLeader(character);
  }
  void TearDown() override {
    if (TGroupE* own = group.As<TGroupE>()) {
      // The member list is emptied before the group leaves the world and before the base fixture
      // releases the characters.
      own->members.members.SetCapacity(0);
      world.GetEntityManager().GetRoot().RemoveEntity(own);
    }
    // Both kinds are members of the fixture, so the library has to drop them before they are
    // destroyed.
    library.library->RemoveResource(&target);
    library.library->RemoveResource(&kind);
    Reactions::TearDown();
  }
  // Finds the new character through the group, as the member whose resource is target. Null
  // therefore means that none was made or that it did not join.
  TCharacterE* Replacement() {
    TGroupE* own = group.As<TGroupE>();
    for (int32_t i = 0; own && i < own->GetMemberCount(); ++i)
      if (TCharacterE* member = own->GetMember(i); member && member->resource == &target) return member;
    return nullptr;
  }

  characterstest::SystemPackLibrary library;
  TCharacterR target;
  TERef group;
};

TEST_F(Morphs, TheTargetMustBeACharacterResourceWithTheAppearance) {
  TMorphB morph;
  morph.Reset(character);
  EXPECT_FALSE(morph.CanStart());
  EXPECT_EQ(morph.Start(character), -1) << "no target";
  // Both failed lookups must leave the target null, so a morph can never start with half a
  // request.
  EXPECT_FALSE(morph.SetMorphTarget(5791, 4, nullptr)) << "no such appearance";
  EXPECT_FALSE(morph.SetMorphTarget(12345, 3, nullptr)) << "no such resource";
  EXPECT_EQ(morph.target, nullptr);
  EXPECT_TRUE(morph.SetMorphTarget(5791, 3, nullptr));
  EXPECT_EQ(morph.target, &target);
  EXPECT_TRUE(morph.CanStart());
  // Put back below, so that the missing look is the only difference between the two CanStart
  // answers.
  TCAppearance* look = morph.targetAppearance;
  morph.targetAppearance = nullptr;
  EXPECT_FALSE(morph.CanStart()) << "a kind without its look";
  morph.targetAppearance = look;
  EXPECT_TRUE(morph.CanRunOn(character));
  character->dead = 1;
  EXPECT_TRUE(morph.CanRunOn(character)) << "a dead character still morphs";
  character->dead = 0;
}

TEST_F(Morphs, MorphTimesThatAreNoFiniteNumberOfAtLeastZeroCountAsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // NaN compares false with every number, so a plain test for below zero would let it through, and
  // an infinite time would never run out. 2.5 is exact in both float and double, so the results
  // can be compared for equality.
  const struct {
    float stored;
    double seconds;
  } cases[] = {{0.0f, 0.0}, {2.5f, 2.5}, {-1.0f, 0.0}, {nan, 0.0}, {inf, 0.0}, {-inf, 0.0}};
  for (const auto& c : cases) EXPECT_EQ(MorphSeconds(c.stored), c.seconds) << c.stored;
}

TEST_F(Morphs, AMorphOfTimeZeroReplacesOnTheSecondTickKeepingNameGroupAndLeadership) {
  SetAliasText(character->alias, "a_morphing-villager_with_a_long_name");
  ASSERT_NE(character->alias, nullptr);
  auto* control = static_cast<TKZScriptControl*>(character->GetScriptControl());
  // Two separate lists: Anger belongs to the character's own script control, Wounds to the one in
  // its life tracker. Each must arrive in its counterpart on the new character, with one entry and
  // no mixing.
  control->variables.push_back({"Anger", 3.0, "", false});
  character->lifeTracker.scriptControl.variables.push_back({"Wounds", 2.0, "", false});
  // NaN counts as zero seconds, so this also takes an invalid stored time through a whole morph.
  kind.morphInfo.morphTime = std::numeric_limits<float>::quiet_NaN();
  const TKZNode node = character->GetNode();

  TMorphB morph;
  morph.Reset(character);
  ASSERT_TRUE(morph.SetMorphTarget(5791, 3, nullptr));
  ASSERT_EQ(morph.Start(character), 0);
  // Start first waits for an interrupting action, known by interruptId. Only the end of that one
  // moves the morph on and starts the multimedia of the old kind.
  morph.HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, morph.interruptId + 1));
  EXPECT_EQ(morph.morphPhase, TMorphB::kWaitingForInterrupt) << "another action's end";
  morph.HandleEvent(Event(TCBehaviorEvent::kActionSucceeded, morph.interruptId));
  ASSERT_EQ(morph.morphPhase, TMorphB::kMorphing);
  EXPECT_TRUE(character->multimedia.IsPlaying(&kind.morphInfo.multimedia));
  // Even with a time of zero this tick replaces nothing, as it only notes 1000 as the start. At
  // 1001 the elapsed time is past zero and the swap happens.
  morph.Update(1000, 33);
  EXPECT_EQ(Replacement(), nullptr) << "the first tick only takes the start";
  morph.Update(1001, 1);
  TCharacterE* fresh = Replacement();
  ASSERT_NE(fresh, nullptr);
  // The cut falls right after WITH: 2 + 8 + 1 + 8 + 1 + 4 = 24. The hyphen and the underscores
  // stay as they are.
  EXPECT_STREQ(fresh->alias, "A_MORPHING-VILLAGER_WITH") << "24 characters, a-z upper-cased";
  EXPECT_EQ(fresh->GetNode().x, node.x);
  EXPECT_EQ(fresh->GetGroup(), group.As<TGroupE>());
  EXPECT_EQ(group.As<TGroupE>()->GetLeader(), fresh);
  EXPECT_EQ(character->GetGroup(), nullptr) << "the old one left the group";
  ASSERT_EQ(static_cast<TKZScriptControl*>(fresh->GetScriptControl())->variables.size(), 1u);
  EXPECT_EQ(fresh->lifeTracker.scriptControl.variables.at(0).name, "Wounds");
  EXPECT_EQ(world.GetEntityManager().FindEntityById(character->id), nullptr) << "the old one is out";
  // The swap only requests a stop; the behaviour is stopped by the call further down.
  EXPECT_TRUE(morph.flags & TCBehavior::kFlagStopRequested);
  morph.Update(1002, 1);
  EXPECT_EQ(Replacement(), fresh) << "replaced once";
  morph.Stop();
  // The new character did not come from PlaceKind, so the test takes it out of the group and the
  // world itself before the fixture tears down.
  group.As<TGroupE>()->RemoveMember(fresh);
  world.GetEntityManager().GetRoot().RemoveEntity(fresh);
}

TEST_F(Morphs, AFailedSpawnPutsTheOldCharacterBackAsItWas) {
  SetAliasText(character->alias, "");
  TMorphB morph;
  morph.Reset(character);
  ASSERT_TRUE(morph.SetMorphTarget(5791, 3, nullptr));
  // An appearance the spawned character's resource does not list.
  TERef stray;
  TCharacterR::CreateAppearance(stray);
  stray.As<TCAppearance>()->id = 77;
  // Assigned directly because SetMorphTarget would refuse a look the target does not list; this
  // way the failure comes during the replacement.
  morph.targetAppearance = stray.As<TCAppearance>();
  // Called without Start or any tick, so the swap is tested apart from the phases. On failure the
  // old character must be found again in the world, in its group and as its leader.
  EXPECT_FALSE(morph.ReplaceCharacter());
  EXPECT_EQ(world.GetEntityManager().FindEntityById(character->id), character);
  EXPECT_EQ(character->GetGroup(), group.As<TGroupE>());
  EXPECT_EQ(group.As<TGroupE>()->GetLeader(), character);
  EXPECT_EQ(Replacement(), nullptr);
  // With the look the kind lists, the replacement is made and says so.
  morph.targetAppearance = target.FindAppearance(3);
  // The same morph succeeds after its failed attempt, so the failure left nothing behind that
  // blocks a retry.
  EXPECT_TRUE(morph.ReplaceCharacter());
  TCharacterE* fresh = Replacement();
  ASSERT_NE(fresh, nullptr);
  group.As<TGroupE>()->RemoveMember(fresh);
  world.GetEntityManager().GetRoot().RemoveEntity(fresh);
}

TEST_F(Morphs, TheLevelScriptsRequestRefusesTheAvatarAndNegativeIds) {
  // One bad argument at a time: a negative resource id, a negative appearance id and no character.
  // None of them may leave an entry in the queue.
  EXPECT_EQ(RequestCharacterMorph(character, -1, 3, nullptr), -1);
  EXPECT_EQ(RequestCharacterMorph(character, 5791, -3, nullptr), -1);
  EXPECT_EQ(RequestCharacterMorph(nullptr, 5791, 3, nullptr), -1);
  EXPECT_EQ(character->behaviorManager.GetQueueCount(), 0);
  // 0 means queued, not morphed: the request waits in the behaviour queue with a limited time to
  // live.
  EXPECT_EQ(RequestCharacterMorph(character, 5791, 3, nullptr), 0);
  ASSERT_EQ(character->behaviorManager.GetQueueCount(), 1);
  EXPECT_EQ(character->behaviorManager.GetQueueEntry(0).timeToLive, 500000);
  character->behaviorManager.Clear();
  // Set again so that the manager knows its character for the teardown, whatever Clear did to the
  // pointer.
  character->behaviorManager.character = character;
}

// "Morph Info": 20 the time when not 0, 21 the multimedia as it writes
// itself; a truncated form reads without harm.
TEST(MorphInfo, StoredFormBytes) {
  TMorphInfo info;
  info.morphTime = 1.5f;
  // The multimedia's own bytes are embedded unchanged, so the test pins only the layout around
  // them.
  const std::vector<uint8_t> media = testsupport::WriteArchive(info.multimedia);
  testsupport::ArchiveChunk expected;
  expected.Float(20, 1.5f).Raw(21, testsupport::ByteFixture().Bytes(media.data(), media.size()));
  EXPECT_EQ(testsupport::WriteArchive(info), expected.Bytes());
  TMorphInfo back;
  ASSERT_TRUE(testsupport::ReadArchive(back, expected.Bytes()));
  EXPECT_EQ(back.morphTime, 1.5f);
  info.morphTime = 0.0f;
  testsupport::ArchiveChunk plain;
  plain.Raw(21, testsupport::ByteFixture().Bytes(media.data(), media.size()));
  EXPECT_EQ(testsupport::WriteArchive(info), plain.Bytes()) << "the default time is not written";
  const std::vector<uint8_t> bytes = expected.Bytes();
  // Tries every proper prefix, from no bytes to all but the last, each into a new object. The
  // result is ignored because a shorter form may still read; the loop only has to get through.
  for (size_t keep = 0; keep < bytes.size(); ++keep) {
    TMorphInfo truncated;
    testsupport::ReadArchive(truncated, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(keep)));
  }
}

TEST_F(Reactions, ASpawningBehaviourWithoutASpawnAnimationStopsAtOnce) {
  TERef made;
  MakeBehaviorById(TSpawningB::kClassId, made);
  auto* spawning = made.As<TSpawningB>();
  ASSERT_NE(spawning, nullptr);
  spawning->Reset(character);
  // The refused Start also marks the behaviour finished, while started stays unset.
  EXPECT_EQ(spawning->Start(character), -1);
  EXPECT_TRUE(spawning->flags & TCBehavior::kFlagFinished);
  EXPECT_FALSE(spawning->started);
  // Started: its animation's end, failed or not, ends it.
  for (const int32_t kind : {TCBehaviorEvent::kActionFailed, TCBehaviorEvent::kActionSucceeded}) {
    // The kind has no spawn animation, so the running state is set by hand. Assigning the flags
    // also clears the finished flag from the round before.
    spawning->flags = TCBehavior::kFlagRunning;
    spawning->actionId = 4;
    spawning->started = 1;
    // Id 3 belongs to another action and must leave the behaviour running.
    spawning->HandleEvent(Event(kind, 3));
    EXPECT_FALSE(spawning->flags & TCBehavior::kFlagFinished);
    spawning->HandleEvent(Event(kind, 4));
    EXPECT_TRUE(spawning->flags & TCBehavior::kFlagFinished);
  }
}

}  // namespace
