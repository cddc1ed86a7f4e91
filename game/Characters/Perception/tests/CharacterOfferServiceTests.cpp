// Behaviour queries and the small services of the interaction offers:
// scale seeds, resource swaps and image fades.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/Characters/Combat/tests/MinionSpellStub.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Combat/CharacterHooks.h"
#include "game/Characters/Combat/tests/BehaviorDoubles.h"
#include "game/Characters/Core/InteractionManager.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Characters/Resources/tests/SystemPackLibrary.h"
#include "game/Settings/System/CombatSettings.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/World/KZWorldClock.h"

namespace {

// Stands in for the interaction behaviour, which the behaviours build.
class OfferInteractionStandIn : public TCBehavior {
  TE_CLASS_INFO(OfferInteractionStandIn, TCBehavior, kInteractionBehaviorClassId)
};

// Stands in for the subdued behaviour, which the behaviours build.
class SubduedStandIn : public TSubduedHoldB {
  // In C++ this derives from TSubduedHoldB, but the class info names TCBehavior and its id as the
  // base. The lookup of TCBehavior::kClassId by kind in the first test relies on that link.
  TE_CLASS_INFO_WITH_BASE_ID(SubduedStandIn, TCBehavior, kSubduedBehaviorClassId, TCBehavior::kClassId)
};

// Replaces the presence query with a plain field, so a test can put the entity in any presence
// state without placing it in a world.
class FadeSpy : public TCharacterE {
 public:
  uint32_t GetPresenceFlags() override { return presence; }
  uint32_t presence = kPresenceView;
};

struct Posted {
  int32_t command;
  // Holds a copy of the bytes, because the sender's record need not outlive the call that posts
  // it.
  std::vector<uint8_t> data;
};
// Kept at namespace scope because the hook is a bare function pointer with no room for a context.
// It outlives a test, so a test that reads it has to clear it first.
std::vector<Posted> gPosted;

int32_t RecordCommand(TKZEntity*, int32_t command, const void* data, int32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // A size of 0 gives an empty range even when the data pointer is null, so a command without
  // payload is stored with an empty vector.
  gPosted.push_back({command, std::vector<uint8_t>(bytes, bytes + size)});
  return 0;
}

// A behaviour can sit in the forced list or be the running one, and the queries treat the two
// differently: the list matches the exact class id, while the running one also answers to the id
// of its base class.
TEST(CharacterBehaviorQueries, StackedQueuedAndRunning) {
  TCharacterE character;
  EXPECT_EQ(character.GetBehaviorClassId(), -1);
  EXPECT_FALSE(character.HasBehavior(kInteractionBehaviorClassId));
  // Adopt takes over the reference that new leaves with the creator without adding one; storing
  // the behaviour in the manager then adds the manager's own.
  TERef stacked;
  stacked.Adopt(new OfferInteractionStandIn);
  // Added straight to the list instead of through ForceBehavior, so nothing is selected or started
  // and the behaviour is found there while IsCurrentBehavior stays false.
  character.behaviorManager.forced.Add(stacked.Get());
  EXPECT_TRUE(character.HasBehavior(kInteractionBehaviorClassId)) << "only stacked";
  EXPECT_FALSE(character.HasBehavior(TCBehavior::kClassId)) << "the stacked list is searched by exact class";
  EXPECT_FALSE(character.IsCurrentBehavior(kInteractionBehaviorClassId));
  TERef running;
  running.Adopt(new SubduedStandIn);
  character.behaviorManager.running = running;
  EXPECT_TRUE(character.HasBehavior(TCBehavior::kClassId)) << "the running one by kind";
  EXPECT_TRUE(character.IsCurrentBehavior(kSubduedBehaviorClassId));
  // The query returns a signed number so that -1 can stand for no running behaviour; the unsigned
  // class id needs the cast to compare.
  EXPECT_EQ(character.GetBehaviorClassId(), static_cast<int32_t>(kSubduedBehaviorClassId));
  character.behaviorManager.Clear();
  character.behaviorManager.character = &character;  // Clear forgets its character
}

// Behaviours known to the queries by class id alone.
class FakeAvoidB : public TCBehavior {
  // The id has to be one that IsAvoiding looks for. With another number the queue check in the
  // next test would fail.
  TE_CLASS_INFO(FakeAvoidB, TCBehavior, 0x464076)
};

// A kind of character of its own (as minions are).
class OtherKindE : public TCharacterE {
  // The class id is all that sets this type apart from TCharacterE, and it is enough for
  // ResetBehaviors to leave out the minion magnet.
  TE_CLASS_INFO(OtherKindE, TCharacterE, 0x46fffe)
};

// A living character: bound to its kind with life.
struct Living {
  Living() {
    // An EXPECT, since the ASSERT macros return from the function and cannot be used in a
    // constructor. A failed bind is therefore reported, but the test goes on.
    EXPECT_EQ(character.BindResource(&kind), 0);
    character.lifeTracker.Bind(&kind.lifeValues);
    character.lifeTracker.life = 10.0f;
  }
  // Declared before the character because the character and its life tracker point into it.
  // Members are destroyed in reverse order, so the character goes first.
  TCharacterR kind;
  TCharacterE character;
};

TEST(CharacterBehaviorQueries, BodyPauseResurrectionAndAvoidance) {
  Living living;
  TCharacterE& character = living.character;
  EXPECT_FALSE(character.IsBodyDestroyed()) << "alive";
  EXPECT_TRUE(character.IsNotPaused(0));
  character.flags |= TKZEntity::kFlagPaused;
  EXPECT_FALSE(character.IsNotPaused(0));
  character.flags &= ~TKZEntity::kFlagPaused;
  // Death is set by hand, so no death set-up exists yet. The body check must cope with that and
  // report a whole body.
  character.dead = 1;
  EXPECT_FALSE(character.IsNotPaused(0)) << "dead";
  EXPECT_FALSE(character.IsBodyDestroyed()) << "dead, whole";
  TERef setup;
  setup.Adopt(new TDeadBSetupInfo);
  character.deadSetup = setup;
  // The character shares the set-up object, so each change of deathKind made through the local
  // reference is seen by the next query.
  for (int32_t kind : {8, 16}) {
    setup.As<TDeadBSetupInfo>()->deathKind = kind;
    EXPECT_TRUE(character.IsBodyDestroyed()) << kind;
  }
  // Moves the kind away from 8 and 16 before the state bit is set, so the next result does not
  // lean on either of them.
  setup.As<TDeadBSetupInfo>()->deathKind = 1;
  character.stateFlags |= 0x1000000;
  EXPECT_TRUE(character.IsBodyDestroyed()) << "gibbed";

  EXPECT_FALSE(character.IsBeingResurrected());
  character.resurrectorCount = 1;
  EXPECT_TRUE(character.IsBeingResurrected());

  character.dead = 0;  // behaviours queue on the living
  EXPECT_FALSE(character.IsAvoiding());
  TERef avoid;
  avoid.Adopt(new FakeAvoidB);
  // The behaviour is queued and never started, which shows that IsAvoiding looks at waiting
  // behaviours as well as at the running one.
  character.behaviorManager.QueueBehavior(avoid.As<TCBehavior>());
  EXPECT_TRUE(character.IsAvoiding()) << "waiting in the queue";
  character.behaviorManager.Clear();
  character.behaviorManager.character = &character;  // Clear forgets its character
}

TEST(CharacterBehaviorQueries, StartersCloneAndClear) {
  // While this scope lives, the starters build test doubles. The cast to EnchantedDouble below
  // depends on it.
  behaviordoubles::BehaviorDoublesScope doubles;
  Living living;
  TCharacterE& character = living.character;
  TCharacterE source;
  TCBehavior* enchanted = character.StartEnchanted(&source);
  ASSERT_NE(enchanted, nullptr);
  EXPECT_EQ(static_cast<behaviordoubles::EnchantedDouble*>(enchanted)->source.Get(), &source);
  // Starting a behaviour here means queueing it. The entry counts at once for the duplicate check,
  // so the second StartEnchanted returns null although the first has not run.
  ASSERT_EQ(character.behaviorManager.GetQueueCount(), 1);
  EXPECT_EQ(character.behaviorManager.GetQueueEntry(0).timeToLive, -1) << "no time limit";
  EXPECT_EQ(character.StartEnchanted(&source), nullptr) << "already enchanted";
  EXPECT_TRUE(character.StartHurtingToe(&source));
  EXPECT_FALSE(character.StartHurtingToe(&source)) << "one at a time";

  TERef forcedOne;
  forcedOne.Adopt(new TCBehavior);
  character.behaviorManager.character = &character;
  character.behaviorManager.ForceBehavior(forcedOne.As<TCBehavior>());
  // Forcing also enters the behaviour in the selection list. This is checked first, as otherwise
  // its absence after MarkAsClone would prove nothing.
  ASSERT_TRUE(character.behaviorManager.selection.Contains(forcedOne.As<TCBehavior>()));
  character.MarkAsClone();
  EXPECT_NE(character.stateFlags & 0x2000000u, 0u);
  EXPECT_FALSE(character.behaviorManager.selection.Contains(forcedOne.As<TCBehavior>()))
      << "a clone keeps only the always-candidates";
  // Empties the queue, so the enchanted behaviour no longer blocks a new one. The null result
  // after this therefore comes from the character being dead.
  character.ClearBehaviors();
  EXPECT_EQ(character.behaviorManager.GetQueueCount(), 0);
  character.dead = 1;
  EXPECT_EQ(character.StartEnchanted(&source), nullptr) << "dead";
}

TEST(CharacterBehaviorQueries, APlainCharacterKeepsOneMinionMagnet) {
  Living living;
  TCharacterE& character = living.character;
  // Counts the entries by exact class id. FindLastBehavior would return one magnet whether there
  // were one or several, and so hide a duplicate.
  auto magnets = [](TCharacterE& c) {
    int count = 0;
    for (int32_t i = 0; i < c.behaviorManager.behaviors.GetCount(); ++i)
      count += c.behaviorManager.behaviors.GetItem(i)->GetClassId() == TMinionMagnetB::kClassId ? 1 : 0;
    return count;
  };
  character.ResetBehaviors();
  // The second reset is the real check: it must replace or keep the first magnet, not add another
  // beside it.
  character.ResetBehaviors();
  EXPECT_EQ(magnets(character), 1);
  EXPECT_EQ(character.behaviorManager.FindLastBehavior(TMinionMagnetB::kClassId)->character, &character);
  OtherKindE other;
  // Bound to the same resource as the plain character, so the missing magnet can come from the
  // class alone.
  ASSERT_EQ(other.BindResource(&living.kind), 0);
  other.ResetBehaviors();
  EXPECT_EQ(magnets(other), 0);
  character.ClearBehaviors();
}

// The magnet runs only while its search (every 0.15 s, the first at a drawn
// moment within it) finds a guarding minion; a stop request ends it at once.
TEST(CharacterBehaviorQueries, TheMinionMagnetIsApplicableOnlyWhileAGuardingMinionIsFound) {
  // Static so that the lambda below can read it without a capture; a lambda with captures would
  // not convert to a plain function pointer.
  static TCharacterE* gGuarding = nullptr;
  // The services are shared by the whole process, so the old set is kept and put back at the end
  // for later tests.
  const TCInteractionServices saved = GetInteractionServices();
  Living living;
  TCharacterE guard;
  TMinionMagnetB magnet;
  magnet.Reset(&living.character);
  EXPECT_GE(magnet.checkTimer, 0);
  EXPECT_LT(magnet.checkTimer, TMinionMagnetB::kCheckInterval);
  EXPECT_EQ(magnet.GetPriority(), TMinionMagnetB::kIdlePriority);
  EXPECT_FALSE(magnet.IsApplicable());
  TCInteractionServices services = saved;
  services.guardingMinion = [](TCharacterE*) -> TKZEntity* { return gGuarding; };
  SetInteractionServices(services);
  gGuarding = &guard;
  // Before the first check nothing changes; at it the minion is found.
  magnet.checkTimer = 1000;
  // The timer goes from 1000 to exactly 0, which is not yet due. One more millisecond takes it
  // below 0, the search runs, and the timer restarts at the full interval without carrying over
  // the remainder.
  magnet.UpdatePriority(0, 1000);
  EXPECT_FALSE(magnet.IsApplicable());
  magnet.UpdatePriority(0, 1);
  EXPECT_EQ(magnet.checkTimer, TMinionMagnetB::kCheckInterval);
  EXPECT_EQ(magnet.GetPriority(), TMinionMagnetB::kFoundPriority);
  EXPECT_TRUE(magnet.IsApplicable());
  EXPECT_EQ(magnet.Start(&living.character), 0);
  magnet.RequestStop(nullptr);
  EXPECT_NE(magnet.flags & TCBehavior::kFlagFinished, 0u) << "a stop request ends it at once";
  magnet.Stop();
  // Gone at the next check: back to 16, and a start is refused.
  gGuarding = nullptr;
  // The interval plus 1 is needed for the same reason: the interval alone would leave the timer at
  // 0 and the old result in force.
  magnet.UpdatePriority(0, TMinionMagnetB::kCheckInterval + 1);
  EXPECT_EQ(magnet.GetPriority(), TMinionMagnetB::kIdlePriority);
  EXPECT_FALSE(magnet.IsApplicable());
  EXPECT_EQ(magnet.Start(&living.character), -1);
  magnet.Stop();
  SetInteractionServices(saved);
}

// Asking for 0 means a spell of any kind, but one must be held: it is false with empty hands and
// true with the stub of kind 3. Other numbers must match the held spell, so 3 succeeds and 4
// fails.
TEST(CharacterBehaviorQueries, MinionSpellsByKind) {
  TCharacterE character;
  EXPECT_FALSE(character.HasMinionSpell(0));
  TERef spell;
  spell.Adopt(new testsupport::MinionSpellStub(3));
  character.holdingSpell = spell;
  const struct {
    int32_t asked;
    bool has;
  } cases[] = {{0, true}, {3, true}, {4, false}};
  for (const auto& c : cases) EXPECT_EQ(character.HasMinionSpell(c.asked), c.has) << c.asked;
  character.holdingSpell.ReleaseRef();
}

// The bar's colours follow the relation to the player's character, from the
// game's task colours; its fourth word is 0 when that character could
// attach from where it stands.
TEST(CharacterOffers, TheStatusBarShowsTheRelationToThePlayersCharacter) {
  RegisterEntityClasses();
  RegisterCharacterClasses();
  characterstest::SystemPackLibrary game;
  ASSERT_TRUE(game.ready);
  TSystemResourcePack* pack = game.pack;
  // Two different colours, so the record shows which relation was chosen; a neutral relation must
  // leave both words at 0.
  pack->GetTaskColorSettings().colours[TTaskColorsRS::kFriendly] = 0x00ff00;
  pack->GetTaskColorSettings().colours[TTaskColorsRS::kAttack] = 0xff0000;

  TAttachTrackerR tracker;
  auto* point = new TAttachPoint;
  tracker.points.Add(point);
  // The list holds its own reference after Add, so the creator's is given up and the list becomes
  // the sole owner. The prop and the volume below follow the same pattern.
  point->Release();
  auto* prop = new TATRAttachPointProp;
  tracker.props.Add(prop);
  prop->Release();
  auto* volume = new TAttachTrackerVolumeR;
  volume->volume.weakSpot.SetRange(60.0f);
  tracker.volumes.volumes.Add(volume);
  volume->Release();

  Living living;
  living.kind.SetLibrary(game.library);
  TCharacterE& character = living.character;
  character.worldTransform.position = {0.0f, 0.0f, 0.0f};
  TAttachPlacement placement;
  ASSERT_EQ(character.attachParent.Bind(&character, &tracker, &placement), 0);
  // The direction is read from the bound volume instead of being assumed. As the character stands
  // at the origin, facing times 3 is a point in front of it and facing times -3 one behind.
  const TEVector3 facing = character.attachParent.GetVolumeInstance(0)->direction;

  TERef sides[2], groups[2];
  for (int i = 0; i < 2; ++i) {
    sides[i].Adopt(new TSideE);
    // The sides get the ids 1 and 2. Relations are stored by the id of the other side, which is
    // why the loop below sets the relation for 2.
    sides[i].As<TSideE>()->id = i + 1;
    groups[i].Adopt(new TGroupE);
  }
  TCharacterE hero;
  character.group = groups[0];
  hero.group = groups[1];
  // The status bar is asked with a group, and the character it measures against is that group's
  // leader.
  groups[1].As<TGroupE>()->leader = &hero;
  groups[0].As<TGroupE>()->side = sides[0];

  struct Case {
    const char* what;
    int side;           // the player's side: 0 the character's own, 1 another
    int relation;       // the character's side towards another: -1 none stored (hostile)
    float along;        // where the hero stands along the facing direction
    int32_t colour;     // 0: untouched
    int32_t fourth;
  };
  // Row one puts both groups on side 1: friendly colour, and 0 for a hero in front. Row two uses
  // side 2 with no relation, which counts as hostile, and the hero behind gives -1. In row three
  // relation 0 is neutral, so the colours stay 0 while the place in front still gives 0.
  const Case cases[] = {
      {"same side, in front", 0, -1, 3.0f, 0x00ff00, 0},
      {"another side, behind", 1, -1, -3.0f, 0xff0000, -1},
      {"a neutral side", 1, 0, 3.0f, 0, 0},
  };
  for (const Case& c : cases) {
    groups[1].As<TGroupE>()->side = sides[c.side];
    // Emptied on each turn, so a relation stored for one row cannot decide the next.
    sides[0].As<TSideE>()->relations.SetCount(0);
    if (c.relation >= 0) sides[0].As<TSideE>()->relations.SetRelation(2, static_cast<uint8_t>(c.relation));
    hero.worldTransform.position = {facing.x * c.along, facing.y * c.along, facing.z * c.along};
    StatusBarRecord record;
    EXPECT_EQ(character.GetStatusBarInfo(&record, groups[1].Get()), 0) << c.what;
    EXPECT_EQ(record.settingsWord[0], c.colour) << c.what;
    EXPECT_EQ(record.settingsWord[1], c.colour) << c.what;
    EXPECT_EQ(record.minusOne, c.fourth) << c.what;
  }
  StatusBarRecord alone;
  EXPECT_EQ(character.GetStatusBarInfo(&alone, nullptr), 0);
  EXPECT_EQ(alone.minusOne, -1) << "no player: nothing";
  EXPECT_EQ(alone.settingsWord[0], 0);

  // The links are undone by hand because they lead to objects on this stack frame, such as the
  // hero, the tracker and the kind.
  groups[1].As<TGroupE>()->leader = nullptr;
  for (TERef& group : groups) group.As<TGroupE>()->side.ReleaseRef();
  character.group = nullptr;
  hero.group = nullptr;
  character.attachParent.Unbind();
  living.kind.SetLibrary(nullptr);
}

TEST(CharacterOffers, TasksAGroupMayGive) {
  TCharacterR kind;
  kind.task.spawnRadius = 3.0f;
  kind.task.sweepEnabled = 0;
  TCharacterE friendLeader, enemyLeader;
  TCharacterE character;
  ASSERT_EQ(character.BindResource(&kind), 0);
  character.lifeTracker.Bind(&kind.lifeValues);
  character.lifeTracker.life = 10.0f;
  character.flags |= TKZEntity::kFlagActive;
  TERef mineHeld, theirsHeld;
  mineHeld.Adopt(new TGroupE);
  theirsHeld.Adopt(new TGroupE);
  auto* mine = mineHeld.As<TGroupE>();
  auto* theirs = theirsHeld.As<TGroupE>();
  character.group = mine;
  mine->leader = &friendLeader;
  theirs->leader = &enemyLeader;
  character.hostileSides.SetCount(0);

  TCharacterE::TaskDetail detail;
  TCharacterE::TaskRequest request;
  request.group = theirs;
  // No relation stored counts as hostile: the attack task.
  ASSERT_EQ(character.QueryComponentInteraction(request, &detail), 0);
  EXPECT_EQ(detail.interaction, 4);
  EXPECT_EQ(detail.spawnRadius, 3.0f);
  EXPECT_EQ(detail.sweepEnabled, 0);
  // This one state bit changes the offered task from 4 to 41; the request and the relation stay as
  // they were.
  character.stateFlags |= 0x200;
  ASSERT_EQ(character.QueryComponentInteraction(request, &detail), 0);
  EXPECT_EQ(detail.interaction, 41);
  // Each refusing state is set alone and taken back before the next, so every -1 below has a
  // single cause.
  character.vanishCount = 1;
  EXPECT_EQ(character.QueryComponentInteraction(request, &detail), -1) << "warping";
  character.vanishCount = 0;
  character.dead = 1;
  EXPECT_EQ(character.QueryComponentInteraction(request, &detail), -1) << "a plain character offers no resurrection";
  character.dead = 0;
  character.freezeCount = 1;
  EXPECT_EQ(character.QueryComponentInteraction(request, &detail), -1) << "held";
  character.freezeCount = 0;
  mine->leader = nullptr;
  theirs->leader = nullptr;
  character.group = nullptr;
}

TEST(CharacterSmallServices, ScaleSeedStaysBelow255) {
  TCharacterR kind;
  TCharacterE character;
  ASSERT_EQ(character.BindResource(&kind), 0);
  // Starts from a value other than 0, so the 0 expected next must have been written by the call.
  character.scaleSeed = 9;
  character.RandomizeScaleSeed();
  EXPECT_EQ(character.scaleSeed, 0) << "equal bounds";
  // Raising the upper bound alone opens a range to draw from. The draws are random, so the loop
  // checks the limit of 254 and no particular value.
  kind.scaleMax = 2.0f;
  for (int i = 0; i < 200; ++i) {
    character.RandomizeScaleSeed();
    EXPECT_LE(character.scaleSeed, 254);
  }
}

TEST(CharacterSmallServices, SwapResourceNeverKeepsTheOldAppearance) {
  TCharacterR oldKind;
  TCharacterR newKind;
  TCharacterE character;
  ASSERT_EQ(character.BindResource(&oldKind), 0);
  TERef look;
  look.Adopt(new TCAppearance);
  character.appearance = look;
  character.appearanceId = 3;
  // Swapping to the resource already in use must return early; going through the swap would reset
  // the id, as the second swap shows.
  character.SwapResource(&oldKind);
  EXPECT_EQ(character.appearanceId, 3) << "the current resource: nothing";
  // No default appearance in the new resource: neither the id nor the
  // pointer into the old resource stays.
  character.SwapResource(&newKind);
  EXPECT_EQ(character.resource, &newKind);
  EXPECT_EQ(character.appearanceId, -1);
  EXPECT_EQ(character.appearance.Get(), nullptr);
  // The count was 1 after Adopt and 2 once the character shared the appearance. Back at 1, the
  // character has released its reference and the local one is the last.
  EXPECT_EQ(look->GetRefCount(), 1);
}

TEST(CharacterSmallServices, ImageFadesNeedAViewOrThePresence) {
  TKZWorldClockHooks hooks = GetWorldClockHooks();
  // The hooks are global. The set is copied, one entry is replaced, and the saved copy is restored
  // at the end so that later tests do not post into gPosted.
  const TKZWorldClockHooks saved = hooks;
  hooks.postEntityCommand = &RecordCommand;
  SetWorldClockHooks(&hooks);
  gPosted.clear();
  FadeSpy entity;
  EXPECT_EQ(FadeEntityImage(&entity, -5, 0.25f), 0);
  EXPECT_EQ(PostImageFade(&entity, nullptr), 0);
  ASSERT_EQ(gPosted.size(), 2u);
  EXPECT_EQ(gPosted[0].command, 8206);
  ASSERT_EQ(gPosted[0].data.size(), sizeof(TObserverFadeRecord));
  TObserverFadeRecord sent;
  // Copied out with memcpy because the byte vector holds raw bytes, not a record object that could
  // be read through a cast.
  std::memcpy(&sent, gPosted[0].data.data(), sizeof(sent));
  EXPECT_EQ(sent.force, 0);
  EXPECT_EQ(sent.duration, 0) << "a negative duration is sent as 0";
  EXPECT_EQ(sent.hostile, 0.25f);
  EXPECT_EQ(gPosted[1].command, 8212);
  EXPECT_TRUE(gPosted[1].data.empty());
  // The view bit is still set, yet the added placed bit is enough for refusal: without a view the
  // presence must equal kPresenceView exactly.
  entity.presence = TKZEntity::kPresencePlaced | TKZEntity::kPresenceView;
  EXPECT_EQ(PostImageFade(&entity, nullptr), -1) << "no view and not the view presence alone";
  // The count is unchanged, so the refused fade returned before anything was posted.
  EXPECT_EQ(gPosted.size(), 2u);
  SetWorldClockHooks(&saved);
}

}  // namespace
