// The interaction manager in a world: refresh scheduling, the perception
// volume (omniscient sphere, view cone, line of sight) and the partners, and
// what characters offer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "base/Memory/EHeap.h"
#include "base/Object/EList.h"
#include "game/Characters/Resources/FootprintCollider.h"
#include "game/Characters/Core/InteractionManager.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Objects/Objects.h"

namespace {

// Stands in for the interaction behaviour, which the behaviours build: the
// interaction type it asks for, none while flagged.
class InteractionStandIn : public TCBehavior {
  TE_CLASS_INFO(InteractionStandIn, TCBehavior, kInteractionBehaviorClassId)

 public:
  int32_t interactionType = 0;
  // Bit 0x2 makes StandInTypes report no type for this behaviour.
  uint32_t flagWord = 0;
};

// Installed as the interaction types lookup. The cast is unchecked, so the function may be given
// nothing but InteractionStandIn behaviours.
void StandInTypes(TCBehavior* behavior, TEIntList* types) {
  auto* standIn = static_cast<InteractionStandIn*>(behavior);
  if (!(standIn->flagWord & 0x2u)) types->Add(standIn->interactionType);
}


// An object that offers the interactions it is given.
class OfferingObject : public TCustomOE {
 public:
  // Counts the question even when there is nothing to offer, so a test can tell "never asked" from
  // "asked and offered nothing". Offers are appended in the order given.
  int32_t ListInteractions(TEIntList* list) override {
    ++asked;
    for (int32_t offer : offers) list->Add(offer);
    return 0;
  }
  std::vector<int32_t> offers;
  int32_t asked = 0;
};

// World services a test can steer. The services are plain functions without an object, so their
// state is static and outlives a test; SetUp resets what steers the answers. The last flag and ray
// end are not reset and mean something only after a cast in the same test.
struct FakeWorldServices {
  static inline std::vector<TEVector3> objectCores;
  // When false, the line of sight service answers -1 and leaves its outputs untouched.
  static inline bool objectHasRecord = true;
  static inline TKZEntity* blocker = nullptr;
  static inline int32_t lastFlag = -1;
  static inline int32_t casts = 0;
  static inline bool reduced = false;
  static inline TEVector3 lastRayEnd = {0.0f, 0.0f, 0.0f};

  // Answers without geometry: the blocker is hit wherever it stands, unless the caller's filter
  // lets the ray pass through it. Null means a clear line.
  static TKZEntity* RayCast(TKZWorld*, const TEVector3& origin, const TEVector3& direction, float length,
                            int32_t flag, bool (*passThrough)(TKZEntity*, void*), void* user) {
    ++casts;
    lastFlag = flag;
    // The end point is origin plus direction times length, which lets a test check where the ray
    // was aimed.
    lastRayEnd = {origin.x + direction.x * length, origin.y + direction.y * length, origin.z + direction.z * length};
    if (blocker && !passThrough(blocker, user)) return blocker;
    return nullptr;
  }
  static int32_t ObjectLineOfSight(TLocalEntity*, TCharacterE*, int32_t* mode, std::vector<TEVector3>* cores) {
    if (!objectHasRecord) return -1;
    *mode = 0;
    *cores = objectCores;
    return 0;
  }
  static bool Reduced(TCharacterE*) { return reduced; }
};

// An owner at node (30, 30) looking along +z, with the fake services installed and its own
// interaction manager bound to the world. Nodes lie half a metre apart, so an offset of 8 nodes is
// 4 m.
class InteractionManagerTest : public locomotiontest::LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    // Services not assigned here keep their defaults; a test that needs another one adds it to the
    // installed set.
    TCInteractionServices services;
    services.rayCast = &FakeWorldServices::RayCast;
    services.objectLineOfSight = &FakeWorldServices::ObjectLineOfSight;
    services.usesReducedSphere = &FakeWorldServices::Reduced;
    SetInteractionServices(services);
    // The fakes' state is static, so whatever the previous test left there has to go before this
    // one starts.
    FakeWorldServices::objectCores = {};
    FakeWorldServices::objectHasRecord = true;
    FakeWorldServices::blocker = nullptr;
    FakeWorldServices::casts = 0;
    FakeWorldServices::reduced = false;
    // Eyes 1 m up looking along +z; a small omniscient sphere; no rays.
    TCPerceptionR& perception = kind.perception;
    perception.lookDirectionMode = 0;
    perception.fixedEyePoint = {0.0f, 1.0f, 0.0f};
    perception.fixedLookDirection = {0.0f, 0.0f, 1.0f};
    perception.omniscientVolumeMode = 1;
    perception.omniscientRadius = 0.5f;
    perception.lineOfSightMode = 0;
    // Gives each character of this kind a fixed visibility sphere, 0.25 m in radius and half a
    // metre above its position. The expected distances in the tests count on it.
    kind.detection.visibilityVolumeMode = 1;
    kind.detection.fixedSphereRadius = 0.25f;
    kind.detection.fixedSphereCentre = {0.0f, 0.5f, 0.0f};
    owner = Place(30, 30);
    owner->interactionManager.Bind(owner, &world);
  }
  void TearDown() override {
    // PlaceObject files its objects in the octree itself, so they are taken out here, before the
    // base fixture takes the world down.
    for (TERef& ref : objects) world.GetEntityManager().GetEntityOctree().RemoveEntity(ref.As<TLocalEntity>());
    // Drops the partner references while the world and the entities still exist.
    owner->interactionManager.Clear();
    // The services are shared by all managers, so the defaults go back in place of the fakes.
    SetInteractionServices(TCInteractionServices{});
    LocomotionFixture::TearDown();
  }
  // Puts an object into the world at a point, ready to be found by a refresh. The fixture's list
  // keeps the reference, and the returned pointer is borrowed.
  OfferingObject* PlaceObject(const TEVector3& at, std::initializer_list<int32_t> offers) {
    auto* object = new OfferingObject;
    objects.emplace_back(object);
    object->Release();
    object->offers = offers;
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(object), 0);
    // Set by hand, because no world tick runs here to activate the object.
    object->flags |= TKZEntity::kFlagActive;
    object->worldTransform.position = at;
    // Position and bounds are set before the object is filed, so that the octree places it by
    // where it now stands.
    object->boundingSphere = {at, 0.1f};
    TKZEOctree& octree = world.GetEntityManager().GetEntityOctree();
    // Adding the entity may already have filed it; in that case it is moved and not inserted a
    // second time.
    if (object->octreeNode)
      octree.MoveEntity(object);
    else
      octree.InsertEntity(object);
    return object;
  }
  // The owner looks along +z, so a negative distance gives a point behind it.
  TEVector3 Ahead(float metres) const {
    const TEVector3& p = owner->worldTransform.position;
    return {p.x, p.y, p.z + metres};
  }
  // A character near the point (the nearest node).
  TCharacterE* PlaceNear(int32_t dx, int32_t dz) { return Place(30 + dx, 30 + dz); }
  // FindPartner answers an index, and a negative number when the entity is no partner.
  bool IsPartner(const TKZEntity* entity) const { return owner->interactionManager.FindPartner(entity) >= 0; }

  TCharacterE* owner = nullptr;
  std::vector<TERef> objects;
};

TEST_F(InteractionManagerTest, RefreshesAreQueuedAtMostEveryHalfSecond) {
  TCInteractionManager& manager = owner->interactionManager;
  TKZDeferredJobQueue& jobs = world.GetDeferredJobs();
  const int32_t before = jobs.GetCount();
  // The last refresh time starts at 0, and exactly 500000 microseconds is not yet enough; one more
  // is.
  manager.Tick(500000);
  EXPECT_EQ(jobs.GetCount(), before) << "not later than the interval";
  manager.Tick(500001);
  EXPECT_EQ(jobs.GetCount(), before + 1);
  EXPECT_EQ(manager.refreshJob.cost, 1250);
  // 1000002 - 500001 = 500001, so a refresh is due again. The time is taken over although the
  // first job still waits, and the queue must not grow.
  manager.Tick(1000002);
  EXPECT_EQ(jobs.GetCount(), before + 1) << "a queued job is not queued again";
  EXPECT_EQ(manager.lastRefreshTime, 1000002);
  // Only 199998 microseconds have passed since the last due time.
  manager.Tick(1200000);
  EXPECT_EQ(manager.lastRefreshTime, 1000002) << "within the interval nothing changes";
  manager.enabled = 0;
  // The waiting job is removed by hand; otherwise the check below would see the old job and say
  // nothing about the disabled manager.
  TKZDeferredJobQueue::Remove(&manager.refreshJob);
  manager.Tick(5000000);
  EXPECT_FALSE(manager.IsRefreshQueued()) << "disabled";

  // The job refreshes and then sets the stance from the partners.
  manager.enabled = 1;
  manager.Tick(9000000);
  ASSERT_TRUE(manager.IsRefreshQueued());
  // Placed after the job was queued, so it can become a partner only if the perceiving happens
  // when the job runs.
  TCharacterE* other = PlaceNear(0, 6);
  jobs.Run();
  EXPECT_GE(manager.FindPartner(other), 0);
  EXPECT_EQ(owner->stance, 2) << "a hostile partner: enemy contact";
}

// A sighting shared with the group lasts the resource's forget delay: one
// from a pack that is no number or below 0 is none, one far too long
// saturates.
TEST_F(InteractionManagerTest, AGroupSightingLastsTheSaturatedForgetDelay) {
  struct Sightings {
    // A local class cannot have static data members, so the log is a static inside a function.
    // Record has to reach it without an object, since the service is a plain function.
    static std::vector<std::pair<TKZEntity*, int64_t>>& Log() {
      static std::vector<std::pair<TKZEntity*, int64_t>> log;
      return log;
    }
    static void Record(TKZEntity*, TKZEntity* entity, int64_t duration) {
      Log().emplace_back(entity, duration);
    }
  };
  Sightings::Log().clear();
  // Starts from the installed set, so the fixture's fakes stay in place beside the added service.
  TCInteractionServices services = GetInteractionServices();
  services.groupSighted = &Sightings::Record;
  SetInteractionServices(services);
  TERef group;
  group.Adopt(new TGroupE);
  // The group's id and the owner's groupId are given the same value, so that the two agree on the
  // membership.
  group.As<TGroupE>()->id = 77;
  owner->group = group.Get();
  owner->groupId = 77;
  owner->stateFlags |= TCInteractionManager::kOwnerSharesWithGroup;
  TCharacterE* close = PlaceNear(0, -1);  // inside the omniscient sphere
  std::vector<int64_t> durations;
  // 2.5 seconds become 2500000 microseconds. The float 1e30 lies far beyond the 64-bit range and
  // must be caught before the conversion, which would be undefined for it and for a value that is
  // no number.
  for (const float delay : {2.5f, std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f}) {
    kind.perception.forgetDelay = delay;
    Sightings::Log().clear();
    owner->interactionManager.Refresh();
    // Other entities may be sighted in the same refresh, so only the close character counts; one
    // duration is expected for each delay.
    for (const auto& sighting : Sightings::Log())
      if (sighting.first == close) durations.push_back(sighting.second);
  }
  EXPECT_EQ(durations, (std::vector<int64_t>{2500000, 0, INT64_MAX, 0}));
  // Takes the owner out of the group again before the fixture takes it down.
  owner->group.ReleaseRef();
  owner->groupId = -1;
}

// Without a group-knowledge service the group's own alerts answer: what a
// member with the group flag sees alerts the group, and an entity the group
// is alerted to is perceived at once, even behind the member.
TEST_F(InteractionManagerTest, TheGroupsAlertsAreItsKnowledge) {
  TERef group;
  group.Adopt(new TGroupE);
  auto* own = group.As<TGroupE>();
  own->id = 78;
  owner->group = group.Get();
  owner->groupId = 78;
  owner->stateFlags |= TCInteractionManager::kOwnerSharesWithGroup;
  // The cone reaches 45 degrees to each side. The character 4 m behind is outside it and far
  // outside the omniscient sphere, so group knowledge is the only way to perceive it.
  kind.perception.fieldOfView = 90.0f;
  kind.perception.forgetDelay = 2.0f;
  TCharacterE* ahead = PlaceNear(0, 8);
  TCharacterE* behind = PlaceNear(0, -8);
  owner->interactionManager.Refresh();
  EXPECT_TRUE(IsPartner(ahead));
  EXPECT_TRUE(own->IsAlertedTo(ahead)) << "a sighting alerts the group";
  // Perceive tests against the volume that the refresh above built.
  EXPECT_FALSE(owner->interactionManager.Perceive(behind));
  EXPECT_FALSE(own->IsAlertedTo(behind));
  // No refresh follows: the alert is looked up at the moment of perceiving.
  own->RaiseAlert(behind, 1000000);
  EXPECT_TRUE(owner->interactionManager.Perceive(behind)) << "the group knows it";
  // The alert still stands, so the missing flag alone must hide the character.
  owner->stateFlags &= ~TCInteractionManager::kOwnerSharesWithGroup;
  EXPECT_FALSE(owner->interactionManager.Perceive(behind)) << "only with the group flag";
  own->alerts.clear();
  owner->group.ReleaseRef();
  owner->groupId = -1;
}

TEST_F(InteractionManagerTest, FieldOfViewAndOmniscientSphere) {
  TCharacterE* ahead = PlaceNear(0, 8);
  TCharacterE* behind = PlaceNear(0, -8);
  TCharacterE* beside = PlaceNear(8, 0);
  TCharacterE* close = PlaceNear(0, -1);
  // The expected partners for each field of view. At 180 degrees the character beside lies on the
  // edge of the half space, and its visibility sphere reaches in. At 0 the cone takes nobody,
  // which leaves the omniscient sphere alone.
  const struct {
    float fieldOfView;
    bool ahead, behind, beside, close;
  } cases[] = {
      {90.0f, true, false, false, true},
      {180.0f, true, false, true, true},
      {360.0f, true, true, true, true},
      {0.0f, false, false, false, true},
  };
  for (const auto& c : cases) {
    kind.perception.fieldOfView = c.fieldOfView;
    // The refresh rebuilds the volume from the changed resource, so the same four characters serve
    // all the cases.
    owner->interactionManager.Refresh();
    // Exactly 180 degrees is handled as a half space and not as a cone.
    EXPECT_EQ(owner->interactionManager.volume.halfSpace, c.fieldOfView == 180.0f ? 1 : 0);
    EXPECT_EQ(IsPartner(ahead), c.ahead) << "fov " << c.fieldOfView;
    EXPECT_EQ(IsPartner(behind), c.behind) << "fov " << c.fieldOfView;
    EXPECT_EQ(IsPartner(beside), c.beside) << "fov " << c.fieldOfView;
    EXPECT_EQ(IsPartner(close), c.close) << "fov " << c.fieldOfView << ": the omniscient sphere";
  }
  // Outside the contact sphere nothing is seen.
  owner->contactRadius = 1.0f;
  kind.perception.fieldOfView = 360.0f;
  owner->interactionManager.Refresh();
  EXPECT_FALSE(IsPartner(ahead));
  EXPECT_TRUE(IsPartner(close));
  // A held character is never perceived.
  close->freezeCount = 1;
  owner->interactionManager.Refresh();
  EXPECT_FALSE(IsPartner(close));
}

TEST_F(InteractionManagerTest, TheViewConeWidensByTheAngleASphereSubtends) {
  // Characters 3 to 5 m around the owner with 1 m visibility spheres: the
  // cone takes a sphere whose centre lies within the half angle widened by
  // asin(radius / distance), here worked out with the angles themselves.
  kind.detection.fixedSphereRadius = 1.0f;
  std::vector<TCharacterE*> around;
  for (int32_t dx = -10; dx <= 10; ++dx)
    for (int32_t dz = -10; dz <= 10; ++dz) {
      const int32_t squared = dx * dx + dz * dz;
      // Squared node distances from 36 to 100 are 6 to 10 nodes, so 3 to 5 m. The parity test
      // keeps about half of the nodes, in a chequered pattern, and also works for negative sums,
      // whose remainder is 0 or -1.
      if (squared >= 36 && squared <= 100 && (dx + dz) % 2 == 0) around.push_back(PlaceNear(dx, dz));
    }
  TCInteractionManager& manager = owner->interactionManager;
  int32_t widened = 0;
  // Two cones narrower than a half space and two wider, where the half angle passes 90 degrees.
  for (const float fieldOfView : {30.0f, 90.0f, 200.0f, 300.0f}) {
    kind.perception.fieldOfView = fieldOfView;
    // Perceive is called directly below, without a refresh, so the volume has to be built for each
    // field of view.
    ASSERT_EQ(manager.BuildVolume(), 0);
    // Half the field of view in radians: 90 degrees gives about 0.785, which is 45 degrees.
    const float half = fieldOfView * 3.14159265f / 360.0f;
    for (TCharacterE* other : around) {
      const TEVector3 at = other->worldTransform.position;
      const TEVector3 eye = manager.volume.eyePoint;
      // The added 0.5 is the height of the fixed visibility sphere's centre, so the angle is
      // measured to the sphere and not to the feet.
      const TEVector3 offset = {at.x - eye.x, at.y + 0.5f - eye.y, at.z - eye.z};
      const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
      // The look direction is +z with length 1, so z over the distance is the cosine of the angle.
      const float angle = std::acos(offset.z / distance);
      // At 3 m a sphere of 1 m widens the cone by about 0.34 radians, or 19.5 degrees. The
      // distances stay well above the radius, so the argument stays below 1.
      const float widening = std::asin(1.0f / distance);
      if (std::fabs(angle - (half + widening)) < 1e-3f) continue;  // too close to call in floats
      const bool inside = angle <= half + widening;
      // Counts the characters whose centre lies outside the plain cone but which are still seen.
      // Without any of these the test would also pass for a cone that is not widened.
      widened += inside && angle > half;
      EXPECT_EQ(manager.Perceive(other), inside) << "fov " << fieldOfView << " at " << at.x << ", " << at.z;
    }
  }
  EXPECT_GT(widened, 0) << "some are seen only through the widening";
}

TEST_F(InteractionManagerTest, ReducedOmniscientSphereForMarkedMinions) {
  // No cone at all, so the omniscient sphere alone decides.
  kind.perception.fieldOfView = 0.0f;
  kind.perception.omniscientRadius = 2.0f;
  TCharacterE* near = PlaceNear(0, -2);
  TCInteractionManager& manager = owner->interactionManager;
  ASSERT_EQ(manager.BuildVolume(), 0);
  const float apart = Distance3(manager.volume.omniscientCentre,
                                TEVector3{near->worldTransform.position.x, near->worldTransform.position.y + 0.5f,
                                          near->worldTransform.position.z});
  // Two spheres touch when their centres are no farther apart than the sum of their radii, here 2
  // and 0.25. This makes sure that the later refusal comes from the reduced sphere.
  ASSERT_LT(apart, 2.0f + 0.25f) << "within the full sphere";
  EXPECT_TRUE(manager.Perceive(near));
  FakeWorldServices::reduced = true;
  // Written into the finished volume, so the next call uses it without another build. At 0.1 m the
  // character 1 m away is out of reach; at 2 m it is back inside.
  manager.volume.reducedRadius = 0.1f;
  EXPECT_FALSE(manager.Perceive(near)) << "hostile: must enter the reduced sphere";
  manager.volume.reducedRadius = 2.0f;
  EXPECT_TRUE(manager.Perceive(near));
}

TEST_F(InteractionManagerTest, ObjectsNeedLineOfSightCores) {
  // Lets objects be candidates at all; the last step turns this off again.
  kind.perception.detectCharactersOnly = 0;
  kind.perception.lineOfSightMode = 2;
  OfferingObject* object = PlaceObject(Ahead(4.0f), {7});
  owner->interactionManager.Refresh();
  EXPECT_FALSE(IsPartner(object)) << "no cores: never seen in the cone";
  FakeWorldServices::objectCores = {{0.0f, 0.5f, 0.0f}};
  owner->interactionManager.Refresh();
  EXPECT_TRUE(IsPartner(object));
  EXPECT_EQ(FakeWorldServices::lastFlag, 1) << "mode 2 casts with flag 1";
  FakeWorldServices::objectHasRecord = false;
  owner->interactionManager.Refresh();
  EXPECT_FALSE(IsPartner(object)) << "without a record: blocked";
  kind.perception.detectCharactersOnly = 1;
  // The record is back, so the restriction to characters is what must exclude the object.
  FakeWorldServices::objectHasRecord = true;
  owner->interactionManager.Refresh();
  EXPECT_FALSE(IsPartner(object)) << "characters only";
}

TEST_F(InteractionManagerTest, CharactersBehindBlockersUnlessSeenThrough) {
  kind.perception.lineOfSightMode = 1;
  TCharacterE* ahead = PlaceNear(0, 8);
  // It stands 10 m ahead, beyond the candidate at 4 m. The fake cast ignores distance and reports
  // it as the blocker all the same.
  TCharacterE* wall = PlaceNear(0, 20);  // hostile: no sides
  FakeWorldServices::blocker = wall;
  kind.perception.seeThrough.hostile = 0;
  owner->interactionManager.Refresh();
  EXPECT_FALSE(IsPartner(ahead));
  EXPECT_EQ(FakeWorldServices::lastFlag, 1);
  // The blocker is the same; now the filter handed to the cast lets the ray pass through it.
  kind.perception.seeThrough.hostile = 1;
  owner->interactionManager.Refresh();
  EXPECT_TRUE(IsPartner(ahead)) << "seen through a hostile character";
  // The candidate as the first blocker is visible.
  kind.perception.seeThrough.hostile = 0;
  // The ray ends on the candidate itself, which must not count as something in the way.
  FakeWorldServices::blocker = ahead;
  owner->interactionManager.Refresh();
  EXPECT_TRUE(IsPartner(ahead));
}

// A simulation thread refreshes under its world's heap, which goes before
// the thread ends: the offer list the thread keeps between refreshes must
// not hold a block of it, or the list's end frees into a heap that is gone.
TEST_F(InteractionManagerTest, TheThreadsOfferListTakesNothingFromTheWorldsHeap) {
  kind.perception.detectCharactersOnly = 0;
  kind.perception.lineOfSightMode = 0;
  // The offers give the thread's list something to store during the refresh.
  OfferingObject* object = PlaceObject(Ahead(4.0f), {7, 8, 9});
  bool partnered = false;
  std::thread simulation([&] {
    // A failed assertion leaves just this lambda. The flag then stays false, so the check after
    // the join fails as well.
    ASSERT_TRUE(AllocThreadHeapSlot());
    TEDLHeap worldHeap;
    ASSERT_EQ(worldHeap.CreateDefault(), S_OK);
    {
      // While this scope lasts, the thread's allocations come from the world heap, as they do in a
      // simulation. The scope ends before the heap does, and both are gone before the thread's own
      // lists are destroyed.
      TEHeapScopeGuard scope(&worldHeap);
      owner->interactionManager.Refresh();
      partnered = IsPartner(object);
      // The partner entries were made under this heap, so they are cleared while it is still the
      // current one.
      owner->interactionManager.Clear();
    }
  });
  // The join makes the flag written by the thread readable here.
  simulation.join();
  EXPECT_TRUE(partnered) << "the object's offers went through the thread's list";
}

TEST_F(InteractionManagerTest, CharactersAreMeasuredByTheirLiveCollider) {
  // No main collider shape: the character's visibility sphere, and the core
  // the rays aim at, come from the spheres on its bones alone.
  kind.colliderSettings.mode = 2;
  // Mode 0 takes the sphere from the collider, in place of the fixed sphere that SetUp chose.
  kind.detection.visibilityVolumeMode = 0;
  kind.detection.coreGenerationMode = 0;
  kind.perception.lineOfSightMode = 1;
  kind.perception.fieldOfView = 90.0f;
  TCharacterE* ahead = PlaceNear(0, 8);
  owner->interactionManager.Refresh();
  EXPECT_FALSE(IsPartner(ahead)) << "without a collider sphere it has no visibility sphere";

  auto* sphere = new TCDynamicColliderR;
  sphere->radius = 0.5f;
  kind.colliderSettings.dynamicColliders.Add(sphere);
  sphere->Release();
  // Ties the collider sphere to bone 0, for which a pose matrix has to exist.
  ahead->mixer.colliderBoneIndices.Add(0);
  ahead->mixer.poseMatrices.SetCount(1);
  TEMatrix4x4* pose = ahead->mixer.poseMatrices.GetMatrices();
  pose[0] = TEMatrix4x4{};
  for (int32_t i = 0; i < 4; ++i) pose[0].m[i][i] = 1.0f;
  // An identity pose with 1.5 m of upward translation, which the matrix keeps in its fourth row.
  // The sphere's centre therefore lies 1.5 m above the character's position.
  pose[0].m[3][1] = 1.5f;
  // The refresh above may already have cast rays, and exactly one is expected from the next.
  FakeWorldServices::casts = 0;
  owner->interactionManager.Refresh();
  EXPECT_TRUE(IsPartner(ahead));
  ASSERT_EQ(FakeWorldServices::casts, 1);
  const TEVector3 at = ahead->worldTransform.position;
  EXPECT_NEAR(FakeWorldServices::lastRayEnd.x, at.x, 1e-4f);
  // For this sphere the aim is 1.5 + 0.4 * 0.5 = 1.7 m above the position.
  EXPECT_NEAR(FakeWorldServices::lastRayEnd.y, at.y + 1.5f + 0.4f * 0.5f, 1e-4f) << "raised 0.4 of its radius";
  EXPECT_NEAR(FakeWorldServices::lastRayEnd.z, at.z, 1e-4f);
}

TEST_F(InteractionManagerTest, OnlyCandidatesInsideTheVolumeAreAskedForOffers) {
  kind.perception.detectCharactersOnly = 0;
  kind.perception.fieldOfView = 90.0f;
  kind.perception.lineOfSightMode = 2;
  FakeWorldServices::objectCores = {{0.0f, 0.0f, 0.0f}};
  OfferingObject* ahead = PlaceObject(Ahead(3.0f), {5});
  OfferingObject* behind = PlaceObject(Ahead(-3.0f), {5});
  // 0.2 m behind the owner: outside the cone, inside the omniscient sphere.
  OfferingObject* near = PlaceObject(Ahead(-0.2f), {5});
  OfferingObject* silent = PlaceObject(Ahead(4.0f), {});
  FakeWorldServices::casts = 0;
  owner->interactionManager.Refresh();
  EXPECT_TRUE(IsPartner(ahead));
  EXPECT_TRUE(IsPartner(near)) << "the omniscient sphere";
  EXPECT_FALSE(IsPartner(behind));
  EXPECT_EQ(ahead->asked, 1);
  EXPECT_EQ(near->asked, 1);
  EXPECT_EQ(behind->asked, 0) << "outside the cone and the spheres: never asked";
  EXPECT_EQ(silent->asked, 1);
  // The one ray belongs to the object ahead. The near one is taken by the omniscient sphere
  // without a ray, the one behind never gets that far, and the silent one drops out after it was
  // asked.
  EXPECT_EQ(FakeWorldServices::casts, 1) << "a candidate offering nothing casts no ray";
}

TEST_F(InteractionManagerTest, EveryOfferIsAPartnerEntry) {
  kind.perception.detectCharactersOnly = 0;
  FakeWorldServices::objectCores = {{0.0f, 0.0f, 0.0f}};
  OfferingObject* object = PlaceObject(Ahead(3.0f), {5, 6});
  PlaceObject(Ahead(3.5f), {});
  TCInteractionManager& manager = owner->interactionManager;
  // Taken before the refresh, so the counts below measure just what the partner entries add.
  const int32_t heldBefore = object->GetRefCount();
  manager.Refresh();
  EXPECT_EQ(object->GetRefCount(), heldBefore + 2) << "each entry holds the entity";
  // The owner perceives itself and may offer itself something: only the
  // object's entries count here.
  std::vector<int32_t> offered;
  for (const auto& partner : manager.partners)
    if (partner.entity.Get() == object) offered.push_back(partner.interaction);
  EXPECT_EQ(offered, (std::vector<int32_t>{5, 6})) << "an object offering nothing is no partner";
  const int32_t last = manager.FindPartner(object);
  // Two entries for one object put the last of them at index 1 or later.
  ASSERT_GE(last, 1);
  EXPECT_EQ(manager.partners[static_cast<size_t>(last)].interaction, 6) << "searched from the last entry";
  manager.Clear();
  EXPECT_TRUE(manager.partners.empty());
  EXPECT_EQ(object->GetRefCount(), heldBefore) << "the partner references are released";
}

TEST_F(InteractionManagerTest, DeathClearsThePartners) {
  TCharacterE* enemy = PlaceNear(0, 3);
  owner->interactionManager.Refresh();
  ASSERT_TRUE(IsPartner(enemy));
  // Any value other than 0 would do; it shows that death resets the time along with the list.
  owner->interactionManager.lastRefreshTime = 123;
  owner->Die(nullptr, 0, false, false, nullptr);
  EXPECT_TRUE(owner->interactionManager.partners.empty());
  EXPECT_EQ(owner->interactionManager.lastRefreshTime, 0);
}

// For each type its interaction behaviours use, the owner keeps the nearest
// partner component offering it; a behaviour flagged 0x2 takes none, and a
// component another behaviour has taken is not handed out.
TEST_F(InteractionManagerTest, EachBehaviourTypeGetsTheNearestComponentWhileItIsFree) {
  kind.perception.detectCharactersOnly = 0;
  FakeWorldServices::objectCores = {{0.0f, 0.0f, 0.0f}};
  OfferingObject* nearer = PlaceObject(Ahead(2.0f), {42});
  OfferingObject* farther = PlaceObject(Ahead(3.0f), {42});
  TERef components[2];
  // The farther object comes first, so a search that simply kept the first component it met would
  // return the wrong one. The nearer object's component is therefore at index 1.
  OfferingObject* holders[2] = {farther, nearer};
  for (int i = 0; i < 2; ++i) {
    components[i].Adopt(new TCharacterInteractionCE);
    components[i].As<TCharacterInteractionCE>()->hasInteraction = 1;
    holders[i]->AddComponent(components[i].As<TKZEComponentE>());
  }
  TERef behaviors[2];
  for (int i = 0; i < 2; ++i) {
    behaviors[i].Adopt(new InteractionStandIn);
    // The two behaviours ask for types 7 and 8; the second is flagged below, so type 8 is never
    // reported.
    behaviors[i].As<InteractionStandIn>()->interactionType = 7 + i;
    owner->behaviorManager.AddBehavior(behaviors[i].As<TCBehavior>());
  }
  behaviors[1].As<InteractionStandIn>()->flagWord = 0x2;
  TCInteractionManager& manager = owner->interactionManager;
  SetInteractionTypesLookup(&StandInTypes);
  manager.Refresh();
  // The lookup is needed only during the refresh. The queries below answer from what the manager
  // kept.
  SetInteractionTypesLookup(nullptr);

  InteractionMatch match;
  // No behaviour asks for type 0, so there is nothing to find.
  EXPECT_FALSE(manager.GetNearestPartnerFor(&match, 0));
  EXPECT_FALSE(manager.GetNearestPartnerFor(&match, 8)) << "flagged 0x2";
  ASSERT_TRUE(manager.GetNearestPartnerFor(&match, 7));
  auto* near = components[1].As<TCharacterInteractionCE>();
  EXPECT_EQ(match.component.Get(), near);
  // The record points into the component and is no copy, so it must not be used after the
  // component is gone.
  EXPECT_EQ(match.record, &near->interaction);
  // Marks the component as taken by a behaviour. No refresh follows, so the check happens at the
  // moment of asking.
  near->currentBehavior = behaviors[0];
  EXPECT_FALSE(manager.GetNearestPartnerFor(&match, 7)) << "taken";
  // A failed search also empties the match left by the earlier successful one.
  EXPECT_EQ(match.component.Get(), nullptr);
  near->currentBehavior = nullptr;
  EXPECT_TRUE(manager.GetNearestPartnerFor(&match, 7));
  // The match holds a reference to the component, which is dropped before the objects are taken
  // apart.
  match.Release();

  manager.Clear();
  owner->behaviorManager.Clear();
  owner->behaviorManager.character = owner;  // Clear forgets its character
  // The components were added by hand and are removed from their objects while both still exist.
  for (int i = 0; i < 2; ++i) holders[i]->RemoveComponent(components[i].As<TKZEComponentE>());
}

// --- Offers ---------------------------------------------------------------------------------

TEST_F(InteractionManagerTest, WhatACharacterOffers) {
  TCharacterE* other = PlaceNear(0, 3);
  TEIntList list;
  ASSERT_EQ(other->ListInteractionsFor(owner, &list), 0);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetAt(0), 4) << "hostile, no attach point";
  // Offers are appended, so the list is emptied before the same character is asked again.
  list.SetCount(0);
  other->stateFlags |= 0x200;
  other->ListInteractionsFor(owner, &list);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetAt(0), 41);

  // A dead player's character offers nothing; held characters refuse.
  TEIntList none;
  other->dead = 1;
  other->stateFlags |= 0x80;
  // Offering nothing is still a success: the answer is 0 with an empty list, unlike the -1 of a
  // refusal.
  EXPECT_EQ(other->ListInteractionsFor(owner, &none), 0);
  EXPECT_EQ(none.GetCount(), 0);
  // The character is still dead here, so being held must take precedence over the empty answer.
  other->freezeCount = 1;
  EXPECT_EQ(other->ListInteractionsFor(owner, &none), -1);
}

}  // namespace
