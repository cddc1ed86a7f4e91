// The player's spell manager and its spells: a tap casts the whip (the
// threshold inclusive), a hold primes and drains mana until it runs out,
// the avatar's own behaviour cancels, the stages of a charged spell with
// their freezes, refused starts that change nothing, the whip's target and
// cost, and what the control hands the manager.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "game/Behaviors/Core/DefaultBehavior.h"
#include "game/Behaviors/Creatures/HoldBehaviors.h"
#include "game/Characters/Combat/CharacterBehaviorsMore.h"
#include "game/Characters/Core/Character.h"
#include "game/Commands/ClientCommands.h"
#include "game/Characters/Animation/CharacterDeformation.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Resources/Deformations.h"
#include "game/Entity/Core/Perception.h"
#include "game/Objects/Objects.h"
#include "game/Player/Player.h"
#include "game/Player/Spells/PlayerSpell.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "game/Settings/System/ResourceManager.h"
#include "kz/Entity/KZEOctree.h"
#include "render/Models/REAnimation.h"
#include "kz/World/KZWorld.h"

namespace {

// A charged spell of the test: it starts charging.
class StagedProbe : public TPlayerStagedSpell {
 public:
  // The base start runs first, then the charge, so a test finds the probe in its charge stage as
  // soon as StartSpell returns. The result 0 means started, the same value the tests expect from
  // StartSpell.
  int32_t Start() override {
    TPlayerSpell::Start();
    BeginCharge();
    ++starts;
    return 0;
  }
  void Stop() override {
    // Counted before the cancel below, so a nested second stop would show as 2 even if the base
    // stop were reached once.
    ++stops;
    // The avatar starts another behaviour while the spell stops.
    if (cancelOnStop && manager) manager->Cancel();
    TPlayerSpell::Stop();
  }
  // The counters are static because the manager creates the probe through its settings and the
  // spell may be gone when a test reads them. They outlive a test, so SetUp has to zero them.
  static inline int32_t starts = 0;
  static inline int32_t stops = 0;
  // Makes Stop call the manager's Cancel before the base stop has run, which re-enters the manager
  // while it is still stopping this spell.
  static inline bool cancelOnStop = false;
};

// A tree that notes the notices it gets.
class NotedTree : public TFlammableObjectE {
 public:
  void Notify(TENotifyMessage* message) override {
    codes.push_back(message->code);
    // Stores the sender's class id instead of its pointer, because the whip that sent the notice
    // has already ended when the test looks. A notice without a sender is stored as 0, which keeps
    // both vectors the same length.
    senders.push_back(message->sender ? message->sender->GetClassId() : 0);
  }
  std::vector<int32_t> codes;
  std::vector<uint32_t> senders;  // their class ids
};

class StagedSettings : public TPlayerSpellSettings {
 public:
  // StartSpell gets its spell through this override, so handing these settings to the manager is
  // what puts a StagedProbe under test.
  void CreateSpell(TERef& out) override { TECreateObject<StagedProbe>(out); }
};

class SpellManagerTest : public ::testing::Test {
 protected:
  // Before the fixture's library is made: it fills its lists by class id.
  static void SetUpTestSuite() {
    // GoogleTest runs this once before it constructs the first fixture object. SetUp would be too
    // late, since the `library` member is already constructed when SetUp begins.
    StartupBaseLibrary();
    RegisterPlayerSpellClasses();
  }
  void SetUp() override {
    StartupBaseLibrary();
    RegisterClientCommandClasses();
    RegisterPlayerSpellClasses();
    // The statics are shared by the tests of this process, so counts left by an earlier test would
    // otherwise leak into this one.
    StagedProbe::starts = StagedProbe::stops = 0;
    StagedProbe::cancelOnStop = false;
    world.Adopt(new TKZWorld);
    // The grid is set up before anything is inserted. Its bounds of -128 to 128 in x and z easily
    // hold the entities the tests place within a few metres of the origin.
    Octree().SetupGrid(64, 4, {-128, -64, -128}, {128, 64, 128});
    World().GetEntityManager().Open(&World());
    avatarHeld.Adopt(new TCharacterE);
    avatar()->flags |= TKZEntity::kFlagActive;
    // Life has to be above 0, because the manager ends a priming when the avatar is dead. The 100
    // mana below is the base for the expected remainders, such as 90 after a missed whip.
    avatar()->lifeTracker.life = 10.0f;
    avatar()->mana = 100.0f;
    avatar()->manager = &World().GetEntityManager();
    // The avatar refers to the player's group and the group lists the avatar as a member, so the
    // two refer to each other until TearDown undoes both sides.
    avatar()->group = &player;
    player.AddMember(avatar());
    control().SetAvatar(avatar());
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a control
    // that has no avatar.
    ASSERT_EQ(control().GetAvatar(), avatar());
    avatar()->worldTransform = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};  // facing +z
    // The manager works on this very library: tests that change its whip costs or cast-at
    // configuration after this call see the change in the next spell.
    manager().Bind(&control(), &library);
    // 0.1 s is 100,000 microseconds, so one Update(0, 100000) completes a stage. The two mana
    // costs differ so that the remainder tells the casts apart: 100 - 3 = 97 after Domination, 100
    // - 7 = 93 after Destruction.
    staged.stageOneDuration = 0.1f;
    staged.stageTwoDuration = 0.1f;
    staged.dominationManaCost = 3.0f;
    staged.destructionManaCost = 7.0f;
    // With this set, a charge adds one to the control's moveBlockCount, which the tests use to
    // check that each freeze is handed back.
    global.freezeCharge = 1;
  }
  void TearDown() override {
    // The spell goes first, while its avatar, control and world still exist. Then the placed
    // entities leave the octree before their references drop with the fixture, and last the links
    // between avatar and player are undone.
    manager().Reset();
    for (TERef& ref : placed) Octree().RemoveEntity(static_cast<TKZLocalEntity*>(ref.Get()));
    control().SetAvatar(nullptr);
    avatar()->group.ReleaseRef();
    ClearEntityMembers(&player.members);
    player.leader.ReleaseRef();
  }
  TKZWorld& World() { return *world.As<TKZWorld>(); }
  TKZEOctree& Octree() { return World().GetEntityManager().GetEntityOctree(); }
  TCharacterE* avatar() { return avatarHeld.As<TCharacterE>(); }
  TPlayerControl& control() { return player.control; }
  TPlayerSpellManager& manager() { return control().spellManager; }
  // Writes straight into the tower's array with no range check, so tests can store levels such as
  // -1 or 7 and see how the manager reads them. The indices are 0 target, 1 halo, 2 minion.
  void SetLevels(int32_t target, int32_t halo, int32_t minion) {
    int32_t* levels = player.GetTower().tower.spellUpgradeLevels;
    levels[0] = target;
    levels[1] = halo;
    levels[2] = minion;
  }
  // The returned pointer stays good when `placed` grows, since the vector moves its references and
  // not the characters they hold.
  TCharacterE* Place(float x, float z) {
    placed.emplace_back();
    placed.back().Adopt(new TCharacterE);
    auto* c = placed.back().As<TCharacterE>();
    c->flags |= TKZEntity::kFlagActive;
    c->lifeTracker.life = 10.0f;
    // The bounding sphere and the position are both set by hand and have to agree. They are filled
    // in before InsertEntity so that the octree files the character at its real place.
    c->boundingSphere = {{x, 1.0f, z}, 0.5f};
    c->worldTransform.position = {x, 1.0f, z};
    Octree().InsertEntity(c);
    return c;
  }
  // Press, a hold of `held` microseconds, release.
  void Tap(int64_t held) {
    // The press itself sets the timer to 1, so the hold measured at the release is `held` + 1
    // microseconds. Tap(199999) therefore gives exactly 200,000, the threshold of 0.2 s.
    manager().PressButton();
    manager().Update(0, held);
    manager().ReleaseButton();
  }
  // Gives -1 when no spell runs. It goes through `player` directly because the manager() accessor
  // is not const.
  int32_t Type() const { return player.control.spellManager.GetSpell() ? player.control.spellManager.GetSpell()->GetSpellType() : -1; }

  // Members are destroyed in reverse order, so the world declared first goes last, after the
  // player, the placed entities and the avatar that were used with it.
  TERef world;
  TERef avatarHeld;
  std::vector<TERef> placed;
  TPlayerE player;
  TPlayerSpellSettingsLibrary library;
  StagedSettings staged;
  THaloSpellGlobalSettings global;
};

TEST_F(SpellManagerTest, ATapCastsTheWhipAndAReleaseAtTheThresholdStillCounts) {
  SetLevels(1, 0, 0);
  const struct {
    int64_t held;  // after the press's 1 microsecond
    bool whip;
  } cases[] = {{0, true}, {100000, true}, {199999, true}, {200000, false}};
  // The held times become 1, 100,001, 200,000 and 200,001 microseconds. The third equals the
  // threshold and still counts as a tap; the fourth is past it, so the hold has turned into
  // priming and its release casts nothing.
  for (const auto& c : cases) {
    // Refilled for each case, because a missed whip costs 10 and the priming of the last case
    // drains mana as well.
    avatar()->mana = 100.0f;
    Tap(c.held);
    EXPECT_EQ(Type(), c.whip ? 1 : -1) << c.held;
    if (c.whip) {
      EXPECT_EQ(manager().GetChargeState(), kChargeStateWhipMiss) << "no target";
      EXPECT_FLOAT_EQ(avatar()->mana, 90.0f) << "the miss cost";
      EXPECT_TRUE(manager().IsBusy());
      // Without a cast animation the lash falls at once and the whip ends.
      manager().Update(0, 33000);
      EXPECT_EQ(Type(), -1) << c.held;
    }
    EXPECT_EQ(manager().holdTimer, -1);
    EXPECT_FALSE(manager().IsBusy());
  }
}

// With the three levels at 0 there is no charged spell to prime for, so the whip starts inside
// Update while the button is still down. At 1 + 199,999 = 200,000 microseconds nothing has
// happened yet; the next tick passes the threshold.
TEST_F(SpellManagerTest, WithoutSpellLevelsAHoldCastsTheWhipOnceTheThresholdPasses) {
  SetLevels(0, 0, 0);
  manager().PressButton();
  manager().Update(0, 199999);
  EXPECT_EQ(Type(), -1);
  EXPECT_EQ(manager().GetChargeState(), TPlayerSpellManager::kChargeTapped);
  manager().Update(0, 33000);
  // The whip is still running here: the Update that starts it does not also end it, although a
  // tick of the same length ends a whip begun by a tap.
  EXPECT_EQ(Type(), 1);
  EXPECT_FLOAT_EQ(avatar()->mana, 90.0f) << "no drain, the whip's miss";
}

// Level 0 counts as 1; a stored level outside 0-5 (the tower keeps up to
// 6) selects no whip, and nothing is spent.
TEST_F(SpellManagerTest, TheWhipLevelFollowsTheTargetSpellLevel) {
  // Gives the five levels costs of 20 to 24. The check itself compares pointers, so picking a
  // neighbouring level would fail whatever the values are.
  for (int32_t i = 0; i < 5; ++i) static_cast<TWhipSpellSettings*>(library.whipLevels.GetItem(i))->manaCost = 20.0f + i;
  const struct {
    int32_t level;
    TEObject* settings;
  } cases[] = {{0, library.whipLevels.GetItem(0)}, {1, library.whipLevels.GetItem(0)},
               {5, library.whipLevels.GetItem(4)}, {6, nullptr},
               {-1, nullptr},                      {7, nullptr}};
  for (const auto& c : cases) {
    SetLevels(c.level, 1, 0);
    TSpellGlobalSettings* whipGlobal = nullptr;
    TPreviewableSpellSettings* whip = nullptr;
    EXPECT_EQ(manager().SelectWhipSettings(&whipGlobal, &whip), c.settings != nullptr) << c.level;
    EXPECT_EQ(whip, c.settings) << c.level;
    avatar()->mana = 100.0f;
    Tap(1000);
    EXPECT_EQ(Type(), c.settings ? 1 : -1) << c.level;
    if (!c.settings) {
      // No whip also means no miss cost: the settings are selected before any mana is taken.
      EXPECT_FLOAT_EQ(avatar()->mana, 100.0f) << c.level;
    }
    // Also runs in the cases where no spell was started, so stopping an idle manager has to be
    // harmless.
    manager().StopSpell();
  }
}

TEST_F(SpellManagerTest, HoldingWithoutATargetDrainsManaUntilItRunsOut) {
  SetLevels(1, 0, 0);
  avatar()->mana = 2.0f;
  manager().PressButton();
  // This tick crosses the threshold and is charged in full: 0.2 s at 5 per second costs 1, not
  // just the microsecond beyond the limit.
  manager().Update(0, 200000);  // 200,001 us: past the threshold
  EXPECT_EQ(manager().GetChargeState(), TPlayerSpellManager::kChargePriming);
  EXPECT_FLOAT_EQ(avatar()->mana, 1.0f) << "5 per second for 0.2 s";
  EXPECT_TRUE(avatar()->multimedia.IsPlaying(&library.magicMultimedia)) << "priming plays the magic multimedia";
  manager().Update(0, 100000);
  EXPECT_FLOAT_EQ(avatar()->mana, 0.5f);
  manager().Update(0, 200000);
  EXPECT_FLOAT_EQ(avatar()->mana, 0.0f) << "short of the cost: all of it";
  EXPECT_EQ(manager().holdTimer, -1) << "priming ends";
  EXPECT_FALSE(avatar()->multimedia.IsPlaying(&library.magicMultimedia));
  // A cost that is no number spends nothing (the mana stays a number).
  avatar()->mana = 4.0f;
  // A comparison with NaN is false and a subtraction would turn the mana itself into NaN, which no
  // later spending could repair. The call answers 0 and leaves the mana alone.
  EXPECT_EQ(manager().SpendMana(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_FLOAT_EQ(avatar()->mana, 4.0f);
  // A cost above the mana held fails with -1 but still takes what is there, so a caller can't read
  // -1 as nothing spent.
  EXPECT_EQ(manager().SpendMana(5.0f), -1);
  EXPECT_FLOAT_EQ(avatar()->mana, 0.0f);
  manager().ReleaseButton();
  EXPECT_EQ(Type(), -1) << "a later release does nothing";
}

TEST_F(SpellManagerTest, TheAvatarStartingAnotherBehaviourCancelsWithinOneTick) {
  SetLevels(1, 0, 0);
  TERef behaviour, possess, idle;
  behaviour.Adopt(new TCBehavior);
  possess.Adopt(new TPossessB);
  idle.Adopt(new TDefaultBehavior);
  Tap(1000);
  ASSERT_EQ(Type(), 1);
  // The running behaviour is set directly, so the test depends on what the manager finds in Update
  // and not on how a behaviour gets started.
  avatar()->behaviorManager.running = possess.Get();
  // A tick of 0 lets the manager check the behaviour without advancing the whip. A real tick would
  // end the whip by itself and hide whether it had been cancelled.
  manager().Update(0, 0);
  EXPECT_EQ(Type(), 1) << "possessing keeps the spell";
  avatar()->behaviorManager.running = idle.Get();
  manager().Update(0, 0);
  EXPECT_EQ(Type(), 1) << "the default behaviour keeps the spell";
  avatar()->behaviorManager.running = behaviour.Get();
  manager().Update(0, 0);
  EXPECT_EQ(Type(), -1);
  // Cleared before the second half, since this behaviour would cancel the priming too and the dead
  // avatar would prove nothing.
  avatar()->behaviorManager.running.ReleaseRef();

  manager().PressButton();
  manager().Update(0, 300000);
  ASSERT_EQ(manager().GetChargeState(), TPlayerSpellManager::kChargePriming);
  avatar()->lifeTracker.life = 0.0f;
  manager().Update(0, 33000);
  EXPECT_FALSE(manager().IsBusy()) << "a dead avatar ends the priming";
}

// StartHalo needs three things at once: the button held, no spell in the way and a halo level
// above 0. Each refusal here breaks one of them, and the accepted case in between has all three.
TEST_F(SpellManagerTest, TheHaloIsIgnoredWhileAWhipRunsOrTheButtonIsUp) {
  SetLevels(1, 1, 0);
  EXPECT_FALSE(manager().CanStartHalo()) << "the button is up";
  EXPECT_EQ(manager().StartHalo(), -1);
  Tap(1000);
  ASSERT_EQ(Type(), 1);
  manager().PressButton();  // passed to the whip, which ignores it
  EXPECT_FALSE(manager().CanStartHalo());
  EXPECT_EQ(manager().StartHalo(), -1);
  EXPECT_EQ(Type(), 1) << "the whip runs on";
  manager().StopSpell();
  manager().PressButton();
  EXPECT_TRUE(manager().CanStartHalo());
  // The level is lowered while the button stays down, which shows that CanStartHalo reads it at
  // the time of the call.
  SetLevels(1, 0, 0);
  EXPECT_FALSE(manager().CanStartHalo()) << "halo level 0";
  // The send command while the button is held is always taken.
  EXPECT_TRUE(manager().TryMinionSpell());
  manager().Cancel();
  EXPECT_FALSE(manager().TryMinionSpell());
}

// Stage one released: no effect, the freeze returned; held on: stage two,
// and with no flatline Destruction at once; a cast without an animation
// fires at once and its stage ends.
TEST_F(SpellManagerTest, StagesFreezesAndCastsWithoutAnAnimation) {
  manager().PressButton();
  ASSERT_EQ(manager().StartSpell(&global, &staged, nullptr), 0);
  // The cast relies on `staged` creating a StagedProbe, which is a TPlayerStagedSpell. The pointer
  // is borrowed from the manager and goes stale once the spell is stopped.
  auto* spell = static_cast<TPlayerStagedSpell*>(manager().GetSpell());
  EXPECT_EQ(spell->stage, TPlayerStagedSpell::kStageCharge);
  EXPECT_EQ(control().moveBlockCount, 1);
  int32_t kind = -1;
  spell->GetPerceptionKind(&kind);
  EXPECT_EQ(kind, 2);
  manager().ReleaseButton();
  EXPECT_EQ(spell->stage, TPlayerStagedSpell::kStageEnded);
  EXPECT_EQ(control().moveBlockCount, 0);
  EXPECT_FLOAT_EQ(avatar()->mana, 100.0f);
  // The charge has already ended at the release. Ending it again must not return the freeze a
  // second time.
  spell->EndCharge();
  EXPECT_EQ(control().moveBlockCount, 0) << "never below 0";
  // An ended spell stays with the manager until the next Update. After that `spell` must not be
  // used, which is why it is fetched again below.
  manager().Update(0, 0);
  EXPECT_EQ(manager().GetSpell(), nullptr) << "stage 8 stops";

  global.flatlineTime = 0.0f;
  // The button is up for this run. The charge moves on by time alone, and a release ends it as an
  // event, not because the button is found to be up.
  ASSERT_EQ(manager().StartSpell(&global, &staged, nullptr), 0);
  spell = static_cast<TPlayerStagedSpell*>(manager().GetSpell());
  manager().Update(0, 100000);
  EXPECT_EQ(spell->stage, TPlayerStagedSpell::kStageDominationCharge);
  manager().Update(0, 100000);
  EXPECT_EQ(spell->stage, TPlayerStagedSpell::kStageDestructionCast) << "no flatline";
  EXPECT_FLOAT_EQ(avatar()->mana, 93.0f);
  EXPECT_TRUE(spell->fired) << "no cast animation: fired at once";
  EXPECT_EQ(control().moveBlockCount, 0) << "the charge's freeze handed back";
  // Fired and finished are separate steps: one tick takes the cast to its ended stage, and the
  // following one makes the manager drop the spell.
  manager().Update(0, 33000);
  EXPECT_EQ(spell->stage, TPlayerStagedSpell::kStageEnded);
  manager().Update(0, 33000);
  EXPECT_EQ(manager().GetSpell(), nullptr);
  EXPECT_FALSE(manager().IsBusy());

  // Domination by a release in stage two, short of mana: ended, all spent.
  global.flatlineTime = 0.5f;
  // Stage two lasts its duration less the flatline, here 1.0 - 0.5 = 0.5 s, so the release below
  // clearly falls inside it. Domination costs 3 and the avatar has 2, so the payment fails and
  // takes the 2.
  staged.stageTwoDuration = 1.0f;
  avatar()->mana = 2.0f;
  ASSERT_EQ(manager().StartSpell(&global, &staged, nullptr), 0);
  spell = static_cast<TPlayerStagedSpell*>(manager().GetSpell());
  manager().Update(0, 100000);
  ASSERT_EQ(spell->stage, TPlayerStagedSpell::kStageDominationCharge);
  spell->OnButtonRelease();
  EXPECT_EQ(spell->stage, TPlayerStagedSpell::kStageEnded);
  EXPECT_FLOAT_EQ(avatar()->mana, 0.0f);
  EXPECT_EQ(control().moveBlockCount, 0);
}

TEST_F(SpellManagerTest, ACancelFromInsideTheStopStopsOnceAndReturnsTheFreezeOnce) {
  // A count already at 1 exposes a double return. Starting from 0, the lower limit of the counter
  // would hide it; here a second return would take the other holder's 1 and leave 0.
  control().moveBlockCount = 1;  // another holder's
  manager().PressButton();
  ASSERT_EQ(manager().StartSpell(&global, &staged, nullptr), 0);
  EXPECT_EQ(control().moveBlockCount, 2);
  StagedProbe::cancelOnStop = true;
  // Cancel stops the probe, whose Stop calls Cancel again. The inner call has to find nothing left
  // to stop, or the two would keep calling each other.
  manager().Cancel();
  EXPECT_EQ(StagedProbe::stops, 1);
  EXPECT_EQ(control().moveBlockCount, 1);
  EXPECT_EQ(manager().GetSpell(), nullptr);
  EXPECT_EQ(manager().holdTimer, -1);
}

// The new spell has to be made before the running one is touched. If StartSpell stopped first and
// failed afterwards, the stop count would be 1 and the freeze and the stage would be lost.
TEST_F(SpellManagerTest, ARefusedStartChangesNothing) {
  ASSERT_EQ(manager().StartSpell(&global, &staged, nullptr), 0);
  TPlayerSpell* running = manager().GetSpell();
  TPlayerSpellSettings noSpell;
  EXPECT_EQ(manager().StartSpell(&library.targetGlobal, &noSpell, nullptr), -1);
  EXPECT_EQ(manager().StartSpell(&library.targetGlobal, nullptr, nullptr), -1);
  EXPECT_EQ(manager().GetSpell(), running);
  EXPECT_EQ(static_cast<TPlayerStagedSpell*>(running)->stage, TPlayerStagedSpell::kStageCharge);
  EXPECT_EQ(control().moveBlockCount, 1);
  EXPECT_FLOAT_EQ(avatar()->mana, 100.0f);
  EXPECT_EQ(StagedProbe::stops, 0);
}

TEST_F(SpellManagerTest, TheWhipLashesAValidTargetInThePyramidAndMissesAnAimedOneOutside) {
  SetLevels(1, 0, 0);
  // The avatar at the origin faces +z, so z = -3 lies behind it and z = 2 in front.
  TCharacterE* behind = Place(0.0f, -3.0f);
  TCharacterE* ahead = Place(0.0f, 2.0f);
  control().focusTarget = behind;
  // The lock makes the focus target an aimed one. An aimed target outside the pyramid is a miss
  // even though `ahead` would be valid: the whip does not fall back on the scan.
  control().focusLocked = 1;
  Tap(1000);
  ASSERT_EQ(Type(), 1);
  EXPECT_EQ(manager().GetChargeState(), kChargeStateWhipMiss) << "aimed outside the pyramid";
  EXPECT_FLOAT_EQ(avatar()->mana, 90.0f);
  manager().StopSpell();

  control().focusLocked = 0;  // no aim: the scan's best
  // Refreshes the manager's target without letting time pass. `behind` is still the focus target,
  // but without the lock it no longer decides.
  manager().Update(0, 0);
  avatar()->mana = 100.0f;
  Tap(1000);
  ASSERT_EQ(Type(), 1);
  EXPECT_EQ(manager().GetChargeState(), kChargeStateWhipHit);
  auto* whip = static_cast<TWhipSpell*>(manager().GetSpell());
  EXPECT_EQ(whip->whipTarget.Get(), ahead);
  // A hit costs the level's 25 and a miss the global 10, so 75 against 90 also shows which price
  // was charged.
  EXPECT_FLOAT_EQ(avatar()->mana, 75.0f) << "the level's mana cost";
  std::vector<TKZEntity*> targets;
  manager().GetTargets(&targets);
  EXPECT_EQ(targets, std::vector<TKZEntity*>{ahead});
  // Killing `ahead` while the whip runs checks the dead case and also takes it out of the next
  // scan, which leaves the tree as the target to find.
  ahead->lifeTracker.life = 0.0f;
  EXPECT_FALSE(TWhipSpell::IsValidWhipTarget(ahead)) << "dead";
  manager().Update(0, 33000);
  EXPECT_EQ(Type(), -1) << "no cast animation: lashed and ended";

  // A tree is lashed without a life tracker and told so.
  placed.emplace_back();
  placed.back().Adopt(new NotedTree);
  auto* tree = placed.back().As<NotedTree>();
  static_cast<TKZEntity*>(tree)->flags |= TKZEntity::kFlagActive;
  tree->boundingSphere = {{0.5f, 1.0f, 1.5f}, 0.5f};
  tree->worldTransform.position = {0.5f, 1.0f, 1.5f};
  Octree().InsertEntity(tree);
  EXPECT_TRUE(TWhipSpell::IsValidWhipTarget(tree));
  Tap(1000);
  ASSERT_EQ(Type(), 1);
  auto* lash = static_cast<TWhipSpell*>(manager().GetSpell());
  EXPECT_EQ(lash->whipTarget.Get(), tree);
  manager().Update(0, 33000);
  // The whole vector is compared, so the lash has to send exactly one notice.
  EXPECT_EQ(tree->codes, std::vector<int32_t>{0x70017});
  EXPECT_EQ(tree->senders, std::vector<uint32_t>{TWhipSpell::kClassId}) << "sent by the whip";
  control().focusTarget.ReleaseRef();
}

TEST_F(SpellManagerTest, TheControlHandsTheButtonToTheManagerAndTheWorldsEndDropsTheSpell) {
  SetLevels(1, 0, 0);
  TERef skill, cancel;
  NewClientCommand<TSkillCommand>(skill);
  NewClientCommand<TSkillCancelCommand>(cancel);
  TKZClientCommandList list;
  list.Add(static_cast<TKZClientCommand*>(skill.Get()));
  control().ExecuteCommands(&list);
  // 1 is the value a fresh press sets, so the command reached PressButton and no time has been
  // added yet.
  EXPECT_EQ(manager().holdTimer, 1);
  TKZClientCommandList up;
  up.Add(static_cast<TKZClientCommand*>(cancel.Get()));
  control().ExecuteCommands(&up);
  EXPECT_EQ(Type(), 1) << "command 18 releases the button: a whip";
  // The locked focus gives the manager a target that Detach has to clear together with the spell.
  // The tick of 0 picks it up without ending the whip.
  control().focusTarget = avatar();
  control().focusLocked = 1;
  manager().Update(0, 0);
  EXPECT_EQ(manager().GetTarget(), avatar());
  ASSERT_EQ(Type(), 1) << "a tick of 0 leaves the whip running";
  control().Detach();  // the world deactivates
  EXPECT_EQ(manager().GetSpell(), nullptr);
  EXPECT_EQ(manager().GetTarget(), nullptr);
  control().focusTarget.ReleaseRef();
}

}  // namespace

namespace {

TEST_F(SpellManagerTest, SpellLevelsOutsideTheTowersThreeReadZero) {
  SetLevels(2, 3, 4);
  // A read of index 3 that went past the three levels would return this 9, so the expected 0
  // proves that the range is checked.
  player.GetTower().tower.spellUpgrades = 9;  // stored right after the levels
  EXPECT_EQ(manager().GetSpellLevel(0), 2);
  EXPECT_EQ(manager().GetSpellLevel(2), 4);
  EXPECT_EQ(manager().GetSpellLevel(3), 0);
  EXPECT_EQ(manager().GetSpellLevel(-1), 0);
  TPlayerSpellManager unbound;
  EXPECT_EQ(unbound.GetSpellLevel(0), 0) << "no control";
}

// The key frame ends the charge in stage one and fires a cast; Domination
// without freezes returns nobody's freeze; the perception follows the
// stages (2 charging, 4 casting, withdrawn when ended).
TEST_F(SpellManagerTest, KeyFramesFreezesOfDominationAndThePerceptionFollowTheStages) {
  TPerceptionManager perceptions;
  // Set before the spell starts, so that the perception of the charge arrives in this manager. It
  // is a local and the world outlives it, hence the Clear and SetWorld(nullptr) at the end.
  perceptions.SetWorld(&World());
  ASSERT_EQ(manager().StartSpell(&global, &staged, nullptr), 0);
  auto* spell = static_cast<TPlayerStagedSpell*>(manager().GetSpell());
  ASSERT_EQ(perceptions.perceptions.GetCount(), 1);
  auto* seen = static_cast<TSpellPerception*>(perceptions.perceptions.GetItem(0));
  EXPECT_EQ(seen->level, 2);
  spell->OnKeyFrame();
  EXPECT_EQ(spell->stage, TPlayerStagedSpell::kStageEnded) << "the key frame in stage one ends the charge";
  EXPECT_EQ(perceptions.perceptions.GetCount(), 0) << "withdrawn";
  manager().StopSpell();

  global.freezeCharge = 0;
  global.freezeDomination = 0;
  // Both freezes are off, so this spell takes none. If it still returned one at the end of the
  // cast, this count would drop to 0.
  control().moveBlockCount = 1;  // another holder's
  ASSERT_EQ(manager().StartSpell(&global, &staged, nullptr), 0);
  spell = static_cast<TPlayerStagedSpell*>(manager().GetSpell());
  manager().Update(0, 100000);
  ASSERT_EQ(spell->stage, TPlayerStagedSpell::kStageDominationCharge);
  spell->OnButtonRelease();
  ASSERT_EQ(spell->stage, TPlayerStagedSpell::kStageDominationCast);
  EXPECT_FLOAT_EQ(avatar()->mana, 97.0f);
  ASSERT_EQ(perceptions.perceptions.GetCount(), 1);
  EXPECT_EQ(static_cast<TSpellPerception*>(perceptions.perceptions.GetItem(0))->level, 4);
  // Without an animation the cast has already fired by itself. The flag is cleared so that the key
  // frame can be seen to set it.
  spell->fired = 0;
  spell->OnKeyFrame();
  EXPECT_TRUE(spell->fired) << "the key frame of the cast fires it";
  manager().Update(0, 33000);
  EXPECT_EQ(spell->stage, TPlayerStagedSpell::kStageEnded);
  EXPECT_EQ(control().moveBlockCount, 1) << "no freeze of its own to return";
  manager().StopSpell();
  perceptions.Clear();
  perceptions.SetWorld(nullptr);
}

// Each cast stage plays its own animation: the stage lasts that animation's
// play length.
TEST_F(SpellManagerTest, EachCastStagePlaysItsOwnAnimation) {
  TERef resources;
  resources.Adopt(new TResourceManager);
  auto* table = resources.As<TResourceManager>();
  TERef shortOne, longOne;
  shortOne.Adopt(new TREAnimationResource);
  longOne.Adopt(new TREAnimationResource);
  // The durations differ, so stageLength alone tells which animation a stage used: 300,000
  // microseconds for Domination, 900,000 for Destruction.
  shortOne.As<TREAnimationResource>()->duration = 300000;
  longOne.As<TREAnimationResource>()->duration = 900000;
  ASSERT_EQ(table->RegisterResource(shortOne.As<TREAnimationResource>(), "DOMINATE", 801), S_OK);
  ASSERT_EQ(table->RegisterResource(longOne.As<TREAnimationResource>(), "DESTROY", 802), S_OK);
  for (TKZAnimationLink* link : {&global.dominationAnimation, &global.destructionAnimation}) {
    link->animation.SetCaching(true);
    link->AttachAnimation(&global, table);
  }
  global.dominationAnimation.animation.SetTargetByName("DOMINATE");
  global.destructionAnimation.animation.SetTargetByName("DESTROY");
  // Confirms that both links found their resources by name; otherwise a wrong stage length below
  // could come from the setup and not from the spell.
  ASSERT_EQ(global.dominationAnimation.GetPlayDuration(), 300000);
  ASSERT_EQ(global.destructionAnimation.GetPlayDuration(), 900000);
  ASSERT_EQ(manager().StartSpell(&global, &staged, nullptr), 0);
  auto* spell = static_cast<TPlayerStagedSpell*>(manager().GetSpell());
  manager().Update(0, 100000);
  spell->OnButtonRelease();
  ASSERT_EQ(spell->stage, TPlayerStagedSpell::kStageDominationCast);
  EXPECT_EQ(spell->stageLength, 300000);
  manager().StopSpell();
  global.flatlineTime = 0.0f;
  ASSERT_EQ(manager().StartSpell(&global, &staged, nullptr), 0);
  spell = static_cast<TPlayerStagedSpell*>(manager().GetSpell());
  manager().Update(0, 100000);
  manager().Update(0, 100000);
  ASSERT_EQ(spell->stage, TPlayerStagedSpell::kStageDestructionCast);
  EXPECT_EQ(spell->stageLength, 900000);
  // Compared before the stop, because afterwards `spell` may point to a destroyed object. The
  // check that follows applies if the animation had registered this spell for its key frame.
  const bool keyFrameBound = manager().keyFrameSpell.Get() == spell;
  manager().StopSpell();
  if (keyFrameBound) {
    EXPECT_EQ(manager().keyFrameSpell.Get(), nullptr) << "the stopped spell's key frame is let go";
  }
  // The links belong to the fixture and outlive the resource table and the animations, which are
  // locals of this test, so they are detached first.
  for (TKZAnimationLink* link : {&global.dominationAnimation, &global.destructionAnimation}) link->DetachAnimation();
}

// A cast-at deformation named by the global settings turns the avatar to
// the targets (2 m above them) and fades out without any.
TEST_F(SpellManagerTest, TheCastAtDeformationAimsAtTheTargetsOrFadesOut) {
  TERef configuration;
  configuration.Adopt(new TDeformationConfiguration);
  global.castAt.configuration = configuration.Get();
  ASSERT_EQ(manager().StartSpell(&global, &staged, nullptr), 0);
  // A reference of the test's own keeps the deformation readable after the spell has stopped. The
  // count of 1 checked later is this reference, so the spell kept none.
  TERef held = manager().GetSpell()->castAtDeformation;
  auto* deformation = held.As<TPointAtDeformation>();
  ASSERT_NE(deformation, nullptr);
  EXPECT_EQ(deformation->configuration, configuration.Get());
  deformation->weight = 0.5f;
  manager().Update(0, 1000);
  EXPECT_EQ(deformation->weight, -0.5f) << "no targets: it fades out";
  manager().StopSpell();
  EXPECT_EQ(held->GetRefCount(), 1) << "the spell let it go";

  SetLevels(1, 0, 0);
  library.whipGlobal.castAt.configuration = configuration.Get();
  Place(0.0f, 2.0f);
  Tap(1000);
  ASSERT_EQ(Type(), 1);
  held = manager().GetSpell()->castAtDeformation;
  deformation = held.As<TPointAtDeformation>();
  ASSERT_NE(deformation, nullptr);
  manager().Update(0, 33000);
  EXPECT_EQ(deformation->targetMode, TDeformation::kTargetPoint);
  // The target stands at y = 1 and the aim point is 2 m above it, which gives 3. The whip ends in
  // this same tick, so the values are read through `held`.
  EXPECT_FLOAT_EQ(deformation->targetPoint.y, 3.0f);
  EXPECT_FLOAT_EQ(deformation->targetPoint.z, 2.0f);
  library.whipGlobal.castAt.configuration.ReleaseRef();
  global.castAt.configuration.ReleaseRef();
}

// While possessing, a hold past "Cancel Time" ends the possession; a shorter
// hold and its release only reset the timer.
TEST_F(SpellManagerTest, WhilePossessingAHoldPastTheCancelTimeEndsThePossession) {
  SetLevels(1, 0, 0);
  TERef possessed;
  possessed.Adopt(new TCharacterE);
  control().SetPossessed(possessed.As<TCharacterE>());
  manager().PressButton();
  EXPECT_EQ(manager().holdTimer, 1);
  // 500,001 microseconds is well past the 0.2 s of the whip but short of the 1 s cancel time.
  // While possessing, the timer is measured against the cancel time alone.
  manager().Update(0, 500000);
  manager().ReleaseButton();
  EXPECT_EQ(manager().holdTimer, -1);
  EXPECT_EQ(Type(), -1) << "no whip while possessing";
  EXPECT_EQ(control().possessedCharacter.Get(), possessed.Get());
  EXPECT_FLOAT_EQ(avatar()->mana, 100.0f) << "no drain while possessing";
  manager().PressButton();
  manager().Update(0, 999999);
  EXPECT_EQ(control().possessedCharacter.Get(), possessed.Get()) << "1,000,000 us: not past 1 s";
  // 1 + 999,999 + 1 = 1,000,001 microseconds, the first value past 1 s: this limit, like the
  // whip's threshold, is inclusive.
  manager().Update(0, 1);
  EXPECT_EQ(control().possessedCharacter.Get(), nullptr);
  EXPECT_EQ(manager().holdTimer, -1);
}

// The kid form whips with the kid settings and never primes.
TEST_F(SpellManagerTest, TheKidFormWhipsWithTheKidSettingsAndDoesNotPrime) {
  TERef kid;
  kid.Adopt(new TAvatarR);
  kid.As<TAvatarR>()->avatarType = 2;
  avatar()->resource = kid.As<TAvatarR>();
  // Level 3 is stored to show that it has no effect here: the kid form has a single level of its
  // own and not one of the five in whipLevels.
  SetLevels(3, 0, 0);
  TSpellGlobalSettings* whipGlobal = nullptr;
  TPreviewableSpellSettings* whip = nullptr;
  ASSERT_TRUE(manager().SelectWhipSettings(&whipGlobal, &whip));
  EXPECT_EQ(whipGlobal, &library.kidWhipGlobal);
  EXPECT_EQ(whip, &library.kidWhipLevel);
  manager().PressButton();
  manager().Update(0, 300000);
  EXPECT_EQ(manager().GetChargeState(), TPlayerSpellManager::kChargePriming);
  EXPECT_FALSE(avatar()->multimedia.IsPlaying(&library.magicMultimedia)) << "no priming for the kid";
  manager().Cancel();
  // Taken off the avatar while `kid` still holds the resource.
  avatar()->resource = nullptr;
}

// Stage lengths to the microsecond: stage two ends once its length has
// passed from 0, a flatline of one microsecond is a stage of its own.
TEST_F(SpellManagerTest, StageLengthsCountFromZeroToTheMicrosecond) {
  global.flatlineTime = 0.000001f;
  staged.stageTwoDuration = 0.100001f;  // 100,000 us after the flatline's 1
  ASSERT_EQ(manager().StartSpell(&global, &staged, nullptr), 0);
  auto* spell = static_cast<TPlayerStagedSpell*>(manager().GetSpell());
  // This tick uses up stage one exactly. Stage two starts counting from 0, so it needs 99,999 + 1
  // more microseconds, and the flatline then takes one tick of 1.
  manager().Update(0, 100000);
  ASSERT_EQ(spell->stage, TPlayerStagedSpell::kStageDominationCharge);
  EXPECT_EQ(spell->stageLength, 100000);
  manager().Update(0, 99999);
  EXPECT_EQ(spell->stage, TPlayerStagedSpell::kStageDominationCharge) << "1 us short";
  manager().Update(0, 1);
  EXPECT_EQ(spell->stage, TPlayerStagedSpell::kStageFlatline);
  EXPECT_EQ(spell->stageLength, 1);
  manager().Update(0, 1);
  EXPECT_EQ(spell->stage, TPlayerStagedSpell::kStageDestructionCast);
  manager().StopSpell();
}

TEST_F(SpellManagerTest, AnUnnamedAnimationPlaysNothingAndATimerOfZeroIsNoHold) {
  TKZAnimationLink none;
  // Nothing to play counts as success, not as an error, so a spell without an animation can still
  // be cast. No track is taken and no spell is registered for a key frame.
  EXPECT_EQ(manager().PlaySpellAnimation(&none, true, false, 0), 0);
  EXPECT_EQ(manager().PlaySpellAnimation(&none, true, true, -1), 0);
  EXPECT_EQ(avatar()->GetMixer()->GetTrack(TPlayerSpellManager::kSpellTrack), nullptr);
  EXPECT_EQ(manager().keyFrameSpell.Get(), nullptr);
  EXPECT_FALSE(manager().IsSpellAnimationPlaying());
  // Idle is -1 and a press sets 1, so just a positive timer is a hold. The 0 in between must read
  // as idle.
  manager().holdTimer = 0;
  EXPECT_EQ(manager().GetChargeState(), TPlayerSpellManager::kChargeIdle);
  manager().holdTimer = -1;
}

}  // namespace
