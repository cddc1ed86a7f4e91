// A character's death on the world's ground: the kinds and their states,
// the death action and the corpse, the removal from inside the behaviour,
// the revive, the only interruption it allows, a minion going home to the
// tower (stored once, or left dead when the tower refuses).
#include <gtest/gtest.h>

#include <vector>

#include "game/Behaviors/Core/BehaviorPlayerServices.h"
#include "game/Behaviors/Core/BehaviorWorldServices.h"
#include "game/Behaviors/Core/DeadBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Core/DeathBehaviorStep.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/tests/StarterFakes.h"
#include "kz/World/KZWorldClock.h"

namespace deadtest {

using behaviorworld::BehaviorWorldFixture;
using startertest::FakeResource;

constexpr uint32_t kDeadAR = 0x464413, kDeadAE = 0x464414;
constexpr uint32_t kFallAR = 0x464439, kFallAE = 0x464440;
constexpr int64_t kDeathLength = 1200000;

// The death action with an animation of its own length.
class TimedDead : public FakeResource<kDeadAR, kDeadAE> {
 public:
  int64_t GetAnimationDuration() override { return kDeathLength; }
};

// The minion resurrection behaviour, known by its class.
class ResurrectedStandIn : public TCBehavior {
  TE_CLASS_INFO(ResurrectedStandIn, TCBehavior, 0x4640dd)
};

// A player's group as the dead behaviour tells it apart.
class PlayerGroup : public TGroupE {
 public:
  bool IsPlayerGroup() const override { return true; }
};

struct Seen {
  std::vector<int32_t> reports;
  int32_t stores = 0;
  int32_t storeAnswer = 0;
  bool unlocked = true;
  TDeadB* reenter = nullptr;
};
Seen g_seen;

// The image commands the bodies post: command and the record's floats.
struct Posted {
  int32_t command;
  std::vector<float> words;
};
std::vector<Posted> g_posted;
int32_t RecordPost(TKZEntity*, int32_t command, const void* data, int32_t size) {
  Posted posted{command, {}};
  if (data && size > 0) {
    const auto* words = static_cast<const float*>(data);
    posted.words.assign(words, words + size / static_cast<int32_t>(sizeof(float)));
  }
  g_posted.push_back(posted);
  return 0;
}

class Death : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    g_seen = Seen{};
    savedPlayers = GetBehaviorPlayerServices();
    TBehaviorPlayerServices players;
    players.minionTypeUnlocked = [](TKZEntity*, int32_t) { return g_seen.unlocked; };
    players.storeMinion = [](TKZEntity*, TCharacterE*) {
      ++g_seen.stores;
      // The store reaches the behaviour again (a tower taking the body in).
      if (g_seen.reenter) g_seen.reenter->EnterCorpse();
      return g_seen.storeAnswer;
    };
    players.reportDeadMinion = [](TKZEntity*, TCharacterE*, int32_t kind, TKZEntity*) {
      g_seen.reports.push_back(kind);
    };
    SetBehaviorPlayerServices(players);
    TERef dead;
    dead.Adopt(new TimedDead());
    kind.actionList.Add(dead.Get());
    ASSERT_EQ(kind.ResolveLinks(), 0);
    behaviorworld::ListInDefaultSet(&kind, dead.As<TCActionR>()->actionId);
    // A kind without a death action that can fall.
    TERef fall;
    fall.Adopt(new FakeResource<kFallAR, kFallAE>());
    bare.actionList.Add(fall.Get());
    ASSERT_EQ(bare.ResolveLinks(), 0);
    behaviorworld::ListInDefaultSet(&bare, fall.As<TCActionR>()->actionId);
    group.Adopt(new TGroupE);
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(group.As<TGroupE>()), 0);
  }
  void TearDown() override {
    SetBehaviorPlayerServices(savedPlayers);
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->actionControl.Reset();
      c->behaviorManager.Clear();
      c->behaviorManager.character = c;
    }
    ReleaseCharacters();
    BehaviorWorldFixture::TearDown();
    kind.ReleaseLinks();
    bare.ReleaseLinks();
  }
  // A dead character of the type with a set-up of the kind.
  template <class T = TCharacterE>
  T* Dead(int32_t deathKind, bool quiet = false, bool revive = false, TCharacterR* of = nullptr) {
    T* c = PlaceKind<T>(of ? of : &kind, 20, 20);
    c->flags |= TKZEntity::kFlagActive;
    group.As<TGroupE>()->AddMember(c);
    c->dead = 1;
    c->stateFlags |= TCharacterE::kStateDead;
    c->lifeTracker.life = 0.0f;
    EXPECT_EQ(c->PrepareDeathSetup(deathKind, quiet, revive, nullptr), 0);
    return c;
  }
  TDeadB* Behavior(TCharacterE* c) {
    made.emplace_back();
    TECreateObject<TDeadB>(made.back());
    auto* b = made.back().As<TDeadB>();
    b->setup = c->deadSetup;
    b->Reset(c);
    return b;
  }

  TCharacterR kind;
  TCharacterR bare;
  TERef group;
  std::vector<TERef> made;
  TBehaviorPlayerServices savedPlayers;
};

// Kind 8 plays no death action and waits no corpse time; 16 and 32 wait
// for their action, 64 falls; the others die with their action.
TEST_F(Death, TheKindsAsOneTable) {
  const struct {
    int32_t kind;
    int32_t state;
    bool action;
  } rows[] = {{1, TDeadB::kDying, true},   {8, TDeadB::kDying, false},  {16, TDeadB::kWaiting, true},
              {32, TDeadB::kWaiting, true}, {64, TDeadB::kFalling, true}, {4, TDeadB::kDying, true}};
  for (const auto& row : rows) {
    TCharacterE* c = Dead(row.kind);
    TDeadB* b = Behavior(c);
    ASSERT_EQ(b->Start(c), 0) << row.kind;
    EXPECT_EQ(b->deadState, row.state) << row.kind;
    EXPECT_EQ(b->actionId >= 0, row.action) << row.kind;
    EXPECT_EQ(b->AllowsCorpseUse(), row.state == TDeadB::kDying) << row.kind;
    if (row.kind == 8) {
      b->Update(0, 33333);
      EXPECT_EQ(b->deadState, TDeadB::kDone) << "no corpse wait";
      EXPECT_EQ(c->manager, nullptr) << "removed at once";
    }
  }
  TCharacterE* q = Dead(1, true);
  TDeadB* quiet = Behavior(q);
  ASSERT_EQ(quiet->Start(q), 0);
  EXPECT_LT(quiet->actionId, 0) << "a quiet death plays no death action";
}

// The death action's end and the corpse time bring the corpse; the body is
// removed once the wait is over, from inside the behaviour's own update
// run by the manager, with only the world holding the character.
TEST_F(Death, ThroughTheCorpseToRemovalInsideItsOwnUpdate) {
  TCharacterE* c = Dead(1);
  // The character's own death step makes it by its class with the set-up.
  c->EnsureDeathBehavior();
  ASSERT_EQ(c->behaviorManager.GetQueueCount(), 1);
  TERef behavior(c->behaviorManager.GetQueueEntry(0).behavior.Get());
  ASSERT_TRUE(behavior.As<TDeadB>());
  EXPECT_EQ(behavior.As<TDeadB>()->setup.Get(), c->deadSetup.Get());
  // The world alone keeps the character from here on.
  world.GetEntityManager().GetEntityOctree().RemoveEntity(c);
  for (size_t i = 0; i < held.size(); ++i)
    if (held[i].Get() == c) {
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  int64_t now = 0;
  constexpr int64_t kStep = 33333;
  auto* b = behavior.As<TDeadB>();
  TERef keepBehavior(b);
  for (int32_t tick = 0; tick < 10 && b->deadState != TDeadB::kDying; ++tick, now += kStep) {
    c->localTime = now;
    c->behaviorManager.Update(now, kStep);
  }
  ASSERT_EQ(b->deadState, TDeadB::kDying);
  ASSERT_GE(b->actionId, 0);
  EXPECT_EQ(b->GetRunningPriority(), 96);
  TCBehaviorEvent ended;
  ended.kind = TCBehaviorEvent::kActionSucceeded;
  ended.actionId = b->actionId;
  b->HandleEvent(ended);
  c->localTime = now;
  c->behaviorManager.Update(now, kStep);
  EXPECT_EQ(b->deadState, TDeadB::kCorpse);
  EXPECT_NE(c->stateFlags & TDeadB::kStateDeathRecorded, 0u);
  const int64_t end = b->corpseEnd;
  EXPECT_EQ(end, now + kDeathLength + 1000000) << "the death animation's length and a second";
  EXPECT_EQ(c->deathTime, now);
  const int32_t id = c->id;
  TKZEntityManager& entities = world.GetEntityManager();
  // Stepped as the world steps it, until the world lets it go (nothing of
  // it is touched afterwards).
  for (int32_t tick = 0; tick < 120 && entities.FindEntityById(id); ++tick) {
    now += kStep;
    c->localTime = now;
    c->behaviorManager.Update(now, kStep);
  }
  EXPECT_EQ(entities.FindEntityById(id), nullptr) << "removed from the world";
  EXPECT_GE(now, end);
  EXPECT_EQ(b->deadState, TDeadB::kDone);
}

// Only a minion resurrection interrupts dying; a revive death gets up at
// half its life and ends.
TEST_F(Death, OnlyAResurrectionInterruptsAndAReviveGetsUpAtHalfLife) {
  TCharacterE* c = Dead(1);
  TDeadB* b = Behavior(c);
  ASSERT_EQ(b->Start(c), 0);
  TCBehavior other;
  b->RequestStop(&other);
  b->RequestStop(nullptr);
  EXPECT_EQ(b->flags & TCBehavior::kFlagStopRequested, 0) << "ignored";
  ResurrectedStandIn resurrected;
  b->RequestStop(&resurrected);
  EXPECT_NE(b->flags & TCBehavior::kFlagStopRequested, 0);
  b->Update(0, 33333);
  EXPECT_NE(b->flags & TCBehavior::kFlagFinished, 0u);

  kind.lifeValues.maximumLife = 10.0f;
  TCharacterE* r = Dead(16, false, true);
  r->lifeTracker.maximumLife = 10.0f;
  TDeadB* revive = Behavior(r);
  ASSERT_EQ(revive->Start(r), 0);
  ASSERT_EQ(revive->deadState, TDeadB::kWaiting);
  TCBehaviorEvent ended;
  ended.kind = TCBehaviorEvent::kActionSucceeded;
  ended.actionId = revive->actionId;
  revive->HandleEvent(ended);
  EXPECT_EQ(revive->deadState, TDeadB::kDone);
  EXPECT_NE(revive->flags & TCBehavior::kFlagFinished, 0u);
  EXPECT_FALSE(r->IsDead());
  EXPECT_FLOAT_EQ(r->lifeTracker.life, 5.0f);
}

// A minion going home (kind 32) of an unlocked type is stored once, even
// when the store reaches the behaviour again; a refused store leaves it
// dead in the world; a locked type is not offered.
TEST_F(Death, AMinionGoingHomeIsStoredOnce) {
  TMinionE* m = Dead<TMinionE>(32);
  TDeadB* b = Behavior(m);
  ASSERT_EQ(b->Start(m), 0);
  g_seen.reenter = b;
  TCBehaviorEvent ended;
  ended.kind = TCBehaviorEvent::kActionSucceeded;
  ended.actionId = b->actionId;
  b->HandleEvent(ended);
  b->HandleEvent(ended);
  EXPECT_EQ(g_seen.stores, 1);
  EXPECT_EQ(b->deadState, TDeadB::kCorpse);

  g_seen = Seen{};
  g_seen.storeAnswer = -1;
  TMinionE* refused = Dead<TMinionE>(32);
  TDeadB* r = Behavior(refused);
  ASSERT_EQ(r->Start(refused), 0);
  ended.actionId = r->actionId;
  r->HandleEvent(ended);
  EXPECT_EQ(g_seen.stores, 1);
  EXPECT_TRUE(refused->IsDead());
  EXPECT_NE(refused->manager, nullptr) << "left in the world";

  g_seen = Seen{};
  g_seen.unlocked = false;
  TMinionE* locked = Dead<TMinionE>(32);
  TDeadB* l = Behavior(locked);
  ASSERT_EQ(l->Start(locked), 0);
  ended.actionId = l->actionId;
  l->HandleEvent(ended);
  EXPECT_EQ(g_seen.stores, 0);
}

// A player's minion is reported dead with its kind; a character of a
// player's group that is no minion is not.
TEST_F(Death, APlayersMinionIsReportedDead) {
  TERef players;
  players.Adopt(new PlayerGroup);
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(players.As<TGroupE>()), 0);
  TMinionE* m = Dead<TMinionE>(1);
  group.As<TGroupE>()->RemoveMember(m);
  players.As<TGroupE>()->AddMember(m);
  TCharacterE* c = Dead(1);
  group.As<TGroupE>()->RemoveMember(c);
  players.As<TGroupE>()->AddMember(c);
  for (TCharacterE* dying : {static_cast<TCharacterE*>(m), c}) {
    TDeadB* b = Behavior(dying);
    ASSERT_EQ(b->Start(dying), 0);
    b->EnterCorpse();
  }
  EXPECT_EQ(g_seen.reports, (std::vector<int32_t>{1})) << "the minion only";
  players.As<TGroupE>()->RemoveMember(m);
  players.As<TGroupE>()->RemoveMember(c);
}

// The times: the corpse time from "Dead Fade Moment" (0 without game
// settings when unset); a quiet body's from "Gib Delay" (-1 its death
// action's length, 0 and anything else below 0 or no number: none).
TEST_F(Death, CorpseAndDeathAnimationTimesFromTheResource) {
  const struct {
    bool quiet;
    float fadeMoment;
    float gibDelay;
    int64_t corpse;
  } rows[] = {{false, 2.5f, 0.0f, 2500000},    {false, -1.0f, 3.0f, 0},        {false, 0.0f, 3.0f, 0},
              {true, 2.5f, 0.75f, 750000},      {true, 2.5f, -1.0f, kDeathLength}, {true, 2.5f, 0.0f, 0},
              {true, 2.5f, -3.0f, 0},           {true, 2.5f, __builtin_nanf(""), 0}};
  for (const auto& row : rows) {
    kind.deadFadeMoment = row.fadeMoment;
    kind.gibDelay = row.gibDelay;
    TCharacterE* c = Dead(1, row.quiet);
    TDeadB* b = Behavior(c);
    ASSERT_EQ(b->Start(c), 0);
    EXPECT_EQ(b->corpseEnd - b->GetCurrentTime(), row.corpse) << row.quiet << " " << row.fadeMoment << " " << row.gibDelay;
  }
}

// The corpse waits by kind: a burst fires the death event 52 and waits a
// quarter second, kinds 4 and 8 no animation, a quiet body no second.
TEST_F(Death, TheCorpseWaitByKindAndTheBurstsEvent) {
  const struct {
    int32_t kind;
    bool quiet;
    int64_t wait;
    int32_t events;
  } rows[] = {{16, false, 250000 + 1000000, 1}, {4, false, 1000000, 0}, {1, false, kDeathLength + 1000000, 0},
              {1, true, 0, 0},                  {16, true, 250000, 1}};
  for (const auto& row : rows) {
    TCharacterE* c = Dead(row.kind, row.quiet);
    TDeadB* b = Behavior(c);
    ASSERT_EQ(b->Start(c), 0);
    const size_t before = c->multimedia.events.size();
    b->EnterCorpse();
    EXPECT_EQ(b->corpseEnd - b->GetCurrentTime(), row.wait) << row.kind << " " << row.quiet;
    int32_t fired = 0;
    for (size_t i = before; i < c->multimedia.events.size(); ++i) fired += c->multimedia.events[i].id == 52;
    EXPECT_EQ(fired, row.events) << row.kind;
    EXPECT_NE(c->stateFlags & TCharacterE::kStateDeathFade, 0u) << "the death time recorded";
  }
}

// A dead body protected from dying still takes its death behaviour after
// its corpse is done; an unprotected one does not.
TEST_F(Death, ProtectionFromDyingKeepsItApplicable) {
  TCharacterE* c = Dead(1);
  TDeadB* b = Behavior(c);
  c->stateFlags |= TDeadB::kStateCorpseDone;
  EXPECT_FALSE(b->IsApplicable());
  c->lifeTracker.protectionCount = 1;
  EXPECT_TRUE(b->IsApplicable());
  c->lifeTracker.protectionCount = 0;
  c->lifeTracker.invulnerable = 1;
  EXPECT_TRUE(b->IsApplicable());
}

// A body whose kind has no death action falls over backwards once, and the
// fall's end brings the corpse; a player's character does not fall; the
// start marks the dead body as carrying no riders.
TEST_F(Death, WithoutADeathActionTheBodyFallsBackOnce) {
  TCharacterE* c = Dead(16, false, false, &bare);
  c->stateFlags &= ~TCharacterE::kStateNoAttachPoint;
  TDeadB* b = Behavior(c);
  ASSERT_EQ(b->Start(c), 0);
  EXPECT_NE(c->stateFlags & TCharacterE::kStateNoAttachPoint, 0u) << "no riders on a dead body";
  EXPECT_LT(b->actionId, 0);
  b->Update(0, 33333);
  ASSERT_GE(b->actionId, 0) << "the fall stands in for the death action";
  EXPECT_TRUE(c->IsActionRunning(kFallAE));
  const int32_t fall = b->actionId;
  b->Update(0, 33333);
  EXPECT_EQ(b->actionId, fall) << "once";
  TCBehaviorEvent ended;
  ended.kind = TCBehaviorEvent::kActionSucceeded;
  ended.actionId = fall;
  b->HandleEvent(ended);
  EXPECT_EQ(b->deadState, TDeadB::kCorpse);

  TCharacterE* player = Dead(16, false, false, &bare);
  player->stateFlags |= TCharacterE::kStateControlled;
  TDeadB* p = Behavior(player);
  ASSERT_EQ(p->Start(player), 0);
  p->Update(0, 33333);
  EXPECT_LT(p->actionId, 0) << "a player's character lies where it dies";
}

// The shattered body (kind 64) enters the corpse and drops once it is not
// attached; an avatar's finished corpse waits while the match's rules hold
// it, then is done.
TEST_F(Death, TheShatteredBodyDropsAndAHeldAvatarWaits) {
  TCharacterE* c = Dead(64, false, false, &bare);
  c->stateFlags |= TDeadB::kStateAttached;
  TDeadB* b = Behavior(c);
  ASSERT_EQ(b->Start(c), 0);
  b->Update(0, 33333);
  EXPECT_EQ(b->deadState, TDeadB::kFalling) << "held while attached";
  c->stateFlags &= ~TDeadB::kStateAttached;
  b->Update(0, 33333);
  EXPECT_EQ(b->deadState, TDeadB::kCorpse);
  EXPECT_TRUE(c->IsActionRunning(kFallAE)) << "dropped";

  static bool held = true;
  TBehaviorPlayerServices players = GetBehaviorPlayerServices();
  players.respawnHeld = [](TCharacterE*) { return held; };
  SetBehaviorPlayerServices(players);
  TAvatarE* avatar = Dead<TAvatarE>(8);
  avatar->stateFlags |= TCharacterE::kStateControlled;
  TDeadB* a = Behavior(avatar);
  ASSERT_EQ(a->Start(avatar), 0);
  a->Update(0, 33333);
  EXPECT_EQ(a->deadState, TDeadB::kWaitingForRules);
  EXPECT_NE(avatar->manager, nullptr) << "a player's body stays";
  a->Update(0, 33333);
  EXPECT_EQ(a->deadState, TDeadB::kWaitingForRules);
  held = false;
  a->Update(0, 33333);
  EXPECT_EQ(a->deadState, TDeadB::kDone);
}

// The formation hears of the death once, however often the behaviour
// starts; a character in state 1 or 2 (not the avatar) plays no death
// action and does not fall back either.
TEST_F(Death, TheFormationHearsOnceAndAStateOneOrTwoBodyPlaysNoAction) {
  static int32_t told = 0;
  told = 0;
  const TBehaviorFormationServices saved = GetBehaviorFormationServices();
  TBehaviorFormationServices formation = saved;
  formation.memberDied = [](TGroupE*, TCharacterE*) { ++told; };
  SetBehaviorFormationServices(formation);
  TCharacterE* c = Dead(1);
  TDeadB* b = Behavior(c);
  ASSERT_EQ(b->Start(c), 0);
  ASSERT_GE(b->actionId, 0);
  ASSERT_EQ(b->Start(c), 0);
  EXPECT_EQ(told, 1);
  SetBehaviorFormationServices(saved);
  for (TCharacterR* of : {&kind, &bare})
    for (int32_t state : {1, 2}) {
      TCharacterE* busy = Dead(1, false, false, of);
      busy->characterState = state;
      TDeadB* quietly = Behavior(busy);
      ASSERT_EQ(quietly->Start(busy), 0);
      quietly->Update(0, 33333);
      EXPECT_LT(quietly->actionId, 0) << state;
      EXPECT_FALSE(busy->IsActionRunning(kFallAE)) << state;
    }
  // A kind without a death action: a quiet body's -1 death animation time
  // is none.
  bare.gibDelay = -1.0f;
  TCharacterE* gibbed = Dead(1, true, false, &bare);
  TDeadB* g = Behavior(gibbed);
  ASSERT_EQ(g->Start(gibbed), 0);
  EXPECT_EQ(g->corpseEnd, g->GetCurrentTime());
  TCharacterE* plain = Dead(1);
  plain->characterState = 3;
  TDeadB* acting = Behavior(plain);
  ASSERT_EQ(acting->Start(plain), 0);
  EXPECT_GE(acting->actionId, 0) << "other states play it";
}

// The shattered body is put on the node under it before it drops.
TEST_F(Death, TheShatteredBodyLandsOnTheNodeUnderIt) {
  TCharacterE* c = Dead(64, false, false, &bare);
  const TKZNode under = c->GetNode();
  TKZNode away = under;
  away.x += 30;
  c->SetNode(away);
  ASSERT_NE(c->GetNode(), under);
  TDeadB* b = Behavior(c);
  ASSERT_EQ(b->Start(c), 0);
  b->Update(0, 33333);
  EXPECT_EQ(c->GetNode(), under);
}

// A revived body stands in the normal state again; the match's respawn
// rules hold an avatar's corpse only, never another player's character.
TEST_F(Death, AReviveResetsTheStateAndOnlyAnAvatarWaitsForTheRules) {
  TCharacterE* r = Dead(8, false, true);
  r->lifeTracker.maximumLife = 10.0f;
  r->characterState = 3;
  TDeadB* revive = Behavior(r);
  ASSERT_EQ(revive->Start(r), 0);
  revive->Update(0, 33333);
  EXPECT_EQ(revive->deadState, TDeadB::kDone);
  EXPECT_EQ(r->characterState, 0);

  TBehaviorPlayerServices players = GetBehaviorPlayerServices();
  players.respawnHeld = [](TCharacterE*) { return true; };
  SetBehaviorPlayerServices(players);
  TCharacterE* player = Dead(8);
  player->stateFlags |= TCharacterE::kStateControlled;
  TDeadB* b = Behavior(player);
  ASSERT_EQ(b->Start(player), 0);
  b->Update(0, 33333);
  EXPECT_EQ(b->deadState, TDeadB::kDone) << "no avatar";
}

// A quiet body's image gets the corpse command once its corpse is over:
// with the killing hit's place and push when the death kept them (the
// image reads the push as the fourth to sixth floats), else bare.
TEST_F(Death, AQuietDeathPostsTheCorpseCommandWithTheHitsTransform) {
  const TKZWorldClockHooks kept = GetWorldClockHooks();
  TKZWorldClockHooks recording = kept;
  recording.postEntityCommand = &RecordPost;
  SetWorldClockHooks(&recording);
  g_posted.clear();
  const struct {
    bool quiet;
    bool hit;
  } rows[] = {{true, true}, {true, false}, {false, true}};
  for (const auto& row : rows) {
    TCharacterE* c = Dead(8, row.quiet);
    c->CreateView(c->view);
    ASSERT_TRUE(c->view);
    if (row.hit) {
      auto* setup = c->deadSetup.As<TDeadBSetupInfo>();
      setup->impactPosition = {1.0f, 2.0f, 3.0f};
      setup->impactDirection = {0.0f, 0.6f, 0.8f};
    }
    TDeadB* b = Behavior(c);
    ASSERT_EQ(b->Start(c), 0);
    const size_t before = g_posted.size();
    b->Update(0, 33333);
    ASSERT_EQ(b->deadState, TDeadB::kDone);
    std::vector<Posted> corpse;
    for (size_t i = before; i < g_posted.size(); ++i)
      if (g_posted[i].command == TDeadB::kCorpseCommand) corpse.push_back(g_posted[i]);
    if (!row.quiet) {
      EXPECT_TRUE(corpse.empty()) << "only a quiet body";
    } else {
      ASSERT_EQ(corpse.size(), 1u) << row.hit;
      if (row.hit)
        EXPECT_EQ(corpse[0].words, (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f, 0.6f, 0.8f}));
      else
        EXPECT_TRUE(corpse[0].words.empty());
    }
    c->view.ReleaseRef();
  }
  SetWorldClockHooks(&kept);
}

// A dead non-minion's manager picks nothing while the body lies dead, and
// picks again once the death behaviour stops (a revive); a dead minion's
// keeps picking, for its resurrection.
TEST_F(Death, ADeadNonMinionPicksNothingUntilTheBehaviourStops) {
  kind.lifeValues.maximumLife = 10.0f;
  TCharacterE* c = Dead(16, false, true);
  c->lifeTracker.maximumLife = 10.0f;
  c->EnsureDeathBehavior();
  int64_t now = 0;
  constexpr int64_t kStep = 33333;
  c->behaviorManager.Update(now, kStep);
  auto* b = c->behaviorManager.GetRunning() ? dynamic_cast<TDeadB*>(c->behaviorManager.GetRunning()) : nullptr;
  ASSERT_NE(b, nullptr);
  TERef keep(b);
  EXPECT_EQ(c->behaviorManager.picking, 0);
  TCBehaviorEvent ended;
  ended.kind = TCBehaviorEvent::kActionSucceeded;
  ended.actionId = b->actionId;
  b->HandleEvent(ended);
  ASSERT_NE(b->flags & TCBehavior::kFlagFinished, 0u) << "revived";
  c->behaviorManager.Update(now += kStep, kStep);
  EXPECT_EQ(c->behaviorManager.GetRunning(), nullptr);
  EXPECT_EQ(c->behaviorManager.picking, 1) << "picks again";

  TMinionE* m = Dead<TMinionE>(1);
  TDeadB* d = Behavior(m);
  ASSERT_EQ(d->Start(m), 0);
  EXPECT_EQ(m->behaviorManager.picking, 1);
}

}  // namespace deadtest
