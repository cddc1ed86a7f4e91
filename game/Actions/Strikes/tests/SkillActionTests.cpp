// Skill actions run by a character's action control: the trigger moment,
// the cost check at the start, the interrupt moment, the touch sweep's
// target count, the shockwave's attach window and the end effect a player's
// skill announces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/Actions/Strikes/SkillActions.h"
#include "game/Actions/Strikes/SkillActionsRanged.h"
#include "game/Actions/Strikes/SkillEffects.h"
#include "game/Actions/Core/tests/ActionWorldFixture.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Values/WornItems.h"
#include "game/Characters/Skills/RangedSkills.h"
#include "game/Skills/SkillResources.h"
#include "kz/World/KZWorldClock.h"
#include "render/Models/REModelResource.h"

namespace {

// A skill that records the targets it was executed with.
class RecordingSkill : public TCSkill {
 public:
  void OnActionStart() override { ++actionStarts; }
  void OnActionEnd() override { ++actionEnds; }
  // Keeps the raw target pointer of each trigger in order, and null for a trigger without a target
  // entity. The launch point is overwritten each time, so it belongs to the latest trigger.
  void OnTrigger(const TSkillTriggerRecord& record) override {
    ++triggers;
    hit.push_back(record.target.entity.Get());
    launch = record.launchPoint;
  }
  int32_t triggers = 0;
  int32_t actionStarts = 0;
  int32_t actionEnds = 0;
  std::vector<TEObject*> hit;
  TEVector3 launch = {0.0f, 0.0f, 0.0f};
};

// A skill that spends what its resource costs each time it executes.
class SpendingSkill : public RecordingSkill {
 public:
  // The actions compare the mana with the cost, but the spending is left to the skill. Without
  // this override the mana would never fall and a volley could not run out of it. The skill must
  // have an owner by the time it triggers.
  void OnTrigger(const TSkillTriggerRecord& record) override {
    RecordingSkill::OnTrigger(record);
    owner->SpendMana(static_cast<float>(GetResource()->mana));
  }
};

// A caster with an attach tracker of its own.
class Caster : public TCharacterE {
 public:
  // Gives the tests a tracker whose lock count they can read directly.
  TEObject* GetAttachTrackerParent() override { return &tracker; }
  TAttachTrackerParentE tracker;
};

// A bystander whose models meet every sphere and box.
class Bystander : public TCharacterE {
 public:
  // With both model tests always met, whether a bystander is touched depends on range, angle,
  // height and the target count alone.
  bool ModelsIntersectSphere(const TRESphere&) override { return true; }
  bool ModelsIntersectOrientedBox(const TREOrientedBox&) override { return true; }
};

std::vector<std::pair<int32_t, std::string>> g_posted;
// A plain function used as a world clock hook, which is why it writes to a global. The path is
// read only from data of at least kAmbientEffectPathSize bytes; other commands are recorded with
// an empty path.
int32_t RecordCommand(TKZEntity*, int32_t command, const void* data, int32_t size) {
  std::string path;
  if (data && size >= kAmbientEffectPathSize) path = static_cast<const char*>(data);
  g_posted.emplace_back(command, path);
  return 0;
}

class SkillsInAWorld : public actiontest::ActionWorld {
 protected:
  // Puts a Caster where the tests expect the character, and does its registration, binding and
  // placing by hand. The resource is registered and its links resolved before the character binds
  // to it, and binding comes before entering the world. The 100 mana set here is what the cost
  // tests count on.
  void SetUp() override {
    ActionWorld::SetUp();
    characterHeld.Adopt(new Caster());
    EXPECT_EQ(resources.RegisterResource(kind(), "[SYSTEM]HERO\\3", 3), S_OK);
    EXPECT_EQ(kind()->ResolveLinks(), 0);
    auto* c = static_cast<TCharacterE*>(characterHeld.Get());
    EXPECT_EQ(c->BindResource(kind()), 0);
    c->lifeTracker.Bind(&kind()->lifeValues);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(c), 0);
    c->SetWorldTransform({{100.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
    c->mana = 100.0f;
    Tick();
  }
  // Skills hold a link back to their owner, so it is cleared before the list is emptied and the
  // world goes down. The kind of the bystanders is released last, after the world that held them.
  void TearDown() override {
    for (const TERef& skill : Character()->skillManager.list)
      if (auto* s = skill.As<TCSkill>()) s->ClearOwner();
    Character()->skillManager.list.SetCount(0);
    skillResources.clear();
    ActionWorld::TearDown();
    crowdKind.ReleaseRef();
  }
  // A bound skill of id 5 made from a resource of the class.
  template <class R, class S = RecordingSkill>
  R* AddSkill(const char* name, int32_t mana = 0) {
    // S has to derive from RecordingSkill, as the new skill is accessed through that type. Each
    // skill gets id 5, the id that Record asks for, so a test that adds several should remove the
    // earlier ones first.
    TERef kindRef;
    kindRef.Adopt(new R);
    auto* skillKind = kindRef.As<R>();
    skillKind->name = name;
    skillKind->mana = mana;
    // Holds the resource until TearDown, independently of the skill that points to it.
    skillResources.push_back(kindRef);
    TERef skillRef;
    skillRef.Adopt(new S);
    auto* skill = skillRef.As<RecordingSkill>();
    skill->resource = skillKind;
    skill->skillId = 5;
    skill->SetOwner(Character());
    Character()->skillManager.list.Add(TERef(skillRef).Get());
    return skillKind;
  }
  // Gives the skill added last, so AddSkill has to have been called before.
  RecordingSkill* Skill() { return TERef(Character()->skillManager.list.GetItem(Character()->skillManager.list.GetCount() - 1)).As<RecordingSkill>(); }
  // The trigger and interrupt moments are fractions of the animation's length. With a one-second
  // animation at speed 1 they can be read as seconds: 0.5 is due 500000 microseconds in. Zero
  // fades keep the timing free of trimming.
  SkillActionRecord Record(float trigger, float interrupt = 1.0f) {
    SkillActionRecord record;
    record.skillId = 5;
    record.animation = animation.As<TREAnimationResource>();  // one second
    record.speed = 1.0f;
    record.fadeIn = record.fadeOut = 0.0f;
    record.triggerMoment = trigger;
    record.interruptMoment = interrupt;
    return record;
  }
  // Queued as a skill queues it: (1, 9).
  template <class A>
  A* Run(const SkillActionRecord& record, uint8_t flags = kQueueSupersedes | kQueueYields) {
    TERef made;
    made.Adopt(new A);
    auto* action = made.As<A>();
    // The record is copied in before the action is queued, because the start already needs the
    // skill id and the animation.
    EXPECT_EQ(action->Setup(record), 0);
    Queue(made, flags);
    return action;
  }
  std::vector<TERef> skillResources;
  TERef crowdKind;
};

// A moment of 0 fires in the first update. At 0.5 it takes 500 ms at about 33 ms an update, some
// 15 updates, plus the one that starts the action, so 16. A moment of 1.5 is past the end and
// never fires, yet the action still counts as succeeded, unlike a trigger action that did not
// fire.
TEST_F(SkillsInAWorld, TriggersOnceAtTheMoment) {
  AddSkill<TCSkillResource>("Bolt");
  const struct {
    float moment;
    int32_t ticksToTrigger;  // -1: never
  } cases[] = {{0.0f, 1}, {0.5f, 16}, {1.5f, -1}};
  for (const auto& c : cases) {
    const int32_t before = Skill()->triggers;
    TCSkillAE* action = Run<TCSkillAE>(Record(c.moment));
    int32_t ticks = 0, firstAt = -1;
    // The action may still be waiting in the queue on the first pass, so the loop also runs while
    // something is queued. The limit of 60 updates, about 2 s, keeps a stuck action from hanging
    // the test.
    while (ticks < 60 && (Character()->actionControl.GetCurrentAction() == action ||
                          Character()->actionControl.GetQueueCount() > 0)) {
      Tick();
      ++ticks;
      if (firstAt < 0 && Skill()->triggers > before) firstAt = ticks;
    }
    EXPECT_EQ(Skill()->triggers - before, c.ticksToTrigger < 0 ? 0 : 1) << c.moment;
    if (c.ticksToTrigger > 0) {
      EXPECT_NEAR(firstAt, c.ticksToTrigger, 1) << c.moment;
    }
    EXPECT_TRUE(action->runningFlags & kActionSucceeded);
  }
  // Without an animation the set-up refuses.
  TCSkillAE bare;
  SkillActionRecord none = Record(0.5f);
  none.animation = nullptr;
  EXPECT_EQ(bare.Setup(none), -1);
}

TEST_F(SkillsInAWorld, StartRefusedWithoutTheSkillOrItsMana) {
  // One more than the 100 mana the character is given in SetUp.
  AddSkill<TCSkillResource>("Bolt", 101);
  TCSkillAE* poor = Run<TCSkillAE>(Record(0.0f));
  RunOut(poor);
  EXPECT_EQ(Skill()->triggers, 0) << "cost above the mana";
  SkillActionRecord other = Record(0.0f);
  // The only skill the character has carries id 5, so the lookup for 9 finds nothing and the start
  // is refused.
  other.skillId = 9;
  TCSkillAE* orphan = Run<TCSkillAE>(other);
  RunOut(orphan);
  EXPECT_EQ(Skill()->triggers, 0) << "no skill of the id";
  // Raises the mana to exactly the cost. Only a cost greater than the mana is refused.
  Character()->mana = 101.0f;
  TCSkillAE* paid = Run<TCSkillAE>(Record(0.0f));
  RunOut(paid);
  EXPECT_EQ(Skill()->triggers, 1) << "cost equal to the mana";
}

// The trigger moment of 2 keeps the skill from executing, so only the interrupt moment of 0.5 is
// at work. An action queued without kQueueReplacesEqual is still waiting after 13 updates, about
// 0.43 s, and has taken over after 18, about 0.6 s. One queued with it does not wait.
TEST_F(SkillsInAWorld, OnlyAReplacingActionInterruptsBeforeTheInterruptMoment) {
  AddSkill<TCSkillResource>("Bolt");
  for (const uint8_t flags : {uint8_t{0x09}, kQueueReplacesEqual}) {
    TCSkillAE* action = Run<TCSkillAE>(Record(2.0f, 0.5f));
    Tick();
    ASSERT_EQ(Character()->actionControl.GetCurrentAction(), action);
    TERef next;
    next.Adopt(new TCInterruptAE);
    Queue(next, flags);
    Tick();
    Tick();
    if (flags & kQueueReplacesEqual) {
      EXPECT_NE(Character()->actionControl.GetCurrentAction(), action) << "at once";
    } else {
      for (int i = 0; i < 10; ++i) Tick();  // 0.4 s in
      EXPECT_EQ(Character()->actionControl.GetCurrentAction(), action) << "waits";
      for (int i = 0; i < 5; ++i) Tick();  // past 0.5 s
      EXPECT_NE(Character()->actionControl.GetCurrentAction(), action) << "until duration x interrupt moment";
    }
    RunOut(action);
  }
}

TEST_F(SkillsInAWorld, TouchExecutesOncePerEntityUpToMaxTargets) {
  auto* touch = AddSkill<TCTouchSR>("Touch");
  touch->startAngle = -1.5f;
  touch->endAngle = 1.5f;
  touch->heightMin = -1.0f;
  touch->heightMax = 2.0f;
  // The swing takes its distances from the resource, as the use hands them on.
  touch->rangeMin = 0.0f;
  touch->rangeMax = 4.0f;
  std::vector<Bystander*> crowd;
  crowdKind.Adopt(new TCharacterR());
  // Three bystanders stand 2 m ahead, the outer ones 1 m to either side. Their distances are 2 m
  // and about 2.24 m, inside the range of 4, and the outer ones are about 0.46 rad off the middle,
  // inside the 1.5 allowed.
  for (float x : {99.0f, 100.0f, 101.0f}) {
    Bystander* b = Place<Bystander>({x, 0.0f, 102.0f}, 0.5f);
    EXPECT_EQ(b->BindResource(crowdKind.As<TCharacterR>()), 0);
    // Their own kind is newly made, so they borrow the life values of the caster's kind.
    b->lifeTracker.Bind(&kind()->lifeValues);
    crowd.push_back(b);
  }
  // A limit of 0 touches nobody, 1 stops after the first, and 5 is cut to the three who are there.
  const struct {
    int32_t maxTargets;
    size_t touched;
  } cases[] = {{0, 0}, {1, 1}, {5, 3}};
  for (const auto& c : cases) {
    Skill()->hit.clear();
    SkillActionRecord record = Record(0.0f);
    record.maxTargets = c.maxTargets;
    // The damage window spans the whole animation, so the sweep meets the same bystanders in many
    // updates. A count of three therefore shows that those already touched are remembered.
    record.damageStart = 0.0f;
    record.damageEnd = 1.0f;
    record.rangeMin = 0.0f;
    record.rangeMax = 4.0f;
    TCTouchSkillAE* action = Run<TCTouchSkillAE>(record);
    RunOut(action);
    ASSERT_EQ(Skill()->hit.size(), c.touched) << c.maxTargets;
    for (size_t i = 0; i < Skill()->hit.size(); ++i)
      for (size_t j = i + 1; j < Skill()->hit.size(); ++j) EXPECT_NE(Skill()->hit[i], Skill()->hit[j]) << "once each";
    // The row index is taken from the address of the row. Each run adds one action start, even the
    // run that touches nobody.
    EXPECT_EQ(Skill()->actionStarts, static_cast<int32_t>(&c - cases) + 1);
  }
}

TEST_F(SkillsInAWorld, ShockwaveStoppedInsideItsWindowRestoresTheTracker) {
  AddSkill<TCShockwaveSR>("Quake");
  // Valid because SetUp made the character a Caster.
  auto& tracker = static_cast<Caster*>(Character())->tracker;
  const int32_t before = tracker.lockCount;
  // The trigger moment lies past the end, so only the attach window from 0.2 s to 0.8 s matters in
  // this test.
  SkillActionRecord record = Record(2.0f);
  record.attachStart = 0.2f;
  record.attachEnd = 0.8f;
  TCShockwaveSAE* action = Run<TCShockwaveSAE>(record);
  for (int i = 0; i < 12; ++i) Tick();  // 0.4 s
  ASSERT_EQ(Character()->actionControl.GetCurrentAction(), action);
  EXPECT_TRUE(action->attachLocked);
  // The count is compared with the value from before the run, so the action has to add exactly one
  // lock and take exactly that one away.
  EXPECT_EQ(tracker.lockCount, before + 1);
  TERef next;
  next.Adopt(new TCInterruptAE);
  Queue(next, kQueueReplacesEqual);
  // Stopping the action at about 0.4 s skips the point where the window would close, so the stop
  // itself has to release the lock.
  RunOut(action);
  EXPECT_EQ(tracker.lockCount, before) << "stopped between AttachStart and AttachEnd";
  EXPECT_EQ(Skill()->actionEnds, 1);

  TCShockwaveSAE* whole = Run<TCShockwaveSAE>(record);
  for (int i = 0; i < 27; ++i) Tick();  // 0.87 s: past AttachEnd
  EXPECT_FALSE(whole->attachLocked);
  EXPECT_EQ(tracker.lockCount, before);
  // The lock was already released at 0.8 s. Running on to the end shows that the stop does not
  // release it a second time.
  RunOut(whole);
  EXPECT_EQ(tracker.lockCount, before);
  EXPECT_EQ(Skill()->actionStarts, 2);
  EXPECT_EQ(Skill()->actionEnds, 2);
}

TEST_F(SkillsInAWorld, APlayersSkillAnnouncesItsEndEffect) {
  // The record goes to the character's image through its view.
  Character()->CreateView(Character()->view);
  ASSERT_TRUE(Character()->view);
  // The hooks are global. A copy with one entry replaced is installed, and the saved set is put
  // back at the end.
  const TKZWorldClockHooks hooks = GetWorldClockHooks();
  TKZWorldClockHooks recording = hooks;
  recording.postEntityCommand = &RecordCommand;
  SetWorldClockHooks(&recording);
  // A space in the name becomes an underscore, so "Fire Ball" gives Fire_Ball_end.xml. A name with
  // path characters sends nothing, and neither does a character without the controlled flag.
  const struct {
    const char* name;
    bool controlled;
    const char* file;  // null: nothing sent
  } cases[] = {{"Fire Ball", true, "amBXData\\Effects\\Fire_Ball_end.xml"},
               {"..\\x", true, nullptr},
               {"Fire Ball", false, nullptr}};
  for (const auto& c : cases) {
    AddSkill<TCGlobalSR>(c.name);
    if (c.controlled) Character()->stateFlags |= TCharacterE::kStateControlled;
    else Character()->stateFlags &= ~TCharacterE::kStateControlled;
    g_posted.clear();
    TCGlobalSkillAE* action = Run<TCGlobalSkillAE>(Record(0.0f));
    RunOut(action);
    std::vector<std::string> effects;
    // Other commands may be posted during the run, so only the effect command is picked out.
    for (const auto& [command, path] : g_posted)
      if (command == 0x2060) effects.push_back(path);
    if (!c.file) {
      EXPECT_TRUE(effects.empty()) << c.name;
    } else {
      ASSERT_EQ(effects.size(), 1u) << c.name;
      const std::string& path = effects[0];
      ASSERT_GE(path.size(), std::strlen(c.file));
      // Only the tail of the path is compared, which leaves open what stands in front of it.
      EXPECT_EQ(path.substr(path.size() - std::strlen(c.file)), c.file);
    }
    // Each row adds a skill with the same id 5, so the one just used is removed, its owner cleared
    // first, before the next row looks it up.
    TERef(Character()->skillManager.list.GetItem(Character()->skillManager.list.GetCount() - 1)).As<TCSkill>()->ClearOwner();
    Character()->skillManager.list.RemoveAt(Character()->skillManager.list.GetCount() - 1);
  }
  Character()->stateFlags &= ~TCharacterE::kStateControlled;
  SetWorldClockHooks(&hooks);
  Character()->view.ReleaseRef();
}

TEST(SkillAction, AnimationLengthAtTheStoredSpeed) {
  // The length is divided by the size of the speed: 1000000 at 2 or at -2 gives 500000. A speed of
  // 0 or NaN leaves the length as it is. At 1e-30 the quotient would be 1e36, which does not fit
  // an int64_t, so it is capped at 9000000000000000000.
  const struct {
    float speed;
    int64_t length;
  } cases[] = {{1.0f, 1000000},          {2.0f, 500000}, {-2.0f, 500000}, {0.0f, 1000000},
               {__builtin_nanf(""), 1000000}, {1e-30f, 9000000000000000000}};
  for (const auto& c : cases) EXPECT_EQ(ScaledLength(1000000, c.speed), c.length) << c.speed;
}

TEST(RangedSkillAction, RangeLimits) {
  // Both limits are inclusive: 10 is in range for a maximum of 10, and 2 for a minimum of 2. A
  // negative minimum rules out nothing, nor does a maximum of 0 or less. With 2 and 1 the limits
  // cross, and 1.5 is out.
  const struct {
    float minimum, maximum, distance;
    bool out;
  } cases[] = {
      {-1.0f, 10.0f, 10.0f, false},  // exactly at the maximum
      {-1.0f, 10.0f, 10.01f, true},  {0.0f, 0.0f, 1e6f, false},  // a maximum of 0 rules out nothing
      {-1.0f, -1.0f, 1e6f, false},   {2.0f, -1.0f, 1.9f, true},  {2.0f, -1.0f, 2.0f, false},
      {2.0f, 1.0f, 1.5f, true},
  };
  for (const auto& c : cases) {
    TCRangedSkillAE action;
    action.minRange = c.minimum;
    action.maxRange = c.maximum;
    EXPECT_EQ(action.IsOutOfRange(c.distance), c.out) << c.minimum << " " << c.maximum << " " << c.distance;
  }
}

// A post in the world: an entity that is not a character.
class Post : public TKZLocalEntity {};

// The post and the bystander stand on the same spot 5 m ahead, so what differs between the rows is
// the kind of target and the maximum range, not the distance.
TEST_F(SkillsInAWorld, RangedAimTakesInRangeTargetsAndCharactersOutOfRange) {
  AddSkill<TCRangedSR>("Bolt");
  crowdKind.Adopt(new TCharacterR());
  Bystander* aimed = Place<Bystander>({100.0f, 0.0f, 105.0f}, 0.5f);
  EXPECT_EQ(aimed->BindResource(crowdKind.As<TCharacterR>()), 0);
  aimed->lifeTracker.Bind(&kind()->lifeValues);
  Post* post = Place<Post>({100.0f, 0.0f, 105.0f}, 0.5f);
  Tick();
  const struct {
    TKZLocalEntity* target;
    float maximum;
    bool aimedAt;  // else the point ahead
  } cases[] = {
      {post, 5.0f, true},    // exactly at the maximum
      {post, 4.0f, false},   // out of range: the fallback
      {aimed, 4.0f, true},   // a character out of range is aimed at still
      {post, 0.0f, true},    // a maximum of 0 rules out nothing
  };
  for (const auto& c : cases) {
    Skill()->hit.clear();
    SkillActionRecord record = Record(0.5f);
    // The target is entered before Run, whose Setup takes over the record, and is cleared again
    // once the action has run out.
    SetMoveTargetEntity(c.target, &record.target);
    record.maxRange = c.maximum;
    record.triggerSource = {0.0f, 1.0f, 0.5f};
    record.triggerDestination = {0.0f, 1.0f, 1.5f};
    TCRangedSkillAE* action = Run<TCRangedSkillAE>(record);
    RunOut(action);
    ClearMoveTarget(&record.target);
    ASSERT_EQ(Skill()->hit.size(), 1u);
    // When the target is not aimed at, the trigger still happens, but with no entity in its
    // record.
    EXPECT_EQ(Skill()->hit[0], c.aimedAt ? c.target : nullptr) << c.maximum;
    if (c.aimedAt) {
      // The source pitched down toward the target's foot 5 m ahead, in the
      // caster's frame (facing +z).
      const float pitch = -ArcTan2(0.0f - 1.0f, 5.0f);
      // The target's foot is 1 m below the source and 5 m ahead, so the pitch is about 0.197 rad,
      // with cosine 0.981 and sine 0.196. That puts the launch at a height of 0.981 - 0.098 =
      // 0.883 and at z = 100 + 0.196 + 0.490 = 100.686.
      EXPECT_NEAR(Skill()->launch.y, 1.0f * FloatCos(pitch) - 0.5f * FloatSin(pitch), 1e-3f);
      EXPECT_NEAR(Skill()->launch.z, 100.0f + 1.0f * FloatSin(pitch) + 0.5f * FloatCos(pitch), 1e-3f);
      EXPECT_NEAR(Skill()->launch.x, 100.0f, 1e-3f);
    }
  }
}

// A static object, because the lookup and length hooks are lambdas without captures and need a
// weapon they can both name.
TKZLocalEntity& HeldSword() {
  static TKZLocalEntity sword;
  return sword;
}

// "UseWeapon" with a strike weapon in hand: the launch moves from the
// source toward the destination by the weapon's length before it is
// pitched and turned; without the flag the weapon is not asked.
TEST_F(SkillsInAWorld, AHeldStrikeWeaponMovesTheLaunchAlongItsLine) {
  AddSkill<TCRangedSR>("Bolt");
  Post* post = Place<Post>({100.0f, 0.0f, 105.0f}, 0.5f);
  Tick();
  // The worn item lookup is global, so the previous one is kept and put back at the end.
  const TWornItemLookup savedLookup = GetWornItemLookup();
  SetWornItemLookup([](TKZEntity*, int32_t slot) -> TKZEntity* {
    return slot == kEquipSlotWeapon ? &HeldSword() : nullptr;
  });
  TWornItemOperations operations;
  // Reports half a metre for the sword and returns false for anything else, which means there is
  // no strike weapon.
  operations.strikeWeaponLength = [](TKZEntity* weapon, float* out) {
    *out = 0.5f;
    return weapon == &HeldSword();
  };
  SetWornItemOperations(operations);
  for (bool useWeapon : {false, true}) {
    SCOPED_TRACE(useWeapon);
    Skill()->hit.clear();
    SkillActionRecord record = Record(0.5f);
    SetMoveTargetEntity(post, &record.target);
    record.maxRange = 10.0f;
    record.triggerSource = {0.0f, 1.0f, 0.5f};
    record.triggerDestination = {0.0f, 1.0f, 1.5f};
    record.useWeapon = useWeapon;
    RunOut(Run<TCRangedSkillAE>(record));
    ClearMoveTarget(&record.target);
    ASSERT_EQ(Skill()->hit.size(), 1u);
    // The line from source to destination runs straight along z, so a weapon of 0.5 moves the
    // launch from 0.5 to 1.0 ahead and leaves its height alone. The pitch stays the same, as it is
    // taken from the source before the move; the launch then lies at a height of about 0.784 and z
    // of about 101.177.
    const float ahead = useWeapon ? 1.0f : 0.5f;
    const float pitch = -ArcTan2(0.0f - 1.0f, 5.0f);
    EXPECT_NEAR(Skill()->launch.y, 1.0f * FloatCos(pitch) - ahead * FloatSin(pitch), 1e-3f);
    EXPECT_NEAR(Skill()->launch.z, 100.0f + 1.0f * FloatSin(pitch) + ahead * FloatCos(pitch), 1e-3f);
  }
  SetWornItemOperations(TWornItemOperations{});
  SetWornItemLookup(savedLookup);
}

TEST_F(SkillsInAWorld, AnAttachedModelShowsThroughItsWindow) {
  AddSkill<TCRangedSR>("Bolt");
  TERef model;
  model.Adopt(new TREModelResource);
  // Both windows run to the end, and only their starts differ: the first model is visible from the
  // first update, the second is hidden then and visible by 0.7 s.
  const struct {
    float start, end;
    bool shownAtFirst;
  } cases[] = {{0.0f, 100.0f, true}, {50.0f, 100.0f, false}};
  for (const auto& c : cases) {
    SkillActionRecord record = Record(2.0f);
    record.maxRange = 20.0f;
    record.attachedModel = model.As<TREModelResource>();
    record.attachedStart = c.start;
    record.attachedEnd = c.end;
    TCRangedSkillAE* action = Run<TCRangedSkillAE>(record);
    Tick();
    ASSERT_EQ(Character()->actionControl.GetCurrentAction(), action);
    auto* entity = action->attachedEntity.As<TCRangedSkillAAttachedModelE>();
    ASSERT_NE(entity, nullptr);
    // The entity is in the world from the start of the action, even while its model is hidden. The
    // window decides only whether it has a model to draw.
    EXPECT_TRUE(entity->IsActive()) << "in the world";
    // The entity's own view and image, as the view system makes them: the
    // image draws the model at the entity's place only while it is shown.
    TERef view, image;
    entity->CreateView(view);
    ASSERT_NE(view.As<TCRangedSkillAAttachedModelV>(), nullptr);
    view.As<TKZView>()->CreateImage(image);
    auto* drawn = image.As<TCRangedSkillAAttachedModelI>();
    ASSERT_NE(drawn, nullptr);
    // Passes the state along as a frame would, from entity to view, from view to image, and then
    // renders. It returns whether the draw count went up, so a hidden model shows as false.
    const auto draw = [&](int32_t update) {
      view.As<TKZView>()->CopyFromEntity(0, entity);
      view.As<TKZView>()->ApplyToImage(update, drawn);
      const int32_t before = drawn->drawCount;
      drawn->Render(nullptr);
      return drawn->drawCount > before;
    };
    Tick();  // the first update
    // The entity and its image are checked separately, as the view has to carry the absence of a
    // model over to the image as well.
    EXPECT_EQ(entity->GetModel() != nullptr, c.shownAtFirst) << c.start;
    EXPECT_EQ(draw(0), c.shownAtFirst) << c.start;
    for (int i = 0; i < 20; ++i) Tick();  // 0.7 s
    EXPECT_NE(entity->GetModel(), nullptr) << c.start;
    ASSERT_TRUE(draw(1)) << c.start;
    EXPECT_EQ(drawn->lastModel, model.As<TREModelResource>());
    const TEVector3& at = entity->GetWorldTransform().position;
    // The translation sits in the fourth row of the matrix.
    EXPECT_FLOAT_EQ(drawn->lastMatrix.m[3][0], at.x);
    EXPECT_FLOAT_EQ(drawn->lastMatrix.m[3][1], at.y);
    EXPECT_FLOAT_EQ(drawn->lastMatrix.m[3][2], at.z);
    EXPECT_FLOAT_EQ(view.As<TCRangedSkillAAttachedModelV>()->sphereRadius, entity->sphereRadius);
    // The action drops its own reference when it ends, so this one keeps the entity alive for the
    // check that it has left the world.
    TERef keep(entity);
    RunOut(action);
    EXPECT_EQ(action->attachedEntity.Get(), nullptr);
    EXPECT_FALSE(entity->IsActive()) << "out of the world with the action";
  }
}

TEST_F(SkillsInAWorld, MultiBoltShotsFollowTheTimerAndTheMana) {
  // The skill costs 30 and the record asks for 30 a shot as well, so the amount the action checks
  // is the amount the skill then spends.
  AddSkill<TCRangedSR, SpendingSkill>("Volley", 30);
  Bystander* aimed = Place<Bystander>({100.0f, 0.0f, 105.0f}, 0.5f);
  crowdKind.Adopt(new TCharacterR());
  EXPECT_EQ(aimed->BindResource(crowdKind.As<TCharacterR>()), 0);
  aimed->lifeTracker.Bind(&kind()->lifeValues);
  Tick();
  // In the first row the mana is ample, and the delay of 10 ms is shorter than an update, so
  // several shots fall into one. In the second, 10 shots are asked for, but after three only 10
  // mana is left, less than the 30 the next one needs.
  const struct {
    float delay;
    int32_t shots;
    float mana;
    bool endAnimation;
    int32_t fired;  // in all
  } cases[] = {
      {0.01f, 5, 1000.0f, false, 5},  // several shots in one update
      {0.05f, 10, 100.0f, true, 3},   // 100, 70, 40: the fourth shot finds 10
  };
  for (const auto& c : cases) {
    Character()->mana = c.mana;
    Skill()->hit.clear();
    SkillActionRecord record = Record(0.5f);
    SetMoveTargetEntity(aimed, &record.target);
    record.maxRange = 20.0f;
    record.totalShots = c.shots;
    record.repeatDelay = c.delay;
    record.manaPerShot = 30.0f;
    record.endAnimation = c.endAnimation ? animation.As<TREAnimationResource>() : nullptr;
    TCMultiBoltSAE* action = Run<TCMultiBoltSAE>(record);
    size_t most = 0;
    int32_t ticks = 0;
    // Waits for the action to leave the queue, so that the loop after it can take "no longer
    // current" to mean that it has ended.
    while (ticks < 200 && Character()->actionControl.GetCurrentAction() != action) {
      Tick();
      ++ticks;
    }
    size_t before = Skill()->hit.size();
    while (ticks < 200 && Character()->actionControl.GetCurrentAction() == action && action->phase != 2) {
      Tick();
      ++ticks;
      // Keeps the largest number of shots seen in a single update.
      most = std::max(most, Skill()->hit.size() - before);
      before = Skill()->hit.size();
    }
    EXPECT_EQ(static_cast<int32_t>(Skill()->hit.size()), c.fired) << c.delay;
    if (c.delay < 0.03f) {
      EXPECT_GE(most, 3u) << "an update of 33 ms fires every shot due in it";
      EXPECT_NE(Character()->actionControl.GetCurrentAction(), action) << "no end animation: ends at once";
    } else {
      EXPECT_EQ(action->phase, 2) << "out of mana: the end phase";
      // Running out of mana sets the remaining shots to 0, so the volley does not resume if the
      // mana comes back during the end animation.
      EXPECT_EQ(action->shotsLeft, 0);
      EXPECT_EQ(Character()->actionControl.GetCurrentAction(), action) << "the end animation plays";
    }
    RunOut(action);
    ClearMoveTarget(&record.target);
    // Every shot of the volley reports the same target entity, the one put in the record.
    for (const TEObject* hit : Skill()->hit) EXPECT_EQ(hit, aimed);
  }
}

TEST_F(SkillsInAWorld, AreaTicksAfterItsInitialDelayWhileTheManaLasts) {
  AddSkill<TCRangedSR, SpendingSkill>("Rain", 30);
  Bystander* aimed = Place<Bystander>({100.0f, 0.0f, 106.0f}, 0.5f);
  crowdKind.Adopt(new TCharacterR());
  EXPECT_EQ(aimed->BindResource(crowdKind.As<TCharacterR>()), 0);
  aimed->lifeTracker.Bind(&kind()->lifeValues);
  Tick();
  // Four ticks are asked for. With 1000 mana all four happen; with 100 the mana goes 100, 70, 40,
  // 10, and the fourth is not paid for.
  const struct {
    float mana;
    int32_t ticks;
  } cases[] = {{1000.0f, 4}, {100.0f, 3}};
  for (const auto& c : cases) {
    Character()->mana = c.mana;
    Skill()->hit.clear();
    SkillActionRecord record = Record(0.5f);
    SetMoveTargetEntity(aimed, &record.target);
    record.maxRange = 20.0f;
    record.totalShots = 4;
    record.initialDelay = 0.3f;
    record.repeatDelay = 0.1f;
    record.manaPerShot = 30.0f;
    TCRangedAreaSAE* action = Run<TCRangedAreaSAE>(record);
    int32_t ticks = 0, middleAt = -1, firstAt = -1;
    while (ticks < 200 && (Character()->actionControl.GetCurrentAction() == action ||
                           Character()->actionControl.GetQueueCount() > 0)) {
      Tick();
      ++ticks;
      if (middleAt < 0 && action->phase == kVolleyPhaseMiddle) middleAt = ticks;
      if (firstAt < 0 && !Skill()->hit.empty()) firstAt = ticks;
    }
    EXPECT_EQ(static_cast<int32_t>(Skill()->hit.size()), c.ticks) << c.mana;
    ASSERT_GT(middleAt, 0);
    // The initial delay of 0.3 s is about 9 updates of 33 ms. Counting from the start of the
    // middle phase, and not from the start of the action, keeps the wind-up out of the figure.
    EXPECT_NEAR(firstAt - middleAt, 9, 1) << "the initial delay runs from the end of the wind-up";
    ClearMoveTarget(&record.target);
    for (const TEObject* hit : Skill()->hit) EXPECT_EQ(hit, aimed);
  }
}

// A pack's fades, interrupt moments and delays outside the range saturate:
// a plain, a volley and an area skill start, are asked to give way and
// stop without an overflow on the way.
TEST_F(SkillsInAWorld, HostileTimesOfASkillSaturate) {
  AddSkill<TCRangedSR, SpendingSkill>("Hostile");
  Bystander* aimed = Place<Bystander>({100.0f, 0.0f, 105.0f}, 0.5f);
  crowdKind.Adopt(new TCharacterR());
  EXPECT_EQ(aimed->BindResource(crowdKind.As<TCharacterR>()), 0);
  aimed->lifeTracker.Bind(&kind()->lifeValues);
  Tick();
  // One value too large, one that is no number and one too far below zero. Each goes into the
  // interrupt moment, both fades and all of the delays at once.
  for (const float value : {1e30f, std::numeric_limits<float>::quiet_NaN(), -1e30f}) {
    SkillActionRecord record = Record(0.0f, value);
    record.fadeIn = record.fadeOut = value;
    SetMoveTargetEntity(aimed, &record.target);
    record.maxRange = 20.0f;
    record.totalShots = 3;
    record.initialDelay = record.repeatDelay = value;
    record.majorDelay = record.minorDelay = value;
    record.middleAnimation = animation.As<TREAnimationResource>();
    // Lets the action run for a few updates, sets the stop request so that the interrupt moment is
    // evaluated, and then resets the control, so each kind starts with an empty queue. Nothing is
    // compared: the test is passed by getting through.
    const auto run = [&](TCSkillAE* action) {
      for (int i = 0; i < 4; ++i) Tick();
      action->runningFlags |= kActionStopRequested;
      for (int i = 0; i < 4; ++i) Tick();
      Character()->actionControl.Reset();
    };
    run(Run<TCSkillAE>(record));
    run(Run<TCMultiBoltSAE>(record));
    run(Run<TCRangedAreaSAE>(record));
    ClearMoveTarget(&record.target);
  }
}

TEST_F(SkillsInAWorld, AreaPlacesItsCentreAndGroundMediaInTheWorldAndTakesThemAway) {
  // The cost is 0, so mana plays no part and the area ends by its tick count or by the interrupt.
  AddSkill<TCRangedSR, SpendingSkill>("Rain", 0);
  Bystander* aimed = Place<Bystander>({100.0f, 0.0f, 106.0f}, 0.5f);
  crowdKind.Adopt(new TCharacterR());
  EXPECT_EQ(aimed->BindResource(crowdKind.As<TCharacterR>()), 0);
  aimed->lifeTracker.Bind(&kind()->lifeValues);
  Tick();
  TERef centreList, majorList, minorList;
  centreList.Adopt(new TMultimediaR());
  majorList.Adopt(new TMultimediaR());
  minorList.Adopt(new TMultimediaR());
  // Stopped midway or run to the end; a ground delay of zero places one
  // entity per update instead of looping for ever.
  const struct {
    float majorDelay;
    bool stopEarly;
  } cases[] = {{0.1f, false}, {0.1f, true}, {0.0f, false}};
  for (const auto& c : cases) {
    SkillActionRecord record = Record(0.5f);
    SetMoveTargetEntity(aimed, &record.target);
    record.maxRange = 20.0f;
    record.totalShots = 3;
    record.initialDelay = 0.5f;
    record.repeatDelay = 0.2f;
    record.centerMedia = centreList.As<TMultimediaR>();
    record.majorMedia = majorList.As<TMultimediaR>();
    record.minorMedia = minorList.As<TMultimediaR>();
    record.majorDelay = c.majorDelay;
    record.minorDelay = 0.3f;
    record.majorRadius = 3.0f;
    record.minorRadius = 0.5f;
    TCRangedAreaSAE* action = Run<TCRangedAreaSAE>(record);
    // Holding references also keeps a removed entity's address from being reused, which would make
    // a new entity look like one already counted.
    std::vector<TERef> seen;  // every media entity placed, kept for the checks after
    int32_t majors = 0, minors = 0, ticks = 0, middleTicks = 0;
    bool centreStarted = false;  // the world ran the centre's update
    while (ticks < 200 && (Character()->actionControl.GetCurrentAction() == action ||
                           (ticks < 5 && Character()->actionControl.GetQueueCount() > 0))) {
      Tick();
      ++ticks;
      if (Character()->actionControl.GetCurrentAction() != action) continue;
      // Looks only at updates in the middle phase with ticks still to come, when the centre and
      // ground media are expected in the world.
      if (action->phase != kVolleyPhaseMiddle || action->ticksLeft == 0) continue;
      ++middleTicks;
      ASSERT_FALSE(action->placed.empty()) << (&c - cases);
      // The centre is the first entity placed and stays at the front of the list, with a lifetime
      // of -1, while the ground media come and go behind it.
      auto* centre = action->placed.front().As<TMediaOE>();
      ASSERT_NE(centre, nullptr);
      EXPECT_EQ(centre->list, centreList.As<TMultimediaR>());
      EXPECT_EQ(centre->lifetime, -1);
      EXPECT_NE(centre->manager, nullptr) << "the centre is in the world";
      EXPECT_TRUE(centre->multimedia.IsPlaying(centreList.As<TMultimediaR>()));
      EXPECT_EQ(centre->playerVisibilityOverride, 2);
      // Collected over the updates, because the world may not have run the centre's own update yet
      // when it is first seen.
      centreStarted = centreStarted || centre->started;
      const TEVector3& target = aimed->GetWorldTransform().position;
      for (const TERef& ref : action->placed) {
        auto* media = ref.As<TMediaOE>();
        ASSERT_NE(media, nullptr);
        EXPECT_NE(media->manager, nullptr);
        // A medium may still be listed when the next update looks, so it is counted only when it
        // is first seen.
        if (std::none_of(seen.begin(), seen.end(), [&](const TERef& r) { return r.Get() == media; })) {
          seen.push_back(ref);
          if (media->list == majorList.As<TMultimediaR>()) ++majors;
          if (media->list == minorList.As<TMultimediaR>()) ++minors;
        }
        const TEVector3& at = media->GetWorldTransform().position;
        const float dx = at.x - target.x, dz = at.z - target.z;
        // The bound is the corner of a square reaching 3 m to each side, about 4.24 m from its
        // middle, plus about 1 m of leeway.
        EXPECT_LE(std::sqrt(dx * dx + dz * dz), 3.0f * 1.4143f + 1.01f) << "within the radius";
        if (media != centre) {
          EXPECT_EQ(media->lifetime, 1) << "ground media stay one update";
        }
      }
      // Five updates are about 0.17 s, enough for the major delay of 0.1 s but not for the minor
      // delay of 0.3 s. That is why the minor media are expected only in the runs that go to the
      // end.
      if (c.stopEarly && middleTicks == 5) {
        TERef next;
        next.Adopt(new TCInterruptAE);
        Queue(next, kQueueReplacesEqual);
      }
    }
    RunOut(action);
    EXPECT_TRUE(action->placed.empty());
    ASSERT_GE(seen.size(), 2u) << (&c - cases);
    // The action has let go of these entities, so they are reached through the references kept in
    // seen. Both an interrupted run and a complete one must leave none of them in the world.
    for (const TERef& ref : seen) {
      auto* media = ref.As<TMediaOE>();
      EXPECT_EQ(media->manager, nullptr) << "every placed entity left the world";
      EXPECT_EQ(media->list, nullptr);
    }
    EXPECT_GT(majors, 0);
    EXPECT_TRUE(centreStarted);
    if (!c.stopEarly) {
      EXPECT_GT(minors, 0);
      // The middle phase's updates, each placing at most one ground entity
      // for a zero delay, or one every 0.1 s (every 2.5 ticks).
      if (c.majorDelay == 0.0f) {
        // With no delay each middle update places one, so the two counts agree to within a couple
        // of updates at the edges of the phase.
        EXPECT_NEAR(majors, middleTicks, 2);
      } else {
        EXPECT_NEAR(majors, middleTicks * 0.4, 3);
      }
    }
    ClearMoveTarget(&record.target);
  }
}

// The factory the live skills call: the action of the class set up from the
// request and queued as a skill queues (1, 9); nothing for an unknown
// class, a request it refuses or no character.
TEST_F(SkillsInAWorld, TheFactoryMakesSetsUpAndQueuesTheAction) {
  AddSkill<TCRangedSR>("Bolt");
  SkillActionRecord record = Record(0.5f);
  // Each call up to the bare record must return -1 for a different reason, and the one after them,
  // with the full record, is the first to queue an action.
  EXPECT_EQ(MakeAndQueueSkillAction(TCRangedSkillAE::kClassId, record, nullptr), -1) << "no character";
  EXPECT_EQ(MakeAndQueueSkillAction(0x12345678, record, Character()), -1) << "no such class";
  // This id belongs to an existing class, so the refusal comes from its not being a skill action
  // and not from a failed lookup.
  EXPECT_EQ(MakeAndQueueSkillAction(TCSkill::kClassId, record, Character()), -1) << "no skill action";
  SkillActionRecord bare = Record(0.5f);
  bare.animation = nullptr;
  EXPECT_EQ(MakeAndQueueSkillAction(TCRangedSkillAE::kClassId, bare, Character()), -1) << "refused by its set-up";
  const int32_t id = MakeAndQueueSkillAction(TCRangedSkillAE::kClassId, record, Character());
  ASSERT_GE(id, 0);
  EXPECT_TRUE(Character()->actionControl.IsActionPending(id));
  const int32_t count = Character()->actionControl.GetQueueCount();
  ASSERT_GT(count, 0);
  // A newly queued action is the last in the queue, hence the index of count - 1.
  TActionEntity* queued = Character()->actionControl.GetQueuedAction(count - 1);
  EXPECT_TRUE(queued->IsKindOf(TCRangedSkillAE::kClassId));
  EXPECT_EQ(queued->queueFlags, kQueueSupersedes | kQueueYields);
  // Lets the action finish before the test ends, with a limit of 60 updates in case it does not.
  for (int i = 0; i < 60 && Character()->actionControl.IsActionPending(id); ++i) Tick();
}

// The global, shockwave and touch actions are outside the class table (their
// skills make them directly): the factory still makes and queues them.
TEST_F(SkillsInAWorld, TheFactoryMakesTheDirectlyMadeActions) {
  // One skill with id 5 is enough for all three actions, as they find it by the id in the record.
  AddSkill<TCShockwaveSR>("Shockwave");
  for (const uint32_t classId : {kGlobalSkillActionClassId, kShockwaveSkillActionClassId, kTouchSkillActionClassId}) {
    SkillActionRecord record = Record(0.5f);
    const int32_t id = MakeAndQueueSkillAction(classId, record, Character());
    ASSERT_GE(id, 0) << std::hex << classId;
    const int32_t count = Character()->actionControl.GetQueueCount();
    ASSERT_GT(count, 0);
    TActionEntity* queued = Character()->actionControl.GetQueuedAction(count - 1);
    // Asks for the exact class id, so getting an action of a base class would not pass.
    EXPECT_EQ(queued->GetClassId(), classId);
    // Runs the action out before the next class is tried, so that the last entry in the queue is
    // again the one just made.
    for (int i = 0; i < 60 && Character()->actionControl.IsActionPending(id); ++i) Tick();
  }
}

}  // namespace
