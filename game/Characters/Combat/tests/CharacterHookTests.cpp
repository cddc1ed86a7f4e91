// What a dying character sheds (the message block, pinned by its offsets),
// the death appearance, the catch-mount step and the script, spell and
// formation hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "game/Characters/Combat/tests/MinionSpellStub.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Combat/CharacterHooks.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Physics/SceneDebrisWorld.h"
#include "testsupport/MakeObject.h"

namespace {

// The behaviour families' scripted mover, by its class id.
class ScriptedMoverStandIn : public TCBehavior {
  TE_CLASS_INFO(ScriptedMoverStandIn, TCBehavior, kScriptedMovementBehaviorClassId)
};


// Reads a value by copying its bytes, so the offset needs no alignment; offset plus size must stay
// within the block.
template <class T>
T At(const std::vector<uint8_t>& block, size_t offset) {
  T value;
  std::memcpy(&value, block.data() + offset, sizeof value);
  return value;
}

// Fixture for a character without a world. The appearance and the character are plain members, not
// counted objects from the heap, so references to them have to be dropped before the members are
// destroyed.
class Hooks : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    look.id = 7;
    look.name = "Alive";
    look.onDeathDropMinSpeed = 0.0f;
    look.onDeathDropMaxSpeed = 4.0f;
    look.onDeathDropDuration = 2.5f;
    character.appearance = &look;
    // Matches look.id, so the appearance pointer and the id agree, as the death appearance test
    // expects at its start.
    character.appearanceId = 7;
    character.scale = 1.25f;
    character.worldTransform.position = {1.0f, 2.0f, 3.0f};
    character.worldTransform.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  }
  // The character refers to look, a member that no reference may free, so the link is cut while
  // both still exist.
  void TearDown() override {
    character.appearance.ReleaseRef();
    look.onDeathDrops.SetCount(0);
  }
  void AddDrop(const char* bone) {
    TERef drop = testsupport::Make<TCParticleDropSettings>();
    drop.As<TCParticleDropSettings>()->bone.SetBoneName(bone);
    // The list's own reference keeps the drop alive once the local one ends.
    look.onDeathDrops.Add(drop.Get());
  }

  TCAppearance look;
  TCharacterE character;
};

}  // namespace

TEST_F(Hooks, TheDeathDropBlockLaysOutItsHeaderAndOneEntryPerDrop) {
  std::vector<uint8_t> block;
  character.BuildDeathDropBlock(&block);
  EXPECT_TRUE(block.empty()) << "no drops: nothing is sent";
  for (const char* bone : {"Hand", "NoSuchBone", "Head"}) AddDrop(bone);
  character.BuildDeathDropBlock(&block);
  // An 80-byte header, 40 bytes for each drop and a 32-byte tail: 80 + 120 + 32 = 232.
  ASSERT_EQ(block.size(), 80u + 40u * 3u + 32u);
  EXPECT_EQ(At<float>(block, 0), 0.0f);
  EXPECT_EQ(At<float>(block, 4), 4.0f);
  EXPECT_EQ(At<float>(block, 8), 0.0f);
  EXPECT_EQ(At<float>(block, 16), 1.0f) << "position x";
  EXPECT_EQ(At<float>(block, 24), 3.0f) << "position z";
  EXPECT_EQ(At<float>(block, 40), 1.0f) << "rotation w";
  // Seconds become microseconds: 2.5 s is 2500000.
  EXPECT_EQ(At<int64_t>(block, 48), 2500000);
  EXPECT_EQ(At<int64_t>(block, 56), 500000);
  EXPECT_EQ(At<int16_t>(block, 64), 0);
  EXPECT_EQ(At<float>(block, 68), 1.0f);
  EXPECT_EQ(At<float>(block, 72), 1.25f);
  EXPECT_EQ(At<int32_t>(block, 76), 3);
  // A bone the model lacks (here: no model at all) starts at the character.
  for (size_t entry = 0; entry < 3; ++entry) {
    // Entries follow the header without gaps, at 80, 120 and 160; the pointer at +32 fills the
    // last 8 of the 40 bytes.
    const size_t at = 80 + entry * 40;
    EXPECT_EQ(At<float>(block, at + 0), 1.0f);
    EXPECT_EQ(At<float>(block, at + 4), 2.0f);
    EXPECT_EQ(At<float>(block, at + 8), 3.0f);
    EXPECT_EQ(At<float>(block, at + 24), 1.0f) << "rotation w";
    EXPECT_EQ(At<const void*>(block, at + 32), nullptr) << "an unresolved model link";
  }
  // The tail, bytes 200 to 231 here, must be cleared and not left with old contents.
  for (size_t i = block.size() - 32; i < block.size(); ++i) EXPECT_EQ(block[i], 0);
  // A negative count is refused; the plain sum would give 80 - 40 + 32 = 72, which looks like a
  // valid size.
  EXPECT_EQ(DeathDropBlockSize(-1), -1);
}

// The drops' duration from a pack saturates: far too long is the longest
// time, no number is none.
TEST_F(Hooks, TheDeathDropDurationSaturates) {
  AddDrop("Hand");
  const struct {
    float seconds;
    int64_t duration;
  } cases[] = {{1e30f, INT64_MAX}, {-1e30f, INT64_MIN}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  // In microseconds 1e30 s is far beyond 64 bits, and C++ leaves the conversion of such a float,
  // or of NaN, to an integer undefined, so the limits have to be applied before it.
  for (const auto& c : cases) {
    look.onDeathDropDuration = c.seconds;
    std::vector<uint8_t> block;
    character.BuildDeathDropBlock(&block);
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(At<int64_t>(block, 48), c.duration) << c.seconds;
  }
}

TEST_F(Hooks, TheDeathAppearanceChangesOnlyToAnotherResolvableAppearance) {
  TCharacterR kind;
  TERef dead = testsupport::Make<TCAppearance>();
  dead.As<TCAppearance>()->id = 9;
  dead.As<TCAppearance>()->name = "Dead";
  kind.appearances.list.Add(&look);
  kind.appearances.list.Add(dead.Get());
  ASSERT_EQ(character.BindResource(&kind), 0);
  look.onDeathAppearance = "Missing";
  // The look has no drops in this test, so the call can only change the appearance.
  character.DropOnDeath();
  EXPECT_EQ(character.appearanceId, 7) << "a name the resource lacks";
  look.onDeathAppearance = "Alive";
  character.DropOnDeath();
  EXPECT_EQ(character.appearanceId, 7) << "the current id";
  EXPECT_EQ(character.appearance.Get(), &look);
  look.onDeathAppearance = "Dead";
  character.DropOnDeath();
  EXPECT_EQ(character.appearanceId, 9);
  EXPECT_EQ(character.appearance.Get(), dead.Get());
  // The character outlives the local kind and its appearances, so it lets go of both before they
  // leave scope.
  character.appearance.ReleaseRef();
  character.UnbindResource();
  kind.appearances.list.SetCount(0);
}

TEST_F(Hooks, RunAndGunBlockLocksCountAndNeverGoBelowZero) {
  character.skillManager.list.Add(TERef(testsupport::Make<TCRunAndGunS>()).Get());
  // An ordinary skill in the same list, which the block calls have to pass over.
  character.skillManager.list.Add(TERef(testsupport::Make<TCSkill>()).Get());
  auto* skill = TERef(character.skillManager.list.GetItem(0)).As<TCRunAndGunS>();
  character.IncRunAndGunSkillBlockLock();
  character.IncRunAndGunSkillBlockLock();
  character.DecRunAndGunSkillBlockLock();
  EXPECT_FALSE(skill->IsUsable()) << "two up and one down stay blocked";
  TSkillUseRequest request;
  InitSkillUseRequest(&request);
  // A blocked skill refuses the use itself too, and not only when asked whether it is usable.
  EXPECT_EQ(skill->Use(request, nullptr), -1);
  character.DecRunAndGunSkillBlockLock();
  // The count is already 0 and must stay there. At -1 the next raise would only bring it back to 0
  // and leave the skill usable.
  character.DecRunAndGunSkillBlockLock();  // unbalanced
  EXPECT_EQ(skill->blockLockCount, 0);
  character.IncRunAndGunSkillBlockLock();
  EXPECT_FALSE(skill->IsUsable()) << "one raise after an unbalanced lowering blocks again";
}

namespace {

class CharacterHookFormationGroup : public TGroupE {
 public:
  // Counts each question and accepts it, so a test sees how often the character really asked its
  // group.
  bool CountFormationEngagement(TCharacterE*) override {
    ++engaged;
    return true;
  }
  int32_t engaged = 0;
};

}  // namespace

TEST_F(Hooks, FormationEngagementCountsOnceAndGroupsMoveOnlyWhenDifferent) {
  character.JoinFormationEngagement();
  EXPECT_FALSE(character.stateFlags & TCharacterE::kStateFormationEngaged) << "no group";
  TERef made = testsupport::Make<CharacterHookFormationGroup>();
  auto* group = made.As<CharacterHookFormationGroup>();
  group->id = 4;
  character.MoveToGroup(group);
  ASSERT_EQ(character.GetGroup(), group);
  EXPECT_EQ(group->members.members.GetCount(), 1);
  character.MoveToGroup(group);
  EXPECT_EQ(group->members.members.GetCount(), 1) << "already there";
  character.JoinFormationEngagement();
  // The state flag from the first call stops this one before it reaches the group, so engaged
  // stays at 1.
  character.JoinFormationEngagement();
  EXPECT_EQ(group->engaged, 1);
  EXPECT_TRUE(character.stateFlags & TCharacterE::kStateFormationEngaged);
  // A null group means leaving: the member list empties and the group id falls back to -1.
  character.MoveToGroup(nullptr);
  EXPECT_EQ(group->members.members.GetCount(), 0);
  EXPECT_EQ(character.groupId, -1);
}

TEST_F(Hooks, SpellsScriptedMovesAndActionsFromResources) {
  TERef spell, other;
  spell.Adopt(new testsupport::MinionSpellStub);
  other.Adopt(new testsupport::MinionSpellStub);
  // Refused three ways apart: with no spell held, with another spell held, and accepted only for
  // the very spell that holds the character, which also clears the link.
  EXPECT_EQ(character.ReleaseHoldingSpell(spell.Get()), -1);
  character.holdingSpell = spell;
  EXPECT_EQ(character.ReleaseHoldingSpell(other.Get()), -1);
  EXPECT_EQ(character.ReleaseHoldingSpell(spell.Get()), 0);
  EXPECT_FALSE(character.holdingSpell);

  TCScriptedMoveRequest defaults;
  EXPECT_EQ(defaults.movementKind, 2);
  EXPECT_EQ(defaults.secondParameter, 500000);
  TCScriptedMoveRequest request;
  request.target = &character;
  request.thirdParameter = 9;
  character.SetScriptedMove(request);
  ASSERT_TRUE(character.scriptedMove);
  EXPECT_EQ(character.scriptedMove->thirdParameter, 9);
  // A second request cancels a running scripted-movement behaviour.
  TERef running = testsupport::Make<ScriptedMoverStandIn>();
  // Put in place directly, so that the next request finds a scripted mover already running.
  character.behaviorManager.running = running;
  // The character keeps its own copy of a request, so emptying this one shows below that the
  // second request replaces the first entirely.
  request.target.ReleaseRef();
  character.SetScriptedMove(request);
  EXPECT_EQ(character.behaviorManager.stopRequested, 1);
  EXPECT_FALSE(character.scriptedMove->target);
  character.FreeScriptedMove();
  character.behaviorManager.running.ReleaseRef();

  EXPECT_EQ(character.StartActionFromResource(nullptr), -1);

  character.AddEvilPresenceSource();
  character.AddEvilPresenceSource();
  EXPECT_EQ(character.effects.GetCount(), 2);
  // Each source added its own effect, yet one removal ends both; ended effects stay in the list,
  // marked.
  character.RemoveEvilPresenceSource();
  EXPECT_EQ(character.effects.FindKindOf(TCEvilPresenceSourceEffect::kClassId)->ended, 1);
  EXPECT_EQ(character.effects.effects[0].As<TCEffect>()->ended, 1) << "both end";
}

TEST_F(Hooks, ACatchMountStartOnADeadMountIsClearedNextUpdate) {
  TCharacterR kind;
  TCatchMountBR catchResource;
  // The kind must offer a catch-mount resource, and this one lives on the stack, so the list is
  // emptied before the test returns.
  kind.behaviorResources.resources.Add(&catchResource);
  character.appearanceId = -1;  // the kind has no appearances
  ASSERT_EQ(character.BindResource(&kind), 0);
  character.lifeTracker.life = 10.0f;
  TERef made = testsupport::Make<TCharacterE>();
  auto* mount = made.As<TCharacterE>();
  // There is no world here, so the mount is marked active by hand; with life above zero it counts
  // as a living mount.
  mount->flags |= TKZEntity::kFlagActive;
  mount->lifeTracker.life = 10.0f;
  character.SetPendingMountStart(mount);
  EXPECT_TRUE(character.CanStartMount());
  // The update's step.
  struct Stepper : TCharacterE {
    static void Step(TCharacterE& c) { static_cast<Stepper&>(c).UpdateCatchMount(); }
  };
  Stepper::Step(character);
  EXPECT_TRUE(character.behaviorManager.HasBehaviorOfClass(TCatchMountB::kClassId));
  // The pending mount stays set after the behaviour is queued, so the next step meets the same
  // request and must not queue it again.
  const int32_t queued = character.behaviorManager.GetQueueCount();
  Stepper::Step(character);
  EXPECT_EQ(character.behaviorManager.GetQueueCount(), queued) << "queued once at a time";
  EXPECT_EQ(character.pendingMountStart.Get(), mount) << "kept while the mount lives";
  // Only the mount's death flag changes, so the cleared request can have no other cause.
  mount->dead = 1;
  Stepper::Step(character);
  EXPECT_FALSE(character.pendingMountStart);
  character.behaviorManager.Clear();
  character.behaviorManager.character = &character;  // Clear forgets its character
  // The kind is local and the character is not, so the tie is cut before the kind goes.
  character.UnbindResource();
  kind.behaviorResources.resources.SetCount(0);
}
