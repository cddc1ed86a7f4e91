// Devour, wake-up and hibernate, gesture and frenzy: started through the
// character's starters or queued on it, ticked by its action control.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/Object/EProperty.h"
#include "game/Actions/Postures/CreatureStateActions.h"
#include "game/Actions/Core/tests/ActionWorldFixture.h"
#include "game/Entity/Core/AttachTracker.h"
#include "testsupport/ArchiveIO.h"

namespace {

// Carries the float's bit pattern, not its rounded value, in the word that SetObjectProperty
// takes. The word starts at zero so that the bytes the float doesn't fill are defined where a
// pointer is wider than four bytes, and memcpy avoids reading a float through an integer pointer.
uintptr_t FloatWord(float value) {
  uintptr_t word = 0;
  std::memcpy(&word, &value, sizeof value);
  return word;
}

// A creature with attach points of its own.
class Holder : public TCharacterE {
 public:
  // Hands out the member tracker, so a test can fill the attach points directly and the devour
  // finds them through the character.
  TEObject* GetAttachTrackerParent() override { return &tracker; }
  TAttachTrackerParentE tracker;
};

class Creatures : public actiontest::ActionWorld {
 protected:
  // Local time moves on before the update, so the control sees a current time that already
  // includes the elapsed span. The first step after a start or a queue only starts the action;
  // progress counts from the second.
  void Step(int64_t elapsed) {
    TCharacterE* c = Character();
    c->localTime += elapsed;
    c->actionControl.Update(&c->localTime, &elapsed);
  }
  // Life is written after the tracker is bound, leaving a known 10 of 10 for the tests to compare
  // against.
  TCharacterE* Victim(float x, float z) {
    auto* v = Place<TCharacterE>({x, 0.0f, z}, 0.5f);
    EXPECT_EQ(v->BindResource(kind()), 0);
    v->lifeTracker.Bind(&kind()->lifeValues);
    v->lifeTracker.maximumLife = 10.0f;
    v->lifeTracker.life = 10.0f;
    v->stateFlags |= TCharacterE::kStateActive;
    return v;
  }
};

TEST_F(Creatures, DevourSwallowsPastTheTriggerMomentWhatHangsAtGraspPoints) {
  auto* devour = AddAction<TCDevourAR>(TCDevourAR::kClassId);
  devour->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
  // The holder replaces the fixture's plain character.
  characterHeld.Adopt(new Holder());
  // The new holder has none of the old character's set-up, so it is bound to the resource and
  // added to the world here.
  EXPECT_EQ(resources.RegisterResource(kind(), "[SYSTEM]HERO\\3", 3), S_OK);
  EXPECT_EQ(kind()->ResolveLinks(), 0);
  auto* holder = static_cast<Holder*>(characterHeld.Get());
  EXPECT_EQ(holder->BindResource(kind()), 0);
  EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(holder), 0);
  InDefaultSet(devour);
  TAttachTrackerR points;
  // The order matters: states[0] below belongs to the type 3 point and states[1] to the type 5
  // point. Only what hangs at type 5 is swallowed, and its state is reserved rather than attached.
  for (int32_t type : {3, 5}) {
    TERef prop;
    prop.Adopt(new TATRAttachPointProp());
    prop.As<TATRAttachPointProp>()->type = type;
    points.props.Add(prop.Get());
  }
  holder->tracker.resource = &points;
  holder->tracker.states.resize(2);
  TCharacterE* other = Victim(101.0f, 100.0f);
  TCharacterE* swallowed = Victim(99.0f, 100.0f);
  holder->tracker.states[0] = {TAttachTrackerParentE::kStateAttached, TERef(other)};
  holder->tracker.states[1] = {TAttachTrackerParentE::kStateReserved, TERef(swallowed)};
  EXPECT_GE(holder->StartDevour(), 0);
  Step(100000);  // starts
  // The animation lasts 1 s, so these five steps bring it to 500000 microseconds, exactly half.
  // The sixth, at 600000, is the first one past the trigger.
  for (int32_t i = 0; i < 5; ++i) Step(100000);
  EXPECT_FLOAT_EQ(swallowed->lifeTracker.life, 10.0f) << "exactly half is not past it";
  Step(100000);
  EXPECT_FLOAT_EQ(swallowed->lifeTracker.life, 0.0f) << "ten times its maximum life";
  EXPECT_FLOAT_EQ(other->lifeTracker.life, 10.0f) << "a point of another type";
  auto* action = static_cast<TCDevourAE*>(holder->actionControl.GetCurrentAction());
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(action->triggered);
  holder->actionControl.Reset();
  // The holder outlives this function while points is a local, so the tracker must let go of it
  // before returning. The action is reset first, while the tracker is still whole.
  holder->tracker.states.clear();
  holder->tracker.resource = nullptr;
}

TEST_F(Creatures, HibernateAndWakeUpSwitchThePostureHalfWay) {
  auto* hibernate = AddAction<TCHibernateAR>(TCHibernateAR::kClassId);
  hibernate->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
  auto* wakeUp = AddAction<TCWakeUpAR>(TCWakeUpAR::kClassId);
  wakeUp->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
  TCharacterE* c = Character();
  struct Case {
    bool hibernate;
    int32_t before, halfway, after;
  };
  const Case cases[] = {
      {true, 0, 0, 4},   // becomes hibernating past half
      {true, 4, 4, 4},   // stays hibernating
      {false, 4, 4, 0},  // wakes up past half
      {false, 2, 2, 2},  // another posture is left alone
  };
  for (const Case& t : cases) {
    // Ends the previous case's action before the posture is set, so it can't change the new
    // starting posture.
    c->actionControl.Reset();
    c->posture = t.before;
    ASSERT_GE(t.hibernate ? c->StartHibernate() : c->StartWakeUp(), 0);
    Step(100000);  // starts
    for (int32_t i = 0; i < 5; ++i) Step(100000);
    EXPECT_EQ(c->posture, t.halfway) << t.hibernate << " " << t.before;
    Step(100000);
    EXPECT_EQ(c->posture, t.after) << t.hibernate << " " << t.before;
  }
  c->actionControl.Reset();
}

TEST_F(Creatures, GestureLengthByPlayMode) {
  TERef made;
  CreateObjectByClassId(TCGestureAR::kClassId, made);
  auto* gesture = made.As<TCGestureActionR>();
  ASSERT_NE(gesture, nullptr) << "the registry makes the gesture with its fields";
  // The id asked for is TCGestureAR's, yet the object must be a TCGestureActionR; the matching
  // size backs the cast whose fields are used below.
  ASSERT_EQ(gesture->GetInstanceSize(), sizeof(TCGestureActionR));
  EXPECT_TRUE(SetObjectProperty(gesture, "Loop Time (>=0.0 sec)", FloatWord(-3.0f)));
  EXPECT_EQ(gesture->loopTime, 0.0f);
  gesture->gestureType = 1;
  gesture->loopTime = 2.0f;
  gesture->playMode = 1;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(*gesture);
  TCGestureActionR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_EQ(read.loopTime, 2.0f);
  EXPECT_EQ(read.playMode, 1);
  EXPECT_EQ(read.gestureType, 1);

  gesture->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
  gesture->animation.SetFadeOut(0.2f);
  kind()->actionList.Add(gesture);
  TCharacterE* c = Character();
  const struct {
    int32_t mode;
    // With a 0.2 s fade-out, mode 1 gives the 2 s loop time less the fade, 1800000; mode 0 gives
    // the 1 s animation less the fade, 800000. Mode 2 uses neither length and gives -1.
    int64_t duration;
  } cases[] = {{1, 1800000}, {0, 800000}, {2, -1}};
  for (const auto& t : cases) {
    gesture->playMode = t.mode;
    ASSERT_GE(c->StartGesture(), 0);
    Step(33333);
    TActionEntity* running = c->actionControl.GetCurrentAction();
    ASSERT_NE(running, nullptr);
    EXPECT_TRUE(running->IsKindOf(TCGestureAE::kClassId));
    EXPECT_EQ(running->duration, t.duration) << t.mode;
    c->actionControl.Reset();
  }
}

// A pack's loop time and fade-out outside the range saturate: a loop far too
// long runs for as long as time lasts, one that is no number or below 0 ends
// at once.
TEST_F(Creatures, AGesturesHostileLoopTimeAndFadeSaturate) {
  auto* gesture = AddAction<TCGestureActionR>(TCGestureAR::kClassId);
  gesture->gestureType = 1;
  gesture->playMode = 1;
  gesture->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
  TCharacterE* c = Character();
  const struct {
    float loop;
    float fade;
    // The first loop saturates at INT64_MAX before the 200000 fade is taken off. In the second the
    // fade exceeds the loop, and the result stops at 0 instead of going negative. In the last a
    // negative fade must not lengthen the action.
    int64_t duration;
  } cases[] = {{1e30f, 0.2f, INT64_MAX - 200000},
               {2.0f, 1e30f, 0},
               {std::numeric_limits<float>::quiet_NaN(), 0.2f, 0},
               {-1e30f, -1e30f, 0}};
  for (const auto& t : cases) {
    // Written straight to the field, so the property setter's raising of negatives to 0 doesn't
    // apply and the duration calculation itself must cope.
    gesture->loopTime = t.loop;
    gesture->animation.SetFadeOut(t.fade);
    ASSERT_GE(c->StartGesture(), 0);
    Step(33333);
    TActionEntity* running = c->actionControl.GetCurrentAction();
    ASSERT_NE(running, nullptr) << t.loop;
    EXPECT_EQ(running->duration, t.duration) << t.loop;
    c->actionControl.Reset();
  }
}

TEST_F(Creatures, FrenzyHitsTheLivingInsideTheSectorOnce) {
  auto* frenzy = AddAction<TCFrenzyAR>(TCFrenzyAR::kClassId);
  EXPECT_EQ(frenzy->significance, 3);
  frenzy->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
  frenzy->damageMoment = 0.1f;
  frenzy->damage.channels[kChannelPhysical] = 4.0f;
  TCharacterE* c = Character();  // at (100, 0, 100) facing +z
  // Places a point by its angle from +z, positive toward +x, and its distance from the character:
  // side(0, 2) is (100, 0, 102).
  auto side = [](float degrees, float distance) {
    const float a = degrees * 3.14159265f / 180.0f;
    return TEVector3{100.0f + std::sin(a) * distance, 0.0f, 100.0f + std::cos(a) * distance};
  };
  TCharacterE* ahead = Victim(side(0.0f, 2.0f).x, side(0.0f, 2.0f).z);
  TCharacterE* left = Victim(side(-44.0f, 2.0f).x, side(-44.0f, 2.0f).z);
  TCharacterE* wide = Victim(side(50.0f, 2.0f).x, side(50.0f, 2.0f).z);
  TCharacterE* close = Victim(side(0.0f, 1.5f).x, side(0.0f, 1.5f).z);
  // At 10 degrees and 2.5 m (6.25 square metres) this one passes both the angle and the distance
  // test, so only its zero life can keep it out.
  TCharacterE* dead = Victim(side(10.0f, 2.5f).x, side(10.0f, 2.5f).z);
  dead->lifeTracker.life = 0.0f;
  TERef made;
  ASSERT_GE(frenzy->CreateAction(made), 0);
  Queue(made);
  auto* action = made.As<TCFrenzyAE>();
  Step(33333);  // starts
  EXPECT_FALSE(action->struck);
  // Three steps after the start reach 99999 microseconds, just short of the damage moment at
  // 100000; the fourth crosses it.
  for (int32_t i = 0; i < 4; ++i) Step(33333);
  ASSERT_TRUE(action->struck);
  std::vector<TEObject*> hit;
  for (int32_t i = 0; i < action->targets.GetCount(); ++i) hit.push_back(action->targets.GetItem(i));
  auto has = [&](TEObject* o) { return std::find(hit.begin(), hit.end(), o) != hit.end(); };
  EXPECT_TRUE(has(ahead));
  EXPECT_TRUE(has(left)) << "within 45 degrees";
  EXPECT_FALSE(has(wide));
  EXPECT_FALSE(has(close)) << "1.5 m: 2.25 square metres, below the minimum 3.0";
  EXPECT_FALSE(has(dead));
  EXPECT_FALSE(has(c));
  const float life = ahead->lifeTracker.life;
  EXPECT_LT(life, 10.0f) << "the hit reached the target";
  for (int32_t i = 0; i < 10; ++i) Step(33333);
  EXPECT_EQ(ahead->lifeTracker.life, life) << "once";
  // Together with the earlier steps this makes 44 after the start, about 1.47 s, well beyond the 1
  // s animation.
  for (int32_t i = 0; i < 30; ++i) Step(33333);
  EXPECT_EQ(c->actionControl.GetCurrentAction(), nullptr) << "ends with the animation";
}

}  // namespace
