// The subdued victim on a character in the world: the kneeling while the
// spell holds, the window with or without carrying, the carry and the drop,
// the modes after standing up, the transportable and the footprint it
// takes, the receiver's pointer, the follow of the enslaved, and the
// resource's stored form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Resource/EResourceManager.h"
#include "game/Behaviors/Core/BehaviorWorldServices.h"
#include "game/Behaviors/Core/tests/BehaviorResourceBytes.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Behaviors/Reactions/SubduedBehavior.h"
#include "game/Characters/Movement/tests/StarterFakes.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/ByteFixture.h"

namespace subduedtest {

using behaviorworld::BehaviorWorldFixture;
using startertest::FakeResource;

// Each pair gives AddAction its template arguments: the action resource's class id, then that of
// the action entity.
constexpr uint32_t kSubduedAR = 0x4644b8, kSubduedAE = 0x4644b7;
constexpr uint32_t kStandUpAR = 0x464441, kStandUpAE = 0x464442;

// The service lambda in SetUp captures nothing, so its answer lives at namespace scope. SetUp puts
// it back to true for each test; a test without carrying must clear it before the window opens.
bool g_carrying = false;

class Subdued : public BehaviorWorldFixture {
 protected:
  // The links of the kind are resolved before the victim is placed, and the carried resource is
  // registered under its name before the link to it is attached, because the link is given only
  // that name. Only then is the behaviour reset onto the victim.
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    saved = GetBehaviorWorldServices();
    // A copy of the current services with one entry replaced, so the others keep working as the
    // base fixture left them.
    TBehaviorWorldServices services = saved;
    services.globalSubduedCarrying = [](TKZWorld*) { return g_carrying; };
    SetBehaviorWorldServices(services);
    g_carrying = true;
    AddAction<kSubduedAR, kSubduedAE>(11);
    AddAction<kStandUpAR, kStandUpAE>(12);
    ASSERT_EQ(kind.ResolveLinks(), 0);
    behaviorworld::ListInDefaultSet(&kind, 11);
    behaviorworld::ListInDefaultSet(&kind, 12);
    victim = PlaceKind(&kind, 20, 20);
    victim->flags |= TKZEntity::kFlagActive;
    carried.Adopt(new TTransportableOR);
    ASSERT_EQ(manager.RegisterResource(carried.As<TEResource>(), "[SYSTEM]VICTIM", 1), S_OK);
    own.transportable.SetTargetByName("[SYSTEM]VICTIM");
    own.transportable.Attach(&own, &manager, nullptr);
    behavior.resource = &own;
    behavior.Reset(victim);
    // Placing the victim may already have written to the log; cleared last, it holds only what the
    // test itself causes.
    worldtest::Log().clear();
  }
  // The behaviour stops while the victim, the world and the replaced services are still there, so
  // that it can give back its transportable and the footprint. The kind's links go last, after the
  // world whose character uses them.
  void TearDown() override {
    behavior.Stop();
    own.transportable.Detach();
    victim->actionControl.Reset();
    SetBehaviorWorldServices(saved);
    BehaviorWorldFixture::TearDown();
    kind.ReleaseLinks();
  }
  template <uint32_t AR, uint32_t AE>
  void AddAction(int32_t id) {
    TERef action;
    action.Adopt(new FakeResource<AR, AE>());
    action.As<TCActionR>()->actionId = id;
    kind.actionList.Add(action.Get());
  }
  // The victim counts as subdued through an activated effect in its effect list; IsApplicable
  // turns from false to true with this call.
  void Subdue() {
    TERef made;
    made.Adopt(new TCSubdueDE);
    made.As<TCSubdueDE>()->activated = 1;
    victim->effects.AddEffect(made.As<TCSubdueDE>());
  }
  // Ends the spell by emptying the whole effect list, so any other effect a test had put on the
  // victim would go as well.
  void Release() {
    victim->effects.RemoveAllEffects();
  }
  // Reports the end of whichever action the behaviour is waiting for: the id is read from the
  // behaviour at the call, so calling it again after a state change ends the next action.
  void Done() { behavior.HandleEvent({TCBehaviorEvent::kActionSucceeded, behavior.actionId, nullptr}); }
  void Failed() { behavior.HandleEvent({TCBehaviorEvent::kActionFailed, behavior.actionId, nullptr}); }
  // Subdued, knelt and released by the spell: kneeling as transportable.
  void KneelTransportable() {
    Subdue();
    ASSERT_TRUE(behavior.IsApplicable());
    ASSERT_EQ(behavior.Start(victim), 0);
    ASSERT_EQ(behavior.subduedState, TSubduedB::kFallingOntoKnees);
    Done();
    ASSERT_EQ(behavior.subduedState, TSubduedB::kKneelingSlowed);
    // Times are in microseconds, so 33333 is about a thirtieth of a second. With the effect still
    // on the victim, an update must not open the window.
    behavior.Update(0, 33333);
    ASSERT_EQ(behavior.subduedState, TSubduedB::kKneelingSlowed) << "kneels while the spell holds";
    Release();
    // This update opens the window but spends none of it: the full 4000000 still lie ahead when
    // the helper returns.
    behavior.Update(0, 33333);
    ASSERT_EQ(behavior.subduedState, TSubduedB::kKneelingTransportable);
  }
  // A carrier holds on at the first carrier's point.
  void TakeHold() {
    // The transportable exists only in the open window and with carrying on, so KneelTransportable
    // has to come first.
    TTransportableOE* object = behavior.GetTransportable();
    ASSERT_NE(object, nullptr);
    // Five entries make index 4 valid; entries 0 to 3 keep their default state, and the single
    // attached one is enough to make the victim collapse.
    object->tracker.states.resize(5);
    object->tracker.states[4].state = TAttachTrackerParentE::kStateAttached;
  }
  // Taken hold of, collapsed and lying: the carriers lift it off.
  void Carry() {
    TakeHold();
    behavior.Update(0, 33333);
    ASSERT_EQ(behavior.subduedState, TSubduedB::kCollapsingForward);
    Done();
    ASSERT_EQ(behavior.subduedState, TSubduedB::kLyingGrounded);
    TTransportableOE* object = behavior.GetTransportable();
    // The behaviour reads the object in its updates: a carrier count of 1 takes it from lying to
    // waiting, and the carrying stage set below takes it from waiting to carried.
    object->carrierCount = 1;
    behavior.Update(0, 33333);
    ASSERT_EQ(behavior.subduedState, TSubduedB::kWaitingForCarriers);
    object->stage = TTransportableOE::kStageCarrying;
    behavior.Update(0, 33333);
    ASSERT_EQ(behavior.subduedState, TSubduedB::kCarried);
  }
  // Looks the id up and compares the pointer too, so another entity under the same id would not
  // pass. The caller's reference keeps the object readable after the world has let it go; an empty
  // reference gives false.
  bool InWorld(const TERef& held) {
    auto* entity = held.As<TKZEntity>();
    return entity && world.GetEntityManager().FindEntityById(entity->id) == entity;
  }

  TBehaviorWorldServices saved;
  TCharacterR kind;
  TCharacterE* victim = nullptr;
  TEResourceManager manager;
  TERef carried;
  // The behaviour points at this resource. Members are destroyed in reverse order, so standing
  // before the behaviour it outlives it.
  TSubduedBR own;
  TSubduedB behavior;
};

TEST_F(Subdued, WithoutGlobalCarryingTheEnslavedScriptRunsAtOnceAndTheVictimStandsUpAfterTheWindow) {
  g_carrying = false;
  // 11 is the length of the script text "return true".
  ASSERT_TRUE(own.onBecomeEnslavedScript.SetChunk("return true", 11));
  std::vector<int32_t> events;
  ASSERT_TRUE(kind.globalOnEventScript.SetChunk("return true", 11));
  // The global event script runs with the event; the enslaved script alone.
  world.Scripts()->onRun = [&](const std::string&) {
    // A run without an event reports a negative number and is skipped, so the enslaved script's
    // own run leaves no entry and the list holds just the one event.
    if (world.Scripts()->GetEvent() >= 0) events.push_back(world.Scripts()->GetEvent());
  };
  KneelTransportable();
  // The callback refers to the local list of events, while the world lives on into TearDown, so it
  // is removed before the list goes. Events of the later stand-up are not recorded either.
  world.Scripts()->onRun = nullptr;
  EXPECT_EQ(behavior.GetTransportable(), nullptr) << "nothing to carry";
  EXPECT_EQ(victim->parkedCount, 0);
  bool labelled = false;
  for (const std::string& line : worldtest::Log())
    if (line.rfind("run:Subdued behavior: OnBecomeEnslaved:", 0) == 0) labelled = true;
  EXPECT_TRUE(labelled);
  EXPECT_EQ(events, (std::vector<int32_t>{TSubduedB::kEventBecomeEnslaved}));
  // 3999999 is one microsecond short of the 4 s window, and the next update of 1 completes it;
  // this pins the end of the window exactly.
  behavior.Update(0, 3999999);
  EXPECT_EQ(behavior.subduedState, TSubduedB::kKneelingTransportable);
  behavior.Update(0, 1);
  EXPECT_EQ(behavior.subduedState, TSubduedB::kStandingUpFromKneeling) << "the 4 s window ran out";
  Done();
  EXPECT_EQ(behavior.subduedState, TSubduedB::kBecomingEnslaved) << "mode 0";
}

// The window kneels in the subdued action's phase 3; a stop in it stands
// the victim up at once; a stand-up whose action number is 0 is not
// started again; without a character nothing starts.
TEST_F(Subdued, TheWindowKneelsInPhaseThreeAndAStopInItStandsUpAtOnce) {
  KneelTransportable();
  const int32_t queued = victim->actionControl.GetQueueCount();
  ASSERT_GT(queued, 0);
  // The kneel is the newest entry, at count - 1; the check above that the count is over 0 keeps
  // that index valid.
  auto* kneel = static_cast<startertest::RecordingAction*>(victim->actionControl.GetQueuedAction(queued - 1));
  EXPECT_EQ(kneel->Last<TCSubduedPhase>().phase, 3);
  // Unlike RequestStop, which stands the victim up within the call in a later test, this is
  // followed by an update before the new state is checked.
  behavior.NoteStopRequest();  // the stop flag as the manager notes it
  behavior.Update(0, 33333);
  EXPECT_EQ(behavior.subduedState, TSubduedB::kStandingUpFromKneeling) << "the window does not wait for its end";
  // Forces the edge case by hand: were 0 taken to mean "no action", the next update would queue a
  // second stand-up and the count would grow.
  behavior.actionId = 0;
  const int32_t before = victim->actionControl.GetQueueCount();
  behavior.Update(0, 33333);
  EXPECT_EQ(victim->actionControl.GetQueueCount(), before) << "action 0 is a running stand-up";
  TSubduedB loose;
  loose.resource = &own;
  EXPECT_EQ(loose.Start(nullptr), -1);
}

TEST_F(Subdued, TheFootprintIsOffExactlyWhileTheTransportableExists) {
  KneelTransportable();
  // A second reference keeps the object alive once the behaviour has dropped its own, so its load
  // and receiver count can still be read after the delivery.
  TERef object = behavior.transportable;
  ASSERT_TRUE(object);
  EXPECT_TRUE(InWorld(object));
  EXPECT_EQ(victim->parkedCount, 1);
  EXPECT_EQ(object.As<TTransportableOE>()->GetLoad(), victim);
  EXPECT_EQ(object.As<TTransportableOE>()->GetEventReceiverCount(), 1);
  Carry();
  EXPECT_EQ(victim->parkedCount, 1) << "carried";
  // The next update after a delivery takes everything down together: the object leaves the world,
  // its load and receiver are cleared, and the parked count returns to 0.
  object.As<TTransportableOE>()->Deliver();
  behavior.Update(0, 33333);
  EXPECT_EQ(behavior.subduedState, TSubduedB::kBecomingEnslaved);
  EXPECT_FALSE(behavior.transportable);
  EXPECT_FALSE(InWorld(object));
  EXPECT_EQ(victim->parkedCount, 0);
  EXPECT_EQ(object.As<TTransportableOE>()->GetEventReceiverCount(), 0);
  EXPECT_EQ(object.As<TTransportableOE>()->GetLoad(), nullptr);
  Done();
  EXPECT_EQ(behavior.subduedState, TSubduedB::kDone);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
  EXPECT_FALSE(behavior.failed);
}

TEST_F(Subdued, StopRequestsWhileCarriedOrBecomingEnslavedAreIgnored) {
  KneelTransportable();
  Carry();
  // A refused request leaves no trace: neither the state nor the stop flag changes, so the stop is
  // not kept for later either.
  behavior.RequestStop(nullptr);
  EXPECT_EQ(behavior.subduedState, TSubduedB::kCarried);
  EXPECT_FALSE(behavior.flags & TCBehavior::kFlagStopRequested);
  behavior.GetTransportable()->Deliver();
  behavior.Update(0, 33333);
  ASSERT_EQ(behavior.subduedState, TSubduedB::kBecomingEnslaved);
  behavior.RequestStop(nullptr);
  EXPECT_FALSE(behavior.flags & TCBehavior::kFlagStopRequested);
  // Kneeling, a stop stands the victim up.
  behavior.Stop();
  // The reset makes the same behaviour usable for a second run, which the helper needs because it
  // starts from a fresh Start.
  behavior.Reset(victim);
  KneelTransportable();
  behavior.RequestStop(nullptr);
  EXPECT_EQ(behavior.subduedState, TSubduedB::kStandingUpFromKneeling);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagStopRequested);
}

TEST_F(Subdued, ADroppedVictimLiesForTheStandupDelayUnlessCarriersReturn) {
  KneelTransportable();
  Carry();
  TTransportableOE* object = behavior.GetTransportable();
  object->stage = TTransportableOE::kStageDropped;
  behavior.Update(0, 33333);
  ASSERT_EQ(behavior.subduedState, TSubduedB::kWaitingForCarriers);
  // The 3 s standup delay in microseconds, set when the drop is noticed and not yet shortened by
  // that update.
  EXPECT_EQ(behavior.groundTimer, 3000000);
  // Leaves 1000000 of the 3000000. When the carriers return and drop the victim again, that rest
  // is discarded: 2999999 more is not enough, and only the last 1 stands it up.
  behavior.Update(0, 2000000);
  // Picking up already counts as being carried; the behaviour does not wait for the carrying
  // stage.
  object->stage = TTransportableOE::kStagePickingUp;
  behavior.Update(0, 33333);
  EXPECT_EQ(behavior.subduedState, TSubduedB::kCarried) << "the carriers came back";
  object->stage = TTransportableOE::kStageDropped;
  behavior.Update(0, 33333);
  behavior.Update(0, 2999999);
  EXPECT_EQ(behavior.subduedState, TSubduedB::kWaitingForCarriers) << "the delay starts again";
  behavior.Update(0, 1);
  EXPECT_EQ(behavior.subduedState, TSubduedB::kStandingUpAfterTransport);
  EXPECT_FALSE(behavior.transportable);
  EXPECT_EQ(victim->parkedCount, 0);
}

TEST_F(Subdued, AfterStandingUpTheModeEnslavesRecoversOrKills) {
  struct Case {
    int32_t mode;
    int32_t state;
    bool failed;
    bool dead;
  };
  // Mode 0 goes on to becoming enslaved, mode 1 ends without failure, and mode 2 ends failed with
  // the victim dead.
  for (const Case& c : {Case{0, TSubduedB::kBecomingEnslaved, false, false}, Case{1, TSubduedB::kDone, false, false},
                        Case{2, TSubduedB::kDone, true, true}}) {
    own.becomeEnslavedMode = c.mode;
    // Life and the dead bit are restored on every pass, so a case does not depend on whether the
    // one before it killed the victim.
    victim->lifeTracker.life = 10.0f;
    victim->stateFlags &= ~TCharacterE::kStateDead;
    behavior.Stop();
    behavior.Reset(victim);
    KneelTransportable();
    // A single update as long as the whole window ends it just as many short ones would.
    behavior.Update(0, 4000000);
    ASSERT_EQ(behavior.subduedState, TSubduedB::kStandingUpFromKneeling) << c.mode;
    Done();
    EXPECT_EQ(behavior.subduedState, c.state) << c.mode;
    EXPECT_EQ(behavior.failed != 0, c.failed) << c.mode;
    EXPECT_EQ(victim->IsDead(), c.dead) << c.mode;
  }
}

TEST_F(Subdued, AVictimKilledWhileCarriedLetsGoOfEverythingOnce) {
  KneelTransportable();
  Carry();
  // Both references outlive the release, so the object and the receiver can be examined, and the
  // receiver called, after the behaviour has let go of them.
  TERef object = behavior.transportable;
  TERef told = behavior.receiver;
  victim->Kill();
  ASSERT_TRUE(victim->IsDead());
  Failed();
  EXPECT_TRUE(behavior.failed);
  EXPECT_FALSE(behavior.transportable);
  EXPECT_FALSE(InWorld(object));
  EXPECT_EQ(object.As<TTransportableOE>()->GetEventReceiverCount(), 0);
  EXPECT_EQ(victim->parkedCount, 0);
  // The failure has already given the footprint back, so a stop after it must leave the count at
  // 0.
  behavior.Stop();
  EXPECT_EQ(victim->parkedCount, 0) << "lowered once";
  // A late notice reaches no behaviour.
  told.As<TTOEEventReceiverSubduedB>()->OnDelivered();
  // The receiver's call had no behaviour to mark, so the delivered flag stays unset.
  EXPECT_FALSE(behavior.delivered);
}

TEST_F(Subdued, AReceiverOutlivingItsBehaviourChangesNothing) {
  TERef told;
  {
    // Lives only in this block, so that it is destroyed at the closing brace while the reference
    // outside still holds its receiver.
    TSubduedB gone;
    gone.resource = &own;
    gone.Reset(victim);
    Subdue();
    ASSERT_EQ(gone.Start(victim), 0);
    Done();
    // Set directly, without waiting for the spell to end; entering the state is what creates the
    // receiver.
    gone.SetState(TSubduedB::kKneelingTransportable);
    ASSERT_TRUE(gone.receiver);
    told = gone.receiver;
    gone.Stop();
    EXPECT_EQ(told.As<TTOEEventReceiverSubduedB>()->behavior, nullptr) << "cleared when unregistered";
    ASSERT_EQ(gone.SpawnTransportable(), 0);
    told = gone.receiver;
    // Removing and spawning again gives a new receiver, and that last one is still registered when
    // the block ends. It therefore tests the pointer being cleared by destruction, not by a stop.
    gone.RemoveTransportable();
    gone.transportable.ReleaseRef();
    ASSERT_EQ(gone.SpawnTransportable(), 0);
    told = gone.receiver;
    // The footprint is given back by hand, so the victim does not stay parked while the behaviour
    // goes with its receiver still in place.
    gone.parkedLock = 0;
    victim->LowerParkedCount();
  }
  EXPECT_EQ(told.As<TTOEEventReceiverSubduedB>()->behavior, nullptr) << "cleared when the behaviour went";
  // There is nothing left to compare: the call passes by returning without reaching for the
  // destroyed behaviour.
  told.As<TTOEEventReceiverSubduedB>()->OnDelivered();
}

TEST_F(Subdued, ARefusedSpawnLeavesTheFootprintAndEndsFailed) {
  // No resource is registered under this name, so the link finds nothing and the spawn returns -1.
  // A new name takes effect through detaching, setting it and attaching again.
  own.transportable.Detach();
  own.transportable.SetTargetByName("[SYSTEM]NONE");
  own.transportable.Attach(&own, &manager, nullptr);
  EXPECT_EQ(behavior.SpawnTransportable(), -1);
  own.transportable.Detach();
  own.transportable.SetTargetByName("[SYSTEM]VICTIM");
  own.transportable.Attach(&own, &manager, nullptr);
  // With the valid name back, the missing node is the only reason left for the spawn to fail.
  victim->nodeX = -1;
  EXPECT_LT(behavior.SpawnTransportable(), 0) << "no node";
  EXPECT_EQ(victim->parkedCount, 0);
  EXPECT_FALSE(behavior.transportable);
  EXPECT_FALSE(behavior.receiver);
}

TEST_F(Subdued, NeitherAPlayersSlaveNorAHeldCharacterIsTaken) {
  EXPECT_FALSE(behavior.IsApplicable()) << "not subdued";
  Subdue();
  EXPECT_TRUE(behavior.IsApplicable());
  victim->playerEnslaved = 1;
  EXPECT_FALSE(behavior.IsApplicable());
  victim->playerEnslaved = 0;
  victim->stateFlags |= TCharacterE::kStateAttached;
  EXPECT_FALSE(behavior.IsApplicable());
  // Start makes the check itself, so a caller that skips IsApplicable is refused as well.
  EXPECT_EQ(behavior.Start(victim), -1);
  victim->stateFlags &= ~TCharacterE::kStateAttached;
  ASSERT_EQ(behavior.Start(victim), 0);
  EXPECT_TRUE(IsHeldBySubduedBehavior(&behavior)) << "takes no interactions while it runs";
  behavior.Stop();
  EXPECT_FALSE(IsHeldBySubduedBehavior(&behavior));
}

TEST(SubduedResource, StoredFormAndEditorClamps) {
  using testsupport::ArchiveChunk;
  TSubduedBR read;
  // Ids 70, 72 and 74 fill the window, the delay and the mode. 2.5 and 0.5 are exact in binary, so
  // plain equality is enough here and after the round trip below.
  ASSERT_TRUE(testsupport::ReadArchive(
      read, ArchiveChunk().Chunk(16, ArchiveChunk()).Float(70, 2.5f).Float(72, 0.5f).Int(74, 2).Bytes()));
  EXPECT_EQ(read.transportableWindow, 2.5f);
  EXPECT_EQ(read.standupDelay, 0.5f);
  EXPECT_EQ(read.becomeEnslavedMode, 2);
  TSubduedBR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(read)));
  EXPECT_EQ(back.transportableWindow, 2.5f);
  EXPECT_EQ(back.standupDelay, 0.5f);
  EXPECT_EQ(back.becomeEnslavedMode, 2);
  // NaN compares false with everything, so a clamp that only asks whether the value is below 0
  // would let it through; both inputs have to store 0.
  const float nan = __builtin_nanf("");
  for (const char* name : {"Transportable Window Duration (>= 0.0) (s)", "Standup Delay (>= 0.0) (s)"})
    for (const float written : {-1.0f, nan}) {
      TSubduedBR edited;
      uintptr_t word = 0;
      // The property setter takes a word, so the float travels as its bits, not converted to an
      // integer; the rest of the word stays 0.
      __builtin_memcpy(&word, &written, sizeof(float));
      ASSERT_TRUE(SetObjectProperty(&edited, name, word)) << name;
      // Each pass edits a fresh resource with defaults of 4 and 3 seconds. If the window becomes 0
      // the sum is the delay's 3, and if the delay becomes 0 it is the window's 4, so the sum also
      // shows that the other value was left alone.
      EXPECT_EQ(edited.transportableWindow + edited.standupDelay, name[0] == 'T' ? 3.0f : 4.0f)
          << name << " " << written << " stores 0";
    }
}

}  // namespace subduedtest

namespace subduedtest {

// The enslaved follow's choice: of the players' avatars the nearest friendly
// one (the later on a tie), none within the stop range.
class Enslaved : public TCharacterE {
 public:
  // The entity set in hostile answers 2 and others answer 1, which the follow takes as friendly.
  uint8_t GetHostility(TKZEntity* other) override { return other == hostile ? 2 : 1; }
  TKZEntity* hostile = nullptr;
};

// Stands in for the list of players, reached by the two lambdas that capture nothing. It does not
// own the characters, so TearDown empties it before the world goes.
std::vector<TCharacterE*> g_avatars;

class SubduedFollow : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    saved = GetBehaviorWorldServices();
    TBehaviorWorldServices services = saved;
    services.playerCount = [](TKZWorld*) { return static_cast<int32_t>(g_avatars.size()); };
    services.playerAvatar = [](TKZWorld*, int32_t i) { return g_avatars[static_cast<size_t>(i)]; };
    SetBehaviorWorldServices(services);
    slave = PlaceKind<Enslaved>(&kind, 20, 20);
    follow.Reset(slave);
  }
  void TearDown() override {
    g_avatars.clear();
    SetBehaviorWorldServices(saved);
    BehaviorWorldFixture::TearDown();
  }
  TBehaviorWorldServices saved;
  TCharacterR kind;
  Enslaved* slave = nullptr;
  TSubduedFollowB follow;
};

// From the slave at 20, the avatars at 40 and 0 are both 20 away and the later one in the list
// wins. The hostile one at 22 and the plain character at 21 are nearer, yet neither is taken: one
// is hostile, the other no avatar.
TEST_F(SubduedFollow, TakesTheNearestFriendlyAvatarTheLaterOfATie) {
  TCharacterE* hostile = PlaceKind<TAvatarE>(&kind, 22, 20);
  TCharacterE* first = PlaceKind<TAvatarE>(&kind, 40, 20);
  TCharacterE* tied = PlaceKind<TAvatarE>(&kind, 0, 20);
  TCharacterE* plain = PlaceKind(&kind, 21, 20);
  slave->hostile = hostile;
  g_avatars = {hostile, plain, first, tied};
  TMoveTarget out;
  follow.FindTarget(&out);
  EXPECT_FALSE(out.entity) << "a position target";
  EXPECT_EQ(out.x, tied->GetWorldTransform().position.x) << "the later of two at one distance";
  EXPECT_EQ(out.node.x, tied->GetNode().x);
  g_avatars = {hostile, plain};
  // The target still holds the result of the first search, so this also shows that a search
  // without a match clears it instead of leaving the old position.
  follow.FindTarget(&out);
  EXPECT_FALSE(IsMoveTargetSet(out)) << "no friendly avatar: cleared";
  EXPECT_TRUE(follow.UsesWideMoveFlags());
}

}  // namespace subduedtest
