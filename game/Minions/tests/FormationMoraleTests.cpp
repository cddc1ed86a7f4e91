// The formation's script control and its morale: the ten triggers' stored
// form, the morale states with their events, break points and their falloff,
// the charge-collision window and the ranged-hit count over ticks.
#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <string>
#include <vector>

#include "game/Behaviors/Core/BehaviorWorldServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Minions/FormationEntity.h"
#include "game/Minions/FormationResource.h"
#include "game/Minions/FormationScript.h"
#include "kz/Script/KZScriptManager.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

using testsupport::ArchiveChunk;

namespace formation_morale_tests {

// Each test gets a group, a formation with its resource and a script manager, none of them in a
// world. SetUp doesn't bind the group, because several tests set limits first that BindGroup then
// acts on. Members fills the group, Watch makes an event visible as logged warnings and Warnings
// counts them.
class MoraleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The TERef takes over the reference that new created. The raw pointer beside it owns nothing
    // and is good only as long as the ref holds the object.
    groupRef.Adopt(new TGroupE);
    group = groupRef.As<TGroupE>();
    formationRef.Adopt(new TFormationE);
    formation = formationRef.As<TFormationE>();
    resourceRef.Adopt(new TFormationR);
    kind = resourceRef.As<TFormationR>();
    formation->resource = kind;
    // With a maximum of 10 the fractions read straight off: morale becomes low at 7 points, breaks
    // at 10 and is regained at 2.
    formation->maxBreakPoints = 10.0f;
    TKZScriptControl::Attach(&scripts, &formation->scriptControl, nullptr);
  }
  // The group and its members hold each other: the members leave it.
  void TearDown() override {
    // After a test that deactivated the formation, the control has no manager any more, so this
    // Detach has to work a second time.
    formation->scriptControl.Detach();
    formation->resource = nullptr;
    // The formation may hold no group here: a test may never have bound one, or a second formation
    // or a deactivation may have taken it away.
    if (formation->group) formation->ReleaseGroup(formation->group);
    group->SetLeader(nullptr);
    // This walks every character the test made, including those it already took out of the group,
    // so RemoveMember must put up with a character that is no longer listed.
    for (TERef& held : characters) group->RemoveMember(held.As<TCharacterE>());
  }
  // Can be called again to add more members. Ids go on from the number made so far: Members(2) and
  // then Members(1) gives 1, 2 and 3.
  void Members(int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
      characters.emplace_back();
      // The vector may move its refs when it grows, but the characters stay where they are on the
      // heap, so pointers from GetMember remain good.
      characters.back().Adopt(new TCharacterE);
      auto* c = characters.back().As<TCharacterE>();
      c->id = static_cast<int32_t>(characters.size());
      // Set before joining, because a formation that is already bound takes the joiner into its
      // layout inside AddMember, without waiting for an Update.
      c->flags |= TKZEntity::kFlagActive;
      group->AddMember(c);
    }
  }
  // `links` links without a script on the event's trigger: each run of the
  // trigger then logs one warning per link.
  void Watch(int32_t event, int32_t links) {
    // A test that watches several events gives them different link counts, so that the total of
    // warnings tells which of them fired.
    for (int32_t i = 0; i < links; ++i) {
      TKZScriptTriggerLink* link = new TKZScriptTriggerLink;
      formation->scriptControl.triggers[event].links.Add(link);
      // The list keeps its own reference, so the one from new is dropped here and the link lives
      // as long as the trigger lists it.
      link->Release();
    }
  }
  // Counts over the whole life of the capture and resets nothing. Tests therefore compare running
  // totals: 3 and later 7 means four new warnings.
  static int32_t Warnings(testsupport::DebugCapture& capture) {
    int32_t n = 0;
    for (const std::string& m : capture.Messages())
      if (m.find("Invalid script link!") != std::string::npos) ++n;
    return n;
  }

  // Declared before the refs and so destroyed after them: the manager outlives the formation whose
  // control was attached to it.
  TKZScriptManager scripts;
  TERef groupRef, formationRef, resourceRef;
  std::vector<TERef> characters;
  TGroupE* group = nullptr;
  TFormationE* formation = nullptr;
  TFormationR* kind = nullptr;
};

TEST(FormationScriptControl, TenTriggersWithTheSeventhAndEighthSwapped) {
  RegisterScriptControlClasses();  // the links read back by class
  TFormationSC control;
  const char* const names[] = {"On Enemy Contact",         "On Enemy Contact Lost",    "On End Of Path Reached",
                               "On High Morale Regained",  "On Morale Becomes Low",    "On Formation Broken",
                               "On Reformed After Broken", "On Follow Target Lost",    "On Auto Charge Target Lost",
                               "On Too Few Formation Members"};
  ASSERT_EQ(control.GetTriggers().GetCount(), 10);
  // The index is the event's number as used by Watch, so name and position are checked together.
  // The owner must be this very control.
  for (int32_t i = 0; i < 10; ++i) {
    EXPECT_STREQ(control.GetTriggers().GetTrigger(i)->name, names[i]) << i;
    EXPECT_EQ(control.GetTriggers().GetTrigger(i)->owner, &control);
  }
  // Each trigger's links under its field: trigger i holds i + 1 links to
  // scripts 100 i + j.
  for (int32_t i = 0; i < 10; ++i)
    for (int32_t j = 0; j <= i; ++j) {
      // Every link gets an id of its own, so a link read back under the wrong trigger shows.
      // Trigger 3, for example, holds scripts 300 to 303.
      auto* link = new TKZScriptTriggerLink;
      link->scriptId = 100 * i + j;
      control.triggers[i].links.Add(link);
      link->Release();
    }
  // Indexed by trigger. The numbers rise by one except at positions 6 and 7, which hold 22 and 21;
  // sorting this list would swap two events in stored data.
  const int32_t fields[] = {15, 16, 17, 18, 19, 20, 22, 21, 23, 24};
  const std::vector<uint8_t> written = testsupport::WriteArchive(control);
  TFormationSC read;
  ASSERT_TRUE(testsupport::ReadArchive(read, written));
  for (int32_t i = 0; i < 10; ++i) {
    ASSERT_EQ(read.triggers[i].links.GetCount(), i + 1) << names[i];
    // Item i is the last link of trigger i, so its id is 101 times i: for trigger 3 it is 303.
    // That checks the links' order as well as their number.
    EXPECT_EQ(static_cast<TKZScriptTriggerLink*>(read.triggers[i].links.GetItem(i))->scriptId, 100 * i + i);
    EXPECT_EQ(TFormationSC::FieldOf(i), fields[i]);
  }
  // Placed by hand: a trigger holding one link under field 21 is the
  // eighth, "On Follow Target Lost"; under 22 the seventh.
  TKZScriptTrigger holder;
  auto* link = new TKZScriptTriggerLink;
  link->scriptId = 7;
  holder.links.Add(link);
  link->Release();
  // The trigger's bare stored form. It is wrapped under a chosen field number below, so reading is
  // tested without relying on the control's own writer.
  const std::vector<uint8_t> form = testsupport::WriteArchive(holder);
  const auto raw = testsupport::ByteFixture().Bytes(form.data(), form.size());
  // A round trip alone would pass even if writer and reader both had the two fields the wrong way
  // round. These hand-built chunks pin the field numbers themselves.
  for (const auto& [field, event] : {std::pair<int32_t, int32_t>{21, TFormationSC::kFollowTargetLost},
                                     {22, TFormationSC::kReformedAfterBroken}}) {
    TFormationSC placed;
    ASSERT_TRUE(testsupport::ReadArchive(placed, ArchiveChunk().Raw(field, raw).Bytes())) << field;
    // The other nine triggers must stay empty, so a link that lands in the wrong place fails
    // twice: once where it is missing and once where it turned up.
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(placed.triggers[i].links.GetCount(), i == event ? 1 : 0) << field;
  }
  // Empty triggers (an empty link list each) in trigger order, 22 before 21.
  TKZScriptTrigger none;
  const std::vector<uint8_t> noneForm = testsupport::WriteArchive(none);
  ArchiveChunk empty;
  for (int32_t field : fields) empty.Raw(field, testsupport::ByteFixture().Bytes(noneForm.data(), noneForm.size()));
  TFormationSC blank;
  // Compared byte for byte: a control without links still writes all ten fields, in this order and
  // with nothing else around them.
  EXPECT_EQ(testsupport::WriteArchive(blank), empty.Bytes());
  TERef made;
  // The new object must be a formation control in its own right, with its ten triggers already set
  // up and not just the class id.
  blank.CreateInstance(made);
  ASSERT_TRUE(made && made->IsKindOf(TFormationSC::kClassId));
  EXPECT_EQ(made.As<TFormationSC>()->GetTriggers().GetCount(), 10);
}

TEST_F(MoraleFixture, BreakPointsToTheMaximumInOneStepFireLowThenBroken) {
  // One, two and four links: every combination of these events has its own sum, so a total names
  // the events that ran.
  Watch(TFormationSC::kMoraleBecomesLow, 1);
  Watch(TFormationSC::kFormationBroken, 2);
  Watch(TFormationSC::kHighMoraleRegained, 4);
  testsupport::DebugCapture capture;
  formation->breakPoints = 10.0f;
  // The step from 0 to 10 points skips the low range, yet the low event still runs before the
  // broken one: 1 + 2 = 3 warnings, with the state ending at 2.
  formation->UpdateMorale();
  EXPECT_EQ(formation->moraleState, 2);
  EXPECT_EQ(Warnings(capture), 3) << "low (one link) and broken (two links), once each";
  formation->UpdateMorale();
  EXPECT_EQ(Warnings(capture), 3) << "no change, no event";
  // Recovery at 0.2 of the maximum.
  formation->breakPoints = 2.5f;
  // 2.5 of 10 is 0.25, still above the recovery limit. Being under the low limit of 0.7 is not
  // enough to leave the broken state.
  formation->UpdateMorale();
  EXPECT_EQ(formation->moraleState, 2);
  formation->breakPoints = 2.0f;
  // 2.0 of 10 is exactly 0.2, and the limit itself counts as recovered. The state goes from 2
  // straight to 0 without stopping at low, and four warnings bring the total to 7.
  formation->UpdateMorale();
  EXPECT_EQ(formation->moraleState, 0);
  EXPECT_EQ(Warnings(capture), 7) << "high morale regained";
  // Low at 0.7 of the maximum, then back.
  formation->breakPoints = 6.9f;
  // 0.69 of the maximum is just short of low, so no event runs and the total stays at 7.
  formation->UpdateMorale();
  EXPECT_EQ(formation->moraleState, 0);
  formation->breakPoints = 7.0f;
  // Exactly 0.7 already counts as low. Its one link takes the total from 7 to 8.
  formation->UpdateMorale();
  EXPECT_EQ(formation->moraleState, 1);
  EXPECT_EQ(Warnings(capture), 8);
}

TEST_F(MoraleFixture, BreakPointsAddUpFallOffAndStayAtLeastZero) {
  // Points lost per second. Update's second argument is the elapsed time in microseconds.
  kind->breakPointsFalloff = 0.5f;
  formation->AddBreakPointsOnDeath();   // 1.0
  formation->AddBreakPointsOnPanic();   // 0.5
  formation->AddBreakPointsOnKnockback();  // 0.2
  // The sum is compared with a tolerance because 0.2 and 1.7 have no exact float form.
  EXPECT_NEAR(formation->breakPoints, 1.7f, 1e-6f);
  formation->Update(1000000, 2000000);  // two seconds: 1.0 off
  EXPECT_NEAR(formation->breakPoints, 0.7f, 1e-6f);
  // Another 1.0 would leave 0.7 - 1.0 = -0.3. The comparison with 0 is exact, so a tiny negative
  // rest would fail too.
  formation->Update(3000000, 2000000);
  EXPECT_EQ(formation->breakPoints, 0.0f) << "clamped at 0";
  // A negative elapsed time must not turn the falloff around: five microseconds backwards at 0.5 a
  // second would otherwise add 0.0000025 points.
  formation->Update(4000000, -5);
  EXPECT_EQ(formation->breakPoints, 0.0f);
}

TEST_F(MoraleFixture, TooFewMembersBreaksOnlyOnceTheMinimumWasReached) {
  Members(2);
  // Set before binding, because BindGroup itself compares the head count with the minimum and sets
  // tooFewMembers.
  formation->minimumMembers = 3;
  ASSERT_EQ(formation->BindGroup(group), 0);
  EXPECT_EQ(formation->tooFewMembers, 1);
  // Being short counts against the formation only after it has once been complete; otherwise a
  // group still filling up would break on its first update.
  formation->Update(0, 33333);
  EXPECT_EQ(formation->moraleState, 0) << "short from the start: not broken";
  Members(1);
  formation->Update(33333, 33333);
  EXPECT_EQ(formation->tooFewMembers, 0) << "the minimum was reached";
  EXPECT_EQ(formation->moraleState, 0);
  // Three members become two, under the minimum of three again. This time the formation had been
  // complete.
  group->RemoveMember(group->GetMember(0));
  // The break works through the points: they are set to the maximum of 10, and the same Update
  // turns that into the broken state.
  formation->Update(66666, 33333);
  EXPECT_EQ(formation->breakPoints, 10.0f);
  EXPECT_EQ(formation->moraleState, 2) << "short again: broken";
}

TEST_F(MoraleFixture, ChargeCollisionWindowOpensOnceAndRecharges) {
  kind->chargeCollisionTime = 1.0f;
  kind->chargeCollisionRechargeTime = 5.0f;
  // The window opens when the engaged count leaves 0. The resource gives seconds and the formation
  // counts microseconds, so 1.0 becomes 1000000; GetChargeCollisionWindow turns it back into
  // seconds.
  formation->AddEngagedMember();
  EXPECT_EQ(formation->chargeCollisionWindow, 1000000);
  EXPECT_FLOAT_EQ(formation->GetChargeCollisionWindow(), 1.0f);
  // Shortened by hand, so that a second engagement which restarted the window would show as
  // 1000000.
  formation->chargeCollisionWindow = 400000;
  formation->AddEngagedMember();
  EXPECT_EQ(formation->chargeCollisionWindow, 400000) << "only the first opens it";
  EXPECT_EQ(formation->engagedCount, 2);
  // 400000 - 300000 leaves 100000. The recharge stays at 0 as long as the window is open.
  formation->Update(0, 300000);
  EXPECT_EQ(formation->chargeCollisionWindow, 100000);
  EXPECT_EQ(formation->chargeCollisionRecharge, 0);
  // The remaining 100000 is used up exactly. Closing sets the full recharge of 5 seconds, none of
  // which runs off in the same update.
  formation->Update(300000, 100000);
  EXPECT_EQ(formation->chargeCollisionWindow, 0);
  EXPECT_EQ(formation->chargeCollisionRecharge, 5000000) << "closing at exactly 0 recharges";
  // The recharge runs down only while nobody is engaged.
  formation->Update(400000, 1000000);
  EXPECT_EQ(formation->chargeCollisionRecharge, 5000000);
  formation->RemoveEngagedMember();
  formation->RemoveEngagedMember();
  // One removal more than there were engagements. A count of -1 would make the next engagement
  // bring it to 0 instead of 1.
  formation->RemoveEngagedMember();
  EXPECT_EQ(formation->engagedCount, 0) << "never below 0";
  // With nobody engaged the same second now counts: 5000000 - 1000000 = 4000000.
  formation->Update(1400000, 1000000);
  EXPECT_EQ(formation->chargeCollisionRecharge, 4000000);
  // The count goes from 0 to 1 as it did at first, but 4 seconds of recharge are left, and the
  // first engagement opens a window only when none remain.
  formation->AddEngagedMember();
  EXPECT_EQ(formation->chargeCollisionWindow, 0) << "recharging: the window stays shut";
  // Resource seconds that are no number or huge open nothing or saturate.
  formation->engagedCount = 0;
  formation->chargeCollisionRecharge = 0;
  // C++ leaves the conversion of a NaN to an integer undefined, so it has to be caught before the
  // seconds become microseconds.
  kind->chargeCollisionTime = std::numeric_limits<float>::quiet_NaN();
  formation->AddEngagedMember();
  EXPECT_EQ(formation->chargeCollisionWindow, 0);
  formation->engagedCount = 0;
  // 1e30 seconds would be 1e36 microseconds, far beyond 64 bits. The result is capped at
  // 86400000000, which is 86400 seconds or one day.
  kind->chargeCollisionTime = 1e30f;
  formation->AddEngagedMember();
  EXPECT_EQ(formation->chargeCollisionWindow, 86400000000LL);
}

TEST_F(MoraleFixture, RangedHitsAreForgottenWhenTheTurtleTimerRunsOut) {
  kind->turtleTime = 0.5f;
  formation->AddRangedHit();
  // The timer is set by a hit, not added to: after two hits it is 500000 and not 1000000.
  formation->AddRangedHit();
  EXPECT_EQ(formation->rangedHits, 2);
  EXPECT_EQ(formation->turtleTimer, 500000);
  formation->Update(0, 500000);
  EXPECT_EQ(formation->rangedHits, 2) << "at 0 it still counts";
  // The hits go only once the timer has passed 0, which a single microsecond does here.
  formation->Update(500000, 1);
  EXPECT_EQ(formation->rangedHits, 0);
}

TEST_F(MoraleFixture, MembersTakeTheirRowKindsModifiers) {
  // Four different values, so the number a member ends up with names the modifier it came from.
  // They are set first because binding hands them out.
  kind->frontRowModifier.chargeStrengthModifier = 2.0f;
  kind->sideModifier.chargeStrengthModifier = 3.0f;
  kind->defaultModifier.chargeStrengthModifier = 4.0f;
  kind->backRowModifier.chargeStrengthModifier = 5.0f;
  Members(7);
  ASSERT_EQ(formation->BindGroup(group), 0);
  // Box of five: kinds 0 0 0 0 0 2 3.
  const float expected[] = {2, 2, 2, 2, 2, 3, 4};
  // Kind 0 takes the front row's 2, kind 2 the side's 3 and kind 3 the default 4. Seven members in
  // this box give nobody kind 1, the back row.
  for (int32_t i = 0; i < 7; ++i)
    EXPECT_EQ(group->GetMember(i)->combatStats.chargeStrengthModifier, expected[i]) << i;
  // Compares addresses: the function returns the resource's own modifier and no copy. Kind 1,
  // which the box above lacks, is checked here.
  EXPECT_EQ(&FormationRowModifier(*kind, 1), &kind->backRowModifier);
  // A kind outside the known ones falls back to the default modifier.
  EXPECT_EQ(&FormationRowModifier(*kind, 9), &kind->defaultModifier);
}

TEST_F(MoraleFixture, DeactivationForgetsTheRun) {
  Members(3);
  ASSERT_EQ(formation->BindGroup(group), 0);
  // Set by hand to values other than 0, so that it must be the deactivation that clears them.
  formation->engagedCount = 2;
  formation->rangedHits = 4;
  formation->chargeCollisionWindow = 9;
  formation->Deactivate();
  EXPECT_EQ(formation->group, nullptr);
  EXPECT_TRUE(formation->slotOffsets.empty());
  EXPECT_EQ(formation->engagedCount, 0);
  EXPECT_EQ(formation->rangedHits, 0);
  EXPECT_EQ(formation->chargeCollisionWindow, 0);
  EXPECT_EQ(formation->scriptControl.GetScriptManager(), nullptr);
  EXPECT_STREQ(formation->groupAlias.CStr(), "") << "the alias stays for the next run";
}

}  // namespace formation_morale_tests

namespace formation_morale_tests {

TEST_F(MoraleFixture, TheGroupReachesItsFormationAndLetsItGoOnce) {
  Members(6);
  ASSERT_EQ(formation->BindGroup(group), 0);
  EXPECT_EQ(group->GetTroopFormation(), formation);
  // The members' engagement and the morale through the group.
  kind->chargeCollisionTime = 1.0f;
  // The engagement goes through the group to its formation and has the same effect as
  // AddEngagedMember: the count becomes 1 and the charge window opens.
  EXPECT_TRUE(group->CountFormationEngagement(group->GetMember(0)));
  EXPECT_EQ(formation->engagedCount, 1);
  EXPECT_EQ(formation->chargeCollisionWindow, 1000000);
  formation->breakPoints = 10.0f;
  formation->UpdateMorale();
  EXPECT_EQ(group->GetFormationState(), 2);
  // A second formation takes the group: the first lets it go.
  TERef secondRef;
  secondRef.Adopt(new TFormationE);
  auto* second = secondRef.As<TFormationE>();
  // An alias other than empty, so that the check further down can see it cleared.
  second->groupAlias = "TROOP";
  // The group points at one formation only, so binding it to the second has to release it from the
  // first as well as change the group's pointer.
  ASSERT_EQ(second->BindGroup(group), 0);
  EXPECT_EQ(group->GetTroopFormation(), second);
  EXPECT_EQ(formation->group, nullptr);
  EXPECT_EQ(formation->engagedCount, 0) << "its engaged members go with the group";
  // The group leaves the map: its formation lets it go, once.
  const int32_t revision = second->revision;
  group->Deactivate();
  EXPECT_EQ(second->group, nullptr);
  EXPECT_EQ(second->revision, revision + 1);
  EXPECT_TRUE(second->groupAlias.IsEmpty());
  EXPECT_EQ(group->GetTroopFormation(), nullptr);
  // TearDown knows only the fixture's own formation, so this one is shut down here. It holds no
  // group any more, and Deactivate has to cope with that.
  second->Deactivate();
}

TEST_F(MoraleFixture, MembersAskTheirIndexShieldAndSlot) {
  Members(7);
  ASSERT_EQ(formation->BindGroup(group), 0);
  formation->SetShapeCode(kFormationShapeCodeTurtleBox);
  // The front row is five wide: index 4 is its last member and index 5 the first one behind it, so
  // the two lie on either side of the border.
  TCharacterE* front = group->GetMember(4);
  TCharacterE* behind = group->GetMember(5);
  EXPECT_EQ(formation->GetMemberIndex(behind), 5);
  EXPECT_EQ(formation->GetMemberShieldMode(front), 0);
  EXPECT_EQ(formation->GetMemberShieldMode(behind), 1) << "behind the turtle's front row";
  // Never joined the group. The index lookup answers -1, and the shield mode must treat that as 0
  // and not use it as an index.
  TCharacterE stranger;
  EXPECT_EQ(formation->GetMemberIndex(&stranger), -1);
  EXPECT_EQ(formation->GetMemberShieldMode(&stranger), 0);
  EXPECT_EQ(formation->GetMemberIndex(nullptr), -1);
  // Off a world no walk reaches a slot (FormationMarchTests place them).
  TFormationSlotPlacement slot;
  // Seven members have slots 0 to 6. Slot 6 exists and fails for want of a world, so only the sign
  // is checked; 7 is one past the end and gives exactly -1.
  EXPECT_LT(formation->ComputeSlotPlacement(6, &slot, true), 0);
  EXPECT_EQ(formation->ComputeSlotPlacement(7, &slot, true), -1) << "no such slot";
  // Changed after binding and seen at once: the getters read the resource when called.
  kind->attackRange = 3.5f;
  kind->chargeTumbleThreshold = 6.0f;
  EXPECT_EQ(formation->GetAttackRange(), 3.5f);
  EXPECT_EQ(formation->GetChargeTumbleThreshold(), 6.0f);
  EXPECT_FALSE(formation->IsMarching());
}

}  // namespace formation_morale_tests

#include "game/Minions/FormationCommands.h"

namespace formation_morale_tests {

TEST_F(MoraleFixture, ScriptCommandsOnTheMorale) {
  Watch(TFormationSC::kMoraleBecomesLow, 1);
  Watch(TFormationSC::kFormationBroken, 1);
  testsupport::DebugCapture capture;
  EXPECT_TRUE(FormationHasHighMoraleCommand(formation));
  // 0.75 of 10 is 7.5 points, past the low limit of 7. No Update is called in this test: the
  // command itself brings the state up to date and runs the event.
  ASSERT_TRUE(SetFormationBreakFractionCommand(formation, 0.75f));
  EXPECT_EQ(formation->breakPoints, 7.5f);
  EXPECT_TRUE(FormationHasLowMoraleCommand(formation));
  EXPECT_FLOAT_EQ(GetFormationBreakFractionCommand(formation), 0.75f);
  // 7.5 + 2.5 reaches the maximum of 10 exactly, which is enough to break.
  ASSERT_TRUE(AddFormationBreakPointsCommand(formation, 2.5f));
  EXPECT_TRUE(FormationIsBrokenCommand(formation));
  EXPECT_EQ(Warnings(capture), 2) << "low, then broken";
  // 10 - 50 would be -40. The points stop at 0, and the formation goes straight from broken to
  // high morale.
  ASSERT_TRUE(AddFormationBreakPointsCommand(formation, -50.0f));
  EXPECT_EQ(formation->breakPoints, 0.0f) << "never below 0";
  EXPECT_TRUE(FormationHasHighMoraleCommand(formation));
  ASSERT_TRUE(SetFormationBreakFractionCommand(formation, -1.0f));
  EXPECT_EQ(formation->breakPoints, 0.0f);
  // The fraction divides by the maximum, so 0 needs an answer of its own. It is 1, although the
  // points are 0 as well.
  formation->maxBreakPoints = 0.0f;
  EXPECT_EQ(GetFormationBreakFractionCommand(formation), 1.0f) << "a maximum of 0 answers 1";
  // Anything that is no formation.
  TGroupE other;
  EXPECT_EQ(GetFormationBreakFractionCommand(&other), -1.0f);
  EXPECT_EQ(GetFormationBreakFractionCommand(nullptr), -1.0f);
  EXPECT_FALSE(SetFormationBreakFractionCommand(&other, 1.0f));
  EXPECT_FALSE(AddFormationBreakPointsCommand(nullptr, 1.0f));
  EXPECT_FALSE(FormationIsBrokenCommand(&other));
  EXPECT_FALSE(FormationHasHighMoraleCommand(nullptr));
  EXPECT_FALSE(FormationHasLowMoraleCommand(&other));
  EXPECT_FALSE(SetFormationGroupCommand(&other, "X"));
  EXPECT_FALSE(SetFormationStandAndFightProportionCommand(&other, 0.5f));
}

TEST_F(MoraleFixture, ScriptCommandsOnTheGroupPlaceAndProportion) {
  ASSERT_TRUE(SetFormationGroupCommand(formation, "Troop"));
  // The alias is kept in upper case, whatever case the script used.
  EXPECT_STREQ(formation->groupAlias.CStr(), "TROOP");
  // The proportion is held between 0 and 1: 1.5 becomes 1, -0.5 becomes 0, and 0.25 is kept as it
  // is.
  ASSERT_TRUE(SetFormationStandAndFightProportionCommand(formation, 1.5f));
  EXPECT_EQ(formation->stopAndFightProportion, 1.0f);
  ASSERT_TRUE(SetFormationStandAndFightProportionCommand(formation, -0.5f));
  EXPECT_EQ(formation->stopAndFightProportion, 0.0f);
  ASSERT_TRUE(SetFormationStandAndFightProportionCommand(formation, 0.25f));
  EXPECT_EQ(formation->stopAndFightProportion, 0.25f);
  TCharacterE target;
  // Starts from the target's own transform, so whatever else it holds besides position and
  // rotation stays as it was constructed.
  TKZTransform at = target.worldTransform;
  at.position = {5.0f, 1.0f, 7.0f};
  at.rotation = {0.0f, 1.0f, 0.0f, 0.0f};
  target.worldTransform = at;
  // The node is given along with the position and must be carried over too. X, Z and layer get
  // different values, so a mix-up would show.
  target.nodeX = 3;
  target.nodeZ = 4;
  target.nodeLayer = 0;
  const int32_t revision = formation->revision;
  // One teleport moves the formation, its lead and its node, marks the family as changed and
  // raises the revision by exactly one.
  ASSERT_TRUE(TeleportFormationCommand(formation, &target));
  EXPECT_EQ(formation->worldTransform.position.z, 7.0f);
  EXPECT_EQ(formation->leadTransform.position.x, 5.0f) << "the lead follows";
  EXPECT_EQ(formation->leadTransform.rotation.y, 1.0f);
  EXPECT_EQ(formation->nodeZ, 4);
  EXPECT_EQ(formation->familyChanged, 1);
  EXPECT_EQ(formation->revision, revision + 1);
  EXPECT_FALSE(TeleportFormationCommand(formation, nullptr));
  EXPECT_FALSE(TeleportFormationCommand(nullptr, &target));
}


// The behaviours' notices reach the group's formation: a panic and a death
// add their break points; a group without a formation ignores them.
TEST_F(MoraleFixture, ThePanicAndDeathNoticesAddTheirBreakPoints) {
  // Fills the table of function pointers through which the behaviours report. The two checks below
  // stop the test before a null pointer could be called.
  InstallFormationNotices();
  const TBehaviorFormationServices& notices = GetBehaviorFormationServices();
  ASSERT_NE(notices.addMemberPanic, nullptr);
  ASSERT_NE(notices.memberDied, nullptr);
  Members(3);
  ASSERT_EQ(formation->BindGroup(group), 0);
  notices.addMemberPanic(group, group->GetMember(0));
  EXPECT_NEAR(formation->breakPoints, 0.5f, 1e-6f);
  // A death adds 1.0 to the panic's 0.5. The notice only adds points; the member is still in the
  // group afterwards.
  notices.memberDied(group, group->GetMember(1));
  EXPECT_NEAR(formation->breakPoints, 1.5f, 1e-6f);
  TERef loneRef;
  loneRef.Adopt(new TGroupE);
  // A group without a formation, and then no group at all. Both must return quietly, and the
  // formation's 1.5 points must not change.
  notices.addMemberPanic(loneRef.As<TGroupE>(), nullptr);
  notices.memberDied(nullptr, nullptr);
  EXPECT_NEAR(formation->breakPoints, 1.5f, 1e-6f);
}

}  // namespace formation_morale_tests

#include <cmath>

#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/ObjectBase.h"
#include "render/Geometry/REGeometry.h"

namespace formation_morale_tests {

// Members joining and leaving a bound formation: the layout follows, the
// engagement of a leaver ends, the last one asks for Idle and falling to the
// minimum fires its event once.
TEST_F(MoraleFixture, MembersJoiningAndLeavingReshapeTheFormation) {
  formation->minimumMembers = 3;
  Members(2);
  ASSERT_EQ(formation->BindGroup(group), 0);
  EXPECT_EQ(formation->tooFewMembers, 1);
  // The flag is set by hand, as Members does for characters, because the formation never enters a
  // world here.
  formation->flags |= TKZEntity::kFlagActive;
  Watch(TFormationSC::kTooFewFormationMembers, 1);
  const int32_t revision = formation->revision;
  // Two members become four. Slots, revision and tooFewMembers change inside AddMember; no Update
  // runs in between.
  Members(2);
  EXPECT_EQ(formation->slotOffsets.size(), 4u) << "a joiner is laid out";
  EXPECT_GT(formation->revision, revision);
  EXPECT_EQ(formation->tooFewMembers, 0) << "the minimum was reached";
  // An engaged member leaves: the count drops with its flag.
  TCharacterE* engaged = group->GetMember(3);
  // The call raises the formation's count but leaves the character's flag to the caller. The
  // leaver's flag decides whether the count drops, so the test has to set it as well.
  ASSERT_TRUE(group->CountFormationEngagement(engaged));
  engaged->stateFlags |= TCharacterE::kStateFormationEngaged;
  testsupport::DebugCapture capture;
  group->RemoveMember(engaged);
  EXPECT_EQ(formation->engagedCount, 0);
  EXPECT_EQ(engaged->stateFlags & TCharacterE::kStateFormationEngaged, 0u);
  EXPECT_EQ(Warnings(capture), 0) << "four listed, the minimum three";
  // The event looks at the list's size before the member goes: leaving 4 is silent, leaving 3, the
  // minimum, fires, and leaving 2 is silent again. That makes it fire once on the way down.
  group->RemoveMember(group->GetMember(2));
  EXPECT_EQ(Warnings(capture), 1) << "leaving a list of exactly the minimum fires";
  group->RemoveMember(group->GetMember(1));
  EXPECT_EQ(Warnings(capture), 1) << "below the minimum it does not fire again";
  // The last one leaves while marching: Idle is asked for.
  formation->stateMachine.ChangeState(kFormationStateNames[1]);
  formation->stateMachine.Update();
  ASSERT_EQ(formation->GetCurrentFormationState(), formation->states[1]);
  // Taken before the removal, since GetMember(0) can't find the character afterwards.
  TERef last(group->GetMember(0));
  group->RemoveMember(last.As<TCharacterE>());
  // Without this Update the formation would still be in its marching state: losing the last member
  // only asks for Idle.
  formation->stateMachine.Update();
  EXPECT_EQ(formation->GetCurrentFormationState(), formation->states[0]);
  // Letting the group go clears its members' flags.
  group->AddMember(last.As<TCharacterE>());
  last.As<TCharacterE>()->stateFlags |= TCharacterE::kStateFormationEngaged;
  formation->ReleaseGroup(group);
  EXPECT_EQ(last.As<TCharacterE>()->stateFlags & TCharacterE::kStateFormationEngaged, 0u);
}

// The sphere around the laid-out members, the nearest living member and the
// attack-formation offer.
TEST_F(MoraleFixture, SphereNearestMemberAndTheAttackOffer) {
  TRESphere sphere;
  // Without a group there are no members to measure, so the sphere, the nearest point and the
  // offer all answer -1.
  EXPECT_EQ(formation->GetBoundingSphere(&sphere), -1) << "no group";
  TEVector3 point;
  float distance = 0.0f;
  EXPECT_EQ(formation->GetNearestPoint({0, 0, 0}, &point, &distance), -1);
  TInteractionQuery query;
  InteractionMatch match;
  EXPECT_EQ(formation->QueryComponentInteraction(&query, &match), -1);
  Members(4);
  ASSERT_EQ(formation->BindGroup(group), 0);
  // Changed after binding and still used: the sphere is worked out from the present spacing. Four
  // places of 2 m make 8 m across, half of which is the radius of 4, around the formation's
  // position.
  kind->spacing = 2.0f;
  formation->worldTransform.position = {10.0f, 0.0f, 0.0f};
  ASSERT_EQ(formation->GetBoundingSphere(&sphere), 0);
  EXPECT_FLOAT_EQ(sphere.radius, 4.0f) << "four across at 2 m";
  EXPECT_FLOAT_EQ(sphere.centre.x, 10.0f);
  formation->UpdateBoundingSphere();
  EXPECT_FLOAT_EQ(formation->boundingSphere.radius, 4.0f);
  // Members at x = 0, 1, 1 (a tie: the first) and 5; the nearest dead.
  const float xs[] = {0.0f, 1.0f, 1.0f, 5.0f};
  for (int32_t i = 0; i < 4; ++i) {
    group->GetMember(i)->worldTransform.position = {xs[i], 0.0f, 0.0f};
    group->GetMember(i)->lifeTracker.life = 10.0f;
  }
  // The dead member stands right at the point asked about, at distance 0, so it would win if life
  // were not checked.
  group->GetMember(0)->lifeTracker.life = 0.0f;
  EXPECT_EQ(formation->FindNearestLivingMember({0.0f, 0.0f, 0.0f}, &distance), group->GetMember(1));
  EXPECT_FLOAT_EQ(distance, 1.0f);
  // The distance may be left out by passing null. From x = -1 the dead member would be 1 m away,
  // yet the living one at 2 m is chosen.
  EXPECT_EQ(formation->FindNearestLivingMember({-1.0f, 0.0f, 0.0f}, nullptr), group->GetMember(1));
  group->GetMember(0)->lifeTracker.life = 10.0f;
  EXPECT_EQ(formation->FindNearestLivingMember({-1.0f, 0.0f, 0.0f}, nullptr), group->GetMember(0));
  group->GetMember(0)->lifeTracker.life = 0.0f;
  // Measured from the members' own positions and not from the formation's at x = 10: the member at
  // x = 5 is nearest to x = 6.
  ASSERT_EQ(formation->GetNearestPoint({6.0f, 0.0f, 0.0f}, &point, &distance), 0);
  EXPECT_FLOAT_EQ(point.x, 5.0f);
  EXPECT_FLOAT_EQ(distance, 1.0f);
  EXPECT_EQ(formation->FindNearestAttachableMember(nullptr), nullptr);
  // The offer: kind 37, the task's radius and sweep flag, then 5.
  kind->task.spawnRadius = 7.0f;
  kind->task.sweepEnabled = 1;
  ASSERT_EQ(formation->QueryComponentInteraction(&query, &match), 0);
  auto* offer = static_cast<TFormationTaskOffer*>(match.record);
  // The match points at the formation's own record and not at a copy, so it must not be used after
  // the formation is gone.
  ASSERT_EQ(offer, &formation->taskOffer);
  EXPECT_EQ(offer->kind, 37);
  EXPECT_EQ(offer->spawnRadius, 7.0f);
  EXPECT_EQ(offer->sweepEnabled, 1);
  EXPECT_EQ(offer->value, 5);
  formation->controller.commandKind = kFormationCommandHold;
  EXPECT_EQ(formation->QueryComponentInteraction(&query, &match), -1) << "holding after a break";
  // Put back, so that the refusal below can only come from the broken morale.
  formation->controller.commandKind = 0;
  formation->moraleState = TTroopFormation::kMoraleBroken;
  EXPECT_EQ(formation->QueryComponentInteraction(&query, &match), -1) << "broken";
}

// Low morale takes the resource's reductions on top of the row modifier;
// standing and fighting every member has the default one.
TEST_F(MoraleFixture, LowMoraleReducesAndStandingTakesTheDefaultModifier) {
  kind->frontRowModifier.chargeStrengthModifier = 2.0f;
  kind->frontRowModifier.damageMod.channels[kChannelFire] = 3.0f;
  kind->defaultModifier.chargeStrengthModifier = 4.0f;
  // The three reductions work differently: charge strength is multiplied, 2.0 x 0.5 = 1.0; damage
  // is subtracted and stops at 0, 3 - 5 giving 0; resistance is subtracted without a lower stop, 0
  // - 0.25 giving -0.25.
  kind->lowMoraleChargeMod = 0.5f;
  kind->lowMoraleDamageReduction.channels[kChannelFire] = 5.0f;
  kind->lowMoraleResistMod.values[kChannelPhysical] = 0.25f;
  Members(7);  // the first five are the front row
  ASSERT_EQ(formation->BindGroup(group), 0);
  TCharacterE* front = group->GetMember(0);
  EXPECT_EQ(front->combatStats.chargeStrengthModifier, 2.0f);
  formation->moraleState = TTroopFormation::kMoraleLow;
  // Setting moraleState by hand changes nothing on the members; the modifiers have to be handed
  // out again.
  formation->ApplyMemberModifiers();
  EXPECT_EQ(front->combatStats.chargeStrengthModifier, 1.0f);
  EXPECT_EQ(front->combatStats.damageMod.channels[kChannelFire], 0.0f) << "clamped at 0";
  EXPECT_EQ(front->combatStats.resistMod.values[kChannelPhysical], -0.25f);
  formation->moraleState = TTroopFormation::kMoraleNormal;
  formation->stateMachine.ChangeState(kFormationStateNames[6]);
  formation->stateMachine.Update();
  // A front-row member now gets the default 4.0 and not the row's 2.0. The value is built afresh,
  // so nothing of the earlier low-morale 1.0 is left in it.
  formation->ApplyMemberModifiers();
  EXPECT_EQ(front->combatStats.chargeStrengthModifier, 4.0f);
}

// The rotation messages turn the formation and reset it, keeping its place.
TEST_F(MoraleFixture, RotationMessagesTurnAndResetTheFormation) {
  formation->worldTransform.position = {3.0f, 0.0f, 4.0f};
  TENotifyMessage turn;
  turn.code = TObjectE::kMessageTurnY;
  // The message carries plain words, so the angle goes in as a float packed into a word, in
  // radians.
  turn.words[2] = static_cast<intptr_t>(PropertyWordFromFloat(static_cast<float>(M_PI / 2)));
  formation->Notify(&turn);
  const TEVector3 heading = formation->GetHeading();
  // Only the axis is checked and not the sense of the turn: after a quarter turn the heading lies
  // along x, at +1 or -1.
  EXPECT_NEAR(std::fabs(heading.x), 1.0f, 1e-5f);
  EXPECT_NEAR(heading.z, 0.0f, 1e-5f);
  EXPECT_EQ(formation->worldTransform.position.x, 3.0f);
  EXPECT_EQ(formation->layerTransform.rotation.w, formation->worldTransform.rotation.w) << "the layer's follows";
  TENotifyMessage reset;
  // The reset gives the identity rotation, whose w is 1, and leaves the position alone.
  reset.code = TObjectE::kMessageResetRotation;
  formation->Notify(&reset);
  EXPECT_EQ(formation->worldTransform.rotation.w, 1.0f);
  EXPECT_EQ(formation->worldTransform.position.z, 4.0f);
}

}  // namespace formation_morale_tests

namespace formation_morale_tests {

// The march multimedia of the head count's band plays while marching, placed
// in its loop by the distance travelled; the charge multimedia stops once a
// member is engaged.
TEST_F(MoraleFixture, MarchAndChargeMultimediaFollowTheFormation) {
  Members(9);
  ASSERT_EQ(formation->BindGroup(group), 0);
  kind->multimedia.shieldInFront.baseAnimationLength = 2.0f;
  kind->multimedia.shieldInFront.baseAnimationSpeed = 1.0f;
  formation->stateMachine.ChangeState(kFormationStateNames[1]);
  formation->stateMachine.Update();
  // Being in the state is not enough, since IsMoving also depends on its phase. The cast relies on
  // states[1] being the turn-and-move state.
  static_cast<TFormationTurnAndMoveState*>(formation->states[1])->phase = TFormationTurnAndMoveState::kPhaseMoving;
  ASSERT_TRUE(formation->GetCurrentFormationState()->IsMoving());
  // 2.5 m in a loop of 2 m leaves 0.5 m; at 1 m per second that is 0.5 s, or 500000 microseconds.
  // The second value is the whole loop: 2 m at that speed takes 2000000.
  formation->distanceTravelled = 2.5f;
  formation->UpdateMultimedia(33000);
  EXPECT_EQ(formation->currentMarchMultimedia, &kind->multimedia.march[1]) << "nine members: band 1";
  EXPECT_EQ(formation->multimedia.lastProgressUs[0], 500000) << "half a metre into a 2 m loop";
  EXPECT_EQ(formation->multimedia.lastProgressUs[1], 2000000);
  EXPECT_EQ(formation->multimedia.positionCount, 1);
  // A length of 0 can't be used to find a place in the loop, so both values must come out as 0.
  kind->multimedia.shieldInFront.baseAnimationLength = 0.0f;
  formation->UpdateMultimedia(33000);
  EXPECT_EQ(formation->multimedia.lastProgressUs[0], 0) << "no loop: the start";
  EXPECT_EQ(formation->multimedia.lastProgressUs[1], 0);
  formation->moraleState = TTroopFormation::kMoraleLow;
  formation->UpdateMultimedia(33000);
  EXPECT_EQ(formation->currentMarchMultimedia, nullptr) << "low morale does not march in step";
  formation->SelectChargeMultimedia();
  EXPECT_EQ(formation->currentChargeMultimedia, &kind->multimedia.charge[1]);
  // An update with nobody engaged keeps the charge going, so the stop below is due to the
  // engagement alone.
  formation->UpdateMultimedia(33000);
  EXPECT_EQ(formation->currentChargeMultimedia, &kind->multimedia.charge[1]);
  formation->engagedCount = 1;
  formation->UpdateMultimedia(33000);
  EXPECT_EQ(formation->currentChargeMultimedia, nullptr) << "an engaged member ends the charge's sound";
  EXPECT_EQ(formation->GetMultimedia(), &formation->multimedia);
}

}  // namespace formation_morale_tests

#include "game/Minions/FormationScript.h"
#include "kz/Entity/KZOctreeGrid.h"

namespace formation_morale_tests {

// The image is picked by its fixed marker box behind the origin: a ray 2
// spacings ahead misses, one through the box's centre hits (both entries of
// the record), one through a deep square's far members misses.
TEST_F(MoraleFixture, TheImageIsPickedByItsMarkerBoxBehindTheOrigin) {
  // With a spacing of 2 and the origin at (10, 0, 10), the box runs from x 5 to 15 and z 2 to 10,
  // and from the ground to y 2.
  kind->spacing = 2.0f;
  TERef imageRef;
  imageRef.Adopt(new TFormationI);
  auto* image = imageRef.As<TFormationI>();
  image->resource = kind;
  image->transform.position = {10.0f, 0.0f, 10.0f};
  image->transform.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  // Shoots along +x from x = 0 at the given depth and height. Every call starts with a new result,
  // so an earlier hit can't hide a later one.
  const auto pick = [image](float z, float y) {
    TKZPickProbe probe;
    probe.origin = {0.0f, y, z};
    probe.direction = {1.0f, 0.0f, 0.0f};
    TKZPickResult result;
    image->PickTest(probe, &result);
    return result;
  };
  EXPECT_EQ(pick(14.0f, 1.0f).object, nullptr) << "2 spacings ahead";
  // z = 6 is the middle of the box's depth. The ray enters at x = 5, hence the distance of 5.
  const TKZPickResult hit = pick(6.0f, 1.0f);
  EXPECT_EQ(hit.object, image);
  EXPECT_EQ(hit.secondObject, image);
  EXPECT_FLOAT_EQ(hit.distance, 5.0f) << "the box reaches 2.5 spacings to the side";
  // z = 1 is 9 m behind the origin, beyond the 8 m that 4 spacings make; z = 2.5 is 7.5 m behind
  // and still inside.
  EXPECT_EQ(pick(1.0f, 1.0f).object, nullptr) << "past 4 spacings behind";
  EXPECT_EQ(pick(2.5f, 1.0f).object, image) << "within 4 spacings behind";
  EXPECT_EQ(pick(9.5f, 1.0f).object, image) << "just behind the origin";
  EXPECT_EQ(pick(6.0f, 1.9f).object, image);
  EXPECT_EQ(pick(6.0f, 2.5f).object, nullptr) << "the box is 2 m high from the ground";
  TKZPickResult nearer;
  // Only the first entry is given a nearer hit, 3 against 5. The two entries are compared
  // separately, so the second still takes the image.
  nearer.distance = 3.0f;
  TKZPickProbe probe;
  probe.origin = {0.0f, 1.0f, 6.0f};
  probe.direction = {1.0f, 0.0f, 0.0f};
  image->PickTest(probe, &nearer);
  EXPECT_EQ(nearer.object, nullptr) << "a nearer first entry stays";
  EXPECT_EQ(nearer.secondObject, image) << "the second entry on its own";
  TKZPickResult level;
  // Both entries now hold exactly the box's distance. Only a smaller distance replaces an entry,
  // so what was found first stays.
  level.distance = level.secondDistance = 5.0f;
  image->PickTest(probe, &level);
  EXPECT_EQ(level.object, nullptr) << "an equal distance keeps the entry";
  EXPECT_EQ(level.secondObject, nullptr);
  image->resource = nullptr;
}

}  // namespace formation_morale_tests

#include "game/Characters/Resources/tests/SystemPackLibrary.h"
#include "game/Settings/Maps/Sides.h"
#include "game/Settings/System/CombatSettings.h"

namespace formation_morale_tests {

// The status bar takes the task colour of the asker's side's relation to the
// group's: "Friendly" for its own side or a friend, "Attack" for a hostile
// one; a neutral side leaves the colours.
TEST_F(MoraleFixture, TheStatusBarColoursFollowTheAskersRelation) {
  characterstest::SystemPackLibrary game;
  ASSERT_TRUE(game.ready);
  game.pack->GetTaskColorSettings().colours[TTaskColorsRS::kFriendly] = 0x00ff00;
  game.pack->GetTaskColorSettings().colours[TTaskColorsRS::kAttack] = 0xff0000;
  kind->SetLibrary(game.library);
  Members(2);
  ASSERT_EQ(formation->BindGroup(group), 0);
  TERef sides[2];
  for (int32_t i = 0; i < 2; ++i) {
    // The sides get ids 1 and 2. The group belongs to side 1, and relations are looked up by id
    // and not by place in this array.
    sides[i].Adopt(new TSideE);
    sides[i].As<TSideE>()->id = i + 1;
  }
  group->side = sides[0];
  TERef askerGroup;
  askerGroup.Adopt(new TGroupE);
  TCharacterE asker;
  asker.group = askerGroup;
  struct Case {
    const char* what;
    int32_t side;      // 0 the group's own, 1 another
    int32_t relation;  // the asker's side towards the group's; -1 none (hostile)
    int32_t colour;
  };
  const Case cases[] = {{"own side", 0, -1, 0x00ff00},
                        {"a friend", 1, TSideRelationList::kFriendly, 0x00ff00},
                        {"hostile", 1, -1, 0xff0000},
                        {"neutral", 1, TSideRelationList::kNeutral, 7}};
  for (const Case& c : cases) {
    askerGroup.As<TGroupE>()->side = sides[c.side];
    // Cleared in every round, so that the friendly relation of the second case does not reach the
    // hostile one, which needs no entry at all.
    sides[1].As<TSideE>()->relations.SetCount(0);
    // The 1 is the id of the group's side: what is stored is how side 2 regards side 1.
    if (c.relation >= 0) sides[1].As<TSideE>()->relations.SetRelation(1, static_cast<uint8_t>(c.relation));
    StatusBarRecord record;
    // 7 is neither of the two colours, so an untouched field can be told from a written one. The
    // neutral case expects it back.
    record.settingsWord[0] = record.settingsWord[1] = 7;
    formation->GetStatusBarInfo(&record, &asker);
    EXPECT_EQ(record.settingsWord[0], c.colour) << c.what;
    EXPECT_EQ(record.settingsWord[1], c.colour) << c.what;
  }
  // Asked with a group: its leader, else its first member, speaks for it.
  askerGroup.As<TGroupE>()->side = sides[1];
  sides[1].As<TSideE>()->relations.SetCount(0);
  // Put straight into the list without AddMember; the asker already names this group as its own.
  askerGroup.As<TGroupE>()->members.members.Add(&asker);
  StatusBarRecord byGroup;
  formation->GetStatusBarInfo(&byGroup, askerGroup.Get());
  EXPECT_EQ(byGroup.settingsWord[0], 0xff0000) << "the first member, hostile";
  TCharacterE leader;
  TERef friendGroup;
  friendGroup.Adopt(new TGroupE);
  // The leader's own group is on side 1, while the group that asks is on side 2. The friendly
  // colour therefore shows that the side is read through the leader and that he comes before the
  // first member.
  friendGroup.As<TGroupE>()->side = sides[0];
  leader.group = friendGroup;
  askerGroup.As<TGroupE>()->leader = &leader;
  StatusBarRecord byLeader;
  formation->GetStatusBarInfo(&byLeader, askerGroup.Get());
  EXPECT_EQ(byLeader.settingsWord[0], 0x00ff00) << "the leader, of the group's own side";
  // The leader and the asker live on the stack and are destroyed before askerGroup, so the group
  // must let go of both here.
  askerGroup.As<TGroupE>()->leader = nullptr;
  askerGroup.As<TGroupE>()->members.members.SetCount(0);
  leader.group = nullptr;
  friendGroup.As<TGroupE>()->side = nullptr;
  asker.group = nullptr;
  askerGroup.As<TGroupE>()->side = nullptr;
  group->side = nullptr;
  // The library goes at the end of this test, while the resource lives on until the fixture is
  // destroyed, so the resource must drop it first.
  kind->SetLibrary(nullptr);
}

}  // namespace formation_morale_tests

#include "game/Entity/Core/AttachTracker.h"
#include "kz/Network/KZNetworkThread.h"

namespace formation_morale_tests {

// An asker of another lock-out group than the formation's gets no offer in a
// multiplayer game.
class LockedOutAsker : public TLocalEntity {
 public:
  // Returning true says that the asker has a lock-out group, here 3. The test sets the formation's
  // side to 2 and then to 3.
  bool GetLockoutSideGroup(int32_t* out) override {
    *out = 3;
    return true;
  }
};

TEST_F(MoraleFixture, TheAttackOfferHonoursTheLockOut) {
  Members(2);
  ASSERT_EQ(formation->BindGroup(group), 0);
  LockedOutAsker asker;
  TInteractionQuery query;
  query.asking = &asker;
  InteractionMatch match;
  kind->global.multiplayer.lockoutGroup = 2;
  EXPECT_EQ(formation->QueryComponentInteraction(&query, &match), 0) << "single player: no lock-out";
  // The same query that was just answered is now refused: 2 against 3 matters only with this flag
  // set.
  SetNetworkGameFlags(false, true);
  EXPECT_EQ(formation->QueryComponentInteraction(&query, &match), -1);
  kind->global.multiplayer.lockoutGroup = 3;
  EXPECT_EQ(formation->QueryComponentInteraction(&query, &match), 0) << "its own group";
  // The flags are global and would carry over into later tests. The checks above are EXPECTs,
  // which don't end the test, so this line is reached even when one fails.
  SetNetworkGameFlags(false, false);
  kind->global.multiplayer.lockoutGroup = 0;
}

// The nearest living member with a free attach point for the minion: a
// member without a tracker is passed over, of two as near the first wins.
TEST_F(MoraleFixture, TheNearestAttachableMemberHasAFreePoint) {
  TAttachTrackerR tracker;
  auto* point = new TAttachPoint;
  tracker.points.Add(point);
  point->Release();
  auto* prop = new TATRAttachPointProp;
  tracker.props.Add(prop);
  prop->Release();
  Members(3);
  ASSERT_EQ(formation->BindGroup(group), 0);
  // Seen from x = 0, member 0 is nearest at 1 m but gets no tracker. Members 1 and 2 are both 2 m
  // away on opposite sides, so the order in the list decides.
  const float xs[] = {1.0f, 2.0f, -2.0f};
  for (int32_t i = 0; i < 3; ++i) {
    TCharacterE* member = group->GetMember(i);
    member->lifeTracker.life = 10.0f;
    member->worldTransform.position = {xs[i], 0.0f, 0.0f};
    if (i > 0) {
      TAttachPlacement placement;
      ASSERT_EQ(member->attachParent.Bind(member, &tracker, &placement), 0);
    }
  }
  TCharacterE minion;
  EXPECT_EQ(formation->FindNearestAttachableMember(&minion), group->GetMember(1)) << "the first of two as near";
  // The member keeps its free point, so only its death can make the search move on to member 2.
  group->GetMember(1)->lifeTracker.life = 0.0f;
  EXPECT_EQ(formation->FindNearestAttachableMember(&minion), group->GetMember(2)) << "a dead host is passed over";
  // The tracker is on this test's stack while the members last until the fixture goes, so both
  // must be unbound here, the dead one too.
  for (int32_t i = 1; i < 3; ++i) group->GetMember(i)->attachParent.Unbind();
}

}  // namespace formation_morale_tests
