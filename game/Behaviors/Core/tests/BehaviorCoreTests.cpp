// The behaviour core: the base's delays, priorities and conditions, the
// resource's stored form and property rules, the modes, and the manager's
// queue, pick and per-step decision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Animation/CharacterDeformation.h"
#include "game/Behaviors/Catalogue/BehaviorClasses.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Characters/Skills/EnemyBurnedDelayEffect.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

namespace {

using testsupport::ArchiveChunk;
using testsupport::ByteFixture;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

// Turns the bytes written for a member into a fixture that can be nested as a raw field, so that
// the expected form need not spell out that member's own layout.
ByteFixture Fix(const std::vector<uint8_t>& bytes) { return ByteFixture().Bytes(bytes.data(), bytes.size()); }

// A behaviour whose priorities and start answer come from its resource,
// recording what the manager tells it.
class ProbeB : public TCBehavior {
 public:
  int32_t GetIdlePriority() override;
  int32_t GetRunningPriority() override;
  bool CanStart() override;
  // Replaces the base's handling and keeps each reason in order, so tests can check both how often
  // and why an entry left the queue.
  void OnDequeued(int32_t reason) override { dequeued.push_back(reason); }
  void Stop() override {
    ++stops;
    TCBehavior::Stop();
    // The base has finished its stop before this calls back into the manager. The manager is then
    // in the middle of stopping this very behaviour, which is the re-entry that one test is about.
    if (clearOnStop && character) character->behaviorManager.Clear();
  }
  std::vector<int32_t> dequeued;
  int32_t stops = 0;
  bool clearOnStop = false;
};

// Probes of the classes the manager looks for by id.
class CatchProbeB : public ProbeB {
  // The class info carries the id that the manager searches for, so the probe is found in place of
  // the real behaviour while keeping ProbeB's controllable answers.
  TE_CLASS_INFO(CatchProbeB, ProbeB, kCatchMountBehaviorClassId)
};
class SleepProbeB : public ProbeB {
  TE_CLASS_INFO(SleepProbeB, ProbeB, kSleepBehaviorClassId)
};

// The test's handle on a probe: its plain fields decide what is made, which priorities it reports
// and whether it agrees to start. They are read at each call, so a test may change them while the
// behaviour exists.
class ProbeBR : public TCBehaviorResource {
 public:
  void CreateBehavior(TERef& out) override {
    // Leaves the output reference empty, which is how a resource that makes no behaviour looks to
    // its caller.
    if (!makes) return;
    if (makesClass == kCatchMountBehaviorClassId)
      out.Adopt(new CatchProbeB);
    else if (makesClass == kSleepBehaviorClassId)
      out.Adopt(new SleepProbeB);
    else
      out.Adopt(new ProbeB);
  }
  // Zero, like an id not tested for above, makes a plain ProbeB.
  uint32_t makesClass = 0;
  int32_t idle = 16;
  int32_t runningPriority = 16;
  bool startable = true;
  bool makes = true;
};

class ResurrectProbeBR : public ProbeBR {
  TE_CLASS_INFO(ResurrectProbeBR, ProbeBR, kBlueMinionResurrectResourceClassId)
};

// These bodies stand after ProbeBR because they need its full definition. The cast relies on
// probes being made by a ProbeBR only.
int32_t ProbeB::GetIdlePriority() { return static_cast<ProbeBR*>(resource)->idle; }
int32_t ProbeB::GetRunningPriority() { return static_cast<ProbeBR*>(resource)->runningPriority; }
bool ProbeB::CanStart() {
  if (static_cast<ProbeBR*>(resource)->startable) return true;
  // A refusal has to set the delay itself, since this override does not go through the base's
  // CanStart. The manager then leaves the behaviour alone until the delay has run out.
  delay = kFailedStartDelay;
  return false;
}

// A character with its resource but no world, and helpers that fill the resource, build the
// behaviours and step the manager. A test adds resources and modes first, then calls Build, sets a
// mode and steps.
class BehaviorCore : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    RegisterBehaviorClassTable(nullptr);
    if (GetRandomSlotIndex() < 0) AllocRandomSlot();
    // A fixed seed makes the random picks repeat from run to run; tests about the drawing itself
    // seed again.
    SeedRandom(11);
    ASSERT_EQ(character.BindResource(&kind), 0);
    character.lifeTracker.Bind(&kind.lifeValues);
    // Without life the manager would refuse to queue anything.
    character.lifeTracker.life = 100.0f;
  }
  void TearDown() override {
    // The behaviours go while the resource is still bound, because the probes read their resource
    // whenever they are asked for a priority.
    character.behaviorManager.Clear();
    character.UnbindResource();
  }
  // A resource with the id and priorities, in the character resource.
  ProbeBR* Add(int32_t id, int32_t idle, int32_t running = -1) {
    TERef held;
    held.Adopt(new ProbeBR);
    auto* resource = static_cast<ProbeBR*>(held.Get());
    resource->id = id;
    resource->idle = idle;
    resource->runningPriority = running < 0 ? idle : running;
    // The list keeps the resource alive after the local reference ends, so the returned pointer
    // stays usable for the rest of the test.
    kind.behaviorResources.resources.Add(resource);
    return resource;
  }
  TCBehaviorMode* AddMode(const char* name, std::initializer_list<int32_t> ids, bool isDefault = false) {
    TERef held;
    held.Adopt(new TCBehaviorMode);
    auto* mode = static_cast<TCBehaviorMode*>(held.Get());
    mode->name.Assign(name);
    // Written straight to the field, past the property rule that clears the other defaults, so a
    // test can set up several defaults at once.
    mode->isDefault = isDefault ? 1 : 0;
    for (int32_t id : ids) {
      TERef item;
      item.Adopt(new TCBehaviorModeItem);
      static_cast<TCBehaviorModeItem*>(item.Get())->behaviorId = id;
      mode->items.Add(item.Get());
    }
    kind.behaviorResources.modes.Add(mode);
    return mode;
  }
  // Resolves the resource and makes the character's behaviours.
  void Build() {
    // Links are resolved before the behaviours are made, so that mode items and next-behaviour ids
    // already lead to resources when the manager uses them.
    kind.behaviorResources.ResolveLinks(nullptr, &kind);
    character.behaviorManager.CreateBehaviors(&character);
  }
  // Finds a behaviour by its resource's id. The cast holds because each resource added through
  // this fixture makes a ProbeB or a class derived from it.
  ProbeB* Of(int32_t id) const {
    const TCBehaviorManager& manager = character.behaviorManager;
    for (int32_t i = 0; i < manager.behaviors.GetCount(); ++i) {
      auto* behavior = static_cast<ProbeB*>(manager.behaviors.GetItem(i));
      if (behavior->resource && behavior->resource->id == id) return behavior;
    }
    return nullptr;
  }
  // Behaviours 1 (16) and 2 (40), the default mode "DEFAULT" with 1 only,
  // stepped once: 1 runs.
  TCBehaviorManager& RunFirstOfTwo() {
    // Behaviour 2 has the higher priority but is outside the default mode, so it is not a
    // candidate and 1 runs. Tests can then bring in 2 by queueing or forcing it.
    Add(1, 16);
    Add(2, 40);
    AddMode("DEFAULT", {1}, true);
    Build();
    character.behaviorManager.SetDefaultMode();
    Step();
    return character.behaviorManager;
  }
  // Moves the test's clock and the manager by the same amount. The default is about a thirtieth of
  // a second in microseconds; a step of 0 lets the manager decide without ageing anything.
  void Step(int64_t elapsed = 33333) {
    now += elapsed;
    character.behaviorManager.Update(now, elapsed);
  }

  TCharacterR kind;
  TCharacterE character;
  int64_t now = 0;
};

// --- The base ------------------------------------------------------------------

TEST_F(BehaviorCore, ActivateDelayDrawsWithinItsSpreadAndArmsPhaseFour) {
  ProbeBR* resource = Add(1, 16);
  resource->activateDelay = 2.0f;
  resource->activateDelaySpread = 0.5f;
  Build();
  ProbeB* behavior = Of(1);
  int64_t low = std::numeric_limits<int64_t>::max(), high = 0;
  for (uint32_t seed = 1; seed < 400; ++seed) {
    SeedRandom(seed);
    // The phase is put back before each draw, so the check after it shows that this call armed the
    // delay and not an earlier one.
    behavior->phase = 0;
    behavior->ArmActivateDelay();
    EXPECT_EQ(behavior->phase, TCBehavior::kPhaseDelayed);
    low = std::min(low, behavior->delay);
    high = std::max(high, behavior->delay);
  }
  // 2.0 seconds with a spread of 0.5 must stay within 1500000 and 2499999 microseconds. The two
  // checks that follow ask the 399 seeds to come within a tenth of a second of both ends.
  EXPECT_GE(low, 1500000);
  EXPECT_LE(high, 2499999);
  EXPECT_LT(low, 1600000) << "the spread is used";
  EXPECT_GT(high, 2400000);

  struct Case {
    float delay, spread;
    int64_t expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Zero and NaN both give no delay; 1e30 seconds is beyond the integer's range and is held at the
  // largest value instead of overflowing.
  for (const Case& test : {Case{0.0f, 0.0f, 0}, Case{nan, 0.0f, 0}, Case{1e30f, 0.0f, std::numeric_limits<int64_t>::max()}}) {
    resource->activateDelay = test.delay;
    resource->activateDelaySpread = test.spread;
    // Starts from a phase other than 0, so that "left as it was" can be told from "set to idle".
    behavior->phase = 1;
    behavior->ArmActivateDelay();
    EXPECT_EQ(behavior->delay, test.expected) << test.delay;
    EXPECT_EQ(behavior->phase, test.expected > 0 ? TCBehavior::kPhaseDelayed : 1) << test.delay;
  }
  // A spread wider than the delay may give a negative delay: expired, no phase.
  resource->activateDelay = 0.1f;
  // The draw reaches from about -4.9 to 5.1 seconds, so close to half the seeds give a negative
  // delay and the loop ends early at the first.
  resource->activateDelaySpread = 5.0f;
  bool negative = false;
  for (uint32_t seed = 1; seed < 50 && !negative; ++seed) {
    SeedRandom(seed);
    behavior->phase = 0;
    behavior->ArmActivateDelay();
    negative = behavior->delay < 0;
    if (negative) {
      EXPECT_EQ(behavior->phase, 0);
    }
  }
  EXPECT_TRUE(negative);
  behavior->delay = 7;
  behavior->phase = TCBehavior::kPhaseDelayed;
  // In the delayed phase the clear does nothing, so the 7 must survive it.
  behavior->ClearDelay();
  EXPECT_EQ(behavior->delay, 7) << "an armed delay stays";
}

TEST_F(BehaviorCore, BoostedPriorityAndStopRequests) {
  struct Case {
    int32_t running;
    uint8_t flags;
    uint8_t boosted;
    int32_t expected;
  };
  ProbeBR* resource = Add(1, 5);
  Build();
  ProbeB* behavior = Of(1);
  // A boost lifts a running 16 to 80 but does not pull a 96 down to it. Without the boost the 16
  // stands, and when the behaviour is not running the boost counts for nothing and the idle
  // priority 5 answers.
  for (const Case& test : {Case{16, TCBehavior::kFlagRunning, 1, 80}, Case{96, TCBehavior::kFlagRunning, 1, 96},
                           Case{16, TCBehavior::kFlagRunning, 0, 16}, Case{16, 0, 1, 5}}) {
    resource->runningPriority = test.running;
    behavior->flags = test.flags;
    behavior->boosted = test.boosted;
    EXPECT_EQ(behavior->GetPriority(), test.expected) << test.running << " " << int(test.flags);
  }
  behavior->flags = 0;
  character.localTime = 100;
  behavior->RequestStop(nullptr);
  character.localTime = 200;
  behavior->RequestStop(nullptr);
  EXPECT_EQ(behavior->stopRequestTime, 100) << "the first request's time";
  EXPECT_NE(behavior->flags & TCBehavior::kFlagStopRequested, 0);
  // A stop request sent as an event follows the same rule as a direct one: it does not move the
  // time of the first request.
  behavior->HandleEvent(TCBehaviorEvent{TCBehaviorEvent::kStopRequest, -1, nullptr});
  EXPECT_EQ(behavior->stopRequestTime, 100);
  EXPECT_EQ(behavior->Start(&character), 0);
  EXPECT_EQ(behavior->stopRequestTime, -1);
  // An exact compare, not a mask: the start has to drop the earlier stop request along with
  // setting the running flag.
  EXPECT_EQ(behavior->flags, TCBehavior::kFlagRunning);
  behavior->Stop();
  EXPECT_EQ(behavior->flags, 0);
  EXPECT_EQ(behavior->GetPickWeight(), 1024);
}

TEST_F(BehaviorCore, LeaderDeadConditionFailsWithoutAGroupAndWaitsATenthOfASecond) {
  ProbeBR* resource = Add(1, 16);
  resource->condition = TCBehaviorResource::kConditionLeaderDead;
  Build();
  // A plain base behaviour is used because ProbeB overrides CanStart and would not look at the
  // condition.
  TCBehavior base;
  base.resource = resource;
  base.character = &character;
  EXPECT_FALSE(base.CanStart());
  EXPECT_EQ(base.delay, 100000);
  resource->condition = TCBehaviorResource::kConditionEnemyBurned;
  base.delay = 0;
  EXPECT_TRUE(base.CanStart());
  // A condition that holds must leave the delay at 0; only a refusal sets one.
  EXPECT_EQ(base.delay, 0);
}

TEST_F(BehaviorCore, EnemyBurnedConditionHoldsAndOneBurnMakesOneDelayOnTheLeader) {
  ProbeBR* resource = Add(1, 16);
  resource->condition = TCBehaviorResource::kConditionEnemyBurned;
  Build();
  TERef groupHeld;
  groupHeld.Adopt(new TGroupE);
  auto* group = groupHeld.As<TGroupE>();
  group->id = 40;
  TCharacterE leader;
  group->leader = &leader;
  // The group is linked by hand, pointer and id together, and the leader is a separate character
  // so that effects on it can be told from effects on the follower.
  character.group = group;
  character.groupId = 40;
  TCBehavior base;
  base.resource = resource;
  base.character = &character;

  EXPECT_TRUE(base.CanStart()) << "nothing burned: holds, nothing added";
  EXPECT_EQ(leader.effects.GetCount(), 0);
  // Without a burn mark, or without a leader, there is nothing to turn into a delay and the answer
  // is false.
  EXPECT_FALSE(StartEnemyBurnedDelay(&leader));
  EXPECT_FALSE(StartEnemyBurnedDelay(nullptr));

  TERef burned;
  burned.Adopt(new TCEnemyBurnedEffect);
  leader.effects.AddEffect(burned.As<TCEnemyBurnedEffect>());
  EXPECT_FALSE(HasEnemyBurnedDelayEffect(&leader)) << "the burn mark is not the delay";
  EXPECT_TRUE(StartEnemyBurnedDelay(&leader)) << "answers that it added one";
  EXPECT_TRUE(HasEnemyBurnedDelayEffect(&leader));
  EXPECT_FALSE(HasEnemyBurnedDelayEffect(&character)) << "the leader's, not its followers'";
  EXPECT_FALSE(HasEnemyBurnedDelayEffect(nullptr));
  // The burn mark was used up by the first call, so asking again adds no second delay.
  EXPECT_FALSE(StartEnemyBurnedDelay(&leader));
  EXPECT_TRUE(base.CanStart());
  // Two effects: the ended burn mark, still in the list, and the one delay.
  ASSERT_EQ(leader.effects.GetCount(), 2) << "later tests add nothing";
  EXPECT_EQ(burned.As<TCEffect>()->ended, 1) << "the delay ended the burn mark";
  auto* delay = static_cast<TCEnemyBurnedDelayEffect*>(leader.effects.FindExact(TCEnemyBurnedDelayEffect::kClassId));
  ASSERT_NE(delay, nullptr);
  // Four counts with a first delay and a period of 1000000 microseconds each: the effect counts
  // whole seconds.
  EXPECT_EQ(delay->remainingCount, 4) << "the setting's default seconds, whole";
  EXPECT_EQ(delay->firstDelay, 1000000);
  EXPECT_EQ(delay->period, 1000000);
  EXPECT_FALSE(delay->source);
  EXPECT_EQ(base.delay, 0);
  // The group and its leader are local to this test while the character belongs to the fixture, so
  // the links are cut before the locals go.
  group->leader = nullptr;
  character.group = nullptr;
  character.groupId = -1;
}

// --- The resource ---------------------------------------------------------------

TEST_F(BehaviorCore, ResourceStoredFormPutsTheHelpersFieldsInTheirOwnChunk) {
  ProbeBR resource;
  // The fields get distinct, recognisable values, so that a value written under the wrong number
  // shows up in the byte compare.
  resource.name.Assign("Wander");
  resource.id = 7;
  resource.pickWeight = 12;
  resource.repeatDelay = 1.5f;
  resource.repeatDelaySpread = 0.25f;
  resource.activateDelay = 2.0f;
  resource.activateDelaySpread = 0.5f;
  resource.condition = 18;
  resource.conditionValue = 3.0f;
  resource.nextBehavior.targetId = 9;
  resource.checkConditionsWhileRunning = 1;
  resource.footprintModFriendly = 2;
  resource.footprintModEnemy = -1;
  resource.ignoreCharacterFootprints = 1;
  resource.allowStumbleInterrupt = 0;
  resource.scripting.scriptName.Assign("GUARD");
  // The fields of the helper are numbered apart from the resource's own, so 20 to 25 occur in both
  // chunks with different meanings: 22 is the friendly footprint value here and the repeat spread
  // outside.
  const ArchiveChunk helper = ArchiveChunk()
                                  .Raw(20, Fix(WriteArchive(resource.onStartScript)))
                                  .Raw(21, Fix(WriteArchive(resource.onEndScript)))
                                  .Int(22, -1)
                                  .Int(23, 2)
                                  .Byte(24, 1)
                                  .Byte(25, 0)
                                  .Raw(27, Fix(WriteArchive(resource.lookAt)))
                                  .Chunk(28, ArchiveChunk().String(40, "GUARD"));
  // The order matters as much as the numbers, because the result is compared byte for byte.
  // Members with a layout of their own are written separately and placed in as raw fields.
  const ArchiveChunk expected = ArchiveChunk()
                                    .Chunk(16, helper)
                                    .Byte(17, 1)
                                    .Raw(18, Fix(WriteArchive(resource.conditions)))
                                    .Raw(19, Fix(WriteArchive(resource.actions)))
                                    .String(20, "Wander")
                                    .Float(21, 1.5f)
                                    .Float(22, 0.25f)
                                    .Float(23, 3.0f)
                                    .Chunk(24, ArchiveChunk().Int(20, 9))
                                    .Int(25, 7)
                                    .Int(26, 12)
                                    .Float(27, 2.0f)
                                    .Float(28, 0.5f)
                                    .UInt(29, 18);
  EXPECT_EQ(WriteArchive(resource), expected.Bytes());

  // Absent fields: priority 1024, stumble interrupts allowed.
  ProbeBR read;
  // Both fields are first moved off their defaults; only a read that restores defaults for absent
  // fields can bring back 1024 and 1.
  read.pickWeight = 5;
  read.allowStumbleInterrupt = 0;
  ASSERT_TRUE(ReadArchive(read, ArchiveChunk().Chunk(16, ArchiveChunk()).Int(25, 3).Bytes()));
  EXPECT_EQ(read.pickWeight, 1024);
  EXPECT_EQ(read.allowStumbleInterrupt, 1);
  EXPECT_EQ(read.id, 3);
}

TEST_F(BehaviorCore, ResourcePropertiesKeepTheirRules) {
  ProbeBR resource;
  struct Case {
    int32_t given, stored;
  };
  // Anything below -1 is stored as -1, so -7 becomes -1, while 5 and -1 pass unchanged. Both
  // footprint properties follow the rule.
  for (const Case& test : {Case{-7, -1}, Case{5, 5}, Case{-1, -1}}) {
    ASSERT_TRUE(SetObjectProperty(&resource, "Footprint Mod (Enemy)", PropertyWordFromInt(test.given)));
    EXPECT_EQ(resource.footprintModEnemy, test.stored) << test.given;
    ASSERT_TRUE(SetObjectProperty(&resource, "Footprint Mod (Friendly)", PropertyWordFromInt(test.given)));
    EXPECT_EQ(resource.footprintModFriendly, test.stored) << test.given;
  }
  // Scripting names are stored in upper case when set as a property. Later lookups compare bytes,
  // so a lower-case query would miss them.
  ASSERT_TRUE(SetObjectProperty(&resource.scripting, "Name", PropertyWordFromPointer("guard")));
  EXPECT_STREQ(resource.scripting.scriptName.CStr(), "GUARD");
}

TEST_F(BehaviorCore, PickResourceMatchesByClassAndScriptingNameAndDrawsOnlyAmongSeveral) {
  Add(1, 16)->scripting.scriptName.Assign("A");
  Add(2, 16)->scripting.scriptName.Assign("B");
  Add(3, 16)->scripting.scriptName.Assign("B");
  const TCBehaviorResourceManager& manager = kind.behaviorResources;
  SeedRandom(5);
  // The query asks for a random choice, any class (-1) and the scripting name "A". The answer is
  // an index into the resource list, not an id.
  TCBehaviorResourceQuery query{1, -1, "A"};
  EXPECT_EQ(manager.PickResource(query), 0);
  // The generator's state is still the seed itself. A needless draw would shift the random results
  // that come after it.
  EXPECT_EQ(GetRandomState(), 5u) << "one match draws nothing";
  query.scriptingName = "B";
  std::vector<int32_t> seen(3, 0);
  // About 100 of the 200 picks are expected for each of the two matches; the bound of 50 leaves
  // wide room while still catching a one-sided choice.
  for (int i = 0; i < 200; ++i) ++seen[static_cast<size_t>(manager.PickResource(query))];
  EXPECT_EQ(seen[0], 0);
  EXPECT_GT(seen[1], 50);
  EXPECT_GT(seen[2], 50);
  query.pickRandom = 0;
  // Without the random choice the first match in list order is taken, which is index 1.
  EXPECT_EQ(manager.PickResource(query), 1);
  query.scriptingName = "b";
  EXPECT_EQ(manager.PickResource(query), -1) << "byte compare";
  // A null name does not filter, so the class alone decides, and no entry of the resource list is
  // a mode.
  query = TCBehaviorResourceQuery{0, static_cast<int32_t>(TCBehaviorMode::kClassId), nullptr};
  EXPECT_EQ(manager.PickResource(query), -1);
  EXPECT_EQ(manager.FindResourceById(2)->id, 2);
}

// --- Modes -----------------------------------------------------------------------

TEST_F(BehaviorCore, ModeNamesAreMadeUniqueAndOneDefaultRemains) {
  TCBehaviorMode* first = AddMode("ATTACK", {});
  TCBehaviorMode* second = AddMode("", {});
  TCBehaviorMode* third = AddMode("", {});
  ResolveModes(&kind.behaviorResources);
  // The name is put in upper case before it is compared: "attack" becomes ATTACK, which is taken,
  // and gets the suffix 1. The third mode then finds ATTACK and ATTACK1 both taken and ends as
  // ATTACK2.
  ASSERT_TRUE(SetObjectProperty(second, "Name", PropertyWordFromPointer("attack")));
  ASSERT_TRUE(SetObjectProperty(third, "Name", PropertyWordFromPointer("Attack")));
  EXPECT_STREQ(second->name.CStr(), "ATTACK1");
  EXPECT_STREQ(third->name.CStr(), "ATTACK2");
  // An empty name is replaced too, and the replacement carries a number from the start.
  ASSERT_TRUE(SetObjectProperty(third, "Name", PropertyWordFromPointer("")));
  EXPECT_STREQ(third->name.CStr(), "NONAME1");
  EXPECT_EQ(FindModeIndexByName(kind.behaviorResources.modes, "attack"), -1) << "case-sensitive";

  // Two defaults are set directly in the fields, so that setting the third through its property
  // has more than one to clear.
  first->isDefault = 1;
  second->isDefault = 1;
  ASSERT_TRUE(SetObjectProperty(third, "Default", 1));
  EXPECT_EQ(first->isDefault + second->isDefault, 0);
  EXPECT_EQ(third->isDefault, 1);
  // A default can only be moved by setting another mode; clearing the current one is ignored, so
  // the list is not left without a default.
  ASSERT_TRUE(SetObjectProperty(third, "Default", 0));
  EXPECT_EQ(third->isDefault, 1) << "clearing the default changes nothing";
  ASSERT_TRUE(SetObjectProperty(first, "Default", 0));
  EXPECT_EQ(first->isDefault, 0) << "nor does clearing another's";
  EXPECT_EQ(third->isDefault, 1);

  TCBehaviorModeLink link;
  link.resourceManager = &kind.behaviorResources;
  link.Resolve();
  EXPECT_EQ(link.mode, third) << "an empty name takes the default";
  // With a name given, the link goes by the name and no longer by the default flag.
  link.modeName.Assign("ATTACK1");
  link.Resolve();
  EXPECT_EQ(link.mode, second);
}

TEST_F(BehaviorCore, ResolvingDropsItemsWithoutAResourceAndForeignEntries) {
  Add(1, 16);
  // Id 4 has no resource and its item is dropped. The repeated 1 is kept, so two of the three
  // items remain.
  TCBehaviorMode* mode = AddMode("DEFAULT", {1, 4, 1}, true);
  // The capture has to exist before the modes are resolved, because the warning is written during
  // that call.
  testsupport::DebugCapture log;
  ResolveModes(&kind.behaviorResources);
  ASSERT_EQ(mode->items.GetCount(), 2);
  EXPECT_TRUE(log.Contains(kDebugWarning, "Behavior removed from mode: DEFAULT"));
  EXPECT_EQ(static_cast<TCBehaviorModeItem*>(mode->items.GetItem(0))->resolvedResource->id, 1);

  // A stored list with a mode where a resource belongs reads without it.
  const ArchiveChunk stored =
      ArchiveChunk()
          .Chunk(20, ArchiveChunk().Chunk(1, ArchiveChunk()
                                                 .Object(0, TCBehaviorResource::kClassId, ArchiveChunk().Int(25, 4))
                                                 .Object(1, TCBehaviorMode::kClassId, ArchiveChunk())))
          .Chunk(24, ArchiveChunk().Chunk(1, ArchiveChunk().Object(0, TCBehaviorResource::kClassId, ArchiveChunk())));
  TCBehaviorResourceManager manager;
  ReadArchive(manager, stored.Bytes());
  ASSERT_EQ(manager.resources.GetCount(), 1);
  EXPECT_EQ(manager.GetResource(0)->id, 4);
  EXPECT_EQ(manager.modes.GetCount(), 0);
}

// --- The manager -----------------------------------------------------------------

TEST_F(BehaviorCore, QueueKeepsPriorityThenArrivalOrderAndAgesByTheWholeElapsedTime) {
  Add(1, 50);
  Add(2, 60);
  Add(3, 50);
  Build();
  TCBehaviorManager& manager = character.behaviorManager;
  // With picking off, only the entries queued by hand are in the queue, so the counts below are
  // exact.
  manager.picking = 0;
  for (int32_t id : {1, 2, 3}) ASSERT_EQ(manager.QueueBehavior(Of(id)), 0);
  ASSERT_EQ(manager.GetQueueCount(), 3);
  // The 60 goes ahead of the 50 that came before it, and the second 50 goes behind the first: 2,
  // 1, 3.
  EXPECT_EQ(manager.GetQueueEntry(0).behavior.Get(), Of(2));
  EXPECT_EQ(manager.GetQueueEntry(1).behavior.Get(), Of(1));
  EXPECT_EQ(manager.GetQueueEntry(2).behavior.Get(), Of(3));

  // Something runs and does not finish: the queue waits and runs out.
  TERef blocker;
  blocker.Adopt(new TCBehavior);
  // Put in place directly and not through a start; it does not finish, so nothing in the queue
  // gets its turn.
  manager.running = blocker.Get();
  // One microsecond short of half a second, and all three entries are still there. The step of 2
  // brings their age to 500001 and they expire.
  Step(499999);
  EXPECT_EQ(manager.GetQueueCount(), 3);
  Step(2);
  EXPECT_EQ(manager.GetQueueCount(), 0);
  EXPECT_EQ(Of(1)->dequeued, std::vector<int32_t>{TCBehavior::kDequeuedExpired});
  // An elapsed time past 32 bits still ages.
  ASSERT_EQ(manager.QueueBehavior(Of(2)), 0);
  // Cut to 32 bits this elapsed time would be 1 microsecond, and the entry would stay in the
  // queue.
  Step((int64_t{1} << 32) + 1);
  EXPECT_EQ(manager.GetQueueCount(), 0);
  // The first of the two reasons comes from the expiry earlier in this test.
  EXPECT_EQ(Of(2)->dequeued.size(), 2u);
  // Taken out by hand, so that the teardown's Clear finds no running behaviour.
  manager.running.ReleaseRef();
}

TEST_F(BehaviorCore, PickDrawsUniformlyAmongTheHighestAndFallsBackWhenTheyCannotStart) {
  Add(1, 80);
  Add(2, 80);
  ProbeBR* low = Add(3, 64);
  AddMode("DEFAULT", {1, 2, 3}, true);
  Build();
  TCBehaviorManager& manager = character.behaviorManager;
  manager.SetDefaultMode();
  // Indexed by resource id, so slot 0 stays unused.
  std::vector<int32_t> picked(4, 0);
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    SeedRandom(seed);
    manager.FlushQueue();
    Step(0);
    // A pick leaves exactly one behaviour, either running or still in the queue; a second one
    // would mean that more than one was chosen.
    ASSERT_EQ(manager.GetQueueCount() + (manager.GetRunning() ? 1 : 0), 1);
    TCBehavior* chosen = manager.GetRunning();
    ++picked[static_cast<size_t>(chosen->resource->id)];
    manager.GetRunning()->flags |= TCBehavior::kFlagFinished;
    // A step in which no time passes is enough for the manager to stop the finished behaviour and
    // choose again.
    Step(0);
    // Delays left from the last round would take a behaviour out of the next pick and distort the
    // counts.
    for (int32_t id : {1, 2, 3}) Of(id)->delay = 0;
  }
  // Some 200 of the 400 picks are expected for each 80. The 64 must get none, since the draw is
  // made among the highest priority only.
  EXPECT_GT(picked[1], 150);
  EXPECT_GT(picked[2], 150);
  EXPECT_EQ(picked[3], 0);

  // Both 80s refuse to start: the 64 is asked once the running one ends.
  TCBehavior* before = manager.GetRunning();
  ASSERT_NE(before, nullptr);
  // The 80 that is not running now. Its delay is checked at the end because it can only come from
  // the refused start.
  TCBehavior* idle = before == Of(1) ? Of(2) : Of(1);
  static_cast<ProbeBR*>(Of(1)->resource)->startable = false;
  static_cast<ProbeBR*>(Of(2)->resource)->startable = false;
  before->flags |= TCBehavior::kFlagFinished;
  Step(0);
  ASSERT_NE(manager.GetRunning(), nullptr);
  EXPECT_EQ(manager.GetRunning()->resource, low);
  EXPECT_EQ(idle->delay, 100000) << "a failed start waits a tenth of a second";
}

TEST_F(BehaviorCore, FindersLookForTheSleepCandidateAndTheCatchMountByClass) {
  Add(1, 16)->makesClass = kSleepBehaviorClassId;
  Add(2, 16)->makesClass = kSleepBehaviorClassId;
  Add(3, 64)->makesClass = kCatchMountBehaviorClassId;
  Add(4, 64)->makesClass = kCatchMountBehaviorClassId;
  Add(5, 16);
  AddMode("DEFAULT", {1, 2, 5}, true);
  AddMode("AWAKE", {5});
  Build();
  TCBehaviorManager& manager = character.behaviorManager;
  manager.SetDefaultMode();
  // Behaviours 1 and 2 are both of the sleep class and in the mode; the search goes on past the
  // first and keeps 2.
  EXPECT_EQ(manager.FindSleepCandidate(), Of(2)) << "the last candidate of the class";
  ASSERT_EQ(manager.SetModeByName("AWAKE"), 0);
  // The search covers the current mode's candidates, not all behaviours: 1 and 2 still exist but
  // AWAKE has only 5.
  EXPECT_EQ(manager.FindSleepCandidate(), nullptr);

  // Behaviours 3 and 4 exist, but neither is queued nor running, so there is none to find.
  EXPECT_EQ(manager.FindCatchMountBehavior(), nullptr);
  manager.QueueBehavior(Of(5));
  manager.QueueBehavior(Of(4));
  manager.QueueBehavior(Of(3));
  // Both 64s go ahead of the 16, and 4 arrived before 3, so 4 is first in the queue although its
  // resource comes later in the list.
  EXPECT_EQ(manager.FindCatchMountBehavior(), Of(4)) << "the first queued one";
  Step();
  ASSERT_EQ(manager.GetRunning(), Of(4));
  manager.QueueBehavior(Of(3));
  EXPECT_EQ(manager.FindCatchMountBehavior(), Of(4)) << "the running one first";
}

TEST_F(BehaviorCore, ResurrectResourcesAreCollectedInListOrder) {
  Add(1, 16);
  TEObjectList found;
  // An entry already in the list shows that collecting adds to the end and does not clear what the
  // caller had.
  TERef before;
  before.Adopt(new ProbeBR);
  found.Add(before.Get());
  // With nothing to collect the call answers -1 and leaves the list as it was.
  EXPECT_EQ(kind.behaviorResources.CollectResurrectResources(found), -1);
  EXPECT_EQ(found.GetCount(), 1);
  TERef first, second;
  first.Adopt(new ResurrectProbeBR);
  second.Adopt(new ResurrectProbeBR);
  kind.behaviorResources.resources.Add(first.Get());
  // A plain resource between the two shows that the search goes on past one that does not match.
  Add(2, 16);
  kind.behaviorResources.resources.Add(second.Get());
  EXPECT_EQ(kind.behaviorResources.CollectResurrectResources(found), 0);
  ASSERT_EQ(found.GetCount(), 3);
  EXPECT_EQ(found.GetItem(1), first.Get());
  EXPECT_EQ(found.GetItem(2), second.Get());
}

// A started behaviour has the mixer's active deformation (the highest
// priority) take its constraints afresh.
TEST_F(BehaviorCore, AStartRefreshesTheActiveDeformationOnly) {
  // Counts how often the mixer asks this deformation to take its constraints.
  struct Counting : TDeformation {
    void RefreshConstraints() override { ++refreshes; }
    int32_t refreshes = 0;
  };
  TERef lowHeld, highHeld;
  lowHeld.Adopt(new Counting);
  highHeld.Adopt(new Counting);
  auto* low = static_cast<Counting*>(lowHeld.Get());
  auto* high = static_cast<Counting*>(highHeld.Get());
  character.mixer.AddDeformation(low);
  character.mixer.AddDeformation(high);
  character.mixer.RefreshDeformation();
  // Which of the two equals is chosen is left open: one count is 1 and the other 0, and the rest
  // of the test works from these values.
  const int32_t lowBefore = low->refreshes;
  const int32_t highBefore = high->refreshes;
  EXPECT_EQ(lowBefore + highBefore, 1) << "one refresh, of one of two equal priorities";
  TCharacterMixer empty;
  // A mixer without deformations must take the call without failing.
  empty.RefreshDeformation();  // nothing to refresh

  Add(1, 64);
  AddMode("DEFAULT", {1}, true);
  Build();
  character.behaviorManager.SetDefaultMode();
  Step();
  ASSERT_NE(character.behaviorManager.GetRunning(), nullptr);
  // Exactly one refresh more than before: the start caused one, and the other deformation was
  // passed over.
  EXPECT_EQ(low->refreshes + high->refreshes, 2);
  // If this one was refreshed before, its count goes from 1 to 2; if not, it stays 0. Doubling
  // covers both cases.
  EXPECT_EQ(low->refreshes, lowBefore * 2) << "the same deformation again";
  character.mixer.RemoveDeformation(low);
  character.mixer.RemoveDeformation(high);
}

TEST_F(BehaviorCore, ACandidateMustBeatTheRunningPriorityUntilItFinishes) {
  Add(1, 64);
  ProbeBR* other = Add(2, 64);
  AddMode("DEFAULT", {1}, true);
  AddMode("BOTH", {1, 2});
  Build();
  TCBehaviorManager& manager = character.behaviorManager;
  manager.SetDefaultMode();
  Step();
  ASSERT_EQ(manager.GetRunning(), Of(1));
  EXPECT_EQ(manager.runningPriority, -1) << "the pick's default entry";
  // The new mode brings in 2 as a candidate without stopping 1 or queueing anything by itself.
  ASSERT_EQ(manager.SetModeByName("BOTH"), 0);
  EXPECT_EQ(manager.GetRunning(), Of(1)) << "a mode change leaves it running";
  Step();
  // The comparison is strict. An equal priority would otherwise have the two behaviours pushing
  // each other out in turn.
  EXPECT_EQ(manager.GetQueueCount(), 0) << "a 64 does not beat a 64";
  other->idle = 65;
  // At 65 behaviour 2 wins its place in the queue but is not started: 1 has been asked to stop and
  // holds its place until it finishes.
  Step();
  ASSERT_EQ(manager.GetQueueCount(), 1);
  EXPECT_EQ(manager.GetQueueEntry(0).behavior.Get(), Of(2));
  EXPECT_NE(Of(1)->flags & TCBehavior::kFlagStopRequested, 0) << "asked to make way";

  // Unknown modes change nothing.
  TCBehaviorMode* current = manager.mode;
  // Remembered together with the mode, to show that a failed change leaves the candidate list
  // alone too.
  const int32_t candidates = manager.selection.GetCount();
  EXPECT_EQ(manager.SetModeByName("NOPE"), -1);
  EXPECT_EQ(manager.mode, current);
  EXPECT_EQ(manager.selection.GetCount(), candidates);
  EXPECT_TRUE(manager.IsCurrentMode("BOTH"));
}

TEST_F(BehaviorCore, NextBehaviorBoostsTheFirstAndQueuesTheSecondWhenItStops) {
  ProbeBR* first = Add(1, 30);
  Add(2, 20);
  // The link is by id and is resolved in Build. Behaviour 2 is not in the mode, so it can only
  // come to run as the successor.
  first->nextBehavior.targetId = 2;
  AddMode("DEFAULT", {1}, true);
  Build();
  TCBehaviorManager& manager = character.behaviorManager;
  manager.SetDefaultMode();
  Step();
  ASSERT_EQ(manager.GetRunning(), Of(1));
  EXPECT_EQ(Of(1)->boosted, 1);
  // The boost lifts its own 30 to 80, which makes it harder to interrupt before the successor has
  // had its turn.
  EXPECT_EQ(Of(1)->GetPriority(), 80);
  EXPECT_EQ(manager.pendingSuccessor, Of(2));
  Of(1)->flags |= TCBehavior::kFlagFinished;
  // One step stops 1, queues the pending successor and starts it.
  Step();
  EXPECT_EQ(manager.GetRunning(), Of(2)) << "queued as it stopped, started at once";
  EXPECT_EQ(Of(2)->boosted, 1);
  EXPECT_EQ(manager.pendingSuccessor, nullptr);
  TEString text;
  character.Describe(text);
  // The probe has no class info of its own, so its base's class name appears in the text, and the
  // base's class id is the value below.
  EXPECT_NE(std::string(text.CStr()).find(" << Behavior: TCBehavior  Mode: DEFAULT >>"), std::string::npos)
      << text.CStr();
  EXPECT_EQ(character.GetSyncStateValue(), static_cast<int32_t>(TCBehavior::kClassId));
}

TEST_F(BehaviorCore, RefusalsChangeNothing) {
  Add(1, 16)->makes = false;
  Add(2, 16);
  Build();
  // The behaviour list may be shorter than the resource list, so an index into one cannot be used
  // for the other.
  EXPECT_EQ(character.behaviorManager.behaviors.GetCount(), 1) << "the resource that makes nothing is skipped";
  EXPECT_EQ(Of(2)->character, &character);
  TERef out;
  // The failure is reported as -1 and the reference stays empty, so a caller must not use it
  // without looking at the result.
  EXPECT_EQ(static_cast<ProbeBR*>(kind.behaviorResources.GetResource(0))->Instantiate(out), -1);
  EXPECT_EQ(out.Get(), nullptr);
  // With no life left the character counts as dead, and queueing is refused.
  character.lifeTracker.life = 0.0f;
  EXPECT_EQ(character.behaviorManager.QueueBehavior(Of(2)), -1) << "not on the dead";
}

TEST_F(BehaviorCore, AClearReachedFromTheRunningBehavioursStopStopsItOnce) {
  Add(1, 16);
  AddMode("DEFAULT", {1}, true);
  Build();
  TCBehaviorManager& manager = character.behaviorManager;
  manager.SetDefaultMode();
  Step();
  // The Clear drops the manager's own references. This one keeps the probe alive, so that its stop
  // count can still be read afterwards.
  TERef keep(Of(1));
  auto* running = static_cast<ProbeB*>(keep.Get());
  ASSERT_EQ(manager.GetRunning(), running);
  running->clearOnStop = true;
  running->flags |= TCBehavior::kFlagFinished;
  Step();
  // The path is the manager's update, the probe's Stop, then Clear while the manager still has the
  // stop in hand. Clear must not stop the same behaviour a second time.
  EXPECT_EQ(running->stops, 1);
  EXPECT_EQ(manager.GetRunning(), nullptr);
  EXPECT_EQ(manager.GetQueueCount(), 0);
  EXPECT_EQ(manager.behaviors.GetCount(), 0);
}

TEST_F(BehaviorCore, FailuresAreRememberedForTheirTime) {
  Build();
  TCBehaviorManager& manager = character.behaviorManager;
  TCharacterE other;
  RecordEntityFailure(&other, &manager.failures);
  RecordEntityFailure(&other, &manager.failures);
  EXPECT_EQ(manager.failures.GetCount(), 2) << "each call adds its own entry";
  // With two entries for the same character the search answers the first one's index.
  EXPECT_EQ(FindFailure(&manager.failures, &other), 0);
  // One microsecond under 2.5 seconds the failures still stand; the next microsecond reaches the
  // limit and both are gone.
  Step(2499999);
  EXPECT_EQ(FindFailure(&manager.failures, &other), 0);
  Step(1);
  EXPECT_EQ(FindFailure(&manager.failures, &other), -1);
}

}  // namespace

namespace {

// A forced behaviour asks the running one to make way; a forced list
// replaces what was forced before.
TEST_F(BehaviorCore, ForcingAsksTheRunningBehaviourToMakeWay) {
  TCBehaviorManager& manager = RunFirstOfTwo();
  ASSERT_EQ(manager.GetRunning(), Of(1));
  EXPECT_EQ(manager.stopRequested, 0);
  manager.ForceBehavior(Of(2));
  // Forcing does not stop anything by itself: it notes the behaviour and sets the request, and the
  // change is left to a later update.
  EXPECT_EQ(manager.stopRequested, 1);
  TEObjectList list;
  list.Add(Of(1));
  // Behaviour 2 was forced just before; the list now holds only 1, so the call replaces and does
  // not add.
  manager.ForceBehaviors(list);
  ASSERT_EQ(manager.forced.GetCount(), 1);
  EXPECT_EQ(manager.forced.GetItem(0), Of(1));
}

// Each update counts the candidates' delays down; a delayed one whose delay
// ran out is idle again, one with time left stays delayed.
TEST_F(BehaviorCore, CandidateDelaysRunOutIntoTheIdlePhase) {
  Add(1, 16);
  Add(2, 16);
  AddMode("DEFAULT", {1, 2}, true);
  Build();
  TCBehaviorManager& manager = character.behaviorManager;
  manager.SetDefaultMode();
  manager.enabled = 0;  // no pick: only the delays move
  Of(1)->delay = 50000;
  Of(1)->phase = TCBehavior::kPhaseDelayed;
  Of(2)->delay = 20000;
  Of(2)->phase = TCBehavior::kPhaseDelayed;
  Step(33333);
  // 50000 less 33333 leaves 16667, so 1 stays delayed. The 20000 of behaviour 2 is used up within
  // the same step and its phase goes back to idle.
  EXPECT_EQ(Of(1)->delay, 16667);
  EXPECT_EQ(Of(1)->phase, TCBehavior::kPhaseDelayed);
  EXPECT_EQ(Of(2)->phase, TCBehavior::kPhaseIdle);
}

// Leaving the world keeps nothing of it: the running behaviour stops once,
// and the queue, the forced and the failure lists empty.
TEST_F(BehaviorCore, ClearingTheBehavioursKeepsNothingOfTheOldWorld) {
  TCBehaviorManager& manager = RunFirstOfTwo();
  // These references keep both probes readable after the manager has let go of them.
  TERef running(Of(1)), queued(Of(2));
  ASSERT_EQ(manager.GetRunning(), Of(1));
  // Queued with its own entry instead of the behaviour's priorities, so the queue has something in
  // it when it is cleared.
  ASSERT_EQ(manager.QueueBehaviorWithPriority(Of(2), {40, -1}), 0);
  manager.ForceBehavior(Of(2));
  TCharacterE other;
  RecordEntityFailure(&other, &manager.failures);
  character.ClearBehaviors();
  EXPECT_EQ(static_cast<ProbeB*>(running.Get())->stops, 1);
  EXPECT_EQ(manager.GetRunning(), nullptr);
  EXPECT_EQ(manager.GetQueueCount(), 0);
  EXPECT_EQ(manager.forced.GetCount(), 0);
  EXPECT_EQ(manager.failures.GetCount(), 0);
  // Unlike an entry that expires, one thrown out by the clearing gets no OnDequeued call, so a
  // behaviour cannot count on hearing of each removal.
  EXPECT_TRUE(static_cast<ProbeB*>(queued.Get())->dequeued.empty()) << "the queue empties untold";
}

}  // namespace
