// Tunnels: a passage along a goal-graph edge (dig in, hidden travel, dig
// out), the ground hit's notices, decals and exit damage dealer, the
// dig-in-only and dig-out-only kinds, the refused starts and the stored
// form.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "game/Actions/Creatures/TunnelActions.h"
#include "game/Actions/Postures/tests/BodyFixture.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZGoalGraph.h"
#include "game/Grid/GoalData.h"
#include "game/Grid/GoalNodes.h"
#include "kz/Grid/KZGoalMeta.h"
#include "kz/Grid/KZGoalNodes.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/MakeObject.h"
#include "render/Models/REModelResource.h"

namespace {

// Stands in for the object at a tunnel end. It keeps the codes of its notices in arrival order, so
// a test can compare the whole sequence as well as the last one. The code is recorded before the
// base class handles the message, so the list does not depend on what the base does with it.
class Recorder : public TKZLocalEntity {
 public:
  void Notify(TENotifyMessage* message) override {
    codes.push_back(message->code);
    TKZLocalEntity::Notify(message);
  }
  std::vector<int32_t> codes;
};

// A custom object resource whose entities can be placed.
class DealerResource : public TCustomOR {
 public:
  // Adopt hands the new entity to the caller's reference, so nothing here keeps or frees it. The
  // result 0 reports success.
  HRESULT CreateEntity(TERef& out) override {
    out.Adopt(new TKZLocalEntity);
    return 0;
  }
};

// Collects the action events of the character it is attached to. Entry i of kinds and entry i of
// times belong to the same event. The tests use kinds both as a result and as the signal to stop
// stepping, so it must be cleared before an action is started again within one test.
class TunnelActionEvents : public TCActionListener {
 public:
  void OnActionEvent(TCharacterE* character, const TCActionEvent& event) override {
    kinds.push_back(event.kind);
    times.push_back(character->localTime);
    // The movement controller test also walks, and walking reports through this same listener.
    // Filtering by class keeps the tunnel's own result apart, and an event may carry no action at
    // all, hence the null check.
    if (event.action && event.action->IsKindOf(TCTunnelAE::kClassId)) tunnelKinds.push_back(event.kind);
  }
  std::vector<int32_t> kinds;
  std::vector<int64_t> times;
  std::vector<int32_t> tunnelKinds;  // the tunnel actions' ends only
};

// Sets up one tunnel action and one hand-built edge between two goal nodes 18 grid nodes apart.
// That is 9 m, so a grid node is half a metre wide. Tests that need a real goal graph build their
// own and reuse just the action, the two recording objects and the listener.
class Tunnels : public bodytest::BodyWorld {
 protected:
  void SetUp() override {
    BodyWorld::SetUp();
    tunnel = AddAction<TCTunnelActionR>(TCTunnelAR::kClassId);
    Link(tunnel->digInAnimation, "[SYSTEM]SWING\\1");  // 1 s
    Link(tunnel->digOutAnimation, "[SYSTEM]LAND\\2");  // 0.6 s
    // Times are in microseconds, so the ground is hit after 0.5 s. That lies inside the 1 s
    // dig-in, which lets a test see the hit while the phase is still kDigIn.
    tunnel->groundHitTime = 500000;
    decalHeld = testsupport::Make<TREModelResource>();
    ASSERT_EQ(resources.RegisterResource(decalHeld.As<TEResource>(), "[SYSTEM]DECAL\\5", 5), S_OK);
    tunnel->decal.model.SetTargetByName("[SYSTEM]DECAL\\5");
    dealerHeld.Adopt(new DealerResource);
    ASSERT_EQ(resources.RegisterResource(dealerHeld.As<TEResource>(), "[SYSTEM]DEALER\\6", 6), S_OK);
    tunnel->damageDealer.SetTargetByName("[SYSTEM]DEALER\\6");
    Stand(20, 20);
    first.covered.Push(20, 20, bodytest::kTerrain);
    first.worldPosition = At(20, 20);
    first.radius = 1.0f;
    second.covered.Push(38, 20, bodytest::kTerrain);  // 9 m along x
    second.worldPosition = At(38, 20);
    second.radius = 1.0f;
    // The edge holds plain pointers to two members of the fixture, so it is usable for as long as
    // the fixture lives and neither end may be moved or replaced.
    edge.source = &first;
    edge.target = &second;
    edge.flags = kGoalEdgeTunnelOnly;
    // The request takes the address of an edge pointer, not the edge. Going through slot lets a
    // test swap the edge for null without changing Begin.
    slot = &edge;
    firstObject = Place<Recorder>(At(20, 22), 0.5f);
    secondObject = Place<Recorder>(At(38, 22), 0.5f);
    // A goal node stores the id of its meta node, and the meta node's extra data in turn names the
    // entity. The recorders are therefore reached in two steps, and metaId is not an entity id.
    first.metaId = EndOf(firstObject, At(20, 20))->id;
    second.metaId = EndOf(secondObject, At(38, 20))->id;
  }
  // A sphere meta node of the map's goal meta graph naming the object as
  // its entity, as a map's tunnel end is stored.
  TKZSphereGoalMetaNode* EndOf(Recorder* object, const TEVector3& centre) {
    // The cast relies on the factory building exactly the class whose id is passed. The node comes
    // from the map's own meta graph because the goal nodes refer to it by id alone.
    auto* node = static_cast<TKZSphereGoalMetaNode*>(
        map.GetGoalGraph().nodeFactory.CreateMetaObject(TKZSphereGoalMetaNode::kClassId));
    node->centre = centre;
    node->radius = 1.0f;
    TERef extra;
    extra.Adopt(new TGoalMetaNodeExtraData);
    // This id is the link by which notices for the tunnel end reach the recorder.
    extra.As<TGoalMetaNodeExtraData>()->entityId = object->id;
    node->extraData = extra;
    return node;
  }
  void TearDown() override {
    // The world is torn down first and the dealer resource's reference is dropped afterwards, so
    // the resource is still held here while the base class cleans up.
    BodyWorld::TearDown();
    dealerHeld.ReleaseRef();
  }
  // Creates, fills and queues one tunnel action, but does not run it: the action starts at the
  // next Step. Kind 0 is the whole passage, 1 digs in only, 2 digs out at the source end and 3
  // digs out at the target end. The raw pointer returned stays usable because the actions list
  // keeps a reference.
  TCTunnelAE* Begin(int32_t kind, int32_t* queued = nullptr) {
    Character()->actionListener = &events;
    TERef made;
    EXPECT_GE(tunnel->CreateAction(made), 0);
    auto* action = made.As<TCTunnelAE>();
    actions.push_back(made);
    const TCTunnelEdgeFill fill{kind, &slot, Character()};
    // The fill must succeed even when slot is null, since the refused starts are expected to show
    // up later as an event and not as a failed request.
    EXPECT_EQ(action->FillRequest(MakeActionRequest(kActionRequestTunnelEdge, fill)), 0);
    const int32_t number = Character()->actionControl.QueueAction(action, 2, 0);
    if (queued) *queued = number;
    return action;
  }
  // Counts entities of exactly this class by probing 4096 ids upwards from the first recorder's.
  // Derived classes are not counted, nor are entities with ids outside that window, so things
  // spawned by a test must get later ids than the recorder to be seen.
  int32_t Count(uint32_t classId) {
    int32_t n = 0;
    for (int32_t id = firstObject->id; id < firstObject->id + 4096; ++id)
      if (TKZEntity* e = world.GetEntityManager().FindEntityById(id); e && e->GetClassId() == classId) ++n;
    return n;
  }
  // The top bit of the state flags marks a hidden character.
  bool Hidden() { return (Character()->stateFlags & 0x80000000u) != 0; }
  TCTunnelActionR* tunnel = nullptr;
  TERef dealerHeld;
  TERef decalHeld;
  TKZGoalNode first, second;
  TKZGoalEdge edge;
  TKZGoalEdge* slot = nullptr;
  Recorder* firstObject = nullptr;
  Recorder* secondObject = nullptr;
  TunnelActionEvents events;
};

// Follows kind 0 through its three phases. The first step starts the action, the dig-in lasts 1 s
// with the ground hit just after 0.5 s, the hidden travel lasts 3 s and the dig-out 0.6 s.
TEST_F(Tunnels, APassageDigsInTravelsHiddenAndDigsOutAtTheFarEnd) {
  TCharacterE* c = Character();
  auto* action = Begin(0);
  EXPECT_EQ(action->exitNode, (TKZNode{38, 20, bodytest::kTerrain}));
  Step(100000);  // starts
  EXPECT_EQ(action->phase, TCTunnelAE::kDigIn);
  // Taken after the starting step, so the next steps measure from Start: 400000 + 100000 reaches
  // 0.5 s exactly, and one more microsecond brings the hit. It also limits the dig-in loop below
  // to 2 s, so a phase that never changes fails the assertion and does not hang the test.
  const int64_t started = c->localTime;
  Step(400000);
  EXPECT_TRUE(firstObject->codes.empty()) << "no ground hit before 0.5 s";
  Step(100000);
  EXPECT_TRUE(firstObject->codes.empty()) << "the countdown hits the ground once it falls below 0";
  Step(1);  // just past 0.5 s after Start
  EXPECT_EQ(firstObject->codes, (std::vector<int32_t>{TCTunnelAE::kGroundHitFirst}));
  EXPECT_EQ(secondObject->codes, (std::vector<int32_t>{TCTunnelAE::kGroundHitSecond}));
  EXPECT_EQ(Count(TMeshDecalOE::kClassId), 1) << "a decal at the entry";
  EXPECT_TRUE(action->exitDealer) << "the dealer waits at the exit";
  EXPECT_FALSE(Hidden()) << "not hidden while digging in";
  while (action->phase == TCTunnelAE::kDigIn && c->localTime - started < 2000000) Step(100000);
  ASSERT_EQ(action->phase, TCTunnelAE::kTravel);
  // The whole travel time is still left at the step that enters the phase: 9 m / 3 m/s = 3 s =
  // 3000000 microseconds.
  EXPECT_EQ(action->travelLeft, 3000000) << "9 m at 3 m/s";
  EXPECT_TRUE(Hidden());
  EXPECT_GT(c->lifeTracker.protectionCount, 0) << "invulnerable underground";
  // The character is moved to the exit when the travel begins, not when it ends, so the wait
  // underground takes place at the far end.
  EXPECT_EQ(c->GetNode(), action->exitNode) << "waits hidden at the exit";
  EXPECT_TRUE(action->exitDealer);
  while (action->phase == TCTunnelAE::kTravel) Step(100000);
  EXPECT_EQ(action->phase, TCTunnelAE::kDigOut);
  EXPECT_FALSE(Hidden());
  EXPECT_EQ(c->lifeTracker.protectionCount, 0);
  EXPECT_FALSE(action->exitDealer) << "gone when the dig-out starts";
  EXPECT_EQ(Count(TMeshDecalOE::kClassId), 2) << "and a decal at the exit";
  // The end where the character comes up and the end it left get different codes, and both are
  // told at the same moment.
  EXPECT_EQ(secondObject->codes.back(), TCTunnelAE::kSurfacedHere);
  EXPECT_EQ(firstObject->codes.back(), TCTunnelAE::kSurfacedThere);
  // Twenty steps of 0.1 s give the 0.6 s dig-out 2 s to finish, and the size check after the loop
  // reports an action that did not end.
  for (int i = 0; i < 20 && events.kinds.empty(); ++i) Step(100000);
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
}

// A tunnel speed far too small and a ground-hit time set far too long
// saturate: the passage waits underground for as long as time lasts.
TEST_F(Tunnels, HostileSpeedAndGroundHitTimeSaturate) {
  // The property is given in seconds and stored in microseconds. 1e30 s does not fit 64 bits and
  // becomes the largest value, while NaN has no order to clamp by and becomes 0.
  EXPECT_TRUE(props::SetFloat(tunnel, "Dig In Ground Hit Time", 1e30f));
  EXPECT_EQ(tunnel->groundHitTime, INT64_MAX);
  EXPECT_TRUE(props::SetFloat(tunnel, "Dig In Ground Hit Time", std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(tunnel->groundHitTime, 0);
  // 9 m at 1e-30 m/s would take 9e30 s, far beyond what a 64-bit microsecond count can hold, so
  // the travel time must stop at the maximum and not wrap to a negative one that would end at
  // once.
  tunnel->tunnelSpeed = 1e-30f;
  auto* action = Begin(0);
  Step(100000);
  while (action->phase == TCTunnelAE::kDigIn) Step(100000);
  ASSERT_EQ(action->phase, TCTunnelAE::kTravel);
  EXPECT_EQ(action->travelLeft, INT64_MAX);
  // One more step shows that the saturated time is counted down like any other and does not
  // overflow into the dig-out.
  Step(100000);
  EXPECT_EQ(action->phase, TCTunnelAE::kTravel);
}

TEST_F(Tunnels, DigOutKindsSurfaceAtTheirEndAndNeverHide) {
  struct Case {
    int32_t kind;
    TKZNode exit;
  };
  // Kind 2 comes up at the edge's source and kind 3 at its target, whatever the character's own
  // position.
  const Case cases[] = {{2, {20, 20, bodytest::kTerrain}}, {3, {38, 20, bodytest::kTerrain}}};
  for (const Case& k : cases) {
    firstObject->codes.clear();
    secondObject->codes.clear();
    events.kinds.clear();
    // Node (30, 20) is neither end, so finding the character at the expected exit proves that the
    // action moved it there.
    Stand(30, 20);
    auto* action = Begin(k.kind);
    Step(100000);
    EXPECT_EQ(action->phase, TCTunnelAE::kDigOut) << k.kind;
    EXPECT_EQ(Character()->GetNode(), k.exit) << k.kind;
    EXPECT_FALSE(Hidden());
    // The roles of the two recorders swap with the kind: the one at the surfacing end is told
    // "here", the other "there". Comparing the full lists also shows that no ground-hit notice is
    // sent, as nothing was dug in. The lists are cleared above because both cases share the same
    // recorders.
    Recorder* here = k.kind == 2 ? firstObject : secondObject;
    Recorder* there = k.kind == 2 ? secondObject : firstObject;
    EXPECT_EQ(here->codes, (std::vector<int32_t>{TCTunnelAE::kSurfacedHere})) << k.kind;
    EXPECT_EQ(there->codes, (std::vector<int32_t>{TCTunnelAE::kSurfacedThere})) << k.kind;
    for (int i = 0; i < 20 && events.kinds.empty(); ++i) Step(100000);
    ASSERT_EQ(events.kinds.size(), 1u) << k.kind;
    EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
  }
}

TEST_F(Tunnels, DigInOnlyEndsAfterItsAnimationWithoutHiding) {
  auto* action = Begin(1);
  Step(100000);
  EXPECT_EQ(action->phase, TCTunnelAE::kDigIn);
  // The action started in the step above, so nine more steps reach 0.9 s of the 1 s animation, and
  // no end may have been reported yet.
  for (int i = 0; i < 9; ++i) {
    Step(100000);
    EXPECT_FALSE(Hidden());
  }
  EXPECT_TRUE(events.kinds.empty());
  // Two steps carry the time to 1.1 s. Whether the action ends at exactly 1.0 s or just after is
  // deliberately left open, as the events are looked at after both.
  Step(100000);
  Step(100000);
  ASSERT_EQ(events.kinds.size(), 1u) << "ends after its 1 s animation";
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
  EXPECT_FALSE(action->exitDealer) << "kind 1 spawns no dealer";
}

// An animation of no length is an animation all the same: the dig-in starts
// and ends at its first update.
TEST_F(Tunnels, AZeroLengthDigInIsPlayedNotRefused) {
  TERef instant = mixertest::MakeTimedAnimation(0);
  ASSERT_EQ(resources.RegisterResource(instant.As<TREAnimationResource>(), "[SYSTEM]INSTANT\\7", 7), S_OK);
  // Replaces the 1 s animation linked in SetUp. The link still resolves, which is what separates
  // this case from the missing animation refused in StartsThatCouldNeverEndAreRefused.
  Link(tunnel->digInAnimation, "[SYSTEM]INSTANT\\7");
  auto* action = Begin(1);
  Step(100000);
  EXPECT_EQ(action->phase, TCTunnelAE::kDigIn) << "started";
  for (int i = 0; i < 3 && events.kinds.empty(); ++i) Step(100000);
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
  EXPECT_FALSE(Hidden());
}

// Each case spoils one thing the kind depends on, starts the action and expects a single kEnded,
// not kSucceeded, without the character ever being left hidden. Everything spoiled is put back at
// the end of the loop, so the cases do not build on each other.
TEST_F(Tunnels, StartsThatCouldNeverEndAreRefused) {
  struct Case {
    const char* what;
    int32_t kind;
    // Receives the address of the fixture's slot as well as the action, so that a case can remove
    // the edge and not just change the resource.
    void (*spoil)(TCTunnelActionR*, TKZGoalEdge**);
  };
  const Case cases[] = {
      {"dig out without its animation", 2,
       [](TCTunnelActionR* t, TKZGoalEdge**) { t->digOutAnimation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]NO\\9"); }},
      {"dig in only without its animation", 1,
       [](TCTunnelActionR* t, TKZGoalEdge**) { t->digInAnimation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]NO\\9"); }},
      {"a passage at no speed", 0, [](TCTunnelActionR* t, TKZGoalEdge**) { t->tunnelSpeed = 0.0f; }},
      {"no edge", 0, [](TCTunnelActionR*, TKZGoalEdge** s) { *s = nullptr; }},
  };
  for (const Case& k : cases) {
    // Saved before spoiling, because the speed case overwrites it and the following case needs a
    // tunnel that can be travelled.
    const float speed = tunnel->tunnelSpeed;
    k.spoil(tunnel, &slot);
    events.kinds.clear();
    Begin(k.kind);
    Step(100000);
    ASSERT_EQ(events.kinds.size(), 1u) << k.what;
    EXPECT_EQ(events.kinds[0], TCActionEvent::kEnded) << k.what;
    EXPECT_FALSE(Hidden()) << k.what;
    tunnel->tunnelSpeed = speed;
    Link(tunnel->digInAnimation, "[SYSTEM]SWING\\1");
    Link(tunnel->digOutAnimation, "[SYSTEM]LAND\\2");
    slot = &edge;
  }
}

TEST_F(Tunnels, StoppingUnderwayShowsTheCharacterAndRemovesTheDealer) {
  auto* action = Begin(0);
  // Twelve steps are 1.2 s: one to start, about ten for the 1 s dig-in, and the rest falls in the
  // 3 s travel, where the hiding, the protection and the dealer are all in force at once.
  for (int i = 0; i < 12; ++i) Step(100000);
  ASSERT_EQ(action->phase, TCTunnelAE::kTravel);
  ASSERT_TRUE(Hidden());
  ASSERT_TRUE(action->exitDealer);
  TKZEntity* dealer = action->exitDealer.As<TKZEntity>();
  // The id is copied out before the reset, because the dealer is expected to be gone afterwards
  // and its pointer may then no longer be read. The entity manager is asked by id instead.
  const int32_t dealerId = dealer->id;
  Character()->actionControl.Reset();
  EXPECT_FALSE(Hidden());
  EXPECT_EQ(Character()->lifeTracker.protectionCount, 0);
  EXPECT_EQ(world.GetEntityManager().FindEntityById(dealerId), nullptr);
}

// Underground the character leaves no footprint in another mover's session
// and its mount is as invulnerable as it is, until it digs out.
TEST_F(Tunnels, UndergroundLeavesNoFootprintAndCoversTheMount) {
  // Uses a footprint session of a different mover, since the question is whether others are
  // blocked by the hidden character. The mount is covered by the same protection count as the
  // rider.
  TCharacterE* c = Character();
  auto* mount = Place<TCharacterE>(At(22, 22), 1.0f);
  c->riddenCharacter = mount;
  auto* mover = Place<TCharacterE>(At(24, 24), 0.5f);
  TKZFootPrintSessionControler session;
  session.Init(&world, &MoveSystem());
  TKZFootprintRequest request;
  request.entity = mover;
  request.ownerKind = kFootprintOwnerCharacter;
  auto marked = [&] {
    // The touched list is emptied first so that the count comes from this call alone, and the
    // marks are cleared afterwards so that one measurement does not influence the next.
    session.touched.RemoveRange(session.touched.GetCount(), 0);
    c->MarkFootprint(&session, request);
    const int32_t count = session.touched.GetCount();
    session.ClearFootprintNodeMarks();
    return count;
  };
  // The baseline matters: without it, a count of 0 underground could simply mean that the request
  // never marks anything.
  ASSERT_GT(marked(), 0) << "standing, the character marks its cells";

  auto* action = Begin(0);
  for (int i = 0; i < 12 && action->phase != TCTunnelAE::kTravel; ++i) Step(100000);
  ASSERT_EQ(action->phase, TCTunnelAE::kTravel);
  EXPECT_EQ(marked(), 0) << "no footprint underground";
  EXPECT_EQ(mount->lifeTracker.protectionCount, 1);
  // Breaks the link between rider and mount in the middle of the travel. The protection must then
  // be given back to the mount that received it, which can no longer be found through
  // riddenCharacter. Otherwise its count would stay at 1 for good.
  c->riddenCharacter.ReleaseRef();  // off the mount while underground
  while (action->phase == TCTunnelAE::kTravel) Step(100000);
  EXPECT_GT(marked(), 0) << "back on the ground at the exit";
  EXPECT_EQ(mount->lifeTracker.protectionCount, 0) << "the same mount gets its count back";
  EXPECT_EQ(c->lifeTracker.protectionCount, 0);
}

// Through the world's ticks: the character's own update runs the action
// along an edge of the world's goal graph, the mixer playing the dig-in and
// dig-out on the action track.
TEST_F(Tunnels, ACreatureTunnelsAlongAGoalGraphEdgeThroughTheWorldsTicks) {
  // Here the edge belongs to a goal graph held by the world, and Tick replaces Step, so the action
  // advances through the character's regular update.
  TERef manager;
  manager.Adopt(new TKZGoalGraphManager);
  world.SetGoalGraphManager(manager);
  TKZGoalGraph& graph = manager.As<TKZGoalGraphManager>()->GetGoalGraph();
  TKZGoalNode* entry = graph.AddNode();
  TKZGoalNode* exit = graph.AddNode();
  ASSERT_TRUE(entry && exit);
  entry->covered.Push(20, 20, bodytest::kTerrain);
  entry->worldPosition = At(20, 20);
  entry->radius = 1.0f;
  // Reuses the meta nodes made in SetUp, so the same two recorders are told although the goal
  // nodes are new.
  entry->metaId = first.metaId;
  exit->covered.Push(30, 44, bodytest::kTerrain);
  // From (20, 20) to (30, 44) is 10 by 24 nodes, or 5 m by 12 m. The straight distance is 13 m,
  // which at 3 m/s means about 4.3 s underground.
  exit->worldPosition = At(30, 44);
  exit->radius = 1.0f;
  exit->metaId = second.metaId;
  TKZGoalLinkRecord link;
  link.flags = kGoalEdgeTunnelOnly;
  TKZGoalEdge* tunnelEdge = graph.AddGoalEdge(entry, exit, link, "");
  ASSERT_NE(tunnelEdge, nullptr);
  TCharacterE* c = Character();
  c->actionListener = &events;
  TERef made;
  ASSERT_GE(tunnel->CreateAction(made), 0);
  actions.push_back(made);
  const TCTunnelEdgeFill fill{0, &tunnelEdge, c};
  ASSERT_EQ(made.As<TCTunnelAE>()->FillRequest(MakeActionRequest(kActionRequestTunnelEdge, fill)), 0);
  ASSERT_GE(c->actionControl.QueueAction(made.As<TCTunnelAE>(), 2, 0), 0);
  bool wasHidden = false;
  for (int i = 0; i < 300 && events.kinds.empty(); ++i) {
    Tick();
    // Hiding is temporary, so it is sampled after each tick and remembered. A check after the loop
    // could not tell a hidden passage from one on the surface.
    wasHidden = wasHidden || Hidden();
  }
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
  EXPECT_TRUE(wasHidden);
  EXPECT_FALSE(Hidden());
  EXPECT_EQ(c->GetNode(), (TKZNode{30, 44, bodytest::kTerrain})) << "dug out at the far end";
  EXPECT_EQ(secondObject->codes.back(), TCTunnelAE::kSurfacedHere);
  world.SetGoalGraphManager(TERef());
}

// On a generated map: the map's goal meta graph holds two tunnel ends (sphere
// meta nodes naming their objects) and a tunnel-only edge; the world's goal
// graph manager builds the goal graph from it, the movement links come from
// it, and a creature standing at the first end finds the tunnel link ahead,
// starts its tunnel along the link's edge through its own starter and, by
// the world's ticks, digs out at the far end. The ends' objects are told
// through their meta nodes, never an entity that merely shares the meta id.
TEST_F(Tunnels, OnAGeneratedMapACreatureTunnelsAlongItsGoalGraphEdge) {
  // Makes the tunnel one of the creature's own actions. StartTunnelAction below is given an edge
  // but no action, so it has to find the action there.
  InDefaultSet(tunnel);
  TCharacterE* c = Character();
  ASSERT_TRUE(kind()->hasTunnelAction);
  auto* decoy = Place<Recorder>(At(60, 60), 0.5f);
  TKZGoalMetaGraph& meta = map.GetGoalGraph();
  auto* entry = EndOf(firstObject, At(20, 20));
  auto* exit = EndOf(secondObject, At(30, 44));
  // Two meta nodes with one id would make the edge's end ids ambiguous once the decoy's id is
  // given to the entry.
  ASSERT_NE(decoy->id, exit->id);
  // Must happen before the edge copies the id and before the manager builds its graph, as both
  // refer to the node by it. Code that took the meta id for an entity id would then notify the
  // decoy, whose list is checked to be empty at the end.
  entry->id = decoy->id;  // a meta id that happens to be an entity's id
  ASSERT_EQ(entry->SetNodeAddress({20, 20, bodytest::kTerrain}, &world.GetNodeManagerObject()), 0);
  ASSERT_EQ(exit->SetNodeAddress({30, 44, bodytest::kTerrain}, &world.GetNodeManagerObject()), 0);
  // This local meta edge hides the fixture's member of the same name, which plays no part in this
  // test.
  auto* edge = static_cast<TKZGoalMetaEdge*>(meta.edgeFactory.CreateMetaObject(TKZGoalMetaEdge::kClassId));
  edge->firstId = entry->id;
  edge->secondId = exit->id;
  edge->type = 1;  // first to second only
  edge->link.flags = kGoalEdgeTunnelOnly;
  edge->link.maxCreatureSize = 4;
  edge->SetOwner(&meta);
  TERef manager;
  manager.Adopt(new TKZGoalGraphManager);
  // Start reads the meta graph, so nodes, addresses and edge have to be complete by now. It leaves
  // the built goal node in each meta node's goalNode, which the asserts below and the final
  // position check rely on.
  ASSERT_EQ(manager.As<TKZGoalGraphManager>()->Start(&meta, &world, TKZGoalCollectionHooks{}), 0);
  world.SetGoalGraphManager(manager);
  ASSERT_NE(entry->goalNode, nullptr);
  ASSERT_NE(exit->goalNode, nullptr);
  TMoveLinks links;
  BuildMoveLinks(&links, &meta, &world.GetNodeManagerObject());
  // The edge leads one way, so it yields a single tunnel link. The end nodes made in SetUp have no
  // meta edge between them and add none.
  ASSERT_EQ(links.tunnelLinks.size(), 1u);

  TLinkMover mover;
  mover.character = c;
  mover.position = c->GetWorldTransform().position;
  mover.node = c->GetNode();
  mover.canTunnel = kind()->hasTunnelAction != 0;
  // The height is left out so that the direction lies in the ground plane: here 5 m along x and 12
  // m along z.
  const TEVector3 towards = {exit->centre.x - mover.position.x, 0.0f, exit->centre.z - mover.position.z};
  const TMoveLink* link = FindMoveLinkAhead(mover, towards, links, nullptr, &world);
  ASSERT_NE(link, nullptr) << "the tunnel ahead of the creature";
  c->actionListener = &events;
  ASSERT_GE(c->StartTunnelAction(nullptr, &link->edge, 0), 0);
  bool wasHidden = false;
  for (int i = 0; i < 300 && events.kinds.empty(); ++i) {
    Tick();
    wasHidden = wasHidden || Hidden();
  }
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
  EXPECT_TRUE(wasHidden);
  EXPECT_FALSE(Hidden());
  // An end may cover several nodes, so the creature's node is looked up in the covered list and
  // not compared with one fixed address. Find gives a negative index when it is not there.
  EXPECT_GE(exit->goalNode->covered.Find(c->GetNode()), 0) << "dug out at a node of the far end";
  EXPECT_EQ(firstObject->codes,
            (std::vector<int32_t>{TCTunnelAE::kGroundHitFirst, TCTunnelAE::kSurfacedThere}));
  EXPECT_EQ(secondObject->codes, (std::vector<int32_t>{TCTunnelAE::kGroundHitSecond, TCTunnelAE::kSurfacedHere}));
  EXPECT_TRUE(decoy->codes.empty());
  // The world lets go of the manager before the manager is stopped, so the world does not refer to
  // a stopped graph.
  world.SetGoalGraphManager(TERef());
  manager.As<TKZGoalGraphManager>()->Stop();
}

// The world's movement links as the game world hands them to movers.
TWorldGoalRecords g_tunnelRecords;
// The lookup is installed as a plain function pointer and cannot carry a test's local data, so the
// records pass through a file-level variable. It answers the same for every world.
TWorldGoalRecords TunnelRecordsOf(TKZWorld*) { return g_tunnelRecords; }

// On the same generated map with a wall across it: the creature is sent past
// the wall by its movement controller (direct moves, tunnels allowed). As
// the straight walk starts, the controller takes the tunnel link ahead
// through the creature's own tunnel action, hears of its end through the
// creature's action events and walks on from the far end to arrive.
TEST_F(Tunnels, SentPastAWallTheMovementControllerTunnelsThroughTheLinkAndWalksOn) {
  InDefaultSet(tunnel);
  TCharacterE* c = Character();
  ASSERT_TRUE(c->CanTunnel());
  // Row 32 lies between the start row 20 and the exit row 44, and the loop covers columns 0 to 63,
  // so the straight way to the goal is cut. The connections are rebuilt once, after the last cell
  // is written.
  for (int32_t x = 0; x <= 63; ++x) move_grid::Write(MoveSystem(), x, 32, bodytest::kTerrain, false, 0, 0, false);
  MoveSystem().RebuildAllConnections();
  TKZGoalMetaGraph& meta = map.GetGoalGraph();
  auto* entry = EndOf(firstObject, At(20, 20));
  auto* exit = EndOf(secondObject, At(30, 44));
  ASSERT_EQ(entry->SetNodeAddress({20, 20, bodytest::kTerrain}, &world.GetNodeManagerObject()), 0);
  ASSERT_EQ(exit->SetNodeAddress({30, 44, bodytest::kTerrain}, &world.GetNodeManagerObject()), 0);
  auto* edge = static_cast<TKZGoalMetaEdge*>(meta.edgeFactory.CreateMetaObject(TKZGoalMetaEdge::kClassId));
  edge->firstId = entry->id;
  edge->secondId = exit->id;
  edge->type = 1;
  edge->link.flags = kGoalEdgeTunnelOnly;
  edge->link.maxCreatureSize = 4;
  edge->SetOwner(&meta);
  TERef manager;
  manager.Adopt(new TKZGoalGraphManager);
  ASSERT_EQ(manager.As<TKZGoalGraphManager>()->Start(&meta, &world, TKZGoalCollectionHooks{}), 0);
  world.SetGoalGraphManager(manager);
  TMoveLinks links;
  BuildMoveLinks(&links, &meta, &world.GetNodeManagerObject());
  ASSERT_EQ(links.tunnelLinks.size(), 1u);
  // The records point at this test's local links, so the lookup must be taken out again before the
  // test returns.
  g_tunnelRecords = {&links, nullptr};
  SetWorldGoalRecordsLookup(&TunnelRecordsOf);

  c->actionListener = &events;
  TMovementController* mc = c->GetMovementController();
  // Four nodes, or 2 m, past the tunnel's exit, so that arriving requires a walk after the
  // dig-out.
  const TEVector3 goal = At(30, 48);
  ASSERT_EQ(SetMovementDestination({30, 48, bodytest::kTerrain}, mc, goal), 0);
  // Links are looked for while the straight walk runs: the tunnel link
  // starts where the creature stands.
  SetMovementFlags(mc, kMoveMethodDirect | kMoveMethodMoveActions | kMoveMethodLinksWhileDirect, kMoveMethodTunnels);
  ASSERT_EQ(mc->Current()->actionKind, kMoveActionMove) << "the straight walk starts first";
  bool wasHidden = false;
  int32_t ticks = 0;
  // Status 0 means still under way. The limit of 600 ticks turns a creature stuck at the wall into
  // a failed status check, and the tick count is printed with it.
  for (; ticks < 600 && GetMovementStatus(mc) == 0; ++ticks) {
    Tick();
    wasHidden = wasHidden || Hidden();
  }
  EXPECT_EQ(GetMovementStatus(mc), 2) << "after " << ticks << " ticks";
  EXPECT_TRUE(wasHidden);
  // Exactly one tunnel action ran and it succeeded. The general list is not usable here, as the
  // walks before and after the tunnel report to the same listener.
  EXPECT_EQ(events.tunnelKinds, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
  EXPECT_EQ(c->GetNode(), (TKZNode{30, 48, bodytest::kTerrain}));
  EXPECT_NEAR(c->GetWorldTransform().position.z, goal.z, 1e-3f);
  SetWorldGoalRecordsLookup(nullptr);
  ResetMovementToIdle(mc);
  world.SetGoalGraphManager(TERef());
  manager.As<TKZGoalGraphManager>()->Stop();
}

TEST(TunnelResources, StoredFieldsAndSetters) {
  TCTunnelActionR tunnel;
  EXPECT_EQ(tunnel.significance, 1);
  EXPECT_FALSE(tunnel.HasMultimedia());
  // A negative speed is clamped to 0, the same value that a full passage refuses to start with.
  ASSERT_TRUE(props::SetFloat(&tunnel, "Tunnel Speed", -2.0f));
  EXPECT_EQ(tunnel.tunnelSpeed, 0.0f);
  ASSERT_TRUE(props::SetFloat(&tunnel, "Dig In Ground Hit Time", 0.25f));
  // 0.25 s is stored as 250000 microseconds.
  EXPECT_EQ(tunnel.groundHitTime, 250000);
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(tunnel);
  std::vector<int32_t> ids;
  for (const auto& e : testsupport::ArchiveEntriesBetween(bytes, 20, 40)) ids.push_back(e.first);
  // The ids under which the action's own fields are stored. They are part of the saved format, 25
  // is not written, and a changed or added id must be reflected here.
  EXPECT_EQ(ids, (std::vector<int32_t>{20, 21, 22, 23, 24, 26, 27, 28}));
  const auto hit = testsupport::ArchiveEntriesBetween(bytes, 27, 27);
  ASSERT_EQ(hit.size(), 1u);
  // Field 27 holds the ground-hit time as a 64-bit little-endian number of microseconds, not as
  // the seconds that the property shows.
  EXPECT_EQ(hit[0].second, testsupport::ByteFixture().LE64(250000).Vector());
  TCTunnelActionR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_EQ(read.groundHitTime, 250000);
  EXPECT_EQ(read.tunnelSpeed, 0.0f);
  // Reads the archive cut off at every fifth byte, starting from nothing. The results are ignored
  // on purpose: what counts is that reading a short archive returns at all.
  for (size_t cut = 0; cut < bytes.size(); cut += 5) {
    TCTunnelActionR truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);
  }
  TMeshDecalOInfo decal;
  ASSERT_TRUE(props::SetFloat(&decal, "Time To Live", -1.0f));
  EXPECT_EQ(decal.timeToLive, 0);
  ASSERT_TRUE(props::SetFloat(&decal, "Sink Distance", -1.0f));
  EXPECT_EQ(decal.sinkDistance, 0.0f);
  // Without a world to place it in, spawning reports failure as -1.
  EXPECT_EQ(decal.Spawn(nullptr, {}, {}), -1);
}

}  // namespace
