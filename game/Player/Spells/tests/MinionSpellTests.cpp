// The minion and possession spells through the player control's commands
// and the spell manager's tick, on a small world: which minion is grabbed
// (8 m, held by another spell, member order both ways), the aim mode, a
// release in stage one putting the minion down ahead of the avatar, the
// throw and the sacrifice, a held minion's death; the possession cast on a
// prepared obelisk, its key frame with and without the obelisk task, and
// the cancel time's range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/System/EBaseLibrary.h"
#include "game/Behaviors/Core/BoneAttachedBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Combat/tests/MinionSpellStub.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Commands/ClientCommands.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Machines/WorkObjects.h"
#include "game/Minions/MinionCommandBehaviors.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerTaskKinds.h"
#include "game/Player/Spells/MinionSpell.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "game/Player/Spells/PossessionSpell.h"
#include "game/Settings/System/ResourceManager.h"
#include "render/Models/REAnimation.h"

namespace minion_spell_tests {

using behaviorworld::BehaviorWorldFixture;

class MinionSpellTest : public BehaviorWorldFixture {
 protected:
  // Before the fixture's library is made: it fills its lists by class id.
  static void SetUpTestSuite() {
    StartupBaseLibrary();
    RegisterPlayerSpellClasses();
  }
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    RegisterPlayerClasses();
    RegisterClientCommandClasses();
    for (int32_t i = 0; i < 4; ++i) kinds[i].minionColour = 1 << i;
    playerHeld.Adopt(new TPlayerE);
    player = playerHeld.As<TPlayerE>();
    player->id = 950;
    control().player = player;
    control().SetWorld(&world);
    avatar = PlaceKind<TAvatarE>(&avatarKind, 20, 20);
    player->AddMember(avatar);
    player->SetLeader(avatar);
    control().SetAvatar(avatar);
    avatarKind.mana = 100.0f;
    avatar->mana = 50.0f;
    avatar->lifeTracker.maximumLife = 100.0f;
    avatar->lifeTracker.life = 40.0f;
    // The avatar's hand: one attach point of the spell's kind.
    auto* point = new TAttachPoint;
    point->position = {0.3f, 1.5f, 0.2f};
    point->type = TMinionSpell::kHandAttachPoint;
    trackerKind.points.Add(point);
    point->Release();
    auto* prop = new TATRAttachPointProp;
    prop->type = TMinionSpell::kHandAttachPoint;
    trackerKind.props.Add(prop);
    prop->Release();
    ASSERT_EQ(avatar->attachParent.Bind(avatar, &trackerKind, &placement), 0);
    avatar->stateFlags &= ~TCharacterE::kStateNoAttachPoint;
    manager().Bind(&control(), &library);
    SetMinionLevel(1);
  }
  void TearDown() override {
    manager().Reset();
    if (attached) attached->DetachAnimation();
    control().Detach();
    player->taskManager.DetachAll();
    for (TMinionE* minion : minions) {
      minion->holdingSpell.ReleaseRef();
      minion->group.ReleaseRef();
      minion->behaviorManager.running = nullptr;
      minion->behaviorManager.ClearForced();
    }
    avatar->group.ReleaseRef();
    player->members.members.SetCount(0);
    player->leader.ReleaseRef();
    control().ClearWorld();
    ReleaseCharacters();
    playerHeld = nullptr;
    BehaviorWorldFixture::TearDown();
  }
  void SetMinionLevel(int32_t level) {
    player->GetTower().tower.spellUpgradeLevels[TPlayerSpellSettingsLibrary::kMinionSpell] = level;
    level_ = manager().SelectSpellSettings(TPlayerSpellSettingsLibrary::kMinionSpell);
    if (!level_) return;
    level_->stageOneDuration = 0.2f;
    level_->stageTwoDuration = 0.2f;
    library.minionGlobal.flatlineTime = 0.0f;
  }
  TMinionSpellSettings& Level() { return *static_cast<TMinionSpellSettings*>(level_); }
  // A following member minion of the colour index (0 brown .. 3 blue) on
  // node (x, z); nodes are half a metre apart.
  TMinionE* Minion(int32_t colour, int32_t x, int32_t z) {
    TMinionE* minion = PlaceKind<TMinionE>(&kinds[colour], x, z);
    minion->flags |= TKZEntity::kFlagActive;
    player->AddMember(minion);
    minion->commandState = TMinionE::kCommandFollow;
    minion->behaviorManager.running.Adopt(new TFollowMB);
    minions.push_back(minion);
    return minion;
  }
  void Execute(TERef& command) {
    TKZClientCommandList list;
    list.Add(static_cast<TKZClientCommand*>(command.Get()));
    control().ExecuteCommands(&list);
  }
  template <class T>
  void Send() {
    TERef command;
    NewClientCommand<T>(command);
    Execute(command);
  }
  void AimSelect(int32_t value) {
    TERef command;
    NewClientCommand<TAimSelectCommand>(command);
    command.As<TAimSelectCommand>()->targetKind = value;
    Execute(command);
  }
  // The button held and the send command: the minion spell's start.
  void HoldAndSend() {
    Send<TSkillCommand>();
    Send<TBeginSendMinionsCommand>();
  }
  TMinionSpell* Spell() { return dynamic_cast<TMinionSpell*>(manager().GetSpell()); }
  // The link names an animation of the length (microseconds).
  void Animation(TKZAnimationLink* link, TEObject* owner, int64_t length) {
    resources.Adopt(new TResourceManager);
    animation.Adopt(new TREAnimationResource);
    animation.As<TREAnimationResource>()->duration = length;
    ASSERT_EQ(resources.As<TResourceManager>()->RegisterResource(animation.As<TREAnimationResource>(), "CAST", 811),
              S_OK);
    link->animation.SetCaching(true);
    link->AttachAnimation(owner, resources.As<TResourceManager>());
    link->animation.SetTargetByName("CAST");
    ASSERT_EQ(link->GetPlayDuration(), length);
    attached = link;
  }
  TPlayerControl& control() { return player->control; }
  TPlayerSpellManager& manager() { return control().spellManager; }
  float FlatDistance(TCharacterE* a, TCharacterE* b) {
    const TEVector3& p = a->GetWorldTransform().position;
    const TEVector3& q = b->GetWorldTransform().position;
    return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.z - q.z) * (p.z - q.z));
  }

  TCharacterR kinds[4];
  TCharacterR avatarKind;
  TAttachTrackerR trackerKind;
  TAttachPlacement placement;
  TERef playerHeld;
  TPlayerE* player = nullptr;
  TAvatarE* avatar = nullptr;
  std::vector<TMinionE*> minions;
  TPlayerSpellSettingsLibrary library;
  TPlayerSpellSettings* level_ = nullptr;
  TERef resources, animation;
  TKZAnimationLink* attached = nullptr;
};

// Nothing within 8 m (or nothing at all, or only a minion another spell
// holds): the send command is swallowed while the button is held, nothing
// starts and nothing is spent. A held minion is passed over for the next.
TEST_F(MinionSpellTest, WithoutAnOwnMinionWithinEightMetresNothingStartsAndTheCommandIsSwallowed) {
  ASSERT_NE(level_, nullptr);
  Level().dominationManaCost = 5.0f;
  control().inputDeviceType = 0;  // a send stream would turn the avatar to face it
  HoldAndSend();
  EXPECT_EQ(manager().GetSpell(), nullptr) << "no minion at all";
  TMinionE* far = Minion(0, 20, 37);  // 8.5 m ahead
  TMinionE* held = Minion(1, 20, 22);
  player->GetTower().tower.redMinionsAllowed = 1;
  TERef other;
  other.Adopt(new testsupport::MinionSpellStub);
  held->holdingSpell = other;
  HoldAndSend();
  EXPECT_EQ(manager().GetSpell(), nullptr);
  EXPECT_EQ(control().sendFacingActive, 0) << "swallowed: no send stream began";
  EXPECT_EQ(control().controlMode, TPlayerControl::kModeNormal);
  EXPECT_FLOAT_EQ(avatar->mana, 50.0f);
  EXPECT_EQ(far->holdingSpell.Get(), nullptr);
  EXPECT_EQ(held->holdingSpell.Get(), other.Get()) << "another spell's minion is left alone";
  // In range now, the first member is grabbed past the held one.
  MoveTo(far, 20, 24);
  HoldAndSend();
  auto* spell = dynamic_cast<TMinionSpell*>(manager().GetSpell());
  ASSERT_NE(spell, nullptr);
  EXPECT_EQ(spell->GetGrabbed(), far);
  EXPECT_EQ(held->holdingSpell.Get(), other.Get());
  manager().StopSpell();
  held->holdingSpell.ReleaseRef();
}

// The grab takes the last eligible member (the walk starts backwards), holds
// it on the avatar's hand and puts the control in aiming; the aim select
// command steps through the members both ways with wrap-around.
TEST_F(MinionSpellTest, TheGrabHoldsTheMinionOnTheHandAndAimSelectCyclesInMemberOrder) {
  TMinionE* first = Minion(0, 22, 20);
  TMinionE* locked = Minion(1, 23, 20);  // red, not unlocked: skipped
  TMinionE* second = Minion(0, 20, 23);
  TMinionE* third = Minion(0, 18, 20);
  HoldAndSend();
  TMinionSpell* spell = Spell();
  ASSERT_NE(spell, nullptr);
  EXPECT_EQ(spell->GetSpellType(), 5);
  EXPECT_EQ(manager().GetMoveKind(), 17);
  EXPECT_EQ(spell->GetGrabbed(), third) << "the last member first";
  EXPECT_EQ(third->holdingSpell.Get(), spell);
  EXPECT_TRUE(third->HasMinionSpell(TMinionSpell::kSpellType)) << "the character's query reaches the spell";
  auto* hold = spell->hold.As<TBoneAttachedB>();
  ASSERT_NE(hold, nullptr);
  EXPECT_EQ(hold->holdMode, TMinionSpell::kHoldMode);
  EXPECT_NE(hold->attachKey, -1) << "the hand's point reserved";
  EXPECT_EQ(control().controlMode, TPlayerControl::kModeAiming);
  EXPECT_EQ(manager().GetChargeState(), TPlayerStagedSpell::kStageCharge);
  const struct {
    int32_t value;
    TMinionE* next;
  } steps[] = {{2, first}, {2, second}, {0, first}, {0, third}, {0, second}};
  for (const auto& step : steps) {
    AimSelect(step.value);
    ASSERT_EQ(Spell(), spell);
    EXPECT_EQ(spell->GetGrabbed(), step.next) << step.value;
    for (TMinionE* minion : {first, second, third})
      EXPECT_EQ(minion->holdingSpell.Get(), minion == step.next ? spell : nullptr);
  }
  EXPECT_EQ(locked->holdingSpell.Get(), nullptr);
  manager().StopSpell();
  EXPECT_EQ(second->holdingSpell.Get(), nullptr) << "the stop lets go";
  EXPECT_EQ(control().controlMode, TPlayerControl::kModeNormal);
}

// With only one eligible minion the aim select keeps it and the charge runs
// on; a second one restarts the charge from the beginning.
TEST_F(MinionSpellTest, CyclingWithOneEligibleMinionKeepsItAndDoesNotRestartTheCharge) {
  library.minionGlobal.freezeCharge = 1;
  TMinionE* only = Minion(0, 22, 20);
  HoldAndSend();
  TMinionSpell* spell = Spell();
  ASSERT_NE(spell, nullptr);
  manager().Update(0, 100000);
  ASSERT_EQ(spell->elapsed, 100000);
  TBoneAttachedB* hold = spell->hold.As<TBoneAttachedB>();
  for (int32_t value : {2, 0}) {
    AimSelect(value);
    EXPECT_EQ(spell->GetGrabbed(), only);
    EXPECT_EQ(spell->hold.Get(), hold) << "the same hold";
    EXPECT_EQ(spell->elapsed, 100000) << "the charge was not restarted";
  }
  TMinionE* other = Minion(0, 21, 21);
  AimSelect(2);
  EXPECT_EQ(spell->GetGrabbed(), other);
  EXPECT_EQ(spell->stage, TPlayerStagedSpell::kStageCharge);
  EXPECT_EQ(spell->elapsed, 0) << "a new minion charges anew";
  EXPECT_EQ(only->holdingSpell.Get(), nullptr);
  EXPECT_EQ(control().moveBlockCount, 1) << "one charge, one freeze";
  manager().StopSpell();
  EXPECT_EQ(control().moveBlockCount, 0);
}

// Released in stage one the minion is put down 1 m ahead of the avatar,
// facing as the avatar does, unharmed; the spell ends and the aim with it.
TEST_F(MinionSpellTest, AReleaseInStageOnePutsTheMinionDownOneMetreInFront) {
  TMinionE* minion = Minion(0, 16, 20);  // 2 m behind on the left
  HoldAndSend();
  ASSERT_NE(Spell(), nullptr);
  manager().Update(0, 100000);
  Send<TSkillCancelCommand>();
  EXPECT_EQ(minion->holdingSpell.Get(), nullptr);
  const TEVector3& a = avatar->GetWorldTransform().position;
  const TEVector3& m = minion->GetWorldTransform().position;
  EXPECT_NEAR(m.x, a.x, 0.05f);
  EXPECT_NEAR(m.z - a.z, 1.0f, 0.05f) << "ahead along the avatar's facing (+z)";
  EXPECT_FALSE(minion->IsDead());
  EXPECT_EQ(minion->stateFlags & TBoneAttachedB::kStateHeld, 0u);
  manager().Update(0, 33000);
  EXPECT_EQ(manager().GetSpell(), nullptr);
  EXPECT_EQ(control().controlMode, TPlayerControl::kModeNormal);
  EXPECT_FLOAT_EQ(avatar->mana, 50.0f) << "no cast, no cost";
}

// Released in stage two the minion is thrown: its kind's missile damage,
// the level's radius and speed, sent off. Held to the end it is sacrificed:
// the avatar healed and given mana by its kind, the minion killed.
TEST_F(MinionSpellTest, DominationThrowsTheMinionAndDestructionSacrificesIt) {
  player->GetTower().tower.greenMinionsAllowed = 1;
  Level().greenMissileDamage.channels[0] = 12.0f;
  Level().missileDamageRadius = 3.5f;
  Level().sendSpeedMultiplier = 2.0f;
  Level().greenHitPoints = 25.0f;
  Level().greenMana = 10.0f;
  Level().dominationManaCost = 4.0f;
  TMinionE* thrown = Minion(2, 22, 20);
  HoldAndSend();
  ASSERT_NE(Spell(), nullptr);
  manager().Update(0, 200000);
  ASSERT_EQ(Spell()->stage, TPlayerStagedSpell::kStageDominationCharge);
  Send<TSkillCancelCommand>();
  EXPECT_FLOAT_EQ(avatar->mana, 46.0f);
  EXPECT_EQ(thrown->holdingSpell.Get(), nullptr);
  auto* missile = static_cast<TCMinionMissileEffect*>(thrown->effects.FindExact(TCMinionMissileEffect::kClassId));
  ASSERT_NE(missile, nullptr);
  EXPECT_FLOAT_EQ(missile->damage.channels[0], 12.0f);
  EXPECT_FLOAT_EQ(missile->blastRadius, 3.5f);
  EXPECT_FLOAT_EQ(missile->speedFactor, 2.0f);
  EXPECT_TRUE(thrown->commandState == TMinionE::kCommandSent || thrown->HasBehavior(TMinionE::kSendBehaviorClassId));
  manager().Update(0, 33000);  // the cast's stage ends
  manager().Update(0, 33000);
  EXPECT_EQ(manager().GetSpell(), nullptr);

  thrown->effects.ClearEffects();
  thrown->commandState = TMinionE::kCommandFollow;
  thrown->beingSent = 0;
  thrown->behaviorManager.running.Adopt(new TFollowMB);
  HoldAndSend();
  ASSERT_NE(Spell(), nullptr);
  manager().Update(0, 200000);
  manager().Update(0, 200000);
  EXPECT_FLOAT_EQ(avatar->lifeTracker.life, 65.0f);
  EXPECT_FLOAT_EQ(avatar->mana, 56.0f);
  EXPECT_TRUE(thrown->IsDead()) << "sacrificed";
  EXPECT_EQ(thrown->holdingSpell.Get(), nullptr);
}

// A cast interrupted before its key frame puts the minion down unharmed:
// not thrown, no missile, no longer held.
TEST_F(MinionSpellTest, AnInterruptedCastPutsTheMinionDownUnharmed) {
  Animation(&library.minionGlobal.dominationAnimation, &library.minionGlobal, 600000);
  library.minionGlobal.dominationKeyFrame = 0.5f;
  TMinionE* minion = Minion(0, 22, 20);
  HoldAndSend();
  ASSERT_NE(Spell(), nullptr);
  manager().Update(0, 200000);
  Send<TSkillCancelCommand>();
  ASSERT_EQ(Spell()->stage, TPlayerStagedSpell::kStageDominationCast);
  EXPECT_EQ(Spell()->GetGrabbed(), minion) << "held until the key frame";
  manager().Cancel();
  EXPECT_EQ(manager().GetSpell(), nullptr);
  EXPECT_EQ(minion->holdingSpell.Get(), nullptr);
  EXPECT_EQ(minion->effects.FindExact(TCMinionMissileEffect::kClassId), nullptr);
  EXPECT_EQ(minion->commandState, TMinionE::kCommandFollow);
  EXPECT_NEAR(FlatDistance(minion, avatar), 1.0f, 0.05f);
}

// A held minion that dies ends the charge: let go once (holder record,
// held flag, task hold), nothing doubled by the stop that follows.
TEST_F(MinionSpellTest, AHeldMinionThatDiesIsLetGoOnce) {
  TMinionE* minion = Minion(0, 22, 20);
  HoldAndSend();
  TMinionSpell* spell = Spell();
  ASSERT_NE(spell, nullptr);
  // The hold runs as the minion's behaviour manager starts it (the fixture's
  // minion has no mode to pick with).
  auto* hold = spell->hold.As<TBoneAttachedB>();
  minion->behaviorManager.running = hold;
  ASSERT_EQ(hold->Start(minion), 0);
  EXPECT_TRUE(minion->stateFlags & TBoneAttachedB::kStateHeld);
  ASSERT_EQ(minion->taskHolds, 1);
  TERef keep(spell);
  TCharacterE::KillCharacter(avatar, minion);
  const TEVector3 diedAt = minion->GetWorldTransform().position;
  manager().Update(0, 33000);
  EXPECT_EQ(manager().GetSpell(), nullptr) << "the charge ended and the spell with it";
  EXPECT_EQ(spell->stage, TPlayerStagedSpell::kStageEnded);
  EXPECT_EQ(spell->GetGrabbed(), nullptr);
  EXPECT_EQ(minion->holdingSpell.Get(), nullptr);
  EXPECT_EQ(minion->GetWorldTransform().position.z, diedAt.z) << "not put down";
  minion->behaviorManager.Update(0, 33000);
  EXPECT_EQ(minion->taskHolds, 0) << "the task hold given back once";
  EXPECT_EQ(minion->stateFlags & TBoneAttachedB::kStateHeld, 0u);
}

// ---- The possession spell ---------------------------------------------------------

class PossessionSpellTest : public MinionSpellTest {
 protected:
  void SetUp() override {
    MinionSpellTest::SetUp();
    obeliskHeld.Adopt(new TPossessionObeliskOE);
    obelisk = obeliskHeld.As<TPossessionObeliskOE>();
    obelisk->flags |= TKZEntity::kFlagActive;
    obelisk->minionsToActivate = 1;
    control().focusTarget = obelisk;
    control().focusLocked = 1;
    manager().Update(0, 0);  // the aim becomes the manager's target
    ASSERT_EQ(manager().GetTarget(), obelisk);
  }
  void TearDown() override {
    control().focusTarget.ReleaseRef();
    control().focusLocked = 0;
    MinionSpellTest::TearDown();
  }
  void CastAnimation(int64_t length, float keyFrame) {
    Animation(&library.possession.castAnimation, &library.possession, length);
    library.possession.castKeyFrame = keyFrame;
  }
  TPossessionSpell* Spell() { return dynamic_cast<TPossessionSpell*>(manager().GetSpell()); }

  TERef obeliskHeld;
  TPossessionObeliskOE* obelisk = nullptr;
};

// A press aimed at a prepared obelisk starts the cast at once (no hold
// timer), freezing the avatar; an unprepared one starts nothing and the
// button starts its normal hold.
TEST_F(PossessionSpellTest, APressAtAPreparedObeliskStartsTheCastAtOnceAnUnpreparedOneNothing) {
  Send<TSkillCommand>();
  EXPECT_EQ(manager().GetSpell(), nullptr) << "state 0: not prepared";
  EXPECT_EQ(manager().holdTimer, 1);
  Send<TSkillCancelCommand>();
  manager().StopSpell();
  obelisk->SetMinionCount(1);
  ASSERT_EQ(obelisk->obeliskState, TPossessionObeliskOE::kStateFull);
  Send<TSkillCommand>();
  ASSERT_NE(Spell(), nullptr);
  EXPECT_EQ(manager().holdTimer, -1) << "the press was taken by the cast";
  EXPECT_EQ(manager().GetChargeState(), kChargeStatePossession);
  EXPECT_EQ(control().moveBlockCount, 1) << "the avatar cannot move";
  EXPECT_NE(avatar->effects.FindExact(TCEvilPresenceSourceEffect::kClassId), nullptr);
  manager().StopSpell();
  EXPECT_EQ(control().moveBlockCount, 0);
  obelisk->SetMinionCount(0);
  EXPECT_EQ(obelisk->obeliskState, TPossessionObeliskOE::kStateInactive);
}

// No live obelisk task at the key frame: nothing is possessed and the cast
// runs to the end of its animation. With one, the control possesses its
// first minion there.
TEST_F(PossessionSpellTest, TheKeyFramePossessesThroughTheObeliskTaskOnlyWhenThereIsOne) {
  CastAnimation(600000, 0.5f);
  obelisk->SetMinionCount(1);
  Send<TSkillCommand>();
  ASSERT_NE(Spell(), nullptr);
  manager().Update(0, 300000);
  EXPECT_FALSE(Spell()->possessed) << "at the key time, not past it";
  manager().Update(0, 1);
  EXPECT_TRUE(Spell()->possessed);
  EXPECT_EQ(control().possessedCharacter.Get(), nullptr) << "no task: nothing possessed";
  manager().Update(0, 299999);
  ASSERT_NE(Spell(), nullptr) << "runs on to the animation's end";
  manager().Update(0, 1);
  EXPECT_EQ(manager().GetSpell(), nullptr);
  EXPECT_EQ(control().moveBlockCount, 0);

  TMinionE* minion = Minion(0, 22, 20);
  TERef task;
  task.Adopt(new TPossessionObeliskPT);
  auto* obeliskTask = task.As<TPossessionObeliskPT>();
  obeliskTask->target.entity = obelisk;
  player->taskManager.tasks.Add(obeliskTask);
  obeliskTask->Attach(&player->taskManager);
  ASSERT_EQ(obeliskTask->AddMinion(minion), 0);
  Send<TSkillCommand>();
  ASSERT_NE(Spell(), nullptr);
  std::vector<TKZEntity*> targets;
  manager().GetTargets(&targets);
  EXPECT_EQ(targets, std::vector<TKZEntity*>{obelisk});
  manager().Update(0, 300001);
  EXPECT_EQ(control().possessedCharacter.Get(), minion);
  control().EndPossession();
}

// "Cancel Time" in microseconds: a value that is no number or negative
// ends a possession on the first held tick, a huge one never overflows.
TEST_F(PossessionSpellTest, TheCancelTimeSaturatesNaNNegativeAndHugeValues) {
  // The press sets the hold timer to 1; the tick adds the hold.
  const struct {
    float seconds;
    int64_t held;
    bool ends;
  } cases[] = {{std::numeric_limits<float>::quiet_NaN(), 1, true},
               {-5.0f, 1, true},
               {1e30f, 9000000LL * 1000000LL, false},  // nine million seconds
               {0.5f, 499999, false},
               {0.5f, 500000, true}};
  TMinionE* minion = Minion(0, 22, 20);
  for (const auto& c : cases) {
    library.possession.cancelTime = c.seconds;
    control().SetPossessed(minion);
    ASSERT_EQ(control().possessedCharacter.Get(), minion);
    manager().PressButton();
    manager().Update(0, c.held);
    EXPECT_EQ(control().possessedCharacter.Get() == nullptr, c.ends) << c.seconds << " " << c.held;
    manager().ReleaseButton();
    control().EndPossession();
  }
}

}  // namespace minion_spell_tests
