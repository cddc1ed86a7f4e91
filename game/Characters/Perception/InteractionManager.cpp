/*
 * Finds the entities a character perceives and can interact with, and keeps the nearest partner
 * for each interaction type its behaviours want. Tick queues a deferred job when a refresh is due;
 * the job's Refresh builds the perception volume, visits the octree within the contact sphere and
 * hands the entities to AddOffering. There LookAs makes the geometric tests, the candidate lists
 * its offers, and Conclude casts the rays and alerts the owner's group. The volume has to be built
 * before candidates are looked at, since the sphere and cone tests read it.
 */
#include "game/Characters/Core/InteractionManager.h"

#include <algorithm>
#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/Memory/EHeap.h"
#include "base/Object/EList.h"
#include "base/System/EHooks.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Resources/CharacterSubResources.h"
#include "game/Entity/LocalEntity.h"
#include "game/Objects/Objects.h"
#include "game/Settings/System/MinionSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"
#include "render/Geometry/REGeometry.h"

namespace {

constexpr uint32_t kItemClassId = 0x462000;   // TItemE
constexpr uint32_t kBlockClassId = 0x461030;  // TBlockE
// This id and the food id are matched against the knowledge sphere's switches in LookAs; they do
// not decide an entity's kind.
constexpr uint32_t kBeerItemClassId = 0x462042;
constexpr uint32_t kFoodItemClassId = 0x462116;
constexpr uint32_t kEntityIgnored = 0x100000;

// Optional hooks shared by all managers; each is checked before it is called, and an unset one has
// a fixed outcome. Without blockSphere blocks go unseen, without objectLineOfSight other entities
// in the view cone stay hidden, and without rayCast a core counts as visible. The group hooks fall
// back to the group's own alert methods, and without usesReducedSphere the full omniscient sphere
// applies.
TCInteractionServices gServices;

// The offer list refreshes on this thread share.
thread_local TEIntList tOffers;
// True while a refresh on this thread fills tOffers. A refresh started inside that one sees it and
// uses a list of its own, so the outer visit's offers are not overwritten.
thread_local bool tOffersLent = false;

// The thread's offer list, lent for one refresh. It outlives every world the
// thread steps, so its storage comes from the runtime heap (a block grows in
// the heap it came from), not from the world's heap, which is gone before the
// thread's lists are destroyed.
TEIntList& LendThreadOffers() {
  if (tOffers.GetCapacity() == 0) {
    TEHeapScopeGuard runtimeHeap(nullptr);
    tOffers.Grow();
  }
  tOffersLent = true;
  return tOffers;
}

float Dot3(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Kept inline: it runs several times for every candidate of a refresh.
inline float Distance2(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// The kind decides which calls list a candidate's offers, how its sphere is measured and which
// filters it meets.
enum CandidateKind { kNotPerceivable, kCharacter, kItem, kObject, kBlock };

// The kind of an entity that is not a character.
CandidateKind KindOfOther(TLocalEntity* entity) {
  // The first match wins, so an entity that answers to more than one of these ids takes the
  // earlier kind.
  if (entity->IsKindOf(kItemClassId)) return kItem;
  if (entity->IsKindOf(TObjectE::kClassId)) return kObject;
  if (entity->IsKindOf(kBlockClassId)) return kBlock;
  return kNotPerceivable;
}

CandidateKind KindOf(TLocalEntity* entity) { return entity->IsCharacter() ? kCharacter : KindOfOther(entity); }

// The bounding sphere of the character's live collider bone spheres, in its
// own frame; false without any. A resource without dynamic colliders has
// none, which spares the collider's own lookups.
bool LiveColliderSphere(TCharacterE* character, const TCharacterR* resource, Sphere* out) {
  return resource->colliderSettings.dynamicColliders.GetCount() > 0 &&
         character->collider.GetBoundingSphere(out, 0, false);
}

// A point of the entity's model space in the world: rotated, then moved.
TEVector3 ToWorld(TKZLocalEntity* entity, const TEVector3& local) {
  // No scale is applied here, so the local point must already be scaled; CandidateSphere gets it
  // that way by passing the character's scale to the detection settings.
  const TKZTransform& transform = entity->GetWorldTransform();
  TEVector3 out;
  QuaternionRotateVector(transform.rotation, local, &out);
  return {out.x + transform.position.x, out.y + transform.position.y, out.z + transform.position.z};
}

TEMatrix4x4 WorldMatrix(TKZLocalEntity* entity) {
  const TKZTransform& transform = entity->GetWorldTransform();
  TEMatrix4x4 world;
  MatrixFromQuaternionTranslation(transform.rotation, transform.position, &world);
  return world;
}

// The green minions' reduction of the omniscient sphere (1.0 without the
// system pack).
float OmniscientReduction(const TCharacterR* resource) {
  // Each link may be missing: a null manager stays null through the dynamic_cast and the chain
  // ends at 1.0. The value is a factor, not an amount taken off: 0.25 on a radius of 8 leaves 2.
  TELibrary* library = resource ? resource->GetLibrary() : nullptr;
  auto* manager = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  return pack ? pack->GetMinionSettings().greenSpecials.omniscientSphereReduction : 1.0f;
}

// Spheres that just meet count as touching: radii 2 and 3 at distance 5 compare 25 <= 25.
bool SpheresTouch(const TEVector3& a, float ra, const TEVector3& b, float rb) {
  const float sum = ra + rb;
  return Distance2(a, b) <= sum * sum;
}

struct PassThrough {
  TCharacterE* observer;
  const TCPerceptionSeeThroughR* switches;
};

// Called back by the ray cast for an entity in its path. The user pointer leads to a local of
// AnyCoreVisible, so it must not be kept after the cast returns.
bool CanPassThrough(TKZEntity* entity, void* user) {
  auto* state = static_cast<PassThrough*>(user);
  return TCPerceptionR::CanSeeThrough(entity, state->observer, *state->switches);
}

}  // namespace

// While it lives, the manager's refresh: the owner's resource and group
// are looked up once for all candidates. A refresh inside another keeps
// and restores the outer one's.
struct TCInteractionManager::RefreshScope {
  // The initialisers save the manager's current values before the body overwrites them, which is
  // what lets the destructor bring back an outer refresh's cache.
  explicit RefreshScope(TCInteractionManager* refreshing)
      : manager(refreshing),
        was(refreshing->refreshing_),
        resource(refreshing->refreshResource_),
        group(refreshing->refreshGroup_) {
    manager->refreshResource_ = manager->owner->GetCharacterResource();
    manager->refreshGroup_ = manager->owner->GetGroup();
    manager->refreshing_ = true;
  }
  ~RefreshScope() {
    manager->refreshing_ = was;
    manager->refreshResource_ = resource;
    manager->refreshGroup_ = group;
  }
  // A copy would restore the saved values a second time, possibly in the middle of another
  // refresh.
  RefreshScope(const RefreshScope&) = delete;
  RefreshScope& operator=(const RefreshScope&) = delete;

  TCInteractionManager* manager;
  bool was;
  TCharacterR* resource;
  TGroupE* group;
};

// Inside a refresh this returns the pointer looked up once by RefreshScope, which may be null;
// outside it asks the owner each time, so the owner must be set.
TCharacterR* TCInteractionManager::OwnerResource() const {
  return refreshing_ ? refreshResource_ : owner->GetCharacterResource();
}

TGroupE* TCInteractionManager::OwnerGroup() const { return refreshing_ ? refreshGroup_ : owner->GetGroup(); }

// AddCandidate with the candidate's kind and the caller's list for its
// offers (a refresh passes one list for its whole visit).
void TCInteractionManager::AddOffering(TLocalEntity* candidate, int32_t kind, TEIntList* offered) {
  if (!(candidate->flags & TKZEntity::kFlagActive) || (candidate->flags & kEntityIgnored)) return;
  // The volume's tests cast no ray and record nothing: a candidate they
  // rule out is spared its offers. The rays and the sightings still follow
  // the offers, candidate by candidate.
  const Glance glance = LookAs(candidate, kind);
  if (glance.sight == Sight::kUnseen) return;
  // The list is shared by the whole visit, so without this the previous candidate's offers would
  // be recorded for this one.
  offered->SetCount(0);
  if (kind == kCharacter)
    static_cast<TCharacterE*>(candidate)->ListInteractionsFor(owner, offered);
  else {
    candidate->ListInteractions(offered);
    // Their character-interaction components offer themselves too (code 42).
    candidate->ListCharacterInteractions(owner, offered);
  }
  // A candidate with nothing to offer stops here, before Conclude, so it costs no ray and raises
  // no group alert.
  if (offered->GetCount() == 0) return;
  if (!Conclude(candidate, glance)) return;
  // One partner entry is stored per offer: a candidate with three interactions appears three times
  // in the list.
  for (int32_t index = 0; index < offered->GetCount(); ++index) {
    Partner partner;
    partner.entity = candidate;
    partner.interaction = offered->GetAt(index);
    partners.push_back(std::move(partner));
  }
}

void SetInteractionServices(const TCInteractionServices& services) { gServices = services; }
VT_HOOK("SetInteractionServices", IsSetRecord(gServices))
const TCInteractionServices& GetInteractionServices() { return gServices; }

TCInteractionManager::TCInteractionManager() {
  // The job carries a pointer to this manager, so the manager has to stay at the same address
  // while the job is queued.
  refreshJob.cost = kJobKind;
  refreshJob.callback = &RunRefreshJob;
  refreshJob.argument = this;
}

TCInteractionManager::~TCInteractionManager() {
  Clear();
  // The queue refers to a member of this object; a job left behind would run on a destroyed
  // manager.
  TKZDeferredJobQueue::Remove(&refreshJob);
}

// Only the pointers change: partners and volume of an earlier binding stay until Clear or a
// refresh. The world given here is used for queueing, while Refresh visits the world the owner
// reports.
void TCInteractionManager::Bind(TCharacterE* character, TKZWorld* newWorld) {
  owner = character;
  world = newWorld;
}

void TCInteractionManager::Tick(int64_t now) {
  // The comparison is strict: with a last refresh at 1000 and an interval of 500, time 1500 is too
  // early and 1501 is due.
  if (!enabled || now <= lastRefreshTime + refreshInterval) return;
  // The time is taken even when no job is added, so a tick that finds one still queued waits a
  // full interval before trying again.
  lastRefreshTime = now;
  if (world && !IsRefreshQueued()) world->GetDeferredJobs().Add(&refreshJob);
}

void TCInteractionManager::RunRefreshJob(void* argument) {
  auto* manager = static_cast<TCInteractionManager*>(argument);
  manager->Refresh();
  if (manager->owner) manager->owner->UpdateEnemySpotted();
}

// Zeroing the time makes the next refresh due as soon as the clock passes the interval, which is
// why Refresh saves the time around this call.
void TCInteractionManager::Clear() {
  partners.clear();
  lastRefreshTime = 0;
  volume = Volume{};
  nearestPartners.clear();
}

int32_t TCInteractionManager::FindPartner(const TKZEntity* entity) const {
  // Searches from the back, so for an entity with several offers the index is that of its last
  // entry.
  for (int32_t index = static_cast<int32_t>(partners.size()) - 1; index >= 0; --index)
    if (partners[static_cast<size_t>(index)].entity.Get() == entity) return index;
  return -1;
}

bool TCInteractionManager::GetNearestPartnerFor(InteractionMatch* out, int32_t type) {
  // The old match is released before any check, so a failed call never leaves the caller with a
  // stale partner.
  if (out) out->Release();
  if (type == 0 || !out) return false;
  for (const NearestEntry& entry : nearestPartners) {
    if (entry.type != type) continue;
    // A component another interaction behaviour has taken is not handed out.
    const auto* component = entry.component.As<TCharacterInteractionCE>();
    // Only one entry is kept per type, so a taken component ends the search with false; the next
    // nearest partner is not tried.
    if (component && component->currentBehavior) return false;
    out->component = entry.component.Get();
    out->record = entry.record;
    return true;
  }
  return false;
}

float TCInteractionManager::GetContactRadius() const {
  if (!owner) return 0.0f;
  // Exactly -1 means the character has no radius of its own and the resource's value applies.
  // Another value, zero included, overrides the resource.
  if (owner->contactRadius != -1.0f) return owner->contactRadius;
  const TCharacterR* resource = owner->GetCharacterResource();
  return resource ? resource->contactRadius : 0.0f;
}

// Rebuilds partners and nearest partners from nothing. If the volume cannot be built the visit is
// skipped and both lists end up empty; without a world the partners are left alone.
void TCInteractionManager::Refresh() {
  TKZWorld* ownerWorld = owner ? owner->GetEntityWorld() : nullptr;
  if (ownerWorld) {
    // The refresh keeps its schedule: clearing the time here would let the
    // next tick queue another refresh at once, every tick.
    const int64_t scheduled = lastRefreshTime;
    Clear();
    lastRefreshTime = scheduled;
    if (BuildVolume() >= 0) {
      const RefreshScope scope(this);
      // One offer list for the whole visit: the thread's, kept between
      // refreshes, or its own for a refresh made inside another.
      TEIntList own;
      const bool lent = !tOffersLent;
      struct Visit {
        TCInteractionManager* manager;
        TEIntList* offered;
      } visit{this, lent ? &LendThreadOffers() : &own};
      TKZEOctreeHandler handler;
      handler.user = &visit;
      // The handler takes a plain function pointer, so the lambda captures nothing and reaches the
      // manager and offer list through the user pointer. Both live on this stack frame or in the
      // thread, and outlast the visit.
      handler.callback = [](TKZLocalEntity* entity, void* user, bool*) {
        auto* state = static_cast<Visit*>(user);
        // Characters (most candidates) are told by one call.
        if (entity->IsCharacter())
          state->manager->AddOffering(static_cast<TCharacterE*>(entity), kCharacter, state->offered);
        else if (entity->IsKindOf(TLocalEntity::kClassId))
          state->manager->AddOffering(static_cast<TLocalEntity*>(entity),
                                      KindOfOther(static_cast<TLocalEntity*>(entity)), state->offered);
      };
      ownerWorld->GetEntityManager().GetEntityOctree().VisitSphere(
          TRESphere{volume.ownerPosition, volume.contactRadius}, handler);
      if (lent) tOffersLent = false;
    }
  }
  // Runs on every path, because entries found by an earlier refresh must not outlive it, even when
  // the owner is gone.
  RebuildNearestPartners();
}

// Returns 0 when the volume is complete and -1 when the resource, the omniscient sphere, the eye
// or a usable look direction is missing. A failure can leave the volume half filled, so the caller
// must not test candidates against it.
int32_t TCInteractionManager::BuildVolume() {
  TCharacterR* resource = owner ? owner->GetCharacterResource() : nullptr;
  if (!resource) return -1;
  TCPerceptionR& perception = resource->perception;
  volume.ownerPosition = owner->GetWorldTransform().position;
  volume.contactRadius = GetContactRadius();
  const float scale = owner->GetScale();
  const TEMatrix4x4 world = WorldMatrix(owner);

  Sphere omniscient{};
  if (perception.GetOmniscientSphere(resource, scale, volume.contactRadius, &omniscient) < 0) return -1;
  TransformPoint(world, omniscient.centre, &volume.omniscientCentre);
  volume.omniscientRadius = omniscient.radius;
  volume.reducedRadius = omniscient.radius * OmniscientReduction(resource);
  // A negative setting becomes 0, which LookAs takes as no knowledge sphere.
  volume.knowledgeRadius = perception.knowledgeSphere.radius > 0.0f ? perception.knowledgeSphere.radius : 0.0f;

  // The setting is the full angle in degrees: 90 gives about 1.571 radians here and a half angle
  // of about 0.785.
  volume.fieldOfView = perception.fieldOfView * 2.0f * kPi / 360.0f;
  float half = volume.fieldOfView * 0.5f;
  // A half angle above pi has no meaning for a cone; clamped, a setting over 360 degrees sees in
  // all directions.
  half = half < 0.0f ? 0.0f : (half > kPi ? kPi : half);
  volume.halfAngle = half;
  // A field of 180 degrees makes the cone a flat half space, which InViewCone can settle with one
  // dot product. The tolerance absorbs rounding in the conversion from degrees.
  volume.halfSpace = std::fabs(half - kPi * 0.5f) <= 0.001f ? 1 : 0;
  volume.cosHalfAngle = std::cos(half);
  volume.sinHalfAngle = std::sin(half);

  // Every station perceives alike in a network game: the cheap eye point
  // depends on what this station's players see, so it is kept for single
  // station games.
  const int32_t kind =
      perception.cheapPerception.UsesCheapMode(owner->visibilityState, IsNetworkGame())
          ? TCPerceptionR::kEyeCheap
          : TCPerceptionR::kEyeFull;
  TEVector3 eye;
  TEVector3 direction;
  if (perception.GetEyeAndLookDirection(kind, &owner->mixer, scale, &eye, &direction) < 0) return -1;
  // The direction is turned into world space as the difference of two transformed points, which
  // cancels the translation of the matrix.
  const TEVector3 ahead = {eye.x + direction.x, eye.y + direction.y, eye.z + direction.z};
  TEVector3 worldAhead;
  TransformPoint(world, eye, &volume.eyePoint);
  TransformPoint(world, ahead, &worldAhead);
  NormalizeVector3Into(
      {worldAhead.x - volume.eyePoint.x, worldAhead.y - volume.eyePoint.y, worldAhead.z - volume.eyePoint.z},
      &volume.lookDirection);
  // A zero or broken look direction cannot be normalised, and the cone test needs a unit vector to
  // compare against cosines.
  return IsUnitVector3(volume.lookDirection) ? 0 : -1;
}

// Tests one candidate outside the octree visit, against the volume as the last BuildVolume left
// it, and appends its offers to the existing partners.
void TCInteractionManager::AddCandidate(TLocalEntity* candidate) {
  if (!candidate) return;
  TEIntList offered;
  AddOffering(candidate, KindOf(candidate), &offered);
}

namespace {
TInteractionTypesLookup g_interactionTypes = nullptr;
}  // namespace

void SetInteractionTypesLookup(TInteractionTypesLookup lookup) { g_interactionTypes = lookup; }

void TCInteractionManager::RebuildNearestPartners() {
  nearestPartners.clear();
  if (!owner) return;
  TCBehaviorManager& behaviors = owner->behaviorManager;
  if (!g_interactionTypes) return;
  for (int32_t index = 0; index < behaviors.behaviors.GetCount(); ++index) {
    TEObject* object = behaviors.behaviors.GetItem(index);
    if (!object || !object->IsKindOf(kInteractionBehaviorClassId)) continue;
    TEIntList wanted;
    g_interactionTypes(static_cast<TCBehavior*>(object), &wanted);
    for (int32_t w = 0; w < wanted.GetCount(); ++w) {
      const int32_t type = wanted.GetAt(w);
      if (type == 0) continue;
      bool listed = false;
      // Two behaviours may want the same type; the second is skipped, so a type has at most one
      // entry.
      for (const NearestEntry& entry : nearestPartners) listed = listed || entry.type == type;
      if (listed) continue;
      TEIntList types;
      types.Add(type);
      TInteractionQuery query;
      query.asking = owner;
      query.interactions = &types;
      NearestEntry best;
      float bestScore = 0.0f;
      bool found = false;
      for (const Partner& partner : partners) {
        TEObject* entity = partner.entity.Get();
        if (!entity || !entity->IsKindOf(TLocalEntity::kClassId)) continue;
        auto* local = static_cast<TLocalEntity*>(entity);
        InteractionMatch match;
        if (local->FindCharacterInteraction(&query, &match) < 0 || !match.component.Get() || !match.record) continue;
        // The negated squared distance makes the nearest partner the highest score: at distances 3
        // and 5 the scores are -9 and -25, and -9 wins.
        const float score = -DistanceSquared3(local->GetWorldTransform().position, volume.ownerPosition);
        // On a tie the earlier partner stays. This also skips the repeated entries of an entity
        // with several offers, which score the same.
        if (found && score <= bestScore) continue;
        found = true;
        bestScore = score;
        best.type = type;
        best.component = match.component.Get();
        best.record = match.record;
      }
      if (found) nearestPartners.push_back(std::move(best));
    }
  }
}

// Gives the candidate's sphere in the world; false means it cannot be measured and goes unseen.
// The local sphere is written only for characters, whose line of sight cores are later built from
// it.
bool TCInteractionManager::CandidateSphere(TLocalEntity* candidate, int32_t kind, TEVector3* centre, float* radius,
                                           Sphere* local) const {
  switch (kind) {
    case kCharacter: {
      auto* character = static_cast<TCharacterE*>(candidate);
      TCharacterR* resource = character->GetCharacterResource();
      if (!resource) return false;
      // The live collider's bone spheres widen the sphere the settings give.
      Sphere collider{};
      const bool hasCollider = LiveColliderSphere(character, resource, &collider);
      Sphere sphere{};
      if (resource->detection.GetVisibilitySphere(resource, hasCollider ? &collider : nullptr, character->GetScale(),
                                                  &sphere) < 0)
        return false;
      *local = sphere;
      *centre = ToWorld(character, sphere.centre);
      *radius = sphere.radius;
      return true;
    }
    case kBlock:
      return gServices.blockSphere && gServices.blockSphere(candidate, centre, radius) >= 0;
    // Items and objects are treated as points at their position, so they must themselves lie
    // inside a sphere or the cone.
    case kItem:
    case kObject:
      *centre = candidate->GetWorldTransform().position;
      *radius = 0.0f;
      return true;
    default:
      return false;
  }
}

// True when any part of the sphere lies in the view cone, seen from the eye point. It needs a unit
// look direction and the sines and cosines prepared by BuildVolume.
bool TCInteractionManager::InViewCone(const TEVector3& centre, float radius) const {
  const TEVector3 offset = {centre.x - volume.eyePoint.x, centre.y - volume.eyePoint.y,
                            centre.z - volume.eyePoint.z};
  const float along = Dot3(offset, volume.lookDirection);
  if (volume.halfSpace) return along >= -radius;
  if (radius >= 0.0f) {
    // The comparison below multiplied through by the distance: one root,
    // no division (distance * cos(widening) is the root of d^2 - r^2).
    const float d2 = Dot3(offset, offset);
    const float r2 = radius * radius;
    // The eye is inside the sphere. This must come before the root below, whose argument would
    // otherwise be negative.
    if (d2 <= r2) return true;
    if (volume.halfAngle > kPi * 0.5f && r2 >= volume.sinHalfAngle * volume.sinHalfAngle * d2) return true;
    // With a half angle of 45 degrees, distance 10 and radius 2, the limit is 0.7071 * 9.798 -
    // 0.7071 * 2, about 5.51. The centre may thus lie about 56.5 degrees off the axis, 11.5 beyond
    // the cone's edge.
    return along >= volume.cosHalfAngle * std::sqrt(d2 - r2) - volume.sinHalfAngle * radius;
  }
  // The sphere meets the cone when the angle between the axis and its
  // centre is within the half angle widened by the angle its radius
  // subtends (whose sine is radius / distance). Compared through cosines:
  // cos(angle) >= cos(half + widening) while the sum stays below pi; beyond
  // it every direction is inside.
  const float distance = std::sqrt(Dot3(offset, offset));
  // Only a radius that fails the test above, such as a negative one, gets this far; a negative
  // radius narrows the cone instead of widening it.
  if (distance <= radius) return true;
  const float sine = radius / distance;
  if (volume.halfAngle > kPi * 0.5f && sine >= volume.sinHalfAngle) return true;
  const float cosine = std::clamp(along / distance, -1.0f, 1.0f);
  return cosine >= volume.cosHalfAngle * std::sqrt(1.0f - sine * sine) - volume.sinHalfAngle * sine;
}

// Casts a ray from the eye to each core in turn and stops at the first that gets through. An empty
// list gives false. The owner's resource must exist, as its see-through switches steer the rays.
bool TCInteractionManager::AnyCoreVisible(TLocalEntity* candidate, const std::vector<TEVector3>& cores,
                                          int32_t flag) {
  TCharacterR* resource = OwnerResource();
  PassThrough pass{owner, &resource->perception.seeThrough};
  const TEMatrix4x4 world = WorldMatrix(candidate);
  for (const TEVector3& local : cores) {
    TEVector3 core;
    TransformPoint(world, local, &core);
    TEVector3 direction = {core.x - volume.eyePoint.x, core.y - volume.eyePoint.y, core.z - volume.eyePoint.z};
    const float length = NormalizeVector3(&direction);
    // A core practically at the eye leaves no direction to cast along, so it counts as visible.
    if (length <= 0.01f) return true;
    if (!gServices.rayCast) return true;
    TKZEntity* blocker = gServices.rayCast(owner->GetEntityWorld(), volume.eyePoint, direction, length, flag,
                                           &CanPassThrough, &pass);
    // Hitting the candidate itself is success: its own body is expected at the end of the ray.
    if (!blocker || blocker == candidate) return true;
  }
  return false;
}

// Characters are judged by the owner's mode and cores built from their resource, other entities by
// what the objectLineOfSight service reports. Modes other than 1 and 2 need no ray and count as
// visible.
bool TCInteractionManager::HasLineOfSight(TLocalEntity* candidate, const Sphere& local) {
  TCharacterR* resource = OwnerResource();
  const int32_t ownerMode = resource->perception.lineOfSightMode;
  std::vector<TEVector3> cores;
  if (candidate->IsCharacter()) {
    if (ownerMode != 1 && ownerMode != 2) return true;
    auto* character = static_cast<TCharacterE*>(candidate);
    TCharacterR* candidateResource = character->GetCharacterResource();
    // The cores from the live collider and the visibility sphere the look
    // measured the character by.
    Sphere collider{};
    const bool hasCollider = candidateResource && LiveColliderSphere(character, candidateResource, &collider);
    // Cores that cannot be built leave the character visible, unlike the other entities below,
    // where a failing service hides the candidate.
    if (!candidateResource ||
        candidateResource->detection.BuildLineOfSightCores(candidateResource, &cores, hasCollider ? &collider : nullptr,
                                                           character->GetScale(),
                                                           local.radius >= 0.0f ? &local : nullptr) < 0)
      return true;
    return AnyCoreVisible(candidate, cores, ownerMode);
  }
  int32_t mode = 0;
  if (!gServices.objectLineOfSight || gServices.objectLineOfSight(candidate, owner, &mode, &cores) < 0)
    return false;
  if (mode > 3 || mode == 1) return true;
  // Mode 2 becomes line mode 1 and mode 3 becomes 2, whatever the owner uses; mode 0 takes the
  // owner's. Mode 3 therefore ends in a cast with flag 1.
  int32_t lineMode = mode == 2 ? 1 : mode == 3 ? 2 : ownerMode;
  if (lineMode != 1 && lineMode != 2) return true;
  if (cores.empty()) return false;
  return AnyCoreVisible(candidate, cores, lineMode == 2 ? 1 : 0);
}

// The full test for one entity: the look alone, then rays and the group alert if the look did not
// rule it out.
bool TCInteractionManager::Perceive(TLocalEntity* candidate) {
  const Glance glance = Look(candidate);
  return glance.sight != Sight::kUnseen && Conclude(candidate, glance);
}

TCInteractionManager::Glance TCInteractionManager::Look(TLocalEntity* candidate) const {
  return candidate ? LookAs(candidate, KindOf(candidate)) : Glance{};
}

// The tests run from cheap to costly and the first that decides returns. It casts no ray: kInView
// means the line of sight is still open, while kSeen and kKnown need none. Those that reach kSeen
// or kInView have passed the resource check, which Conclude relies on.
TCInteractionManager::Glance TCInteractionManager::LookAs(TLocalEntity* candidate, int32_t kind) const {
  Glance glance;
  if (!owner) return glance;
  if (candidate == owner) {
    glance.sight = Sight::kKnown;
    return glance;
  }
  TCharacterR* resource = OwnerResource();
  if (!resource) return glance;
  const TCPerceptionR& perception = resource->perception;
  if (kind == kNotPerceivable) return glance;
  if (kind != kCharacter && perception.detectCharactersOnly) return glance;
  if (kind == kCharacter && static_cast<TCharacterE*>(candidate)->freezeCount > 0) return glance;

  // What the group already knows is known to a sharing owner, at any distance; the contact sphere
  // is tested only afterwards.
  TGroupE* group = OwnerGroup();
  if (group && (owner->stateFlags & kOwnerSharesWithGroup) &&
      (gServices.groupKnows ? gServices.groupKnows(group, candidate) : group->IsAlertedTo(candidate))) {
    glance.sight = Sight::kKnown;
    return glance;
  }

  TEVector3 centre;
  float radius = 0.0f;
  if (!CandidateSphere(candidate, kind, &centre, &radius, &glance.local)) return glance;
  // Beyond the contact sphere (compared squared: no root per candidate).
  const float reach = volume.contactRadius + radius;
  // A negative reach is refused first because squaring would hide its sign. With a contact radius
  // of 10 and a candidate radius of 2, squared distances up to 144 pass.
  if (reach < 0.0f || Distance2(volume.ownerPosition, centre) > reach * reach) return glance;

  float omniscient = volume.omniscientRadius;
  bool omniscientAllowed = true;
  if (kind == kCharacter && gServices.usesReducedSphere &&
      gServices.usesReducedSphere(static_cast<TCharacterE*>(candidate))) {
    // For these characters, hostility 0 and 2 shrink the omniscient sphere, 1 keeps it whole, and
    // other values rule it out, leaving the knowledge sphere and the view cone.
    switch (owner->GetHostility(candidate)) {
      case 0:
      case 2:
        omniscient = volume.reducedRadius;
        break;
      case 1:
        break;
      default:
        omniscientAllowed = false;
        break;
    }
  }
  if (omniscientAllowed && SpheresTouch(volume.omniscientCentre, omniscient, centre, radius)) {
    glance.sight = Sight::kSeen;
    return glance;
  }

  // Unlike the omniscient sphere, this one is centred on the owner's position and reveals only the
  // sorts of candidate its switches name.
  if (volume.knowledgeRadius > 0.0f && SpheresTouch(volume.ownerPosition, volume.knowledgeRadius, centre, radius)) {
    const TCPerceptionKnowledgeSphereR& knows = perception.knowledgeSphere;
    if ((candidate->IsKindOf(kBeerItemClassId) && knows.beerItems) ||
        (candidate->IsKindOf(kFoodItemClassId) && knows.foodItems) ||
        (candidate->IsKindOf(kPotionItemClassId) && knows.potionItems) ||
        (kind == kCharacter && knows.friendlyCharacters && owner->GetHostility(candidate) == 1)) {
      glance.sight = Sight::kSeen;
      return glance;
    }
  }

  if (perception.fieldOfView <= 0.0f || !InViewCone(centre, radius)) return glance;
  glance.sight = Sight::kInView;
  return glance;
}

// Settles a glance, and for a sharing owner reports the sighting to its group. Known candidates
// return before the report, so knowledge drawn from the group does not renew the group's alert by
// itself.
bool TCInteractionManager::Conclude(TLocalEntity* candidate, const Glance& glance) {
  switch (glance.sight) {
    case Sight::kUnseen:
      return false;
    case Sight::kKnown:
      return true;
    case Sight::kInView:
      if (!HasLineOfSight(candidate, glance.local)) return false;
      break;
    case Sight::kSeen:
      break;
  }
  TGroupE* group = OwnerGroup();
  if (group && (owner->stateFlags & kOwnerSharesWithGroup)) {
    // The delay is in seconds and the alert in microseconds: 2.5 becomes 2,500,000. A negative
    // delay counts as 0.
    const int64_t duration = std::max<int64_t>(0, MicrosecondsFromSeconds(OwnerResource()->perception.forgetDelay));
    if (gServices.groupSighted)
      gServices.groupSighted(group, candidate, duration);
    else
      group->RaiseAlert(candidate, duration);
  }
  return true;
}
