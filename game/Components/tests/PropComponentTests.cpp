// Pressure plates and the multimedia components on entities in a running
// test world: the plate's counting rule and state table, its feet test and
// stored box, the multimedia component's modes, the splash test and the
// object mover's lists.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <limits>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "effects/MultimediaFX.h"
#include "game/Components/MultimediaComponents.h"
#include "game/Components/OwnerPose.h"
#include "game/Components/PressurePlate.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/tests/EntityTestSupport.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityScheduler.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using namespace worldtest;
using testsupport::ArchiveChunk;
using testsupport::ArchiveEntries;
using testsupport::ByteFixture;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace proptest {

// Scheduler time is in microseconds. One pass is longer than the 0.05 s the plate tests give every
// duration, so a countdown that starts in one pass ends in the next.
constexpr int64_t kStep = 100000;  // 0.1 s a pass

class PlacedEntity : public TLocalEntity {
 public:
  uint32_t GetPresenceFlags() override { return kPresencePlaced | kPresenceScheduled; }
};

// A game entity with a life tracker of its own.
class LivingEntity : public PlacedEntity {
 public:
  // Starts above 0 so that a plate counts the entity at once; tests write tracker.life directly to
  // make it stop counting.
  LivingEntity() { tracker.life = 10.0f; }
  TLifeTrackerE* GetLifeTracker() override { return &tracker; }
  TLifeTrackerE tracker;
};

// An owner with a multimedia object, optionally a ship with a velocity.
class MediaOwner : public PlacedEntity {
 public:
  // Hands out a member, so tests can read its counters after a component has played into it. A
  // PlacedEntity without this override serves as the owner that has no multimedia object.
  TEObject* GetMultimedia() override { return &multimedia; }
  bool GetVelocity(TEVector3* out) override {
    *out = velocity;
    return true;
  }
  TMultimediaE multimedia;
  TEVector3 velocity = {0.0f, 0.0f, 0.0f};
};
class ShipOwner : public MediaOwner {
  // Only the class information is new here; velocity and multimedia come from MediaOwner. The
  // class parent named is TLocalEntity, because MediaOwner declares no class information of its
  // own.
  TE_CLASS_INFO(ShipOwner, TLocalEntity, 0x46bc8d)
};

class PropComponentTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterLocalEntityClasses();
    RegisterComponentClasses();
    RegisterEntityTableClasses();
    RegisterTriggerableComponentClasses();
    RegisterPressurePlateClasses();
    RegisterMultimediaComponentClasses();
  }
  void TearDown() override {
    // Entities leave the world first and are unbound second, both while the world still exists,
    // which is why the base TearDown comes last. Entities from Living() were not added to the
    // world, so their manager is checked before removal.
    for (TERef& ref : entities) {
      if (auto* entity = ref.As<TLocalEntity>()) {
        if (entity->manager) world.GetEntityManager().GetRoot().RemoveEntity(entity);
        entity->UnbindResource();
      }
    }
    entities.clear();
    WorldFixture::TearDown();
  }
  // Adds a new component resource to the shared entity resource. Call it before Place(), because
  // the components First() finds come from binding to that resource.
  template <typename R>
  R* List() {  // NOLINT
    auto* r = new R;
    r->index = nextIndex++;
    resource.dynamicComponents.Add(r);
    // The list holds its own reference, so dropping the creating one leaves the list as sole
    // owner. The returned pointer is borrowed and lasts as long as the list keeps the entry.
    r->Release();
    return r;
  }
  template <typename T = PlacedEntity>
  T* Place(bool bind = true) {
    // The vector keeps the reference until TearDown, so tests can hold the returned raw pointer
    // for their whole run.
    entities.push_back(Adopted(new T));
    auto* entity = static_cast<T*>(entities.back().Get());
    if (bind) {
      EXPECT_EQ(entity->BindResource(&resource), 0);
    }
    // The world is started once per test, by the first entity and before that entity is added.
    // Tests that add an entity without Place() repeat this check and set the flag, so a later
    // Place() does not start the world again.
    if (!started) {
      Start();
      started = true;
    }
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(entity), 0);
    return entity;
  }
  template <typename E>
  E* First(TLocalEntity* entity) {
    // Walks the entity's component chain and returns the first match, or null when there is none.
    for (TKZEComponentE* c = entity->GetFirstComponent(); c; c = c->GetNext())
      if (c->IsKindOf(E::kClassId)) return static_cast<E*>(c);
    return nullptr;
  }
  // One pass of the world's component scheduler.
  void Pass(int64_t step = kStep) {
    // Tick() takes the absolute time, not the step, so the clock is accumulated here. Only the
    // component scheduler runs, which steps components without a full world update.
    now += step;
    world.GetEntityManager().GetScheduler().GetComponentScheduler().Tick(now);
  }
  static void Send(TEObject* to, int32_t code) {
    TENotifyMessage message;
    InitNotifyMessage(&message);
    // The code is written after initialisation so that preparing the record cannot overwrite it.
    // Tests check the component's mode straight after Send(), with no pass in between.
    message.code = code;
    to->Notify(&message);
  }

  // Every entity bound by Place() shares this one resource. A second owner in the same test
  // therefore gets the same set of components, and a change to a listed resource concerns them
  // all.
  TLocalEntityResource resource;
  std::vector<TERef> entities;
  int32_t nextIndex = 1;
  bool started = false;
  int64_t now = 0;
};

// --- Pressure plates ----------------------------------------------------------

class PlateTest : public PropComponentTest {
 protected:
  // A plate on an owner at the origin with all times 0.05 s (one pass).
  TPressurePlateCE* MakePlate(int32_t needed = 1, int32_t type = 1, bool startsDown = false) {
    // The resource is filled in before Place(), because entering the world already picks the
    // starting state from startsDown and type.
    plateR = List<TPressurePlateCR>();
    plateR->entitiesNeeded = needed;
    plateR->type = type;
    plateR->startsDown = startsDown ? 1 : 0;
    plateR->downTime = plateR->upTime = plateR->stayDownTime = plateR->stayUpTime = 0.05f;
    owner = Place();
    TPressurePlateCE* plate = First<TPressurePlateCE>(owner);
    EXPECT_NE(plate, nullptr);
    return plate;
  }
  // The per-event counts since the last call.
  std::vector<int32_t> Fired(TPressurePlateCE* plate) {
    // Copies the counters and then zeroes them, so each call reports only what fired since the one
    // before. Some tests call it just to discard earlier events.
    std::vector<int32_t> out(plate->fired, plate->fired + TPressurePlateCRSC::kTriggerCount);
    for (int32_t& f : plate->fired) f = 0;
    return out;
  }
  TEObject* Living() {
    // The entity is kept alive here but not placed in the world; tests put it into a plate's
    // occupant list by hand.
    entities.push_back(Adopted(new LivingEntity));
    return entities.back().Get();
  }

  TPressurePlateCR* plateR = nullptr;
  PlacedEntity* owner = nullptr;
};

using Events = std::vector<int32_t>;  // changed, sink, down, rise, up

TEST_F(PlateTest, ResourceDefaultsClampsAndRotation) {
  TPressurePlateCR r;
  EXPECT_FLOAT_EQ(r.box.box.axes[0].x, -1.0f) << "the default X axis points the other way";
  EXPECT_EQ(r.type, 1);
  EXPECT_EQ(r.entitiesNeeded, 1);
  const auto set = [&](const char* name, uintptr_t word) { return SetObjectProperty(&r, name, word); };
  struct Case {
    const char* name;
    float in;
    float* field;
    float out;
  } cases[] = {{"Box Half Width", -2.0f, &r.box.box.extents[0], 0.0f},
               {"Box Half Length", -1.0f, &r.box.box.extents[2], 0.0f},
               {"Up Time", -1.0f, &r.upTime, 0.0f},
               {"Stay Down Time", std::numeric_limits<float>::quiet_NaN(), &r.stayDownTime, 0.0f},
               {"Stay Up Time", 3.0f, &r.stayUpTime, 3.0f},
               {"Down Time", 0.0f, &r.downTime, 0.0f}};
  // Negative input and NaN both end up as 0, while valid values pass unchanged. The exact
  // comparison also catches a stored NaN, since NaN equals nothing.
  for (const Case& c : cases) {
    ASSERT_TRUE(set(c.name, PropertyWordFromFloat(c.in))) << c.name;
    EXPECT_EQ(*c.field, c.out) << c.name;
  }
  EXPECT_TRUE(set("Num Entities Needed", PropertyWordFromInt(-3)));
  // The property setter raises the count to 1. Reading from an archive does not, which is why
  // GetNeeded() has a lower limit of its own.
  EXPECT_EQ(r.entitiesNeeded, 1);
  // The property is in degrees and the field in radians: 90 is stored as 1.5707964 and read back
  // as 90. The turn takes the X axis from (-1, 0, 0) to (0, 0, 1) and the Z axis from (0, 0, 1) to
  // (1, 0, 0), so both must be rebuilt when the angle is set.
  ASSERT_TRUE(set("Box Rotation", PropertyWordFromFloat(90.0f)));
  EXPECT_NEAR(r.rotation, 1.5707964f, 1e-6f);
  EXPECT_NEAR(r.box.box.axes[0].x, 0.0f, 1e-6f);
  EXPECT_NEAR(r.box.box.axes[0].z, 1.0f, 1e-6f);
  EXPECT_NEAR(r.box.box.axes[2].x, 1.0f, 1e-6f);
  EXPECT_NEAR(r.box.box.axes[2].z, 0.0f, 1e-6f);
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&r, "Box Rotation", &word));
  EXPECT_NEAR(FloatFromPropertyWord(word), 90.0f, 1e-4f);
  TEString name;
  r.GetTypeText(name);
  EXPECT_STREQ(name.CStr(), "Pressure Plate");
  // Trigger index 2 is the same slot as the third entry of Events, so the resource's trigger order
  // and the fired counters have to stay in step.
  EXPECT_STREQ(r.scripts.GetTrigger(2)->name.CStr(), "On Down");
}

TEST_F(PlateTest, BoxBlockStoredForm) {
  TPressurePlateCR r;
  r.box.box.extents[0] = 2.0f;
  r.box.box.centre = {0.0f, 0.5f, -1.0f};
  ByteFixture block;
  // Fifteen floats in stored order: three axes, three extents, then the centre, 15 * 4 = 60 bytes.
  // Only the first extent and the centre differ from the defaults.
  for (float f : {-1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 1.0f, 1.0f, 0.0f, 0.5f, -1.0f})
    block.F32(f);
  ASSERT_EQ(block.Size32(), 60);
  const auto entries = ArchiveEntries(WriteArchive(r));
  // Without this flag the loop would pass silently if field 45 were absent from the archive.
  bool found = false;
  for (const auto& entry : entries)
    if (entry.first == 45) {
      found = true;
      // Field 45 is itself a chunk, and its entry 20 holds the 60 raw bytes.
      EXPECT_EQ(entry.second, ArchiveChunk().Raw(20, block).Bytes());
    }
  EXPECT_TRUE(found);
  TPressurePlateCR back;
  ASSERT_TRUE(ReadArchive(back, WriteArchive(r)));
  EXPECT_EQ(back.box.box.extents[0], 2.0f);
  EXPECT_EQ(back.box.box.centre.z, -1.0f);
  // The needed count below 1 from a pack is kept and counts as 1.
  TPressurePlateCR zero;
  // The NaN duration in field 48 must not make the read fail either.
  ASSERT_TRUE(ReadArchive(zero, ArchiveChunk().Int(53, 0).Float(48, std::numeric_limits<float>::quiet_NaN()).Bytes()));
  EXPECT_EQ(zero.entitiesNeeded, 0);
  EXPECT_EQ(zero.GetNeeded(), 1);
}

TEST_F(PlateTest, FeetTestOfTheRegion) {
  TPressurePlateRegion region;
  TREOrientedBox box = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1.0f, 0.5f, 1.0f}, {0.0f, 0.0f, 0.0f}};
  region.SetBox(box);
  // The radius is the length of the half extents: sqrt(1 + 0.25 + 1) = 1.5.
  EXPECT_NEAR(region.bounds.radius, std::sqrt(2.25f), 1e-5f);
  TERef ref = Adopted(new TLocalEntity);
  auto* e = ref.As<TLocalEntity>();
  // A tall entity: its sphere centre 3 m above its feet.
  const auto at = [&](float feetY) {
    e->worldTransform.position = {0.0f, feetY, 0.0f};
    TKZERegionSphere record;
    record.entity = e;
    record.radius = 5.0f;
    record.centre = {0.0f, feetY + 3.0f, 0.0f};
    e->boundingSphere = {record.centre, 3.0f};
    return region.Overlaps(record);
  };
  EXPECT_TRUE(at(0.5f)) << "standing on the top face";
  // The top face is at y = 0.5 and the tolerance is 0.1, which puts the limit at 0.6: 0.59 is
  // still on the plate and 0.61 is not.
  EXPECT_TRUE(at(0.59f));
  EXPECT_FALSE(at(0.61f)) << "0.1 m above the top face, whatever its size";
  TKZERegionSphere none;
  // The record gets an entity but keeps its default sphere.
  none.entity = e;
  EXPECT_FALSE(region.Overlaps(none)) << "not in the world";
  // NaN extents from a pack never overlap.
  box.extents[1] = std::numeric_limits<float>::quiet_NaN();
  region.SetBox(box);
  // Feet at 0.0 would be accepted with the earlier half height of 0.5, so the refusal comes from
  // the NaN alone.
  EXPECT_FALSE(at(0.0f));
}

TEST_F(PlateTest, CountingRuleAndOneEntityShortOfTwo) {
  TPressurePlateCE* plate = MakePlate(2);
  ASSERT_EQ(plate->state, TPressurePlateCE::kUp);
  TEObject* living = Living();
  TERef plain = Adopted(new TLocalEntity);      // a prop: no life tracker
  TERef engine = Adopted(new TKZLocalEntity);   // not a game entity
  plate->occupants.Add(plain.Get());
  // The count is worked out during a pass, not when the occupant list changes, so each check of it
  // follows a Pass().
  Pass();
  EXPECT_EQ(plate->count, 0) << "a game entity without a life tracker never presses";
  plate->occupants.Add(living);
  // Several passes with an unchanged list show that On Changed fires on the step from 0 to 1 and
  // not once per pass.
  for (int i = 0; i < 5; ++i) Pass();
  EXPECT_EQ(plate->count, 1);
  EXPECT_EQ(Fired(plate), (Events{1, 0, 0, 0, 0})) << "needed 2 with one: On Changed, never On Sink";
  EXPECT_EQ(plate->state, TPressurePlateCE::kUp);
  StatusBarRecord bar;
  ASSERT_EQ(owner->GetStatusBarInfo(&bar, nullptr), 1);
  EXPECT_EQ(bar.value, 1);
  // The bar shows the count over the number needed, here 1 / 2 = 0.5.
  EXPECT_FLOAT_EQ(bar.lifeFraction, 0.5f);
  EXPECT_EQ(bar.barOffset.y, 2.0f);
  plate->occupants.Add(engine.Get());
  Pass();
  EXPECT_EQ(plate->count, 2) << "a non-game entity always presses";
  // Life reaching 0 stops counting on the next pass; it stays an occupant.
  static_cast<LivingEntity*>(living)->tracker.life = 0.0f;
  // Throws away the events from the rise to 2, so that the next read shows only the drop back to
  // 1.
  Fired(plate);
  Pass();
  EXPECT_EQ(plate->count, 1);
  EXPECT_EQ(Fired(plate)[0], 1);
  // Occupants keep the order in which they were added: plain at 0, living at 1, engine at 2. The
  // index shows that the dead entity is still listed and has merely stopped counting.
  EXPECT_EQ(plate->occupants.IndexOf(living), 1);
  static_cast<LivingEntity*>(living)->tracker.life = 5.0f;
  // Life is positive again, so the snap state is the only thing left that can keep this entity out
  // of the count. The 1 that remains is the engine entity.
  static_cast<LivingEntity*>(living)->snapState = 3;
  Pass();
  EXPECT_EQ(plate->count, 1) << "a pending node move does not press";
}

TEST_F(PlateTest, StateTableStepByStep) {
  TPressurePlateCE* plate = MakePlate(1);
  // Half a pass each: a countdown ends on its first pass.
  plateR->downTime = plateR->upTime = plateR->stayDownTime = plateR->stayUpTime = 0.05f;
  TEObject* living = Living();
  using S = TPressurePlateCE;
  // Each row: occupant present?, state after the pass, events of the pass.
  struct Row {
    bool on;
    int32_t state;
    Events events;
  } rows[] = {
      {true, S::kUpLoaded, {1, 0, 0, 0, 0}},   // the countdown starts next pass
      {false, S::kUp, {1, 0, 0, 0, 0}},        // leaving during stay-up: silent back to 1
      {true, S::kUpLoaded, {1, 0, 0, 0, 0}},
      {true, S::kSinking, {0, 1, 0, 0, 0}},
      {false, S::kDown, {1, 0, 1, 0, 0}},      // sinking completes whatever the count
      {false, S::kDownUnloaded, {0, 0, 0, 0, 0}},
      {true, S::kDown, {1, 0, 0, 0, 0}},       // enough again: silent back to 4
      {false, S::kDownUnloaded, {1, 0, 0, 0, 0}},
      {false, S::kRising, {0, 0, 0, 1, 0}},
      {true, S::kUp, {1, 0, 0, 0, 1}},         // rising completes whatever the count
  };
  int32_t step = 0;
  for (const Row& row : rows) {
    // Adding or removing only on a real change keeps a row with the same presence from listing the
    // entity twice.
    const bool present = plate->occupants.IndexOf(living) >= 0;
    if (row.on && !present) plate->occupants.Add(living);
    if (!row.on && present) plate->occupants.Remove(living);
    Pass();
    EXPECT_EQ(plate->state, row.state) << "step " << step;
    // Reading also clears the counters, so each row sees the events of its own pass.
    EXPECT_EQ(Fired(plate), row.events) << "step " << step;
    ++step;
  }
}

TEST_F(PlateTest, AllTimesZeroTakeOnePassPerStep) {
  TPressurePlateCE* plate = MakePlate(1);
  plateR->downTime = plateR->upTime = plateR->stayDownTime = plateR->stayUpTime = 0.0f;
  plate->occupants.Add(Living());
  std::vector<int32_t> states;
  for (int i = 0; i < 3; ++i) {
    Pass();
    states.push_back(plate->state);
  }
  // Up loaded, sinking, down: a zero duration does not let the plate skip a state or take two
  // steps in one pass.
  EXPECT_EQ(states, (std::vector<int32_t>{2, 3, 4}));
}

TEST_F(PlateTest, StartsDownAndOneShot) {
  // Repeating, starting down with enough entities: 5 -> 4 silently.
  TPressurePlateCE* plate = MakePlate(1, 1, true);
  // The starting state is the unloaded one, as nobody has been counted yet. A plate left empty
  // would go on to rise from here.
  EXPECT_EQ(plate->state, TPressurePlateCE::kDownUnloaded);
  plate->occupants.Add(Living());
  Pass();
  EXPECT_EQ(plate->state, TPressurePlateCE::kDown);
  EXPECT_EQ(Fired(plate), (Events{1, 0, 0, 0, 0}));
}

TEST_F(PlateTest, OneShotIgnoresStartsDownAndIsDisabledAfterOnDown) {
  TPressurePlateCE* once = MakePlate(1, TPressurePlateCR::kTypeOneShot, true);
  EXPECT_EQ(once->state, TPressurePlateCE::kUp);
  once->occupants.Add(Living());
  // Three passes lead through up loaded and sinking to down, and reaching down is what switches a
  // one-shot plate off. It also gives up its region, as the null owner below shows.
  for (int i = 0; i < 3; ++i) Pass();
  EXPECT_EQ(Fired(once), (Events{1, 1, 1, 0, 0}));
  EXPECT_FALSE(once->IsEnabled());
  EXPECT_FALSE(once->IsActivated());
  EXPECT_EQ(once->region.owner, nullptr);
  // The counters were cleared by the previous read, so zeros here mean that the disabled plate
  // neither rises nor sinks again.
  for (int i = 0; i < 5; ++i) Pass();
  EXPECT_EQ(Fired(once), (Events{0, 0, 0, 0, 0}));
}

TEST_F(PlateTest, DeactivationKeepsTheCount) {
  TPressurePlateCE* plate = MakePlate(1);
  TEObject* living = Living();
  plate->occupants.Add(living);
  Pass();
  EXPECT_EQ(plate->count, 1);
  EXPECT_NE(plate->region.owner, nullptr);
  // Leaving the world empties the occupant list, detaches the region and sets the inactive state,
  // but the last count stays at 1.
  plate->LeaveWorld();
  EXPECT_EQ(plate->state, TPressurePlateCE::kInactive);
  EXPECT_EQ(plate->occupants.GetCount(), 0);
  EXPECT_EQ(plate->region.owner, nullptr);
  EXPECT_EQ(plate->count, 1);
  StatusBarRecord bar;
  EXPECT_EQ(plate->GetStatusBarInfo(&bar, nullptr), 0);
  plate->EnterWorld();
  plate->occupants.Add(living);
  // Clears the On Changed of the first pass. The next pass finds one occupant and compares it with
  // the retained count of 1, so nothing has changed; a count reset to 0 would fire the event
  // again.
  Fired(plate);
  Pass();
  EXPECT_EQ(Fired(plate)[0], 0) << "the same count again fires no On Changed";
}

TEST_F(PlateTest, OwnersAndActivationCollectOccupants) {
  TPressurePlateCR r;
  EXPECT_FALSE(r.AcceptsResource(&resource)) << "only custom objects and blocks carry plates";
  TEObjectList list;
  TERef other = Adopted(new TPressurePlateCR);
  // An empty list accepts the plate; once the list holds another plate resource, the same call
  // refuses.
  EXPECT_TRUE(r.AcceptsComponentList(&list));
  list.Add(other.Get());
  EXPECT_FALSE(r.AcceptsComponentList(&list)) << "one plate per owner";

  // The region manager's enter and leave calls go through the filter.
  LivingEntity* standing = nullptr;
  {
    entities.push_back(Adopted(new LivingEntity));
    standing = static_cast<LivingEntity*>(entities.back().Get());
    // Centre 0.5 and radius 0.5 put the feet at y = 0, within the plate's box. The entity enters
    // the world before the plate does.
    standing->boundingSphere = {{0.0f, 0.5f, 0.0f}, 0.5f};
    if (!started) {
      Start();
      started = true;
    }
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(standing), 0);
  }
  TPressurePlateCE* plate = MakePlate(1);
  // The region manager's enter and leave calls go through the filter.
  plate->occupants.SetCount(0);
  plate->region.OnEnter(standing);
  // A repeated enter must not list the entity twice, or one leave would not be enough to remove
  // it.
  plate->region.OnEnter(standing);
  EXPECT_EQ(plate->occupants.GetCount(), 1);
  plate->region.OnLeave(standing);
  EXPECT_EQ(plate->occupants.GetCount(), 0);
  // A filter that wants the avatar only turns every other entity away.
  plateR->filter.modeFlags = 0;
  plateR->filter.kindBits = TEntityFilter::kVorthane;
  // The filter has already judged this entity under its old settings, so its cache is dropped once
  // the fields have changed.
  plateR->filter.ResetCache();
  plate->region.OnEnter(standing);
  EXPECT_EQ(plate->occupants.GetCount(), 0);
  // Adding directly goes round the filter, which gives OnLeave() a listed occupant that the filter
  // rejects.
  plate->occupants.Add(standing);
  plate->region.OnLeave(standing);
  EXPECT_EQ(plate->occupants.GetCount(), 1) << "leaving is heard only from accepted entities";
}

// --- Multimedia components -----------------------------------------------------

TEST_F(PropComponentTest, MultimediaComponentModes) {
  // The listing order matters: the components are met in the same order below, so c[0], c[1] and
  // c[2] belong to once, forever and timed.
  TMultimediaComponentR* once = List<TMultimediaComponentR>();
  TMultimediaComponentR* forever = List<TMultimediaComponentR>();
  TMultimediaComponentR* timed = List<TMultimediaComponentR>();
  EXPECT_EQ(once->triggerType, kTriggerOnTrigger);
  forever->mode = timed->mode = TMultimediaComponentR::kModeTimed;
  forever->timeToLive = 0.0f;
  timed->timeToLive = 2.0f;
  for (TMultimediaR* list : {&once->multimedia, &forever->multimedia, &timed->multimedia}) {
    // Each list gets an item of its own, so CountItemsOf() can tell which list is still present in
    // the owner's multimedia object.
    TERef item = Adopted(new TMultimediaFXItem);
    list->Add(item.Get());
  }
  auto* owner = Place<MediaOwner>();
  std::vector<TMultimediaComponentE*> c;
  for (TKZEComponentE* e = owner->GetFirstComponent(); e; e = e->GetNext())
    if (e->IsKindOf(TMultimediaComponentE::kClassId)) c.push_back(static_cast<TMultimediaComponentE*>(e));
  ASSERT_EQ(c.size(), 3u);
  for (auto* e : c) e->Trigger();
  // A second trigger of the mode 0 component still leaves it not playing, since this mode keeps no
  // running state.
  c[0]->Trigger();
  EXPECT_EQ(c[0]->playing, 0);
  EXPECT_EQ(owner->multimedia.firedCount > 0, true);
  const int32_t firedOnce = owner->multimedia.firedCount;
  c[0]->Trigger();
  EXPECT_GT(owner->multimedia.firedCount, firedOnce) << "mode 0 fires on every execute";
  EXPECT_EQ(owner->multimedia.CountItemsOf(&once->multimedia), 0);
  EXPECT_EQ(c[1]->playing, 1);
  EXPECT_EQ(c[2]->playing, 1);
  // 2.0 s: plays through 4 passes of 0.5 s, stops on the first past 2 s.
  for (int i = 0; i < 4; ++i) Pass(500000);
  EXPECT_EQ(c[2]->playing, 1);
  // Progress has reached exactly 4 * 500000 = 2000000 and the component still plays; the 0.1 s
  // pass that follows takes it to 2.1 s and ends it. The limit itself therefore belongs to the
  // playing time.
  EXPECT_EQ(owner->multimedia.lastProgressUs[1], 2000000);
  Pass();
  EXPECT_EQ(c[2]->playing, 0);
  // Fifty more passes add 5 s, 7.1 s in all since the trigger.
  for (int i = 0; i < 50; ++i) Pass();
  EXPECT_EQ(c[1]->playing, 1) << "time to live 0 plays until deactivated";
  c[1]->LeaveWorld();
  EXPECT_EQ(c[1]->playing, 0);
  EXPECT_EQ(owner->multimedia.CountItemsOf(&forever->multimedia), 0);

  // No multimedia object: the failure on every execute.
  auto* bare = Place<PlacedEntity>();
  // The bare entity is bound to the same resource, so it has all three components, and the first
  // one is the mode 0 one.
  auto* lonely = First<TMultimediaComponentE>(bare);
  lonely->Trigger();
  lonely->Trigger();
  EXPECT_EQ(lonely->failures, 2);
  EXPECT_EQ(lonely->playing, 0);
}

TEST_F(PropComponentTest, MultimediaResourcesStoredForms) {
  // The fields each class adds, past the component base's.
  const auto added = [](TEObject& object, int32_t from) {
    testsupport::ArchiveEntryList out;
    for (auto& entry : ArchiveEntries(WriteArchive(object)))
      if (entry.first >= from) out.push_back(entry);
    return out;
  };
  TMultimediaComponentR media;
  media.mode = 1;
  media.timeToLive = 2.5f;
  const auto mediaFields = added(media, 50);
  // Field 50, the multimedia list, is written even when empty; 51 and 52, the mode and the time to
  // live, appear only when they differ from their defaults.
  ASSERT_EQ(mediaFields.size(), 3u);
  EXPECT_EQ(mediaFields[0].first, 50);
  EXPECT_EQ(mediaFields[1], (std::pair<int32_t, std::vector<uint8_t>>{51, ByteFixture().I32(1).Vector()}));
  EXPECT_EQ(mediaFields[2], (std::pair<int32_t, std::vector<uint8_t>>{52, ByteFixture().F32(2.5f).Vector()}));
  TMultimediaComponentR plain;
  EXPECT_EQ(added(plain, 51).size(), 0u) << "mode 0 and 1.0 s are defaults";

  TSplashMultimediaCR splash;
  const auto splashFields = added(splash, 30);
  ASSERT_EQ(splashFields.size(), 2u) << "offset, radius and speed at their defaults are left out";
  EXPECT_EQ(splashFields[0].first, 30);
  EXPECT_EQ(splashFields[1].first, 31) << "the bone, embedded";
  splash.offset = {0.0f, 1.0f, 0.0f};
  splash.radius = 2.0f;
  splash.minShipSpeed = 4.0f;
  splash.bone.SetBoneName("FOOT");
  const auto moved = added(splash, 30);
  ASSERT_EQ(moved.size(), 5u);
  // The bone is a nested chunk with its name as string 20. It holds place 31 whether or not a name
  // is set, so the optional fields follow it as 32, 33 and 34.
  EXPECT_EQ(moved[1], (std::pair<int32_t, std::vector<uint8_t>>{31, ArchiveChunk().String(20, "FOOT").Bytes()}));
  EXPECT_EQ(moved[2], (std::pair<int32_t, std::vector<uint8_t>>{32, ByteFixture().F32(0).F32(1).F32(0).Vector()}));
  EXPECT_EQ(moved[3], (std::pair<int32_t, std::vector<uint8_t>>{33, ByteFixture().F32(2.0f).Vector()}));
  EXPECT_EQ(moved[4], (std::pair<int32_t, std::vector<uint8_t>>{34, ByteFixture().F32(4.0f).Vector()}));

  TObjectMoverMultimediaCR mover;
  const auto lists = added(mover, 50);
  // All three lists are written although they are empty, so the archive always shows fields 50 to
  // 52 for this class.
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(lists[0].first, 50);
  EXPECT_EQ(lists[1].first, 51);
  EXPECT_EQ(lists[2].first, 52);
}

TEST_F(PropComponentTest, SplashPlaysNearTheWaterAndOnFastShips) {
  TSplashMultimediaCR* r = List<TSplashMultimediaCR>();
  TERef item = Adopted(new TMultimediaFXItem);
  r->multimedia.Add(item.Get());
  EXPECT_EQ(r->radius, 1.0f);
  EXPECT_TRUE(SetObjectProperty(r, "Radius", PropertyWordFromFloat(-1.0f)));
  EXPECT_EQ(r->radius, 0.0f);
  // Restores the radius that the clamping check has just set to 0, because the cases below are
  // measured against 1.
  r->radius = 1.0f;
  auto* owner = Place<MediaOwner>();
  auto* splash = First<TSplashMultimediaCE>(owner);
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->flags & TKZEComponentE::kFlagScheduled);
  splash->waterHeight = 2.0f;
  struct Case {
    float y;
    bool plays;
  } cases[] = {{2.5f, true}, {1.5f, true}, {3.0f, false}, {0.9f, false}};
  // The distance to the water at 2.0 must be less than the radius of 1: 2.5 and 1.5 are 0.5 away
  // and play, 3.0 is exactly 1 away and does not, and 0.9 is 1.1 below. The cases also switch the
  // effect off again after it has played.
  for (const Case& c : cases) {
    owner->worldTransform.position = {4.0f, c.y, -3.0f};
    Pass();
    EXPECT_EQ(splash->playing != 0, c.plays) << c.y;
  }
  owner->worldTransform.position = {4.0f, 2.5f, -3.0f};
  Pass();
  // X and Z follow the owner; only the height is replaced, 2.5 becoming the water's 2.0.
  EXPECT_EQ(owner->multimedia.lastPosition[0], 4.0f);
  EXPECT_EQ(owner->multimedia.lastPosition[1], 2.0f) << "the effect stays on the water";
  EXPECT_EQ(owner->multimedia.lastPosition[2], -3.0f);

  // A ship: its squared horizontal speed against the value as stored.
  r->minShipSpeed = 4.0f;
  auto* ship = Place<ShipOwner>();
  auto* shipSplash = First<TSplashMultimediaCE>(ship);
  shipSplash->waterHeight = 0.0f;
  // The ship sits exactly at the water height, so distance would let it play and the speed alone
  // decides.
  ship->worldTransform.position = {0.0f, 0.0f, 0.0f};
  // 1.9 squared is 3.61, below the stored 4.0.
  ship->velocity = {1.9f, 0.0f, 0.0f};  // slower than sqrt(4)
  Pass();
  EXPECT_EQ(shipSplash->playing, 0);
  // The horizontal part is 2.1, whose square 4.41 exceeds 4.0. Comparing the plain speed would
  // give 2.1 against 4.0 and stay silent.
  ship->velocity = {0.0f, 5.0f, 2.1f};
  Pass();
  EXPECT_EQ(shipSplash->playing, 1);
  EXPECT_EQ(ship->multimedia.CountItemsOf(&r->multimedia), 1);
  shipSplash->LeaveWorld();
  EXPECT_EQ(shipSplash->playing, 0);
  EXPECT_EQ(ship->multimedia.CountItemsOf(&r->multimedia), 0);
}

// A character's splash follows its chosen bone; a bone the pose lacks, or an
// owner of another kind, splashes at the root.
class CharacterResource : public TLocalEntityResource {
  // The class information is all this type adds; with it as owner resource, OwnerHasBones()
  // returns true.
  TE_CLASS_INFO(CharacterResource, TLocalEntityResource, 0x464019)
};

TEST_F(PropComponentTest, ACharactersSplashFollowsItsBone) {
  TComponentOwnerServices services;
  // A stand-alone skeleton: FOOT is index 2, ROOT is index 0, and a negative index means that the
  // name is unknown.
  services.findBone = [](TKZEntity*, const char* name, const void**) {
    return std::string(name) == "FOOT" ? 2 : std::string(name) == "ROOT" ? 0 : -1;
  };
  services.boneMatrix = [](TKZEntity*, int32_t index, TEMatrix4x4* out) {
    // Any other index fails with a negative result, the answer that index 7 gets further down.
    if (index != 2 && index != 0) return -1;
    MatrixIdentity(out);
    // The fourth row of the matrix holds the translation, so the foot is 1.5 above the owner's
    // origin and the root bone 0.5.
    out->m[3][1] = index == 2 ? 1.5f : 0.5f;
    return 0;
  };
  // These services are global rather than part of the fixture, so the end of the test puts empty
  // ones back for the tests that follow.
  SetComponentOwnerServices(services);
  CharacterResource character;
  auto* r = new TSplashMultimediaCR;
  r->index = 1;
  r->offset = {0.0f, 0.25f, 0.0f};
  r->bone.SetBoneName("FOOT");
  character.dynamicComponents.Add(r);
  r->Release();
  // Set before the entity enters the world, since that is when the component looks up its bone.
  r->ownerResource = &character;
  EXPECT_TRUE(r->OwnerHasBones());
  entities.push_back(Adopted(new MediaOwner));
  auto* owner = static_cast<MediaOwner*>(entities.back().Get());
  ASSERT_EQ(owner->BindResource(&character), 0);
  if (!started) {
    Start();
    started = true;
  }
  owner->worldTransform.position = {1.0f, 2.0f, 3.0f};
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(owner), 0);
  auto* splash = First<TSplashMultimediaCE>(owner);
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(splash->boneIndex, 2);
  // 2.0 + 1.5 + 0.25 = 3.75. Without a bone the same offset is applied to the owner alone, giving
  // 2.25.
  EXPECT_FLOAT_EQ(splash->GetBasePoint().y, 2.0f + 1.5f + 0.25f) << "the offset through the bone, then the owner";
  // The name is resolved on entering the world, so a changed bone takes effect only after leaving
  // and entering again.
  splash->LeaveWorld();
  r->bone.SetBoneName("HAND");
  splash->EnterWorld();
  EXPECT_EQ(splash->boneIndex, -1);
  EXPECT_FLOAT_EQ(splash->GetBasePoint().y, 2.25f) << "no such bone: the root";
  splash->boneIndex = 7;
  EXPECT_FLOAT_EQ(splash->GetBasePoint().y, 2.25f) << "past the pose's matrices: the root";
  // The pose's first matrix is a bone like the others.
  splash->LeaveWorld();
  r->bone.SetBoneName("ROOT");
  splash->EnterWorld();
  // Index 0 is a valid bone, so only a negative index may be treated as none; a test for zero
  // would give 2.25 instead of 2.75.
  EXPECT_EQ(splash->boneIndex, 0);
  EXPECT_FLOAT_EQ(splash->GetBasePoint().y, 2.0f + 0.5f + 0.25f);
  // An owner whose resource has no bones asks for none.
  splash->LeaveWorld();
  r->ownerResource = nullptr;
  splash->EnterWorld();
  EXPECT_EQ(splash->boneIndex, -1);
  // The resource is a local of this test and is gone before TearDown runs, so the owner has to be
  // removed and unbound here.
  world.GetEntityManager().GetRoot().RemoveEntity(owner);
  owner->UnbindResource();
  r->ownerResource = nullptr;
  EXPECT_FALSE(r->OwnerHasBones());
  SetComponentOwnerServices(TComponentOwnerServices{});
}

TEST_F(PropComponentTest, ObjectMoverPlaysItsListsByMessage) {
  TObjectMoverMultimediaCR* r = List<TObjectMoverMultimediaCR>();
  // List() adds to the resource without asking AcceptsResource(), so the component still exists on
  // this owner for the rest of the test.
  EXPECT_FALSE(r->AcceptsResource(&resource)) << "custom objects only";
  auto* owner = Place<MediaOwner>();
  auto* mover = First<TObjectMoverMultimediaCE>(owner);
  ASSERT_NE(mover, nullptr);
  TMultimediaE& mm = owner->multimedia;
  // The items are added after the component was created, so the component has to read the lists
  // from its resource when a message arrives.
  for (TMultimediaR* list : {&r->onStart, &r->onStop, &r->running}) {
    TERef item = Adopted(new TMultimediaFXItem);
    list->Add(item.Get());
  }
  // The message goes to the entity, whose Notify() passes it on to its components.
  Send(owner, TObjectMoverMultimediaCE::kMessageStoppedMoving);
  EXPECT_EQ(mover->mode, TObjectMoverMultimediaCE::kStopped);
  EXPECT_EQ(mm.CountItemsOf(&r->onStop), 1);
  EXPECT_EQ(mm.CountItemsOf(&r->onStart), 0) << "On Stop MM alone";
  EXPECT_TRUE(mover->flags & TKZEComponentE::kFlagScheduled);
  Pass();
  // Starting to move takes out the stop list and puts in both the start list and the running list.
  Send(owner, TObjectMoverMultimediaCE::kMessageStartedMoving);
  EXPECT_EQ(mover->mode, TObjectMoverMultimediaCE::kMoving);
  EXPECT_EQ(mm.CountItemsOf(&r->onStop), 0);
  EXPECT_EQ(mm.CountItemsOf(&r->onStart), 1);
  EXPECT_EQ(mm.CountItemsOf(&r->running), 1);
  // Leaving the world removes what is still playing and ends the scheduling that the first message
  // had begun.
  mover->LeaveWorld();
  EXPECT_EQ(mover->mode, TObjectMoverMultimediaCE::kIdle);
  EXPECT_EQ(mm.CountItemsOf(&r->onStart) + mm.CountItemsOf(&r->running), 0);
  EXPECT_FALSE(mover->flags & TKZEComponentE::kFlagScheduled);
  // Without a multimedia object the messages are ignored.
  auto* bare = Place<PlacedEntity>();
  // This owner shares the resource with its filled lists, so the idle mode comes from the absent
  // multimedia object and not from a lack of items.
  Send(bare, TObjectMoverMultimediaCE::kMessageStartedMoving);
  EXPECT_EQ(First<TObjectMoverMultimediaCE>(bare)->mode, TObjectMoverMultimediaCE::kIdle);
}

}  // namespace proptest
