// Enchanted, hurting-toe and stealth actions and the succubus's and its
// victim's sets: turning on the spot, hop counts and the start deadline,
// the stealth count and combat readiness, sets that never end or end at
// their animation's length, and the resources' setters and stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "base/Math/ERandom.h"
#include "game/Actions/Creatures/EnchantmentActions.h"
#include "game/Actions/Creatures/SuccubusActions.h"
#include "game/Actions/Postures/tests/BodyFixture.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

// Records what the action control reports. The two vectors grow in step, so entry i of both
// belongs to one event; a test that reads times has to clear both before a new run.
class EnchantmentActionEvents : public TCActionListener {
 public:
  void OnActionEvent(TCharacterE* character, const TCActionEvent& event) override {
    kinds.push_back(event.kind);
    // The character's own clock in microseconds, so a difference of two entries gives an action's
    // length directly.
    times.push_back(character->localTime);
  }
  std::vector<int32_t> kinds;
  std::vector<int64_t> times;
};

class Enchantments : public bodytest::BodyWorld {
 protected:
  void SetUp() override {
    BodyWorld::SetUp();
    c = Stand(20, 20);
    c->actionListener = &events;
  }
  template <class T>
  T* Begin(TCActionR* from, const TCActionRequest* request = nullptr, int32_t priority = 2) {
    // Creates an action from its resource and queues it without starting it; a later Step does
    // that. The copy in actions holds a reference, so the returned raw pointer can still be read
    // after the queue has let the action go.
    TERef made;
    EXPECT_GE(from->CreateAction(made), 0);
    auto* action = made.As<T>();
    actions.push_back(made);
    if (request) {
      // The request is filled in before queueing, because the action must know its target or set
      // by the time the queue starts it.
      EXPECT_EQ(action->FillRequest(*request), 0);
    }
    EXPECT_GE(c->actionControl.QueueAction(action, priority, 0), 0);
    return action;
  }
  // Added once the character exists: linked and resolved here.
  template <class T>
  T* Add(uint32_t classId, void (*link)(T*)) {
    T* action = AddAction<T>(classId);
    // The links have to be set before ResolveLinks, which turns them into animations from the
    // resources.
    link(action);
    action->ResolveLinks(kind(), &resources);
    return action;
  }
  float Heading() { return QuaternionHeading(c->GetLayerTransform().rotation); }
  TCharacterE* c = nullptr;
  EnchantmentActionEvents events;
};

TEST_F(Enchantments, EnchantedTurnsAtItsSpeedTowardsTheTargetButNotWithinTheDeadZone) {
  auto* enchanted = Add<TCEnchantedAR>(TCEnchantedAR::kClassId,
                                       [](TCEnchantedAR* a) { Link(a->animation, "[SYSTEM]SWING\\1"); });
  const TEVector3 at = c->GetWorldTransform().position;
  // Exactly behind, left and right turns would be equally short. The 0.0001 offset in x settles
  // the side, so the sign check further down has one right answer.
  auto* source = Place<TKZLocalEntity>({at.x + 0.0001f, at.y, at.z - 5.0f}, 0.5f);  // just right of behind
  TCEntityRequest request;
  request.entity = source;
  const TCActionRequest filled = MakeActionRequest(kActionRequestEntity, request);
  Begin<TCEnchantedAE>(enchanted, &filled);
  // One microsecond starts the action while the turn is still negligible: at 1 rad/s it is a
  // millionth of a radian.
  Step(1);
  const auto angleTo = [&](const TEVector3& point) {
    const TEVector3 f = QuaternionAxisZ(c->GetLayerTransform().rotation);
    const float dx = point.x - at.x, dz = point.z - at.z;
    // The angle between the facing and the direction to the point, both flattened to the ground.
    // It has no sign, so the side of the turn needs its own check.
    return std::acos((f.x * dx + f.z * dz) / std::sqrt(dx * dx + dz * dz) / std::sqrt(f.x * f.x + f.z * f.z));
  };
  const TEVector3 behind = source->GetWorldTransform().position;
  const float before = angleTo(behind);
  Step(100000);
  // The angle falls from about 3.14 to 3.04. Near pi acos is coarse: a float step of 6e-8 in its
  // argument shifts the result by about 0.00035, hence the wide tolerance.
  EXPECT_NEAR(before - angleTo(behind), 0.1f, 0.0005f) << "turn speed 1 rad/s for 0.1 s";
  EXPECT_GT(QuaternionAxisZ(c->GetLayerTransform().rotation).x, 0.0f) << "towards the side of the right axis";
  // A target 0.005 rad off the facing: no turn.
  const TEVector3 f = QuaternionAxisZ(c->GetLayerTransform().rotation);
  // The facing turned by 0.005 rad in the ground plane and carried 5 m out. That is half the dead
  // zone, and a 0.1 s step at 1 rad/s would close it easily if the zone were ignored.
  const TEVector3 near = {at.x + 5.0f * (f.x * std::cos(0.005f) + f.z * std::sin(0.005f)), at.y,
                          at.z + 5.0f * (f.z * std::cos(0.005f) - f.x * std::sin(0.005f))};
  source->SetWorldTransform({near, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
  const TEQuaternion still = c->GetLayerTransform().rotation;
  Step(100000);
  EXPECT_EQ(c->GetLayerTransform().rotation.y, still.y) << "within 0.01 rad it does not turn";
  EXPECT_TRUE(events.kinds.empty()) << "held until replaced";
}

TEST_F(Enchantments, HurtingToeHopsBetweenItsCountsAndRefusesALateStart) {
  auto* toe = Add<TCHurtingToeAR>(TCHurtingToeAR::kClassId,
                                   [](TCHurtingToeAR* a) { Link(a->animation, "[SYSTEM]SWING\\1"); });
  toe->animation.SetSpeed(2.0f);  // 0.5 s a hop
  toe->minimumHops = 2;
  toe->maximumHops = 4;
  std::set<int64_t> lengths;
  // Remembers whether a random slot existed before the test, so that the one allocated here is
  // freed at the end and an earlier one is left alone.
  const bool hadSlot = GetRandomSlotIndex() >= 0;
  AllocRandomSlot();
  for (int run = 0; run < 24; ++run) {
    // Fixed seeds, 1, 7920, 15839 and so on, make the drawn hop counts differ between runs yet
    // repeat from one test run to the next.
    SeedRandom(static_cast<uint32_t>(run * 7919 + 1));
    events.kinds.clear();
    events.times.clear();
    ASSERT_GE(c->StartHurtingToeAction(), 0);
    // A tiny first step lets the queue start the action before its deadline, and gives a start
    // time to measure from.
    Step(1);
    const int64_t started = c->localTime;
    // At most 3 s, more than the longest run of 4 hops at 0.5 s, so an action that fails to end
    // shows up as a missing event and not as an endless loop.
    for (int i = 0; i < 30 && events.kinds.empty(); ++i) Step(100000);
    ASSERT_EQ(events.kinds.size(), 1u);
    EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
    lengths.insert(events.times[0] - started);
  }
  if (!hadSlot) FreeRandomSlot();
  // 2, 3 or 4 hops of 0.5 s. All three lengths fall on a 0.1 s step (10, 15 or 20 steps), so the
  // comparison can be exact.
  for (const int64_t length : lengths) EXPECT_TRUE(length == 1000000 || length == 1500000 || length == 2000000) << length;
  EXPECT_GE(lengths.size(), 2u) << "the hop count is drawn";

  events.kinds.clear();
  ASSERT_GE(c->StartHurtingToeAction(), 0);
  // The 1.6 s pass in a single step right after queueing, with no small step to start the action
  // first.
  Step(1600000);  // the queue reaches it after its deadline
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kEnded) << "started late: refused";
}

TEST_F(Enchantments, StealthRaisesTheCountOnceAndIsReadyAtOnceWithoutDelay) {
  auto* stealth = Add<TCStealthAR>(TCStealthAR::kClassId, [](TCStealthAR* a) {
    Link(a->leadInAnimation, "[SYSTEM]SWING\\1");
    Link(a->stealthAnimation, "[SYSTEM]SWING\\1");
  });
  stealth->combatReadyDelay = 0.0f;
  auto* first = Begin<TCStealthAE>(stealth, nullptr, 0);
  Step(1);
  EXPECT_EQ(c->stealthCount, 1);
  EXPECT_TRUE(first->IsReadyForCombat()) << "a delay of 0 is ready from its start";
  EXPECT_EQ(first->phase, 1);
  Step(1000000);
  EXPECT_EQ(first->phase, 2) << "stealthed after the lead-in";
  // Queued at priority 1 over the running action's 0, so the first stealth is asked to give way to
  // the second.
  auto* second = Begin<TCStealthAE>(stealth, nullptr, 1);
  for (int i = 0; i < 4; ++i) {
    Step(100000);
    // Checked after each step of the handover: the two actions must not both be counted, though a
    // moment at 0 between them would pass. The exact value of 1 is checked after the loop.
    EXPECT_LE(c->stealthCount, 1);
  }
  EXPECT_EQ(c->actionControl.GetCurrentAction(), second);
  EXPECT_EQ(c->stealthCount, 1);
  ASSERT_FALSE(events.kinds.empty());
  EXPECT_EQ(events.kinds[0], TCActionEvent::kEnded) << "asked to give way: not achieved";
  // Resetting ends the running action, which has to take back its share of the count.
  c->actionControl.Reset();
  EXPECT_EQ(c->stealthCount, 0);

  stealth->combatReadyDelay = 1.0f;
  auto* delayed = Begin<TCStealthAE>(stealth, nullptr, 0);
  Step(1);
  EXPECT_FALSE(delayed->IsReadyForCombat());
  Step(1000000);
  EXPECT_TRUE(delayed->IsReadyForCombat());
  // Started at 0 so that a call which writes nothing fails the checks for 1.
  float alphas[3] = {0.0f, 0.0f, 0.0f};
  TCStealthAE::StealthOpacities(c, alphas);
  EXPECT_EQ(alphas[0], 1.0f) << "no minion settings: full opacity";
  EXPECT_EQ(alphas[2], 1.0f);
}

// A pack's combat-ready delay and fade-out outside the range saturate: far
// too long is never ready, no number is ready at once.
TEST_F(Enchantments, StealthTakesHostileDelaysAndFadesWithoutOverflow) {
  auto* stealth = Add<TCStealthAR>(TCStealthAR::kClassId, [](TCStealthAR* a) {
    Link(a->leadInAnimation, "[SYSTEM]SWING\\1");
    Link(a->stealthAnimation, "[SYSTEM]SWING\\1");
  });
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  // As microseconds 1e30 s would be 1e36, far past the 9.2e18 an int64_t can hold, and a NaN has
  // no integer value at all. ready is the state expected after about 2 s.
  const struct {
    float delay;
    float fade;
    bool ready;
  } cases[] = {{1e30f, 1e30f, false}, {kNaN, kNaN, true}, {-1e30f, -1e30f, true}};
  for (const auto& k : cases) {
    // Written straight to the field, because the property setter turns a negative delay into 0 and
    // the action would not meet these values.
    stealth->combatReadyDelay = k.delay;
    stealth->fadeOutDuration = k.fade;
    auto* action = Begin<TCStealthAE>(stealth, nullptr, 0);
    Step(1);
    ASSERT_EQ(c->actionControl.GetCurrentAction(), action) << k.delay;
    // Longer than the 1 s lead-in, so phase 2 is expected whatever the delay is.
    Step(2000000);
    EXPECT_EQ(action->IsReadyForCombat(), k.ready) << k.delay;
    EXPECT_EQ(action->phase, 2) << k.delay;
    c->actionControl.Reset();
  }
}

TEST_F(Enchantments, SuccubusSetsRunEndlessOrForTheirLengthAndRefuseMissingSets) {
  auto* sets = Add<TCSuccubusSetAR>(TCSuccubusSetAR::kClassId, [](TCSuccubusSetAR* a) {
    // Each link is filled, so a set index refused later is not refused because of a link left out
    // here.
    for (TKZAnimationLink& link : a->animations) Link(link, "[SYSTEM]SWING\\1");
  });
  auto* victims = Add<TCSuccubusVictimSetAR>(TCSuccubusVictimSetAR::kClassId, [](TCSuccubusVictimSetAR* a) {
    for (TKZAnimationLink& link : a->animations) Link(link, "[SYSTEM]LAND\\2");  // 0.6 s
  });

  TCSuccubusSetParameters endless;
  endless.setIndex = 1;
  endless.setDuration = TCSuccubusSetAE::kEndless;
  const TCActionRequest endlessRequest = MakeActionRequest(kActionRequestSuccubusSet, endless);
  auto* set = Begin<TCSuccubusSetAE>(sets, &endlessRequest);
  // 5 s, five times the length of the linked animation, so a set that ended with its animation
  // would be gone by now.
  for (int i = 0; i < 50; ++i) Step(100000);
  EXPECT_EQ(c->actionControl.GetCurrentAction(), set) << "all ones never ends";
  // CanBeInterruptedBy agrees to both followers, but it also writes fadeOut depending on the
  // follower's type. The flag is cleared first and the other succubus set is asked first, so a 1
  // can come from the stranger alone.
  set->fadeOut = 0;
  TCSuccubusSetAE other;
  TCSuccubusVictimSetAE stranger;
  EXPECT_TRUE(set->CanBeInterruptedBy(&other, &c->localTime));
  EXPECT_EQ(set->fadeOut, 0) << "another succubus set keeps the track";
  EXPECT_TRUE(set->CanBeInterruptedBy(&stranger, &c->localTime));
  EXPECT_EQ(set->fadeOut, 1) << "any other follower fades it";
  c->actionControl.Reset();

  struct Refused {
    int32_t index;
  } const refused[] = {{4}, {5}, {-1}};  // the enchant projectile has no animation
  for (const Refused& r : refused) {
    // Cleared per case so that exactly one event, the refusal, is counted for each index.
    events.kinds.clear();
    TCSuccubusSetParameters bad;
    bad.setIndex = r.index;
    const TCActionRequest request = MakeActionRequest(kActionRequestSuccubusSet, bad);
    Begin<TCSuccubusSetAE>(sets, &request);
    Step(1);
    ASSERT_EQ(events.kinds.size(), 1u) << r.index;
    EXPECT_EQ(events.kinds[0], TCActionEvent::kEnded) << r.index;
  }

  events.kinds.clear();
  events.times.clear();
  // setDuration keeps its default here, which plays the set once.
  TCVictimSetParameters once;
  once.setIndex = 2;
  const TCActionRequest onceRequest = MakeActionRequest(kActionRequestVictimSet, once);
  Begin<TCSuccubusVictimSetAE>(victims, &onceRequest);
  Step(1);
  const int64_t started = c->localTime;
  for (int i = 0; i < 20 && events.kinds.empty(); ++i) Step(100000);
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
  EXPECT_EQ(events.times[0] - started, 600000) << "a victim set once ends at its animation's length";
}

TEST(EnchantmentResources, SettersAndStoredFields) {
  TCHurtingToeAR toe;
  EXPECT_EQ(toe.significance, 2);
  ASSERT_TRUE(props::SetInt(&toe, "Min. Animation Hops (> 0)", 3));
  EXPECT_EQ(toe.maximumHops, 3) << "the minimum raises the maximum";
  // 0 is raised to 1, and the minimum of 3 set before is pulled down with it, which keeps 1 <=
  // minimum <= maximum whichever of the two is set last.
  ASSERT_TRUE(props::SetInt(&toe, "Max. Animation Hops (> 0)", 0));
  EXPECT_EQ(toe.maximumHops, 1);
  EXPECT_EQ(toe.minimumHops, 1);
  TCStealthAR stealth;
  ASSERT_TRUE(props::SetFloat(&stealth, "Combat-Ready Delay (>= 0.0) (s)", -1.0f));
  EXPECT_EQ(stealth.combatReadyDelay, 0.0f);
  TCEnchantedAR enchanted;
  ASSERT_TRUE(props::SetFloat(&enchanted, "Turn Speed (>= 0.0f) (radians / second)", -1.0f));
  EXPECT_EQ(enchanted.turnSpeed, 0.0f);
  // The ids expected in the archive between low and high. The lists are compared whole and in
  // order, so an id added, dropped or moved fails; stealth has no 24.
  struct Stored {
    TEObject* object;
    int32_t low, high;
    std::vector<int32_t> ids;
  } stored[] = {{&toe, 20, 40, {20, 21}},
                {&stealth, 20, 40, {20, 21, 22, 23, 25}},
                {&enchanted, 20, 40, {20, 21, 22}}};
  for (Stored& s : stored) {
    std::vector<int32_t> ids;
    const std::vector<uint8_t> bytes = testsupport::WriteArchive(*s.object);
    for (const auto& e : testsupport::ArchiveEntriesBetween(bytes, s.low, s.high)) ids.push_back(e.first);
    EXPECT_EQ(ids, s.ids) << s.object->GetClassId();
  }
  TCSuccubusSetAR sets;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(sets);
  std::vector<int32_t> ids;
  for (const auto& e : testsupport::ArchiveEntriesBetween(bytes, 20, 40)) ids.push_back(e.first);
  EXPECT_EQ(ids, (std::vector<int32_t>{20, 21, 22, 23, 24, 25, 26, 27, 28}));
  // Reads prefixes of the archive from 0 bytes upwards in steps of 11. No result is checked: the
  // reader has to come back from each cut, whatever it returns.
  for (size_t cut = 0; cut < bytes.size(); cut += 11) {
    TCSuccubusSetAR truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);
  }
}

}  // namespace
