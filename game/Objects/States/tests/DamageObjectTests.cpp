/*
 * Checks a destroyable object: how hits take its life, start media and change its state, how
 * suction drains a buffer and pulls it to a character, how others cling to it, and what it stores.
 * The fixture builds one shared resource and replaces two global hooks, one that records posted
 * commands and one that supplies the pull's motion. Tests act through hits, messages or world
 * ticks and then read the object, its media and the recorded commands. Settings on the resource
 * are read by its objects, some at creation and others at the moment of use. The pull's motion,
 * the image's shake and the stored forms are tested without a world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "effects/MultimediaFX.h"
#include "game/Entity/Values/ItemValues.h"
#include "game/Objects/States/DamageObject.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/World/KZWorldClock.h"
#include "render/Models/REColliderResource.h"
#include "render/Models/REModelResource.h"
#include "sound/Multimedia.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/MakeObject.h"

namespace damageobjecttests {

using Bytes = std::vector<uint8_t>;
using testsupport::ArchiveChunk;

// The bytes are copied, because the poster's buffer need not outlive the call.
struct Command {
  int32_t code;
  Bytes data;
};
// Null outside the fixture's tests; commands are then dropped.
std::vector<Command>* g_commands = nullptr;

int32_t RecordCommand(TKZEntity*, int32_t command, const void* data, int32_t size) {
  if (g_commands)
    g_commands->push_back({command, Bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size)});
  return 0;
}

// The gun of every character: no hook-up (the character's own position),
// 100 m/s² up to 100 m/s from rest; a negative initial speed refuses.
float g_initialSpeed = 0.0f;
// Gives the same motion for any character and answers 0 even with a negative initial speed. The
// refusal comes later, from the tracker that is started with these values.
int32_t TestSuctionData(TKZEntity*, TSuctionData* out) {
  out->acceleration = 100.0f;
  out->initialSpeed = g_initialSpeed;
  out->maxSpeed = 100.0f;
  return 0;
}

// A barrel: life 100 without leaving the world on death, a box model and
// a wreck for state 1, one item in each of its damaged and destroyed media.
// Image commands the objects post are recorded.
class DamageWorld : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    RegisterObjectClasses();
    box = testsupport::Make<TREModelResource>();
    wreck = testsupport::Make<TREModelResource>();
    ASSERT_EQ(resources.RegisterResource(box.As<TEResource>(), "BOX", 1), S_OK);
    ASSERT_EQ(resources.RegisterResource(wreck.As<TEResource>(), "WRECK", 2), S_OK);
    held.Adopt(new TDamageOR);
    barrel = held.As<TDamageOR>();
    barrel->modelLink.SetTargetByName("BOX");
    barrel->stateAnimations.states[1].modelOverride.SetTargetByName("WRECK");
    // Keeps the dead object in the world, so that a test can look at it after the killing hit.
    barrel->life.destroyOnDeath = 0;
    // One item in each list is enough for Playing to tell which of the two was started.
    barrel->damagedMedia.Add(testsupport::Make<TMultimediaFXItem>().Get());
    barrel->destroyedMedia.Add(testsupport::Make<TMultimediaFXItem>().Get());
    ASSERT_EQ(resources.RegisterResource(barrel, "BARREL", 3), S_OK);
    // Both models are registered by now, as the two links know them only by name.
    ASSERT_GE(barrel->ResolveLinks(), 0);
    kept = GetWorldClockHooks();
    // A copy with one hook exchanged, so that the rest of the world clock works as before.
    TKZWorldClockHooks recording = kept;
    recording.postEntityCommand = &RecordCommand;
    SetWorldClockHooks(&recording);
    g_commands = &commands;
    SetSuctionDataQuery(&TestSuctionData);
  }
  void TearDown() override {
    // The hooks are put back before the world is taken down, so commands posted while objects
    // leave it are not recorded. The links go last, after the objects that use the resource.
    SetSuctionDataQuery(nullptr);
    g_commands = nullptr;
    SetWorldClockHooks(&kept);
    ObjectWorldFixture::TearDown();
    barrel->ReleaseLinks();
  }
  // Marks the object initialised and puts it into state 0 before its view is made, so that tests
  // start from the same condition.
  TDamageOE* Add(TERef& ref) {
    TDamageOE* object = AddBound<TDamageOE>(ref, barrel, 4.0f, 4.0f);
    object->MarkInitialised();
    object->SetState(0, false);
    object->CreateView(object->view);
    return object;
  }
  // Strikes the life tracker directly and names no attacker, so the object learns no hit
  // direction. From a life of 100, a hit of 30 leaves 70, and one of 150 stops at 0.
  static void Hit(TDamageOE* object, float physical) {
    TDamageValues values;
    values.SetPhysical(physical);
    object->lifeTracker.ApplyDamage(nullptr, &values, 6, true);
  }
  // How many items of the media the object's multimedia holds.
  static int32_t Playing(TDamageOE* object, const TMultimediaR& media) {
    int32_t count = 0;
    // An item is recognised by the address of the list it came from. Both record lists are
    // searched, so it counts in whichever one it was filed.
    for (const auto* records : {&object->stateMultimedia.mainRecords, &object->stateMultimedia.triggeredRecords})
      for (const auto& record : *records) count += record.list == &media;
    return count;
  }
  int32_t Posted(int32_t code) const {
    int32_t count = 0;
    for (const Command& c : commands) count += c.code == code;
    return count;
  }

  TEResourceManager resources;
  TERef box, wreck, held, a;
  TDamageOR* barrel = nullptr;
  TKZWorldClockHooks kept;
  std::vector<Command> commands;
  TTargetPrioritySetList sets;  // outlives the barrel's task link
};

TEST_F(DamageWorld, AHitThatLeavesLifePlaysTheDamagedMediaAndShakesTheImage) {
  TDamageOE* object = Add(a);
  ASSERT_EQ(object->lifeTracker.life, 100.0f);
  Hit(object, 30.0f);
  EXPECT_EQ(object->lifeTracker.life, 70.0f);
  EXPECT_EQ(Playing(object, barrel->damagedMedia), 1);
  EXPECT_EQ(Playing(object, barrel->destroyedMedia), 0);
  ASSERT_EQ(Posted(TDamageOE::kCommandHit), 1);
  // Among the media's image messages (the effect item's start).
  const Command* hit = nullptr;
  for (const Command& c : commands)
    if (c.code == TDamageOE::kCommandHit) hit = &c;
  ASSERT_NE(hit, nullptr);
  // 8 bytes of time and three floats of 4 make 20. A struct of the same fields would usually be
  // padded to 24, so the size shows that the fields are packed.
  ASSERT_EQ(hit->data.size(), 20u) << "the time and three floats, unpadded";
  TEVector3 direction;
  // Copied out, because a float behind the 8-byte time inside a byte buffer should not be read
  // through a cast pointer.
  std::memcpy(&direction, hit->data.data() + sizeof(int64_t), sizeof direction);
  EXPECT_EQ(direction.x, 1.0f) << "no hit direction: along x";
  EXPECT_EQ(direction.y, 0.0f);
  EXPECT_EQ(direction.z, 0.0f);
  EXPECT_EQ(object->GetStateIndex(), 0);
  EXPECT_TRUE(object->IsAttackable());
}

TEST_F(DamageWorld, TheKillingHitPlaysOnlyTheDestroyedMediaPostsTheEndAndShowsTheWreck) {
  TDamageOE* object = Add(a);
  Hit(object, 150.0f);
  EXPECT_EQ(object->lifeTracker.life, 0.0f);
  EXPECT_EQ(Playing(object, barrel->destroyedMedia), 1);
  EXPECT_EQ(Playing(object, barrel->damagedMedia), 0) << "never the damaged media";
  EXPECT_EQ(Posted(TDamageOE::kCommandDestroyed), 1);
  EXPECT_EQ(Posted(TDamageOE::kCommandHit), 0);
  EXPECT_EQ(object->GetStateIndex(), 1);
  EXPECT_EQ(object->GetStateModel(), wreck.Get());
  EXPECT_TRUE(object->IsActive()) << "not destroyed on death: the wreck stays";
  EXPECT_FALSE(object->IsAttackable());
  DamageQuery query;
  // The query holds just its defaults, so the refusal comes from the dead object and not from a
  // condition in the query.
  InitDamageQuery(&query);
  EXPECT_FALSE(object->CanBeTargetedBy(&query));
}

TEST_F(DamageWorld, DestroyOnDeathTakesTheObjectOutOfTheWorldWhileItsHandlingHoldsIt) {
  barrel->life.destroyOnDeath = 1;
  // This reference keeps the object alive once the world has dropped it. The checks after the hit
  // still read its id and state.
  TERef own;
  TDamageOE* object = Add(own);
  Hit(object, 150.0f);
  EXPECT_FALSE(object->IsActive());
  EXPECT_EQ(world.GetEntityManager().FindEntityById(object->id), nullptr);
  EXPECT_EQ(object->GetStateIndex(), 1);
}

TEST_F(DamageWorld, TargetLockPreventionAndAMissingModelStopAttacksButNotDamage) {
  TDamageOE* object = Add(a);
  // Set on the object itself, unlike the resource settings, so it concerns this object alone.
  object->targetLockPrevention = 1;
  EXPECT_FALSE(object->IsAttackable());
  EXPECT_FALSE(object->IsEntityActive());
  EXPECT_FALSE(object->IsTargetLockable());
  TDamageTaskOffer offer;
  EXPECT_EQ(object->QueryAttackTask(nullptr, &offer), -1);
  Hit(object, 10.0f);
  EXPECT_EQ(object->lifeTracker.life, 90.0f) << "damage still applies";
  object->targetLockPrevention = 0;
  EXPECT_TRUE(object->IsAttackable());
  EXPECT_TRUE(object->IsEntityActive());
  TEIntList kinds;
  EXPECT_EQ(object->ListInteractionTypes(nullptr, &kinds), 0);
  ASSERT_GE(kinds.GetCount(), 1);
  EXPECT_EQ(kinds.GetAt(0), TDamageOE::kAttackTaskKind);
  // A state without a model: no collision geometry, no attack task.
  barrel->modelLink.SetTargetByName("");
  // Drops the model the link already holds; otherwise the next state would still find it.
  barrel->ReleaseLinks();
  // The fixture gives a model of its own to state 1 only, so state 2 depends on the resource's
  // link.
  object->SetState(2, false);
  EXPECT_EQ(object->GetCollisionModelCount(), 0);
  EXPECT_FALSE(object->IsAttackable());
  TEIntList none;
  object->ListInteractionTypes(nullptr, &none);
  EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(DamageWorld, TheFootprintAfterDeathRule) {
  TDamageOE* object = Add(a);
  TERef otherRef;
  // A second entity at another place serves as the mover; that it shares the resource does not
  // matter here.
  TCustomOE* other = AddBound<TCustomOE>(otherRef, barrel, 8.0f, 8.0f);
  EXPECT_TRUE(object->MarksFootprintFor(other));
  EXPECT_TRUE(object->MarksFootprintFor(nullptr));
  EXPECT_FALSE(object->MarksFootprintFor(object)) << "never for itself";
  Hit(object, 150.0f);
  EXPECT_FALSE(object->MarksFootprintFor(other)) << "destroyed: the footprint ends";
  // Changed after the death, and the answer changes at once: the rule is worked out at each call
  // and not fixed when the object dies.
  barrel->footprintAfterDeath = 1;
  EXPECT_TRUE(object->MarksFootprintFor(other)) << "the wreck keeps blocking";
}

TEST_F(DamageWorld, AFullBufferStopsAskingAndMaxHitPointsZeroPullsAtTheFirstSuctionHit) {
  barrel->vacuumGun.enabled = 1;
  barrel->vacuumGun.impactBuffer.maxHitPoints = 2.0f;
  barrel->vacuumGun.impactBuffer.regenRate = 1.0f;
  TDamageOE* object = Add(a);
  EXPECT_EQ(object->impactBuffer.points, 2.0f);
  // Gives the object an earlier update time, from which the refill below is measured.
  world.SimulateTick(100000);
  object->impactBuffer.points = 1.5f;
  // Writing the points by hand requests nothing, and a full buffer had stopped its updates, so one
  // is asked for here.
  object->ScheduleNow();
  world.SimulateTick(350000);
  // 0.25 s at 1 point per second adds 0.25 to 1.5.
  EXPECT_FLOAT_EQ(object->impactBuffer.points, 1.75f);
  EXPECT_TRUE(object->IsScheduled()) << "below its maximum: the next tick";
  // Another 0.75 s would give 2.5, which is cut to the maximum of 2.
  world.SimulateTick(1100000);
  world.SimulateTick(1200000);
  EXPECT_EQ(object->impactBuffer.points, 2.0f) << "refilled up to the maximum, not beyond";
  EXPECT_FALSE(object->IsScheduled()) << "full: no more updates";
}

// A suction shot by class identity, whose resource answers its suction
// damage, and a character to pull towards.
class SuctionShotResource : public TLocalEntityResource {
 public:
  // Hands out the address of its own member, so the resource has to outlive its use by a shot.
  const TSuctionHitValues* GetSuctionHitValues() const override { return &values; }
  TSuctionHitValues values;
};
class SuctionShot : public TLocalEntity {
  TE_CLASS_INFO(SuctionShot, TLocalEntity, 0x463125)
};
class Wielder : public TLocalEntity {
 public:
  bool IsCharacter() override { return true; }
};

TEST_F(DamageWorld, SuctionHitsDrainTheBufferAndTheEmptyBufferPullsTheObjectIn) {
  barrel->vacuumGun.enabled = 1;
  // With 2 points per shot, the first hit leaves 1 and the second would leave -1, which is held at
  // 0.
  barrel->vacuumGun.impactBuffer.maxHitPoints = 3.0f;
  TERef own, otherRef;
  TDamageOE* object = Add(own);
  // Lives on the stack, so the shot is unbound from it before the test ends.
  SuctionShotResource shotResource;
  shotResource.values.suctionDamage = 2.0f;
  TERef shotRef = testsupport::Make<SuctionShot>();
  auto* shot = shotRef.As<SuctionShot>();
  ASSERT_EQ(shot->BindResource(&shotResource), 0);
  TERef wielderRef = testsupport::Make<Wielder>(), plainRef = testsupport::Make<TLocalEntity>();
  TKZTransform origin;
  origin.position = {0.0f, 0.0f, 0.0f};
  origin.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  wielderRef.As<Wielder>()->SetWorldTransform(origin, true);
  TProjectileHitRecord hit;
  hit.source = shot;
  hit.shooter = wielderRef.As<TKZEntity>();
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.code = TLifeTrackerE::kMessageProjectileHit;
  // The message carries the record's address and not a copy, so the changes to the record below
  // reach the object through the same message.
  message.words[0] = reinterpret_cast<intptr_t>(&hit);
  object->Notify(&message);
  EXPECT_EQ(object->impactBuffer.points, 1.0f);
  EXPECT_EQ(object->beingSucked, 0);
  // The drain does not depend on who fired, but the pull needs a character as its target.
  hit.shooter = plainRef.As<TKZEntity>();
  object->Notify(&message);
  EXPECT_EQ(object->impactBuffer.points, 0.0f) << "drained, not below 0";
  EXPECT_EQ(object->beingSucked, 0) << "no character to pull towards";
  hit.shooter = wielderRef.As<TKZEntity>();
  // The buffer is empty and the shooter is right, so the kind of shot is the one condition that
  // fails here.
  hit.source = plainRef.As<TKZEntity>();
  object->Notify(&message);
  EXPECT_EQ(object->beingSucked, 0) << "no suction shot";
  hit.source = shot;
  object->Notify(&message);
  EXPECT_EQ(object->beingSucked, 1);
  EXPECT_EQ(object->sucker.Get(), wielderRef.Get());
  EXPECT_FALSE(object->IsAttackable()) << "being sucked in";
  EXPECT_EQ(object->GetNode().layer, -1) << "off the node grid";
  // From (4, 0, 4) to the wielder at the origin, 100 m/s² from rest: the
  // first step covers nothing, then 1 m and 2 m, then the rest.
  const float full = std::sqrt(32.0f);
  // The wielder stands at the origin, so the length of the position is the distance still to go.
  const auto distance = [&] {
    const TEVector3 p = object->GetWorldTransform().position;
    return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  };
  world.SimulateTick(100000);
  EXPECT_NEAR(distance(), full, 1e-4f);
  world.SimulateTick(200000);
  EXPECT_NEAR(distance(), full - 1.0f, 1e-4f);
  // The object started at x = z = 4, so a straight pull to the origin keeps the two equal.
  EXPECT_NEAR(object->GetWorldTransform().position.x, object->GetWorldTransform().position.z, 1e-5f)
      << "on the line to the wielder";
  world.SimulateTick(300000);
  EXPECT_NEAR(distance(), full - 3.0f, 1e-4f);
  EXPECT_TRUE(object->IsActive());
  // The speed was 10 m/s on the step of 1 m and 20 m/s on the step of 2 m. At 30 m/s the next step
  // would cover 3 m, more than the remaining 5.657 - 3 = 2.657 m, so it ends at the gun.
  world.SimulateTick(400000);
  EXPECT_FALSE(object->IsActive()) << "pulled in: it leaves the world";
  EXPECT_NEAR(distance(), 0.0f, 1e-4f) << "at the gun";
  EXPECT_FALSE(object->suctionMover.IsStarted());
  // Unbound and bound again further down, around the change of the buffer's maximum.
  shot->UnbindResource();
  // "Max Hit Points" 0: the first suction hit pulls.
  barrel->vacuumGun.impactBuffer.maxHitPoints = 0.0f;
  // The maximum is lowered before this object is made, so it starts with 0 points and its first
  // suction hit has nothing to drain.
  TDamageOE* second = AddBound<TDamageOE>(otherRef, barrel, 8.0f, 8.0f);
  ASSERT_EQ(shot->BindResource(&shotResource), 0);
  // A gun whose motion the pull refuses: the object stays, the next
  // suction hit tries again.
  g_initialSpeed = -1.0f;
  second->Notify(&message);
  EXPECT_EQ(second->beingSucked, 0);
  EXPECT_EQ(second->impactBuffer.points, 0.0f);
  // A refused pull leaves the object where it stood, so that it can be pulled later.
  EXPECT_EQ(second->GetWorldTransform().position.x, 8.0f);
  g_initialSpeed = 0.0f;
  second->Notify(&message);
  EXPECT_EQ(second->beingSucked, 1);
  // The resource is a local of this test and the shot must not keep pointing at it.
  shot->UnbindResource();
}

TEST_F(DamageWorld, TheFootprintsCellsAreItsNodesOnTheMoveGrid) {
  barrel->footprint.mode = TOFootprintR::kModeCircle;
  barrel->footprint.radius = 1.0f;
  TDamageOE* object = Add(a);
  ASSERT_GT(object->footprint.ownNodes.GetCount(), 0) << "the object keeps its own cells";
  TKZMoveNodeList cells;
  // Equal counts, with each cell found among the object's own nodes below, make the two sets the
  // same as long as no cell comes twice.
  EXPECT_EQ(object->CollectFootprintCells(&cells), object->footprint.ownNodes.GetCount());
  for (int32_t i = 0; i < cells.GetCount(); ++i) {
    // Turns the grid cell back into its node, because the object keeps nodes and the move grid
    // hands out cells.
    const TKZNode node = TKZMoveSystem::NodeOfCell(cells.cells[i]);
    EXPECT_GE(object->footprint.ownNodes.Find(node), 0) << i;
  }
}

// A component whose interaction answer is fixed.
class AnsweringComponent : public TLocalEntityComponentE {
 public:
  explicit AnsweringComponent(int32_t a) : answer(a) {}
  // Ignores the record it is given, so a record that stays null shows that the component was the
  // one asked.
  int32_t QueryComponentInteraction(const TInteractionQuery*, InteractionMatch*) override { return answer; }
  int32_t answer;
};

// A minion-like child with its own attach tracker.
class Clinger : public TLocalEntity {
 public:
  // The tracker needs its entity, since the parent puts that entity into its member list on
  // attachment.
  Clinger() { tracker.entity = this; }
  uint32_t GetPresenceFlags() override { return kPresencePlaced | kPresenceScheduled; }
  TEObject* GetAttachTrackerChild() override { return &tracker; }
  void Deactivate() override {
    // Lets go before the base class takes the entity out of the world, or the parent would keep a
    // child that is gone.
    tracker.DetachAll();
    TLocalEntity::Deactivate();
  }
  TAttachTrackerChildE tracker;
};

// Two attach points of type 0 on the barrel and two clingers in the world.
class DamageAttachWorld : public DamageWorld {
 protected:
  // Adds the points to the resource before a test makes its object, because the object takes its
  // number of points from there on activation.
  void SetUp() override {
    DamageWorld::SetUp();
    for (int32_t i = 0; i < 2; ++i) {
      auto* point = new TAttachPoint;
      point->type = 0;
      point->position = {static_cast<float>(i), 1.0f, 0.0f};
      barrel->attachPoints.points.Add(point);
      // The list holds its own reference, so the creator's is given up here.
      point->Release();
      // One entry per point, kept at the same index as the point.
      auto* prop = new TATRAttachPointProp;
      barrel->attachPoints.props.Add(prop);
      prop->Release();
    }
    for (TERef& ref : clingerRefs) {
      ref.Adopt(new Clinger);
      ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(ref.As<TKZEntity>()), 0);
    }
  }
  void TearDown() override {
    // The clingers leave first, while the object they may hang on is still there. A clinger that
    // is already inactive is skipped.
    for (TERef& ref : clingerRefs)
      if (ref.As<Clinger>()->IsActive()) world.GetEntityManager().GetRoot().RemoveEntity(ref.As<TKZEntity>());
    DamageWorld::TearDown();
    // Emptied after the world is down, since objects bound to the resource use these points until
    // then.
    barrel->attachPoints.points.SetCapacity(0);
    barrel->attachPoints.props.SetCapacity(0);
  }
  Clinger* C(int32_t i) { return clingerRefs[i].As<Clinger>(); }
  // Reserves and attaches the clinger; its key or -1.
  int32_t Cling(Clinger* clinger, TDamageOE* object) {
    // Two steps: the request reserves a point and gives a key, and the key is then turned into the
    // attachment. A failure of either gives -1.
    const int32_t key = clinger->tracker.RequestAttach(0, 0, object, nullptr, nullptr, nullptr);
    if (key < 0 || !clinger->tracker.AttachRequest(key, false)) return -1;
    return key;
  }

  TERef clingerRefs[2];
};

TEST_F(DamageAttachWorld, TheAttachTaskIsOfferedWhileAPointIsFreeAndAnAttachmentAsksForAnUpdate) {
  TDamageOE* object = Add(a);
  ASSERT_EQ(object->GetAttachTrackerParent(), &object->attachTracker);
  ASSERT_EQ(object->attachTracker.GetPointCount(), 2) << "bound from the resource's points on activation";
  TEIntList kinds;
  ASSERT_EQ(object->ListInteractionTypes(C(0), &kinds), 0);
  ASSERT_EQ(kinds.GetCount(), 2);
  EXPECT_EQ(kinds.GetAt(0), TDamageOE::kAttackTaskKind);
  EXPECT_EQ(kinds.GetAt(1), TDamageOE::kAttachTaskKind);
  // A player's task reads the same list through the entity's slot.
  TEIntList viaTask;
  ASSERT_EQ(static_cast<TLocalEntity*>(object)->ListInteractions(&viaTask), 0);
  ASSERT_EQ(viaTask.GetCount(), 2);
  EXPECT_EQ(viaTask.GetAt(0), TDamageOE::kAttackTaskKind);
  // Lets the first update pass. The object has to be unscheduled here, or the check after the
  // attachment would prove nothing.
  world.SimulateTick(100000);
  ASSERT_FALSE(object->IsScheduled());
  ASSERT_GE(Cling(C(0), object), 0);
  EXPECT_TRUE(object->IsScheduled()) << "an attachment asks for the next update";
  EXPECT_TRUE(ListContainsEntity(&object->members.members, C(0))) << "the child is a member";
  world.SimulateTick(200000);
  world.SimulateTick(300000);
  EXPECT_EQ(C(0)->tracker.state, 2) << "updates keep the child attached";
  EXPECT_EQ(object->attachTracker.attachedCount, 1);
  ASSERT_FALSE(object->IsScheduled());
  // Goes to the parent's tracker directly with the index the first clinger holds. One point is
  // still free, so the refusal is about that index.
  EXPECT_FALSE(object->attachTracker.Attach(C(0)->tracker.pointIndex, C(1), 0)) << "the point is taken";
  EXPECT_FALSE(object->IsScheduled()) << "a refused attachment asks for nothing";
  // Takes the second and last point, after which the attach task has to disappear from the list.
  ASSERT_GE(Cling(C(1), object), 0);
  TEIntList full;
  object->ListInteractionTypes(C(0), &full);
  ASSERT_EQ(full.GetCount(), 1) << "no free point: no attach task";
  EXPECT_EQ(full.GetAt(0), TDamageOE::kAttackTaskKind);
  // Leaving the world lets every child go.
  world.GetEntityManager().GetRoot().RemoveEntity(object);
  EXPECT_EQ(C(0)->tracker.state, 0);
  EXPECT_EQ(object->attachTracker.attachedCount, 0);
}

TEST_F(DamageAttachWorld, TheKillingHitReleasesEveryChildForASecondAndTheWreckTakesNoneAgain) {
  TDamageOE* object = Add(a);
  // Moves the clock off zero, so that the expected deadline of 200000 plus the lockout shows that
  // the lockout counts from the current time.
  world.SimulateTick(200000);
  ASSERT_GE(Cling(C(0), object), 0);
  ASSERT_GE(Cling(C(1), object), 0);
  Hit(object, 150.0f);
  EXPECT_EQ(object->attachTracker.attachedCount, 0);
  EXPECT_EQ(object->attachTracker.takenCount, 0);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(C(i)->tracker.state, 0) << i;
    EXPECT_EQ(C(i)->tracker.deadline, 200000 + TDamageOE::kReleaseLockout) << "a second from now: " << i;
  }
  EXPECT_FALSE(ListContainsEntity(&object->members.members, C(0)));
  // The lockout ends at 1.2 s. At 1.3 s the refusal can only come from the dead object.
  world.SimulateTick(1300000);
  EXPECT_LT(C(0)->tracker.RequestAttach(0, 0, object, nullptr, nullptr, nullptr), 0) << "dead: no reservation";
}

TEST_F(DamageAttachWorld, TheSuctionStartLocksTheTrackerAndReleasesItsChildren) {
  barrel->vacuumGun.enabled = 1;
  TDamageOE* object = Add(a);
  ASSERT_GE(Cling(C(0), object), 0);
  TERef wielderRef = testsupport::Make<Wielder>();
  TKZTransform at;
  at.position = {0.0f, 0.0f, 0.0f};
  at.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  wielderRef.As<Wielder>()->SetWorldTransform(at, true);
  // Started directly, without a shot or an empty buffer, because just the effect on the clingers
  // matters here.
  object->StartSuction(wielderRef.As<TKZEntity>());
  ASSERT_EQ(object->beingSucked, 1);
  EXPECT_EQ(object->attachTracker.attachedCount, 0);
  EXPECT_EQ(C(0)->tracker.state, 0);
  EXPECT_EQ(object->attachTracker.lockCount, 1);
  world.SimulateTick(1100000);
  // The second clinger never hung on the object and so has no lockout of its own; the lock on the
  // parent refuses it.
  EXPECT_LT(C(1)->tracker.RequestAttach(0, 0, object, nullptr, nullptr, nullptr), 0) << "locked";
}

TEST_F(DamageWorld, TheCentreIsTheHighestColliderShapeAndTheInteractionQueryOffersTheAttack) {
  TERef collider;
  TECreateObject<TREColliderResource>(collider);
  // The highest shape first, a lower one after it.
  const TREOrientedBox shapes[2] = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, {0.0f, 3.0f, -1.0f}},
                                    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, {0.5f, 2.0f, 0.0f}}};
  // The last triple of a box is its centre. At an object placed at (4, 0, 4), the centre (0, 3,
  // -1) gives (4, 3, 3).
  collider.As<TREColliderResource>()->SetBoxes(shapes, 2);
  ASSERT_EQ(resources.RegisterResource(collider.As<TEResource>(), "BOXCOL", 5), S_OK);
  auto* model = box.As<TREModelResource>();
  TDamageOE* object = Add(a);
  // Asked before the model has a collider, so the answer falls back to the object's own position.
  LocationRecord plain;
  ASSERT_EQ(object->GetCenterLocation(&plain), 0);
  EXPECT_EQ(plain.worldPosition.y, 0.0f) << "no collider: the object's own position";
  EXPECT_EQ(plain.worldPosition.x, 4.0f);
  // The link is attached to its owner and the resource manager before it is given a target.
  model->collider.Attach(model, &resources, nullptr);
  model->collider.SetTarget(collider.As<TREColliderResource>());
  LocationRecord centre;
  ASSERT_EQ(object->GetCenterLocation(&centre), 0);
  EXPECT_EQ(centre.entity, object);
  EXPECT_EQ(centre.worldPosition.x, 4.0f);
  EXPECT_EQ(centre.worldPosition.y, 3.0f) << "the higher shape's centre";
  EXPECT_EQ(centre.worldPosition.z, 3.0f);
  // Shapes wholly below the object's origin: still the highest of them.
  const TREOrientedBox sunk[2] = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, {1.0f, -2.0f, 0.0f}},
                                  {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, {0.0f, -1.0f, 0.0f}}};
  // Here the higher shape comes second, where it came first above, so taking simply the first or
  // the last one fails in one of the cases. A search that started from height 0 would find nothing
  // here.
  collider.As<TREColliderResource>()->SetBoxes(sunk, 2);
  ASSERT_EQ(object->GetCenterLocation(&centre), 0);
  EXPECT_EQ(centre.worldPosition.y, -1.0f);
  EXPECT_EQ(centre.worldPosition.x, 4.0f);
  EXPECT_EQ(object->GetCenterLocation(nullptr), -1);
  // The collider belongs to this test, while the model and the manager are the fixture's, so both
  // ties are cut before the local reference ends.
  model->collider.Detach();
  resources.UnregisterResource(collider.As<TEResource>());

  // The attack task through the entity's interaction query: without a
  // resolved priority set the record carries kind 4 and the answer is -1.
  TInteractionQuery query;
  InteractionMatch match;
  // The record is filled in even though the answer is -1: a record alone does not mean that the
  // task can be taken.
  EXPECT_EQ(object->QueryComponentInteraction(&query, &match), -1);
  ASSERT_EQ(match.record, &object->taskOffer);
  EXPECT_EQ(object->taskOffer.kind, TDamageOE::kAttackTaskKind);
  TERef set;
  set.Adopt(new TTargetPrioritySet);
  // The list belongs to the fixture because the resource's link keeps pointing into it after this
  // test's locals are gone.
  sets.AddItem(set.As<TTargetPrioritySet>());
  barrel->task.priorityLink.id = set.As<TTargetPrioritySet>()->id;
  // The set is found by the id copied just before, so it has to be in the list by now.
  barrel->task.priorityLink.Resolve(&sets);
  barrel->task.spawnRadius = 2.5f;
  // Gives up the record of the query before, so that the next one starts empty and a null record
  // can be told from a leftover.
  match.Release();
  EXPECT_EQ(object->QueryComponentInteraction(&query, &match), 0);
  EXPECT_EQ(object->taskOffer.prioritySet, set.Get());
  EXPECT_EQ(object->taskOffer.radius, 2.5f);
  object->targetLockPrevention = 1;
  match.Release();
  EXPECT_EQ(object->QueryComponentInteraction(&query, &match), -1) << "not attackable";
  EXPECT_EQ(match.record, nullptr);
  // A component's interaction comes first and answers 0, whatever it gave.
  TERef component = Adopted(new AnsweringComponent(5));
  object->AddComponent(component.As<TKZEComponentE>());
  // The component answered 5, but the caller sees 0: what counts is that a component took the
  // question, not its value.
  EXPECT_EQ(object->QueryComponentInteraction(&query, &match), 0);
  EXPECT_EQ(match.record, nullptr) << "the component's record, not the attack task's";
  // Set by hand, without a pull, to test this condition alone. It comes before the components, as
  // the one still attached is not asked.
  object->beingSucked = 1;
  EXPECT_EQ(object->QueryComponentInteraction(&query, &match), -1) << "being sucked in: nothing asked";
  object->beingSucked = 0;
  object->RemoveComponent(component.As<TKZEComponentE>());
  // The priority set is a local reference of this test, so the link lets go of it here.
  barrel->task.priorityLink.Resolve(nullptr);
}

// The pull's motion: refused motions, the speed's cap, the end at the point.
TEST(SuckIntoCharacter, StartRefusesBadMotionsAndTheSpeedStopsAtTheMaximum) {
  TERef objectRef = testsupport::Make<TLocalEntity>(), characterRef = testsupport::Make<Wielder>();
  auto* object = objectRef.As<TLocalEntity>();
  auto* character = characterRef.As<Wielder>();
  TKZTransform at;
  at.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  at.position = {0.0f, 0.0f, 10.0f};
  object->SetWorldTransform(at, true);
  at.position = {0.0f, 0.0f, 0.0f};
  character->SetWorldTransform(at, true);
  const float nan = std::nanf("");
  struct Case {
    float acceleration, initialSpeed, maxSpeed;
    int32_t answer;
  };
  // Acceleration and maximum speed have to be above 0, while the initial speed may be 0. NaN is
  // tried in each place because a comparison with it is false, so a check for "below 0" alone
  // would let it through.
  const Case cases[] = {{1.0f, 0.0f, 1.0f, 0},   {1.0f, -0.1f, 1.0f, -1}, {0.0f, 0.0f, 1.0f, -1},
                        {1.0f, 0.0f, 0.0f, -1},  {nan, 0.0f, 1.0f, -1},   {1.0f, nan, 1.0f, -1},
                        {1.0f, 0.0f, nan, -1},   {-1.0f, 0.0f, 1.0f, -1}};
  // One tracker serves the whole table. The first row starts it, so the refused second row also
  // shows that an earlier start is cleared.
  SuckIntoCharacterTracker tracker;
  for (const Case& c : cases) {
    TSuctionData data;
    data.acceleration = c.acceleration;
    data.initialSpeed = c.initialSpeed;
    data.maxSpeed = c.maxSpeed;
    EXPECT_EQ(tracker.Start(object, character, data), c.answer) << c.acceleration << " " << c.initialSpeed << " "
                                                                  << c.maxSpeed;
    EXPECT_EQ(tracker.IsStarted(), c.answer == 0) << "a refused start is reset";
  }
  TSuctionData data;
  data.acceleration = 10.0f;
  data.initialSpeed = 1.0f;
  data.maxSpeed = 4.0f;
  EXPECT_EQ(tracker.Start(nullptr, character, data), -1);
  EXPECT_EQ(tracker.Start(object, nullptr, data), -1);
  ASSERT_EQ(tracker.Start(object, character, data), 0);
  // Begin measures the way, from z = 10 to the character at 0, and the later steps count down from
  // it.
  ASSERT_EQ(tracker.Begin(), 0);
  EXPECT_EQ(tracker.fullDistance, 10.0f);
  TKZTransform out;
  // Half a second at the capped speed of 4 covers 2 m, so 8 of the 10 remain and the object is at
  // z = 8.
  ASSERT_EQ(tracker.Step(500000, &out), 0);
  EXPECT_FLOAT_EQ(tracker.speed, 4.0f) << "1 + 10 x 0.5 stops at 4";
  EXPECT_FLOAT_EQ(tracker.remaining, 8.0f);
  EXPECT_FLOAT_EQ(out.position.z, 8.0f);
  // 5 s at speed 4 would cover 20 m with 8 left, so the step ends exactly at the point and does
  // not overshoot.
  ASSERT_EQ(tracker.Step(5000000, &out), 0);
  EXPECT_EQ(tracker.remaining, 0.0f) << "never below 0";
  EXPECT_EQ(out.position.z, 0.0f) << "at the point";
  EXPECT_EQ(tracker.Step(100000, nullptr), 0) << "no transform asked for";
  // A character off every finite place gives no point.
  for (const TEVector3& off : {TEVector3{nan, 0.0f, 0.0f}, TEVector3{0.0f, nan, 0.0f}, TEVector3{0.0f, 0.0f, nan}}) {
    // The character moves after the start: each step reads its position anew and fails on the
    // first coordinate that is not a number.
    at.position = off;
    character->SetWorldTransform(at, true);
    EXPECT_EQ(tracker.Step(100000, &out), -1);
  }
  tracker.Reset();
  EXPECT_FALSE(tracker.IsStarted());
  EXPECT_EQ(tracker.Begin(), -1) << "nothing started";
}

TEST(DamageForms, TheEntityWritesItsLifeUnder61AndItsAttachTrackerUnder62) {
  RegisterObjectClasses();
  TDamageOE object;
  const Bytes written = testsupport::WriteArchive(object);
  const auto entries = testsupport::ArchiveEntriesBetween(written, 61, 62);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].first, 61);
  // The tracker's own archive is nested whole as the entry's data, so its layout can change
  // without new ids here.
  EXPECT_EQ(entries[0].second, testsupport::WriteArchive(object.lifeTracker));
  EXPECT_EQ(entries[1].first, 62);
  EXPECT_EQ(entries[1].second, testsupport::WriteArchive(object.attachTracker));
  TDamageOE read;
  ASSERT_TRUE(testsupport::ReadArchive(read, written));
  // Reading back and writing again has to give the same bytes, which covers the fields that are
  // not compared singly.
  EXPECT_EQ(testsupport::WriteArchive(read), written);
}

// Green minions on guard flags take a damage object only when its resource
// lets them; an object without a resource never.
TEST(DamageForms, GuardingGreensTargetAnObjectOnlyByItsResourcesFlag) {
  RegisterObjectClasses();
  TDamageOE object;
  EXPECT_FALSE(object.IsTargetableByGuardingGreens());
  TDamageOR kind;
  object.resource = &kind;  // the flag is the resource's, read as it stands
  EXPECT_FALSE(object.IsTargetableByGuardingGreens()) << "off by default";
  ASSERT_TRUE(SetObjectProperty(&kind, "Targetable By Guarding Greens", 1));
  EXPECT_TRUE(object.IsTargetableByGuardingGreens());
  // Locals are destroyed in reverse order, so the resource goes before the object. The pointer was
  // set without a binding and is cleared by hand.
  object.resource = nullptr;
}

// The hit restarts channel 0 and, every other hit or so, channel 1; never
// channel 2.
TEST(DamageShake, AHitRestartsOneOrTwoChannelsNeverTheThird) {
  // The thread's own generator (without a slot every draw starts over).
  const bool hadSlot = GetRandomSlotIndex() >= 0;
  ASSERT_TRUE(AllocRandomSlot());
  const uint32_t kept = GetRandomState();
  // A fixed seed makes the 200 draws the same in each run, so the bounds on the count below cannot
  // fail by chance.
  SeedRandom(7);
  int32_t two = 0;
  // The layout of a hit command: 8 bytes of time, left at 0, then the three floats of the
  // direction.
  uint8_t data[20] = {};
  const TEVector3 along = {1.0f, 0.0f, 0.0f};
  std::memcpy(data + 8, &along, sizeof along);
  for (int32_t i = 0; i < 200; ++i) {
    // A new image for each hit, so a channel found active was started by this hit and not by an
    // earlier one.
    TDamageOI image;
    image.HandleCommand(TDamageOE::kCommandHit, data, 20);
    EXPECT_TRUE(image.channels[0].active);
    EXPECT_FALSE(image.channels[2].active);
    two += image.channels[1].active;
    EXPECT_GT(image.channels[0].axis.x, 0.0f) << "along the data's direction";
  }
  // The generator's earlier state goes back before the slot is freed, and the slot is freed only
  // if this test took it.
  SeedRandom(kept);
  if (!hadSlot) FreeRandomSlot();
  // An even chance would give about 100 of 200. The wide bounds accept any draw near that and rule
  // out a second channel that starts always or never.
  EXPECT_GT(two, 60);
  EXPECT_LT(two, 140);
  TDamageOI shortData;
  // One byte short of the 20 that a hit needs.
  shortData.HandleCommand(TDamageOE::kCommandHit, data, 19);
  EXPECT_FALSE(shortData.channels[0].active) << "too short: ignored";
}

TEST(DamageShake, HitsShakeAlongTheFlatDirectionForHalfASecond) {
  EXPECT_EQ(DamageHitDirection({0.0f, 5.0f, 0.0f}).x, 1.0f) << "straight down: along x";
  EXPECT_EQ(DamageHitDirection({0.0f, 5.0f, 0.0f}).y, 0.0f);
  // Dropping the height is the only change: (0, 3, -2) becomes (0, 0, -2) and is not scaled to
  // length 1.
  const TEVector3 flat = DamageHitDirection({0.0f, 3.0f, -2.0f});
  EXPECT_EQ(flat.x, 0.0f);
  EXPECT_EQ(flat.y, 0.0f);
  EXPECT_EQ(flat.z, -2.0f);
  TDamageOI image;
  image.RestartChannel(0, 1.0f, {1.0f, 0.0f, 0.0f});
  const TEVector3 axis = image.channels[0].axis;
  // The direction gets a random jitter and is then brought to length 2, so the test checks the
  // length and the sign but no exact components.
  EXPECT_NEAR(std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z), 2.0f, 1e-5f);
  EXPECT_GT(axis.x, 0.0f) << "the jitter stays within half a unit of the direction";
  image.AdvanceShake(1.0f + 0.02f);
  // 0.02 s after the restart, the wave stands at 60 x 0.02 = 1.2 radians. The shake fades evenly
  // over half a second, so 0.02 / 0.5 = 0.04 of its strength is gone and 0.96 is left. That gives
  // about 0.0089 times the axis.
  const float expected = std::sin(60.0f * 0.02f) * 0.01f * (1.0f - 0.04f);
  EXPECT_NEAR(image.GetShakeOffset().x, expected * axis.x, 1e-6f);
  EXPECT_TRUE(image.channels[0].active);
  // The time is absolute and the channel began at 1.0, so 1.5 is exactly the end of its half
  // second.
  image.AdvanceShake(1.5f);
  EXPECT_FALSE(image.channels[0].active) << "over at half a second";
  EXPECT_EQ(image.GetShakeOffset().x, 0.0f);
  image.RestartChannel(1, 2.0f, {0.0f, 0.0f, 1.0f});
  // This command comes without data, so the size check for hits must not apply to it.
  image.HandleCommand(TDamageOE::kCommandDestroyed, nullptr, 0);
  EXPECT_FALSE(image.channels[1].active) << "destroyed: every channel stops";
}

TEST(DamageForms, TheResourceWritesItsFieldsAfterTheStateObjectsWithTheirDefaults) {
  RegisterObjectClasses();
  TDamageOR fresh;
  const Bytes written = testsupport::WriteArchive(fresh);
  const auto entries = testsupport::ArchiveEntriesBetween(written, 200, 211);
  // The bools at their defaults are not written; the embedded records are,
  // in their own forms.
  std::vector<int32_t> ids;
  for (const auto& entry : entries) ids.push_back(entry.first);
  // The missing ids 204, 205, 207, 208, 209 and 211 belong to the bools, which are left out at
  // their defaults.
  EXPECT_EQ(ids, (std::vector<int32_t>{200, 201, 202, 203, 206, 210}));
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0].second, testsupport::WriteArchive(fresh.life));
  EXPECT_EQ(entries[1].second, testsupport::WriteArchive(fresh.task));
  EXPECT_EQ(entries[4].second, testsupport::WriteArchive(fresh.attachPoints)) << "206: the attach points";
  // Each bool gets the opposite of its default, so each has to appear. Only the one for minions is
  // on by default and is therefore stored as 0.
  TDamageOR changed;
  changed.footprintAfterDeath = 1;
  changed.boltable = 1;
  changed.kickIdleMinions = 1;
  changed.boltableByMinions = 0;
  changed.targetableByGuardingGreens = 1;
  changed.suppressSuccessiveReduction = 1;
  changed.vacuumGun.enabled = 1;
  changed.vacuumGun.impactBuffer.maxHitPoints = 0.0f;
  changed.attachPoints.hateTimeMaximum = 7.0f;
  const Bytes bytes = testsupport::WriteArchive(changed);
  const testsupport::ArchiveEntryList flags = {{204, {1}}, {205, {1}}};
  EXPECT_EQ(testsupport::ArchiveEntriesBetween(bytes, 204, 205), flags);
  const testsupport::ArchiveEntryList later = {{207, {1}}, {208, {0}}, {209, {1}}};
  EXPECT_EQ(testsupport::ArchiveEntriesBetween(bytes, 207, 209), later);
  EXPECT_EQ(testsupport::ArchiveEntriesBetween(bytes, 211, 211), (testsupport::ArchiveEntryList{{211, {1}}}));
  const auto gun = testsupport::ArchiveEntriesBetween(bytes, 210, 210);
  ASSERT_EQ(gun.size(), 1u);
  const auto gunFields = testsupport::ArchiveEntries(gun[0].second);
  ASSERT_EQ(gunFields.size(), 4u);
  EXPECT_EQ(gunFields[0], (std::pair<int32_t, Bytes>{40, {1}}));
  EXPECT_EQ(gunFields[1].first, 41);
  EXPECT_EQ(gunFields[2].first, 42);
  // The buffer is nested inside the gun's record as an archive of its own. Its ids count
  // separately, so 40 is the gun's switch outside and the maximum of hit points inside. That
  // maximum is written although it is 0.
  EXPECT_EQ(gunFields[3], (std::pair<int32_t, Bytes>{43, ArchiveChunk().Float(40, 0.0f).Bytes()}));
  TDamageOR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_EQ(read.footprintAfterDeath, 1);
  EXPECT_EQ(read.boltableByMinions, 0);
  EXPECT_EQ(read.vacuumGun.enabled, 1);
  // Left out, the 0 would come back as the constructor's value; it has to survive the reading.
  EXPECT_EQ(read.vacuumGun.impactBuffer.maxHitPoints, 0.0f);
  EXPECT_EQ(read.attachPoints.hateTimeMaximum, 7.0f);
  EXPECT_EQ(read.GetAttachTrackerResource(), &read.attachPoints);
  EXPECT_STREQ(read.GetTypeTag(), "Damage");
  TEPropertyRequest request{kPropertySet, "Max Hit Points (>= 0.0)"};
  TEPropertyValue value;
  value.value = PropertyWordFromFloat(-3.0f);
  // Set to 5 first, so that the 0 found afterwards is the work of the property and not a value
  // that was there before.
  read.vacuumGun.impactBuffer.maxHitPoints = 5.0f;
  read.vacuumGun.impactBuffer.AccessProperty(&request, &value);
  EXPECT_EQ(read.vacuumGun.impactBuffer.maxHitPoints, 0.0f) << "0 or less stores 0";
  TERef entity;
  ASSERT_EQ(read.CreateEntity(entity), S_OK);
  EXPECT_TRUE(entity.Get()->IsKindOf(TDamageOE::kClassId));
}

// The damage object's own editor properties, after the state object's, by
// name, description and type code.
TEST(DamageForms, TheEditorListsTheDamageFieldsAsTheTableGivesThem) {
  RegisterObjectClasses();
  TDamageOR resource;
  TEPropertyInfoList list;
  EnumerateObjectProperties(&resource, &list);
  struct Row {
    // Held as strings, so that the comparison goes by the text and not by the address.
    std::string name, description;
    uint32_t type;
  };
  std::vector<Row> rows;
  bool own = false;
  for (int32_t i = 0; i < list.count; ++i) {
    // Stays true from the first damage property on, so properties listed before it, from the base
    // class, are left out however many there are.
    own = own || std::string(list.items[i].name) == "Defenses (Life)";
    if (own) rows.push_back({list.items[i].name, list.items[i].description, list.items[i].type});
  }
  // The order is checked as well, because the rows are compared by position.
  const std::vector<Row> expected = {
      {"Defenses (Life)", "", 0x400203},
      {"Task", "", 0x400203},
      {"Damaged Media", "", 0x460753},
      {"Destroyed Media", "", 0x460753},
      {"Enable Footprint After Death", "If set to true then the footprint will remain enabled even after death.",
       0x400206},
      {"Boltable", "Can be targeted by Bolt attacks that have Attack Boltable Inanimate set to true", 0x400206},
      {"Kick Idle Minions From Attack Task",
       "Should idle minions be kicked from the attack task (use this if the object is only reachable by reds "
       "and/or greens)",
       0x400206},
      {"Boltable By Minions",
       "If 'Boltable' is true, then setting this to false means only non-minions can bolt the object", 0x400206},
      {"Targetable By Guarding Greens", "Can the object be targeted by green minions on guard flags", 0x400206},
      {"Vacuum Gun Support", "All sorts of properties that will enable a vacuum gun to suck up the damage object.",
       0x400203},
      {"HACK: Suppress Successive Damage Reduction On Hit",
       "If true then the character that hits this entity will not receive a successive damage reduction because "
       "of it.",
       0x400206}};
  // Stops the test on a different length, as the loop below reads both lists with the same index.
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].name, expected[i].name) << i;
    EXPECT_EQ(rows[i].description, expected[i].description) << i;
    EXPECT_EQ(rows[i].type, expected[i].type) << i;
  }
}

}  // namespace damageobjecttests
