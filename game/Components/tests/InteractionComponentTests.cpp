// The live character interaction component on an entity in a test world:
// the approach classes, availability by owner state, the phases and the
// termination state sent to the owner, sessions with peer blocks, the
// delays and the lure blocks with their out-of-range rule.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "base/Object/EList.h"
#include "game/Components/InteractionComponent.h"
#include "game/Components/tests/ComponentWorld.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/tests/EntityTestSupport.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace interactioncomponenttest {

// Drives live interaction components through a fixture that places an owner entity in a test world
// and replaces the session services with recording stubs. A test lists component resources,
// changes their settings, calls Place to resolve, bind and add the owner, then calls the
// components directly or lets simulated time pass. Results are read from the components' own
// fields, from the messages the owner collected and from the namespace globals the stubs write to.
// Those globals outlive a fixture, so SetUp resets them and TearDown uninstalls the services.
// Settings that act on activation or on resolving, such as the initial delay, have to be set
// before Place.
class StateObjectR : public TLocalEntityResource {
  TE_CLASS_INFO(StateObjectR, TLocalEntityResource, 0x46300d)
};
class CustomObjectR : public TLocalEntityResource {
  TE_CLASS_INFO(CustomObjectR, TLocalEntityResource, 0x46461d)
};

// A copy of the parts of a message the tests compare, taken because the message itself may be
// reused or gone by the time a test looks. The word names count from one, so word3 is words[2] and
// word4 is words[3]. The sender is a plain pointer that is compared and owns nothing.
struct Sent {
  int32_t code;
  intptr_t word3, word4;
  TEObject* sender;
};

// The owner: placed and scheduled, with a state index the services read,
// and the messages it was sent.
class Owner : public TLocalEntity {
 public:
  uint32_t GetPresenceFlags() override { return kPresencePlaced | kPresenceScheduled; }
  // Records first and forwards afterwards, so an entry exists before the base class reacts to the
  // message. A null message is not recorded but is still passed on.
  void Notify(TENotifyMessage* message) override {
    if (message) sent.push_back({message->code, message->words[2], message->words[3], message->sender});
    TLocalEntity::Notify(message);
  }
  float GetScale() override { return scale; }
  std::vector<Sent> sent;
  float scale = 1.0f;
  int32_t stateIndex = -1;
  // Not the same as stateIndex being -1: with this false StateOf reports that there is no state at
  // all, while -1 is an index that gets compared like the others.
  bool hasState = true;
};

// A behaviour as the services see it: its character.
class Behavior : public TEObject {
 public:
  // Does not own the character; the fixture's references keep it alive as long as the behaviour.
  TKZLocalEntity* character = nullptr;
};

int g_interrupts = 0, g_unbinds = 0;
std::vector<std::pair<TEObject*, TCharacterInteractionCE*>> g_binds;
struct Started {
  int32_t typeId, phase, mode;
  int64_t amount;
};
std::vector<Started> g_started;

// Returns the number of starts recorded so far, so the result is positive, 1 for the first start
// after a clear, and passes the tests' greater-than-zero check. It writes the length without
// testing the pointer, so it has to be given real storage even when the caller of
// StartUserAnimation asked for no length.
int32_t StartAnimation(TLocalEntity*, int32_t typeId, int32_t phase, int32_t mode, int64_t amount, int64_t* length) {
  g_started.push_back({typeId, phase, mode, amount});
  *length = 1000;
  return static_cast<int32_t>(g_started.size());
}

// A null object or one that is not a Behavior fails the cast and yields null, which stands for a
// partner without a character.
TKZLocalEntity* CharacterOf(TEObject* b) {
  auto* behavior = dynamic_cast<Behavior*>(b);
  return behavior ? behavior->character : nullptr;
}
void Interrupt(TEObject*) { ++g_interrupts; }
void Unbind(TEObject*) { ++g_unbinds; }
void Bind(TEObject* b, TCharacterInteractionCE* c) { g_binds.push_back({b, c}); }
// The index is written only when true is returned; on false the caller's value stays as it was.
bool StateOf(TKZEntity* owner, int32_t* index) {
  auto* o = dynamic_cast<Owner*>(owner);
  if (!o || !o->hasState) return false;
  *index = o->stateIndex;
  return true;
}

TESettingsList g_types;
TESettingsList* Types() { return &g_types; }

constexpr int32_t kTypeId = 3;
// Away from the world origin, so that an offset from the owner cannot pass for a world position.
const TEVector3 kAt = {10.0f, 0.0f, 10.0f};

class InteractionWorld : public WorldFixture {
 protected:
  void SetUp() override {
    mapEdge = 64;
    WorldFixture::SetUp();
    RegisterLocalEntityClasses();
    RegisterComponentClasses();
    RegisterEntityTableClasses();
    RegisterInteractionResourceClasses();
    RegisterObjectClass<TESettings>();
    type = Adopted(new TESettings);
    type.As<TESettings>()->id = kTypeId;
    g_types.Add(type.Get());
    TInteractionResourceSources sources;
    sources.interactionTypes = &Types;
    // Has to be installed before Place, because resolving the resource looks up type id 3 through
    // it. Without a resolved type a component is never available.
    SetInteractionResourceSources(sources);
    TInteractionSessionServices services;
    services.partnerCharacter = &CharacterOf;
    services.interrupt = &Interrupt;
    services.unbind = &Unbind;
    services.bind = &Bind;
    services.ownerStateIndex = &StateOf;
    services.startAnimation = &StartAnimation;
    SetInteractionSessionServices(services);
    // The recorders are namespace globals that keep the previous test's values, and the tests
    // compare absolute counts such as one unbind or two interrupts.
    g_interrupts = g_unbinds = 0;
    g_binds.clear();
    g_started.clear();
    character = Adopted(new TLocalEntity);
    other = Adopted(new TLocalEntity);
    behavior = Adopted(new Behavior);
    behavior.As<Behavior>()->character = character.As<TLocalEntity>();
    otherBehavior = Adopted(new Behavior);
    otherBehavior.As<Behavior>()->character = other.As<TLocalEntity>();
    Start();
  }
  // The owner leaves first, while the stub services are still installed, since leaving the world
  // ends a running session and that calls unbind. After that the sources and services are set back
  // to empty ones and the type list is emptied, so the next SetUp does not add a second type with
  // the same id.
  void TearDown() override {
    componentworld::TakeOut(world, owner);
    SetInteractionSessionServices(TInteractionSessionServices());
    SetInteractionResourceSources(TInteractionResourceSources());
    g_types.SetCount(0);
    WorldFixture::TearDown();
  }
  // The resource of the next component, on the state-based or custom owner.
  TCharacterInteractionCR* List(bool stateOwner = false) {
    TLocalEntityResource& on = stateOwner ? static_cast<TLocalEntityResource&>(stateResource) : customResource;
    // The number goes up with each call, starting at 1, so two components listed on one resource
    // never share it. The interaction type id is the same for them all, which makes them differ
    // only in what a test sets.
    auto* r = componentworld::ListComponent<TCharacterInteractionCR>(on, ++count);
    r->general.interactionType.id = kTypeId;
    return r;
  }
  // The owner at kAt (facing +z) with the listed components, in the world.
  std::vector<TLiveCharacterInteractionCE*> Place(bool stateOwner = false) {
    TLocalEntityResource& on = stateOwner ? static_cast<TLocalEntityResource&>(stateResource) : customResource;
    // Resolving comes before the owner binds the resource, because it finds the interaction type,
    // classifies the owner as state-based or custom and computes the bait's squared distances. The
    // cast is unchecked, so nothing but TCharacterInteractionCR may be listed on these resources.
    for (int32_t i = 0; i < on.dynamicComponents.GetCount(); ++i)
      EXPECT_EQ(static_cast<TCharacterInteractionCR*>(on.dynamicComponents.GetItem(i))->ResolveLinks(nullptr, &on), 0);
    owner = Adopted(new Owner);
    auto* entity = owner.As<Owner>();
    // Both transforms get the position before the entity enters the world, so the two agree from
    // the start. The rotation is left at its default, which is the +z facing that the approach
    // tests measure against.
    entity->layerTransform.position = entity->worldTransform.position = kAt;
    EXPECT_EQ(entity->BindResource(&on), 0);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(entity), 0);
    std::vector<TLiveCharacterInteractionCE*> made;
    // Keeps the owner's component order, which the tests rely on when they pair made[0] with the
    // first List call and made[1] with the second. The pointers are plain ones and stay valid
    // while the owner lives.
    for (TKZEComponentE* c = entity->GetFirstComponent(); c; c = c->GetNext())
      if (auto* live = dynamic_cast<TLiveCharacterInteractionCE*>(c)) made.push_back(live);
    return made;
  }
  Owner* OwnerEntity() { return owner.As<Owner>(); }
  // The character at (x, z) from the owner, facing the angle (radians) from +z about y.
  TLocalEntity* Stand(TERef& who, float x, float z, float angle = 0.0f) {
    auto* e = who.As<TLocalEntity>();
    e->worldTransform.position = {kAt.x + x, kAt.y, kAt.z + z};
    // A quaternion for a turn about y, built from the half angle. Angle 0 gives (0, 0, 0, 1), and
    // the facing's dot product with +z is the cosine of the angle: about 0.995 for 0.1 and about
    // -0.999 for 3.1. The character is never added to the world; moving its transform is enough
    // for the range and angle tests.
    e->worldTransform.rotation = {0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)};
    return e;
  }
  // Takes a step in microseconds and turns it into the absolute time SimulateTick expects, so
  // 1000000 advances one second.
  void Tick(int64_t micro) { world.SimulateTick(world.GetCurrentTime() + micro); }

  StateObjectR stateResource;
  CustomObjectR customResource;
  int32_t count = 0;
  TERef type, owner, character, other, behavior, otherBehavior;
};

TEST_F(InteractionWorld, ApproachClassesFollowTheDistancesTheAngleAndTheSyncMode) {
  TCharacterInteractionCR* r = List();
  auto made = Place();
  ASSERT_EQ(made.size(), 1u);
  TLiveCharacterInteractionCE* c = made[0];
  // The expected classes are 0 for none, 1 for walking to the bait, 2 for turning on the spot and
  // 3 for starting. In the fourth case the character stands 6 m away with a lure of 5 m and 2 m
  // extra, so 7 m reaches it; with -1 extra the limit stays below 6 m and it gets nothing.
  struct Case {
    float trigger, lure, angle;
    int32_t sync, distanceMode;
    float x, z, facing, extra;
    int32_t expected;
    const char* what;
  } const cases[] = {
      {0.0f, 0.0f, 10.0f, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 3, "trigger 0: a character on the bait point starts"},
      {0.0f, 0.0f, 10.0f, 0, 0, 0.001f, 0.0f, 0.0f, 0.0f, 0, "trigger 0: off the point, lure 0 never lures"},
      {0.0f, 5.0f, 10.0f, 0, 0, 3.0f, 0.0f, 0.0f, 0.0f, 1, "within the lure distance: walk"},
      {0.0f, 5.0f, 10.0f, 0, 0, 6.0f, 0.0f, 0.0f, 2.0f, 1, "the extra distance widens the lure"},
      {0.0f, 5.0f, 10.0f, 0, 0, 6.0f, 0.0f, 0.0f, -1.0f, 0, "a negative extra does not"},
      {1.0f, 5.0f, 180.0f, 1, 0, 0.5f, 0.0f, 3.1f, 0.0f, 3, "angle 180: no test; mode 1 starts facing away"},
      {1.0f, 5.0f, 180.0f, 0, 0, 0.5f, 0.0f, 3.1f, 0.0f, 2, "mode 0 facing away: turn first"},
      {1.0f, 5.0f, 180.0f, 0, 0, 0.5f, 0.0f, 0.0f, 0.0f, 3, "mode 0 aligned: start"},
      {1.0f, 5.0f, 180.0f, 2, 0, 0.5f, 0.0f, 0.0f, 0.0f, 0, "another mode: none"},
      {1.0f, 5.0f, 0.0f, 1, 0, 0.5f, 0.0f, 0.0f, 0.0f, 3, "angle 0: exactly aligned starts"},
      {1.0f, 5.0f, 0.0f, 1, 0, 0.5f, 0.0f, 0.1f, 0.0f, 2, "angle 0: turned a little, within the lure: turn"},
      {1.0f, 0.0f, 0.0f, 1, 0, 0.5f, 0.0f, 0.1f, 0.0f, 0, "angle 0: turned a little, no lure: none"},
      {1.0f, 5.0f, 180.0f, 1, 1, 0.0f, 0.0f, 0.0f, 0.0f, 0, "another distance mode: never"},
  };
  for (const Case& k : cases) {
    r->bait.triggerDistance = k.trigger;
    r->bait.lureDistance = k.lure;
    r->bait.restrictions.angle = k.angle;
    r->bait.orientationSync = k.sync;
    r->bait.distanceMode = k.distanceMode;
    // The fields are assigned directly, which leaves the squared distances and the cosine of the
    // previous case in place. Both updates are needed before classifying, or a case would be
    // judged by the limits of the one before it.
    r->bait.UpdateDistances();
    r->bait.restrictions.UpdateAngle();
    EXPECT_EQ(c->ClassifyApproach(Stand(character, k.x, k.z, k.facing), k.extra), k.expected) << k.what;
  }
  EXPECT_EQ(c->ClassifyApproach(nullptr, 0.0f), 0);
  r->bait.orientationSync = 0;
  r->bait.distanceMode = 0;
  // The direction is passed unnormalised on purpose: against an owner facing +z its z value is the
  // dot product. That puts the two calls on either side of the alignment limit of sync mode 0,
  // where 0.2 itself still counts as aligned and 0.19 asks for a turn.
  EXPECT_EQ(c->ClassifyPoint(kAt, {0.0f, 0.0f, 0.2f}, 0.0f), 3) << "a dot product of 0.2 starts";
  EXPECT_EQ(c->ClassifyPoint(kAt, {0.0f, 0.0f, 0.19f}, 0.0f), 2);
  EXPECT_FALSE(c->GetBaitLocation(nullptr));
  // Seven floats: the position in 0 to 2 and the rotation quaternion in 3 to 6 with w last, so 1
  // at index 6 means the bait is not turned.
  float pose[7] = {};
  EXPECT_EQ(c->GetBaitPose(nullptr), -1);
  ASSERT_EQ(c->GetBaitPose(pose), 0);
  EXPECT_EQ(pose[0], kAt.x) << "the bait at the owner's origin";
  EXPECT_EQ(pose[2], kAt.z);
  EXPECT_EQ(pose[6], 1.0f);
}

TEST_F(InteractionWorld, AStateOwnersRequirementAdmitsOnlyItsStateUnlessSwitchedOff) {
  TCharacterInteractionCR* r = List(true);
  auto made = Place(true);
  ASSERT_EQ(made.size(), 1u);
  TLiveCharacterInteractionCE* c = made[0];
  // A required index of -1 is no wildcard: it admits an owner in state -1 and refuses one in state
  // 0. The last two rows are the ways past a mismatch, a requirement that is switched off and an
  // owner that reports no state, where 2 against 3 is still available.
  struct Case {
    uint8_t enabled;
    int32_t required, state;
    bool hasState, available;
  } const cases[] = {{1, -1, -1, true, true},  {1, -1, 0, true, false}, {1, 2, 2, true, true},
                     {1, 2, 3, true, false},   {0, -1, 5, true, true},  {1, 2, 3, false, true}};
  for (const Case& k : cases) {
    r->bait.restrictions.ownerRequirements.enabled = k.enabled;
    r->bait.restrictions.ownerRequirements.interfacing.stateIndex = k.required;
    OwnerEntity()->stateIndex = k.state;
    OwnerEntity()->hasState = k.hasState;
    EXPECT_EQ(c->IsAvailable(), k.available) << "required " << k.required << " state " << k.state;
  }
  r->general.interactionType.Unresolve();
  EXPECT_FALSE(c->IsAvailable()) << "no interaction type: never available";
}

TEST_F(InteractionWorld, TheInitialDelayHoldsTheOfferAndTheCandidateTestsFilterIt) {
  TCharacterInteractionCR* r = List();
  // Equal minimum and maximum leave one possible delay, exactly 1000000 microseconds. It has to be
  // set before Place, because the delay starts to run when the component becomes active.
  r->timing.initialMinDelay = r->timing.initialMaxDelay = 1.0f;
  r->bait.lureDistance = 5.0f;
  auto made = Place();
  TLiveCharacterInteractionCE* c = made[0];
  TLocalEntity* user = Stand(character, 2.0f, 0.0f);
  EXPECT_FALSE(c->IsAvailable());
  EXPECT_EQ(c->TestCandidate(user, nullptr), nullptr);
  Tick(999999);
  // Reads the stored flag, not IsAvailable, to show that the simulation pass itself refreshes it.
  // One microsecond before the re-enable time it is still off, and the pass at that exact time
  // turns it on.
  EXPECT_FALSE(c->available);
  Tick(1);
  ASSERT_TRUE(c->available) << "refreshed on the pass at the re-enable time";
  EXPECT_EQ(c->TestCandidate(user, nullptr), type.Get());
  // A null set means no filter. The first set holds 7 and 3, so one matching entry among others is
  // enough; the second holds only 7 and refuses type 3.
  TEIntList wanted, others;
  wanted.Add(7);
  wanted.Add(kTypeId);
  others.Add(7);
  EXPECT_EQ(c->TestCandidate(user, &wanted), type.Get());
  EXPECT_EQ(c->TestCandidate(user, &others), nullptr) << "a set without the type";
  r->scaling.maxDifference = 0.0f;
  EXPECT_EQ(c->TestCandidate(user, nullptr), type.Get()) << "the band's bounds included";
  EXPECT_EQ(c->TestCandidate(Stand(character, 9.0f, 0.0f), nullptr), nullptr) << "out of reach";
  c->AddLureBlock(user, world.GetCurrentTime() + 1000000, false);
  // The character is moved back into reach first, so that the lure block alone can cause the
  // refusal. The block names this one character, which is why the other character can still be
  // listed further down.
  EXPECT_EQ(c->TestCandidate(Stand(character, 2.0f, 0.0f), nullptr), nullptr) << "blocked";
  // The entity's listing and search go through the same test.
  TEIntList listed;
  EXPECT_EQ(OwnerEntity()->ListCharacterInteractions(other.As<TLocalEntity>(), &listed), 0);
  EXPECT_EQ(listed.GetCount(), 0) << "the other character is out of reach";
  Stand(other, 1.0f, 0.0f);
  EXPECT_EQ(OwnerEntity()->ListCharacterInteractions(other.As<TLocalEntity>(), &listed), 0);
  ASSERT_EQ(listed.GetCount(), 1);
  EXPECT_EQ(listed.GetAt(0), 42);
}

TEST_F(InteractionWorld, PhasesAndTheTerminationStateGoToAStateOwner) {
  TCharacterInteractionCR* r = List(true);
  // Phase n reads phases[n - 1], so phase 1 sends state 4 and phase 2 sends -1. The indexes differ
  // from those of the termination states, so a recorded message shows which setting it came from.
  r->animations.phases[0].interfacing.stateIndex = 4;
  r->animations.phases[1].interfacing.stateIndex = -1;
  r->animations.phases[2].interfacing.stateIndex = 6;
  r->termination.onSuccess.interfacing.stateIndex = 2;
  r->termination.onInterrupted.interfacing.stateIndex = 7;
  auto made = Place(true);
  TLiveCharacterInteractionCE* c = made[0];
  ASSERT_EQ(c->StartSession(behavior.Get()), 0);
  std::vector<Sent>& sent = OwnerEntity()->sent;
  // Drops whatever the owner received while it was placed and the session began, so the counts
  // below cover the phase messages alone.
  sent.clear();
  EXPECT_EQ(c->SendPhase(1), 0);
  EXPECT_EQ(c->SendPhase(1), 0) << "the stored phase";
  EXPECT_EQ(c->SendPhase(2), 0);
  // A refused phase must leave the stored one untouched, so the phase is still 2 afterwards.
  EXPECT_EQ(c->SendPhase(4), -1) << "no such phase";
  EXPECT_EQ(c->phase, 2);
  ASSERT_EQ(sent.size(), 2u) << "the stored phase sends nothing";
  EXPECT_EQ(sent[0].code, kInteractionEnterState);
  EXPECT_EQ(sent[0].word3, 4);
  EXPECT_EQ(sent[0].word4, 1);
  EXPECT_EQ(sent[0].sender, character.Get()) << "the partner's character sends";
  EXPECT_EQ(sent[1].word3, -1) << "the index as stored";
  sent.clear();
  // The success state, 2, is used when the interaction was not interrupted or when the always flag
  // is set. Only the third row, with the flag off and an interruption, reaches the interrupted
  // state, 7.
  struct Case {
    uint8_t always;
    bool interrupted;
    intptr_t state;
  } const ends[] = {{1, true, 2}, {1, false, 2}, {0, true, 7}, {0, false, 2}};
  for (const Case& k : ends) {
    r->termination.alwaysUseSuccessState = k.always;
    c->NotifyOwnerOfTermination(k.interrupted);
  }
  ASSERT_EQ(sent.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(sent[i].word3, ends[i].state) << "end " << i;
  c->EndSession();
}

TEST_F(InteractionWorld, OtherOwnersStoreOrRefuseThePhase) {
  TCharacterInteractionCR* r = List();
  auto made = Place();
  TLiveCharacterInteractionCE* c = made[0];
  OwnerEntity()->sent.clear();
  EXPECT_EQ(c->SendPhase(3), 0);
  EXPECT_EQ(c->phase, 3) << "a custom owner stores it";
  c->NotifyOwnerOfTermination(false);
  EXPECT_TRUE(OwnerEntity()->sent.empty()) << "and is sent nothing";
  // Place can only produce a state-based or a custom owner here, so the third kind is written
  // straight into the resource. The refusal returns -1 and keeps phase 3.
  r->ownerKind = kInteractionOwnerOther;
  EXPECT_EQ(c->SendPhase(1), -1);
  EXPECT_EQ(c->phase, 3);
}

TEST_F(InteractionWorld, DelaysNeverShortenAndLureBlocksOnlyGrow) {
  TCharacterInteractionCR* r = List();
  auto made = Place();
  TLiveCharacterInteractionCE* c = made[0];
  const int64_t now = world.GetCurrentTime();
  // The three values are the component's delay in seconds, the character to block and the lure
  // delay in seconds. With a null character only the re-enable time moves, here to 5000000
  // microseconds from now.
  c->ApplyDelay({5.0f, nullptr, 0.0f});
  EXPECT_EQ(c->reenableTime, now + 5000000);
  c->ApplyDelay({1.0f, nullptr, 0.0f});
  EXPECT_EQ(c->reenableTime, now + 5000000) << "never shortened";
  // Without the waiting rule the expiry alone decides when a block ends, which lets the last ticks
  // check the exact moment. A block still holds one microsecond before its expiry and is gone at
  // the expiry itself.
  r->bait.restrictions.repeats.waitUntilOutOfRange = 0;
  c->ApplyDelay({0.0f, character.As<TKZEntity>(), 10.0f});
  c->ApplyDelay({0.0f, character.As<TKZEntity>(), 4.0f});
  ASSERT_EQ(c->lureBlocks.size(), 1u) << "one record a character";
  EXPECT_EQ(c->lureBlocks[0].expiry, now + 10000000) << "only extended";
  c->ApplyDelay({0.0f, character.As<TKZEntity>(), 20.0f});
  EXPECT_EQ(c->lureBlocks[0].expiry, now + 20000000);
  Tick(19999999);
  EXPECT_TRUE(c->IsLureBlocked(character.As<TKZEntity>()));
  EXPECT_EQ(c->earliestExpiry, now + 20000000) << "the kept record's expiry";
  Tick(1);
  EXPECT_FALSE(c->IsLureBlocked(character.As<TKZEntity>())) << "expired and not waiting";
}

TEST_F(InteractionWorld, DefaultLureDelaysBlockOnlyWhileTheCharacterWaitsToLeaveTheRange) {
  TCharacterInteractionCR* r = List();
  // Set before Place, because resolving computes the out-of-range distance from it: 5 m plus the
  // default extra range of 0.5 m.
  r->bait.lureDistance = 5.0f;  // out of range beyond 5.5 m
  auto made = Place();
  TLiveCharacterInteractionCE* c = made[0];
  Stand(character, 0.0f, 0.0f);
  ASSERT_EQ(c->StartSession(behavior.Get()), 0);
  c->ApplyInteractionDelays();
  ASSERT_EQ(c->lureBlocks.size(), 1u);
  EXPECT_EQ(c->lureBlocks[0].expiry, world.GetCurrentTime() - 1000000) << "-1 s: lapsed at once";
  EXPECT_EQ(c->waitingCount, 1);
  c->EndSession();
  Tick(33333);
  EXPECT_TRUE(c->IsLureBlocked(character.As<TKZEntity>())) << "waiting while in range";
  // The limit itself still counts as in range: 5.5 squared is 30.25, which is not beyond 30.25,
  // while 5.6 squared is 31.36 and releases the block.
  Stand(character, 5.5f, 0.0f);
  Tick(33333);
  EXPECT_TRUE(c->IsLureBlocked(character.As<TKZEntity>())) << "at the out-of-range distance: still in range";
  Stand(character, 5.6f, 0.0f);
  Tick(33333);
  EXPECT_FALSE(c->IsLureBlocked(character.As<TKZEntity>())) << "out of range: lured again";
  EXPECT_EQ(c->waitingCount, 0);
  // Another distance mode: a waiting block goes once expired, in range or not.
  Stand(character, 0.0f, 0.0f);
  c->ApplyDelay({0.0f, character.As<TKZEntity>(), 1.0f});
  r->bait.distanceMode = 1;
  Tick(33333);
  EXPECT_TRUE(c->IsLureBlocked(character.As<TKZEntity>())) << "not yet expired";
  Tick(1000000);
  EXPECT_FALSE(c->IsLureBlocked(character.As<TKZEntity>()));
}

TEST_F(InteractionWorld, PeersAreBlockedDuringASessionAndShareItsDelays) {
  TCharacterInteractionCR* first = List();
  TCharacterInteractionCR* second = List();
  // Equal minimum and maximum values make the drawn delays exact: 3 s until the components are
  // offered again and 4 s for the lure blocks.
  for (TCharacterInteractionCR* r : {first, second}) {
    r->timing.minDelay = r->timing.maxDelay = 3.0f;
    r->timing.minLureDelay = r->timing.maxLureDelay = 4.0f;
  }
  second->bait.restrictions.repeats.waitUntilOutOfRange = 0;
  auto made = Place();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_TRUE(made[0]->IsAvailable());
  EXPECT_TRUE(made[1]->IsAvailable());
  EXPECT_EQ(made[0]->StartSession(nullptr), -1);
  ASSERT_EQ(made[0]->StartSession(behavior.Get()), 0);
  // Returns 0 as well when a session is already running, so success does not mean that this
  // behaviour was taken; currentBehavior tells which one holds the component.
  EXPECT_EQ(made[0]->StartSession(otherBehavior.Get()), 0);
  EXPECT_EQ(made[0]->currentBehavior.Get(), behavior.Get()) << "one partner at a time";
  ASSERT_EQ(g_binds.size(), 1u) << "the behaviour's side is bound once";
  EXPECT_EQ(g_binds[0].first, behavior.Get());
  EXPECT_EQ(g_binds[0].second, made[0]);
  EXPECT_FALSE(made[0]->IsAvailable());
  EXPECT_FALSE(made[1]->IsAvailable()) << "its peer blocks it";
  const int64_t now = world.GetCurrentTime();
  // Applied before EndSession, because the lure blocks are made for the current partner's
  // character and ending the session lets the partner go. No tick lies between reading the time
  // and here, so the expected times are exact.
  made[0]->ApplyInteractionDelays();
  made[0]->EndSession();
  EXPECT_EQ(g_unbinds, 1);
  for (TLiveCharacterInteractionCE* c : made) {
    EXPECT_EQ(c->reenableTime, now + 3000000);
    ASSERT_EQ(c->lureBlocks.size(), 1u);
    EXPECT_EQ(c->lureBlocks[0].character.Get(), character.Get());
    EXPECT_EQ(c->lureBlocks[0].expiry, now + 4000000);
  }
  EXPECT_EQ(made[0]->lureBlocks[0].waits, 1);
  EXPECT_EQ(made[1]->lureBlocks[0].waits, 0) << "each its own waiting rule";
  EXPECT_FALSE(made[1]->IsAvailable()) << "the shared delay";
  // The 4 s lure blocks are still running at this point. They hold back one character and do not
  // make the component itself unavailable.
  Tick(3000000);
  EXPECT_TRUE(made[1]->IsAvailable()) << "free again once its re-enable time passed";
  // The clock now stands at now + 3 s, so a shared delay would move the peer to now + 6 s. With
  // syncing off it keeps now + 3 s from the first session.
  second->peers.syncDelays = 0;
  first->peers.syncDelays = 0;
  ASSERT_EQ(made[0]->StartSession(behavior.Get()), 0);
  made[0]->ApplyInteractionDelays();
  made[0]->EndSession();
  EXPECT_EQ(made[1]->reenableTime, now + 3000000) << "no sync: its own time";
}

TEST_F(InteractionWorld, TheOwnersDamageInterruptsAndLeavingTheWorldEndsTheSession) {
  List();
  auto made = Place();
  TLiveCharacterInteractionCE* c = made[0];
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.code = kInteractionOwnerDamaged;
  c->Notify(&message);
  EXPECT_EQ(g_interrupts, 0) << "no partner";
  ASSERT_EQ(c->StartSession(behavior.Get()), 0);
  // Of the four messages sent around a session, two interrupt: the damage that arrives through the
  // owner and the owner-gone message. Damage before there was a partner and the enter-state
  // message do not.
  OwnerEntity()->Notify(&message);  // the owner hands its messages to its components
  message.code = kInteractionOwnerGone;
  c->Notify(&message);
  message.code = kInteractionEnterState;
  c->Notify(&message);
  EXPECT_EQ(g_interrupts, 2);
  // Added as a waiting block so that the removal below has a list and a waiting count to clear.
  // The fixture's reference keeps the owner, and with it the component, readable after the
  // removal.
  c->AddLureBlock(other.As<TKZEntity>(), world.GetCurrentTime() + 1000000, true);
  world.GetEntityManager().GetRoot().RemoveEntity(OwnerEntity());
  EXPECT_EQ(g_unbinds, 1) << "the behaviour lets the component go";
  EXPECT_FALSE(c->currentBehavior);
  EXPECT_TRUE(c->lureBlocks.empty());
  EXPECT_EQ(c->waitingCount, 0);
  EXPECT_EQ(c->reenableTime, 0);
  EXPECT_FALSE(c->activated);
  EXPECT_EQ(c->flags & TKZEComponentE::kFlagScheduled, 0);
  message.code = kInteractionOwnerDamaged;
  c->Notify(&message);
  EXPECT_EQ(g_interrupts, 2) << "not while deactivated";
}

TEST_F(InteractionWorld, TheUsersAnimationsAskForTheLoopTimingsDuration) {
  TCharacterInteractionCR* r = List();
  auto made = Place();
  TLiveCharacterInteractionCE* c = made[0];
  // Phases count from 0 here, unlike in SendPhase. Lead-in and lead-out play once, as mode 0 with
  // amount 1. For the loop, timing 0 passes a cycle count, 3 as it is and -1 as mode 1; timings 1
  // and 2 pass a duration as modes 2 and 3; an unknown timing such as 5 falls back to playing
  // once.
  struct Case {
    int32_t timing, phase;
    int64_t loopLength;
    int32_t mode;
    int64_t amount;
  } const cases[] = {{0, 0, 0, 0, 1},       {0, 2, 0, 0, 1},       {0, 1, 3, 0, 3},  {0, 1, -1, 1, -1},
                     {1, 1, 4000000, 2, 4000000}, {2, 1, 4000000, 3, 4000000}, {5, 1, 7, 0, 1}};
  for (const Case& k : cases) {
    r->animations.loopTiming.timingMode = k.timing;
    int64_t length = 0;
    // Starts at a value the call does not produce, so the check for 0 proves that it was written.
    int32_t variant = 9;
    g_started.clear();
    ASSERT_GT(c->StartUserAnimation(character.As<TLocalEntity>(), k.phase, &variant, &length, k.loopLength), 0);
    ASSERT_EQ(g_started.size(), 1u);
    EXPECT_EQ(g_started[0].typeId, kTypeId);
    EXPECT_EQ(g_started[0].phase, k.phase);
    EXPECT_EQ(g_started[0].mode, k.mode) << "timing " << k.timing << " phase " << k.phase;
    EXPECT_EQ(g_started[0].amount, k.amount);
    EXPECT_EQ(length, 1000);
    EXPECT_EQ(variant, 0);
  }
  EXPECT_EQ(c->StartUserAnimation(character.As<TLocalEntity>(), 3, nullptr, nullptr, 0), -1) << "no fourth phase";
  EXPECT_EQ(c->StartUserAnimation(nullptr, 0, nullptr, nullptr, 0), -1);
}

TEST_F(InteractionWorld, SessionsWithoutPeerBlocksOrPartnerServices) {
  TCharacterInteractionCR* first = List();
  List();
  first->peers.blockPeers = 0;
  auto made = Place();
  ASSERT_EQ(made.size(), 2u);
  ASSERT_EQ(made[0]->StartSession(behavior.Get()), 0);
  EXPECT_TRUE(made[1]->IsAvailable()) << "no peer block asked";
  // The behaviour let the component go by itself: ending it unbinds nothing.
  made[0]->currentBehavior.ReleaseRef();
  made[0]->EndSession();
  EXPECT_EQ(g_unbinds, 0);
  // Without the services the partner has no character.
  SetInteractionSessionServices(TInteractionSessionServices());
  ASSERT_EQ(made[1]->StartSession(behavior.Get()), 0);
  // A session can be held by a partner whose character is unknown: phases are still stored for the
  // custom owner, and ending works without an unbind service.
  EXPECT_EQ(made[1]->PartnerCharacter(), nullptr);
  EXPECT_EQ(made[1]->SendPhase(1), 0);
  made[1]->EndSession();
  EXPECT_FALSE(made[1]->currentBehavior);
}

TEST_F(InteractionWorld, OnlyASessionThatReachedItsLeadInAppliesTheDelays) {
  TCharacterInteractionCR* r = List();
  r->timing.minDelay = r->timing.maxDelay = 2.0f;
  auto made = Place();
  TLiveCharacterInteractionCE* c = made[0];
  const int64_t start = c->reenableTime;
  c->ReportOutcome(false);
  EXPECT_EQ(c->reenableTime, start) << "no session";
  ASSERT_EQ(c->StartSession(behavior.Get()), 0);
  c->ReportOutcome(true);
  EXPECT_EQ(c->reenableTime, start) << "ended before its lead-in";
  EXPECT_TRUE(c->lureBlocks.empty());
  // Starting phase 0 is what marks the session as having reached its lead-in. The same
  // ReportOutcome call that changed nothing before now sets the 2 s delay and blocks the partner's
  // character. Null is accepted for the variant and the length.
  ASSERT_GT(c->StartUserAnimation(character.As<TLocalEntity>(), 0, nullptr, nullptr, 0), 0);
  c->ReportOutcome(false);
  EXPECT_EQ(c->reenableTime, world.GetCurrentTime() + 2000000);
  EXPECT_EQ(c->lureBlocks.size(), 1u);
  c->EndSession();
  EXPECT_FALSE(c->partner);
}

// The behaviour's scale blend: "Sync Scale", the owner's scale and the two
// percentages as fractions.
TEST_F(InteractionWorld, TheScalingInfoCarriesSyncScaleTheOwnersScaleAndTheFractions) {
  TCharacterInteractionCR* r = List();
  r->scaling.leadInSyncEnd = 40.0f;
  r->scaling.leadOutDesyncStart = 75.0f;
  TCharacterInteractionCR* off = List();
  off->scaling.syncScale = 0;
  auto made = Place();
  ASSERT_EQ(made.size(), 2u);
  // Changed after the components were made, so the expected 1.5 shows that the scale is read from
  // the owner when the info is filled. The percentages become fractions, 40 giving 0.4, and are
  // filled in even for the component with syncing off.
  OwnerEntity()->scale = 1.5f;
  TInteractionScalingInfo info;
  made[0]->FillScalingInfo(&info);
  EXPECT_EQ(info.synchronise, 1) << "on by default";
  EXPECT_EQ(info.targetScale, 1.5f);
  EXPECT_FLOAT_EQ(info.leadInEnd, 0.4f);
  EXPECT_FLOAT_EQ(info.leadOutStart, 0.75f);
  made[1]->FillScalingInfo(&info);
  EXPECT_EQ(info.synchronise, 0);
  EXPECT_FLOAT_EQ(info.leadInEnd, 1.0f) << "the defaults: the whole lead-in";
  EXPECT_FLOAT_EQ(info.leadOutStart, 0.0f) << "and the whole lead-out";
  // A null target has to be ignored without a crash; there is no result to check.
  made[1]->FillScalingInfo(nullptr);
}

}  // namespace interactioncomponenttest
