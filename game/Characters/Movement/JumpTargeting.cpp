// Jump targeting: the settings record, the weighted kind draw and the
// three-stage search (candidates, scores, landing).
#include "game/Characters/Movement/JumpTargeting.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Memory/EHeap.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "base/Text/EString.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Movement/LocomotionPlanning.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Grid/Footprint.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/World/KZWorld.h"
#include "render/Geometry/REGeometry.h"

namespace {

constexpr float kJumpTargetingFullTurn = 6.2831855f;
constexpr uint32_t kPlayerGroupClass = 0x46001f;
constexpr float kInfinite = std::numeric_limits<float>::infinity();

// The calling thread's search state: the busy flag, the hostile list kept
// between searches, the count of live targeting objects, and the octree
// entries about the running search's origin (radius -1: none) that its
// scoring and its footprint sessions share: one walk in place of three.
struct JumpScratch {
  bool busy = false;
  int32_t live = 0;
  TKZEntityList hostiles;
  std::vector<TKZEOctreeEntry> nearby;
  TEVector3 nearbyCentre = {0.0f, 0.0f, 0.0f};
  float nearbyRadius = -1.0f;
};
thread_local JumpScratch tScratch;

// The spheres about the origin a search walks: the hostile scoring's, the
// obstruction probe's session and the landing session.
float ScoringRadius(float minimum, float maximum) { return maximum + std::max(minimum, (maximum - minimum) * 0.5f); }
float ProbeRadius(float maximum, float ring) { return maximum + ring; }
float LandingRadius(float maximum, float searchRadius, float ring) { return maximum + searchRadius + ring; }

// The footprint ring a character's move node radius adds about its spot.
float FootprintRing(TCharacterE* character) {
  return (static_cast<float>(character->GetMoveNodeRadius()) + 1.0f) * 0.707106f * 2.0f;
}

// Collects the entries within the largest of the radii (those that are no
// number or negative left out: their queries walk themselves).
void CollectNearby(TKZWorld* world, const TEVector3& origin, std::initializer_list<float> radii) {
  tScratch.nearby.clear();
  tScratch.nearbyRadius = -1.0f;
  float largest = -1.0f;
  for (float r : radii)
    if (r >= 0.0f && r > largest) largest = r;
  if (!(largest >= 0.0f) || !std::isfinite(largest)) return;
  tScratch.nearbyCentre = origin;
  tScratch.nearbyRadius = largest;
  world->GetEntityManager().GetEntityOctree().CollectSphereEntries(TRESphere{origin, largest}, &tScratch.nearby);
}

void ForgetNearby() {
  tScratch.nearby.clear();
  tScratch.nearbyRadius = -1.0f;
}

// Whether a sphere query can take the shared entries: the same centre and
// a radius from 0 up to the collected one.
bool NearbyCovers(const TEVector3& centre, float radius) {
  const TEVector3& at = tScratch.nearbyCentre;
  return tScratch.nearbyRadius >= 0.0f && radius >= 0.0f && radius <= tScratch.nearbyRadius && centre.x == at.x &&
         centre.y == at.y && centre.z == at.z;
}

float DistanceSquared(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// The nearest node within the radius; the character, when given, applies
// its own node test.
bool NearestNodeTo(TKZWorld* world, const TEVector3& point, float radius, TCharacterE* character, TKZNode* out) {
  TKZNodeSphereQuery query;  // a new query holds the defaults, no node filter
  query.point = point;
  query.radius = radius;
  query.character = character;
  *out = TKZNode();
  // Without a node filter the search has no filter to begin and end.
  return world->GetNodeManagerObject().SearchNearestNode(query, out) >= 0 && out->layer != -1;
}

// The nearest node to a settled character's position within the radius
// (no character named). Its own node lies at some distance d0 from where it
// stands; no node beyond d0 can be nearer, so the query is narrowed to d0
// (with a centimetre of slack for rounding). The nodes within the narrowed
// radius are visited in the same order, so the answer, ties included, is
// the one of the full radius: only the farther nodes are not looked at.
bool NearestNodeToSettled(TKZWorld* world, TCharacterE* character, const TEVector3& point, float radius,
                          TKZNode* out) {
  const TKZNode own = character->GetNode();
  TEVector3 at;
  if (own.layer != -1 && radius >= 0.0f && world->GetNodeManagerObject().GetNodePosition(own, &at) >= 0 &&
      std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) {
    const float d0 = std::sqrt(DistanceSquared(at, point)) + 0.01f;
    if (d0 < radius) radius = d0;
  }
  return NearestNodeTo(world, point, radius, nullptr, out);
}

// The owner filter a jump's session passes, held by value so that the
// session open now can be compared with the next one asked for.
struct SessionFilter {
  bool present = false;
  FootprintFilter filter;
};

// Whether two filters leave out the same entities: none, or an empty one
// (no classes, no height limit), leaves out nothing; else the same classes
// in the same order and the same limit.
bool SameOwnerFilter(const SessionFilter& a, const SessionFilter& b) {
  auto classes = [](const SessionFilter& f) {
    return f.present ? std::clamp(f.filter.classCount, 0, FootprintFilter::kMaxClasses) : 0;
  };
  auto limit = [](const SessionFilter& f) { return f.present ? f.filter.heightLimit : kInfinite; };
  const int32_t count = classes(a);
  if (count != classes(b) || !(limit(a) == limit(b))) return false;
  for (int32_t i = 0; i < count; ++i)
    if (a.filter.classIds[i] != b.filter.classIds[i]) return false;
  return true;
}

// The world's footprint session of a jump's stages (one at a time). A
// session asked for while one is open is stamped afresh unless it would
// stamp the same marks: the same filter and, over the shared entries, the
// same entities met (the mover and the cells are the same between stages,
// so the entities mark and the mover adjusts exactly as before). Then the
// open session stays. Cleared when closed or when the scope goes.
class JumpSession {
 public:
  JumpSession(TKZWorld* world, TCharacterE* character, const TEVector3& centre)
      : controller_(world->GetFootprintController()), character_(character), centre_(centre) {}
  ~JumpSession() { Close(); }
  JumpSession(const JumpSession&) = delete;
  JumpSession& operator=(const JumpSession&) = delete;

  void Open(float radius, const FootprintFilter* filter) {
    if (!controller_) return;
    SessionFilter wanted;
    if (filter) {
      wanted.present = true;
      wanted.filter = *filter;
    }
    const bool shared = NearbyCovers(centre_, radius);
    if (open_ && shared && shared_ && SameOwnerFilter(wanted, filter_) && SameEntitiesMet(radius)) {
      radius_ = radius;
      return;
    }
    Close();
    TKZFootprintRequest request;
    request.entity = character_;
    ClassifyFootprintOwner(&request);
    filter_ = wanted;
    TKZFootprintOwnerFilter owners;
    if (filter_.present) {
      owners.count = std::min(filter_.filter.classCount, FootprintFilter::kMaxClasses);
      owners.classIds = filter_.filter.classIds;
      owners.heightLimit = filter_.filter.heightLimit;
      request.filter = &owners;
    }
    if (shared)
      controller_->ApplyFootprintSession(TRESphere{centre_, radius}, request, tScratch.nearby.data(),
                                         static_cast<int32_t>(tScratch.nearby.size()));
    else
      controller_->ApplyFootprintSession(TRESphere{centre_, radius}, request);
    open_ = true;
    shared_ = shared;
    radius_ = radius;
  }

  void Close() {
    if (!open_) return;
    open_ = false;
    controller_->ClearFootprintNodeMarks();
  }

 private:
  // Whether every shared entry meets the open sphere exactly when it meets
  // one of the radius.
  bool SameEntitiesMet(float radius) const {
    if (radius == radius_) return true;
    const TRESphere before{centre_, radius_}, now{centre_, radius};
    for (const TKZEOctreeEntry& entry : tScratch.nearby)
      if (TKZEOctree::EntryMeetsSphere(entry, before) != TKZEOctree::EntryMeetsSphere(entry, now)) return false;
    return true;
  }

  TKZFootPrintSessionControler* controller_ = nullptr;
  TCharacterE* character_ = nullptr;
  TEVector3 centre_;
  bool open_ = false;
  bool shared_ = false;
  float radius_ = 0.0f;
  SessionFilter filter_;
};

// The fallback search of a taken landing: the free node in the distance
// band nearest to the candidate.
struct FallbackSearch {
  const TCOccupancyTest* occupancy = nullptr;
  TEVector3 origin = {0.0f, 0.0f, 0.0f};
  TEVector3 candidate = {0.0f, 0.0f, 0.0f};
  float minSquared = 0.0f, maxSquared = 0.0f;
  bool found = false;
  float bestSquared = 0.0f;
  TKZNode best;
  TEVector3 bestPosition = {0.0f, 0.0f, 0.0f};
};

void VisitFallback(const TKZNode& node, const TEVector3& position, void* user) {
  auto* search = static_cast<FallbackSearch*>(user);
  const float fromOrigin = DistanceSquared(position, search->origin);
  if (fromOrigin < search->minSquared || fromOrigin > search->maxSquared) return;
  if (!search->occupancy->Fits(node)) return;
  const float d = DistanceSquared(position, search->candidate);
  if (search->found && !(d < search->bestSquared)) return;
  search->found = true;
  search->bestSquared = d;
  search->best = node;
  search->bestPosition = position;
}

}  // namespace

// ---- Settings ---------------------------------------------------------------------------

void TCJumpTargetingR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(minJumpDistance, 1.0f, 20);
  stream->SerializeFloatDefault(maxJumpDistance, 3.0f, 21);
  stream->SerializeFloatDefault(avoidWeight, 1.0f, 22);
  stream->SerializeFloatDefault(engageWeight, 0.0f, 23);
  stream->SerializeFloatDefault(randomWeight, 0.0f, 24);
  stream->SerializeByteDefault(reservedFlag, 0, 25);
  stream->SerializeFloatDefault(maxJumpableHeight, -1.0f, 26);
  stream->SerializeFloatDefault(safestWayPointWeight, 0.0f, 27);
  stream->SerializeFloatDefault(mostDangerousWayPointWeight, 0.0f, 28);
  stream->SerializeFloatDefault(randomWayPointWeight, 0.0f, 29);
  stream->SerializeFloatDefault(closestWayPointWeight, 0.0f, 30);
  stream->SerializeByteDefault(ignoreDisabledWayPoints, 1, 31);
  stream->SerializeByteDefault(ignoreHomeWayPoints, 0, 32);
  stream->SerializeByteDefault(nodeObstructionTest, 1, 33);
  stream->SerializeEmbedded(&targetPriorities, this, 34);
  stream->SerializeFloatDefault(nodeSearchRadius, 2.0f, 35);
}

void TCJumpTargetingR::SetNonNegative(float* field, float value) { *field = value <= 0.0f ? 0.0f : value; }

void TCJumpTargetingR::SetMinJumpDistance(float value) {
  SetNonNegative(&minJumpDistance, value);
  if (minJumpDistance > maxJumpDistance) maxJumpDistance = minJumpDistance;
}

void TCJumpTargetingR::SetMaxJumpDistance(float value) {
  SetNonNegative(&maxJumpDistance, value);
  if (minJumpDistance > maxJumpDistance) minJumpDistance = maxJumpDistance;
}

void TCJumpTargetingR::SetMaxJumpableHeight(float value) { maxJumpableHeight = value <= 0.0f ? -1.0f : value; }

void TCJumpTargetingR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // A float whose set goes through the setter.
  auto clamped = [&](const char* name, const char* description, float* field, auto setter) {
    if (!answer.Declare(name, description, kPropertyTypeFloat)) return;
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(*field));
    else
      setter(FloatFromPropertyWord(answer.Word()));
    answer.Answered();
  };
  auto weight = [&](const char* name, const char* description, float* field) {
    clamped(name, description, field, [field](float v) { SetNonNegative(field, v); });
  };
  clamped("Min. Jump Distance (>= 0.0) (in meters)", "The minimum jumping distance.", &minJumpDistance,
          [this](float v) { SetMinJumpDistance(v); });
  clamped("Max. Jump Distance (>= 0.0) (in meters)", "The maximum jumping distance.", &maxJumpDistance,
          [this](float v) { SetMaxJumpDistance(v); });
  weight("Ideal Jump Pos. Node Search Radius (>= 0.0) (m)",
         "While the behavior is searching for valid escape positions it will scan the world at regular "
         "intervals around the character. When we need to find matching nodes for these points then we will "
         "use this search radius. You may need to increase it if the character is walking around hills and "
         "slopes for example. But be carefull because the performance penalties become larger!",
         &nodeSearchRadius);
  weight("Behavior Selection Weight: Avoid (>= 0.0f) (0.0 = disabled)",
         "When 'avoid behavior' is randomly selected the entity will move away from its enemies.", &avoidWeight);
  weight("Behavior Selection Weight: Engage (>= 0.0f) (0.0 = disabled)",
         "When 'engage behavior' is randomly selected the entity will move towards its enemies.", &engageWeight);
  weight("Behavior Selection Weight: Random (>= 0.0f) (0.0 = disabled)",
         "When 'random behavior' is randomly selected the entity will move away in a random direction.",
         &randomWeight);
  weight("Behavior Selection Weight: Safest Way-point (>= 0.0f) (0.0 = disabled)",
         "When 'avoid behavior' is randomly selected the entity will move to the safest way-point.",
         &safestWayPointWeight);
  weight("Behavior Selection Weight: Most Dangerous Way-point (>= 0.0f) (0.0 = disabled)",
         "When 'engage behavior' is randomly selected the entity will move towards the most dangerous way-point.",
         &mostDangerousWayPointWeight);
  weight("Behavior Selection Weight: Random Way-point (>= 0.0f) (0.0 = disabled)",
         "When 'random behavior' is randomly selected the entity will move to a random way-point.",
         &randomWayPointWeight);
  weight("Behavior Selection Weight: Closest Way-point (>= 0.0f) (0.0 = disabled)",
         "When 'random behavior' is randomly selected the entity will move to the closest way-point.",
         &closestWayPointWeight);
  answer.Bool("Ignore Disabled Way-points", "If set to true then disabled way-points will always be ignored.",
              &ignoreDisabledWayPoints);
  answer.Bool("Ignore Home Way-points", "If set to true then a character's home way-point will always be ignored.",
              &ignoreHomeWayPoints);
  clamped("Max. Jumpable Entity Height (-1.0 = disabled)",
          "When this value is not -1.0 it represents the maximum heigh of surrounding entities may have in order "
          "for the jumping entity still being able to jump over it.",
          &maxJumpableHeight, [this](float v) { SetMaxJumpableHeight(v); });
  answer.Bool("Node Obstruction Test",
              "If set to true then the character will test if there are any invalid nodes in a straight line "
              "between the character and a potention position. If this test fails then the potential position "
              "will be discarded.",
              &nodeObstructionTest);
  answer.Member("Target Priorities", "Priorities to use for choosing targets", kPropertyTypeSettingsLink,
                &targetPriorities);
}

void TCJumpTargetingR::ResolveLinks(TTargetPrioritySetList* sets) { targetPriorities.Resolve(sets); }

void TCJumpTargetingR::ReleaseLinks() { targetPriorities.Unresolve(); }

// ---- Destination and candidates ---------------------------------------------------------

void TCJumpDestination::Init() {
  target = nullptr;
  Reset();
}

void TCJumpDestination::Reset() {
  valid = 0;
  node = TKZNode();
  position = {0.0f, 0.0f, 0.0f};
  target = nullptr;
}

void TCJumpDestination::SetPosition(const TKZNode& landing, const TEVector3& at) {
  Reset();
  valid = 1;
  node = landing;
  position = at;
}

void TCJumpDestination::SetTarget(TKZEntity* entity, const TKZNode& landing, const TEVector3& at) {
  TERef keep(entity);
  SetPosition(landing, at);
  target = entity;
}

void InitJumpCandidate(TCJumpCandidate* candidate) { *candidate = TCJumpCandidate(); }

// ---- The targeting object ---------------------------------------------------------------

TCJumpTargetingE::TCJumpTargetingE() { ++tScratch.live; }

TCJumpTargetingE::~TCJumpTargetingE() {
  if (--tScratch.live == 0) tScratch.hostiles.SetCount(0);
}

bool TCJumpTargetingE::IsSearching() { return tScratch.busy; }

int32_t TCJumpTargetingE::LiveCount() { return tScratch.live; }

int32_t TCJumpTargetingE::Init(TKZWorld* newWorld, TCharacterE* newCharacter) {
  world = newWorld;
  if (!newWorld || !newCharacter) return -1;
  character = newCharacter;
  filterSet = 0;
  filter = FootprintFilter();
  return 0;
}

int32_t TCJumpTargetingE::GenerateJumpDestination(const TCJumpTargetingR& resource, TCJumpDestination* destination) {
  const float weights[7] = {resource.avoidWeight,          resource.engageWeight,
                            resource.randomWeight,         resource.safestWayPointWeight,
                            resource.mostDangerousWayPointWeight, resource.randomWayPointWeight,
                            resource.closestWayPointWeight};
  static constexpr int32_t kKinds[7] = {1, 2, 4, 5, 6, 7, 8};
  float total = 0.0f;
  for (float w : weights) total += w;
  const float r = RandomUnit();
  if (r * total < 0.0f || total <= 0.0f) {
    TEString text;
    text.AppendCString("Error in TCJumpTargetingE::GenerateJumpDestination(): ");
    if (character) character->Describe(text);
    text.AppendCString(" has invalid weights for jump selection!");
    DebugWrite(4, text.CStr());
    return -1;
  }
  float v = r * total;
  int32_t kind = TCJumpRequest::kClosestWayPoint;
  for (int32_t i = 0; i < 6; ++i) {
    v -= weights[i];
    if (v <= 0.0f) {
      kind = kKinds[i];
      break;
    }
  }
  TCJumpRequest request;
  request.kind = kind;
  request.minDistance = resource.minJumpDistance;
  request.maxDistance = resource.maxJumpDistance;
  request.reservedFlag = resource.reservedFlag;
  request.maxJumpableHeight = resource.maxJumpableHeight;
  request.ignoreDisabledWayPoints = resource.ignoreDisabledWayPoints;
  request.ignoreHomeWayPoint = resource.ignoreHomeWayPoints;
  request.nodeObstructionTest = resource.nodeObstructionTest;
  request.prioritySet = resource.targetPriorities.GetSet();
  request.nodeSearchRadius = resource.nodeSearchRadius;
  return FindJumpDestination(request, destination);
}

int32_t TCJumpTargetingE::FindJumpDestination(const TCJumpRequest& request, TCJumpDestination* destination) {
  destination->Reset();
  if (tScratch.busy || !character || !world) return -1;
  if (character->snapState != 0) return -1;
  tScratch.busy = true;
  Search(request, character->worldTransform.position, destination);
  ForgetNearby();
  tScratch.busy = false;
  return 0;
}

int32_t TCJumpTargetingE::CollectRing(TCJumpCandidate* candidates, const TEVector3& origin, float minimum,
                                      float maximum) {
  // Clamped before the conversion: distances read from data may be huge or
  // no number at all.
  const int32_t directions =
      static_cast<int32_t>(std::fmin(std::fmax(std::trunc(maximum * kJumpTargetingFullTurn * 0.25f + 0.5f), 10.0f), 20.0f));
  const float angleStep = kJumpTargetingFullTurn / static_cast<float>(directions);
  const int32_t rings =
      static_cast<int32_t>(std::fmin(std::fmax(std::trunc((maximum - minimum) * 0.4f + 0.5f), 1.0f), 3.0f));
  const float ringStep = (maximum - minimum) / static_cast<float>(rings);
  float angle = kJumpTargetingFullTurn * RandomUnit();
  int32_t count = 0;
  for (int32_t i = 0; i < directions; ++i) {
    const float dx = std::cos(angle), dz = -std::sin(angle);
    for (int32_t j = 0; j < rings; ++j) {
      const float distance = minimum + ringStep * (static_cast<float>(j) + 0.5f);
      TCJumpCandidate& c = *new (&candidates[count++]) TCJumpCandidate();
      c.position = {origin.x + dx * distance, origin.y, origin.z + dz * distance};
    }
    angle += angleStep;
  }
  return count;
}

int32_t TCJumpTargetingE::CollectWayPoints(TCJumpCandidate* candidates, const TCJumpRequest& request,
                                           const TEVector3& origin, float minimum, float maximum) {
  TCWayPointTable& table = character->wayPoints;
  TCWPMarkerOELink* links[TCWayPointTable::kMarkerCount + 1];
  int32_t linkCount = 0;
  for (auto& marker : table.markers) links[linkCount++] = &marker;
  if (!request.ignoreHomeWayPoint) links[linkCount++] = &table.home;
  int32_t count = 0;
  for (int32_t i = 0; i < linkCount && count < kMaxCandidates; ++i) {
    TCWPMarkerOELink* link = links[i];
    auto* marker = link->target.As<TKZEntity>();
    if (!marker) continue;
    if (!(marker->flags & TKZEntity::kFlagOwned)) {
      link->target = nullptr;
      continue;
    }
    if (!marker->IsKindOf(TKZLocalEntity::kClassId)) continue;
    auto* local = static_cast<TKZLocalEntity*>(marker);
    if (request.ignoreDisabledWayPoints && local->IsKindOf(TLocalEntity::kClassId) &&
        !static_cast<TLocalEntity*>(local)->enabled)
      continue;
    const float d2 = DistanceSquared(local->worldTransform.position, origin);
    if (d2 < minimum * minimum || d2 > maximum * maximum) continue;
    TCJumpCandidate& c = *new (&candidates[count++]) TCJumpCandidate();
    c.score = request.kind == TCJumpRequest::kClosestWayPoint ? d2 : 0.0f;
    c.position = local->worldTransform.position;
    c.kind = 1;
    c.marker = marker;
  }
  return count;
}

void AddSquaredDistances(TCJumpCandidate* candidates, int32_t count, const TEVector3* points, int32_t pointCount,
                         bool add) {
  if (pointCount <= 0) return;
  // Sixteen candidates at a time side by side, each coordinate in its own
  // row, the points outer: the rows take the wide instructions while every
  // sum still adds the points one by one in their order.
  constexpr int32_t kBlock = 16;
  for (int32_t first = 0; first < count; first += kBlock) {
    const int32_t n = std::min(kBlock, count - first);
    float x[kBlock] = {}, y[kBlock] = {}, z[kBlock] = {}, sum[kBlock] = {};
    for (int32_t i = 0; i < n; ++i) {
      const TCJumpCandidate& c = candidates[first + i];
      x[i] = c.position.x;
      y[i] = c.position.y;
      z[i] = c.position.z;
      sum[i] = c.score;
    }
    for (int32_t h = 0; h < pointCount; ++h) {
      const float px = points[h].x, py = points[h].y, pz = points[h].z;
      for (int32_t i = 0; i < kBlock; ++i) {
        const float dx = px - x[i], dy = py - y[i], dz = pz - z[i];
        const float d2 = dx * dx + dy * dy + dz * dz;
        sum[i] += add ? d2 : -d2;
      }
    }
    for (int32_t i = 0; i < n; ++i) candidates[first + i].score = sum[i];
  }
}

void TCJumpTargetingE::ScoreHostiles(TCJumpCandidate* candidates, int32_t count, const TCJumpRequest& request,
                                     const TEVector3& origin, float minimum, float maximum, bool avoid,
                                     bool playersCount) {
  // Without a priority set each hostile adds its squared distance: the
  // hostiles' positions are gathered and each candidate adds them up in
  // the hostiles' order (the sums of taking hostile by hostile).
  constexpr int32_t kGathered = 32;
  TEVector3 gathered[kGathered];
  int32_t gatheredCount = 0;
  auto addGathered = [&] {
    AddSquaredDistances(candidates, count, gathered, gatheredCount, avoid);
    gatheredCount = 0;
  };
  auto score = [&](TKZEntity* entity) {
    if (!entity || entity == character || !entity->IsCharacter()) return;
    auto* other = static_cast<TCharacterE*>(entity);
    bool hostile;
    if (playersCount) {
      TEObject* group = other->group.Get();
      hostile = group && group->IsKindOf(kPlayerGroupClass);
      if (!hostile) hostile = character->GetHostility(entity) == 2;
    } else {
      hostile = character->GetHostility(entity) == 2;
    }
    if (!hostile) return;
    const TEVector3 at = other->worldTransform.position;
    if (!request.prioritySet) {
      if (gatheredCount == kGathered) addGathered();
      gathered[gatheredCount++] = at;
      return;
    }
    const float priority = request.prioritySet->GetPriority(entity);
    if (priority == 0.0f) return;
    for (int32_t c = 0; c < count; ++c) {
      const float d = std::sqrt(DistanceSquared(at, candidates[c].position));
      if (avoid)
        candidates[c].score += d / priority;
      else if (d < maximum)
        candidates[c].score += (maximum - d) * priority;
    }
  };
  const TRESphere sphere{origin, ScoringRadius(minimum, maximum)};
  // The shared entries are those of the sphere's own walk, in its order.
  if (NearbyCovers(sphere.centre, sphere.radius)) {
    for (const TKZEOctreeEntry& entry : tScratch.nearby)
      if (TKZEOctree::EntryMeetsSphere(entry, sphere)) score(entry.entity);
  } else {
    TKZEntityList& hostiles = tScratch.hostiles;
    // The thread's list outlives every world: its storage comes from the
    // runtime heap (a block grows in the heap it came from), not from the
    // world's heap, which is gone before the thread's lists are destroyed.
    if (hostiles.GetCapacity() == 0) {
      TEHeapScopeGuard runtimeHeap(nullptr);
      hostiles.SetCapacity(32);
    }
    hostiles.SetCount(0);
    world->GetEntityManager().GetEntityOctree().CollectSphere(sphere, &hostiles, character);
    for (int32_t i = 0; i < hostiles.GetCount(); ++i) score(hostiles.GetEntity(i));
    hostiles.SetCount(0);
  }
  addGathered();
}

void TCJumpTargetingE::Search(const TCJumpRequest& request, const TEVector3& origin,
                              TCJumpDestination* destination) {
  // Room for every candidate; the collectors make only those they add (a
  // search uses a few dozen of the 400).
  alignas(TCJumpCandidate) unsigned char room[sizeof(TCJumpCandidate) * kMaxCandidates];
  auto* candidates = reinterpret_cast<TCJumpCandidate*>(room);
  destination->Reset();
  const float minimum = request.minDistance;
  const float maximum = std::max(request.maxDistance, minimum);
  const int32_t kind = request.kind;
  int32_t count;
  if (kind >= 1 && kind <= 4)
    count = CollectRing(candidates, origin, minimum, maximum);
  else if (kind >= 5 && kind <= 8)
    count = CollectWayPoints(candidates, request, origin, minimum, maximum);
  else
    return;
  if (count <= 0) return;
  {
    const float ring = FootprintRing(character);
    CollectNearby(world, origin,
                  {ScoringRadius(minimum, maximum), ProbeRadius(maximum, ring),
                   LandingRadius(maximum, request.nodeSearchRadius, ring)});
  }

  if (kind == TCJumpRequest::kRandom || kind == TCJumpRequest::kRandomWayPoint) {
    for (int32_t i = 0; i < count; ++i) candidates[i].score = DistanceSquared(candidates[i].position, origin);
  } else if (kind != TCJumpRequest::kClosestWayPoint) {
    const bool avoid = kind == 1 || kind == 3 || kind == 5;
    ScoreHostiles(candidates, count, request, origin, minimum, maximum, avoid, kind == 3);
  }

  // Highest score first; the closest way-point kind tries the nearest first.
  // Equal scores keep their collection order.
  int32_t order[kMaxCandidates];
  const bool nearestFirst = kind == TCJumpRequest::kClosestWayPoint;
  // The sort keys: a score that is no number sorts last.
  float keys[kMaxCandidates];
  const float last = nearestFirst ? kInfinite : -kInfinite;
  for (int32_t i = 0; i < count; ++i) {
    order[i] = i;
    keys[i] = std::isnan(candidates[i].score) ? last : candidates[i].score;
  }
  std::sort(order, order + count, [&](int32_t a, int32_t b) {
    if (keys[a] != keys[b]) return nearestFirst ? keys[a] < keys[b] : keys[a] > keys[b];
    return a < b;
  });
  Choose(candidates, order, count, request, origin, minimum, maximum, destination);
}

void TCJumpTargetingE::Choose(TCJumpCandidate* candidates, const int32_t* order, int32_t count,
                              const TCJumpRequest& request, const TEVector3& origin, float minimum, float maximum,
                              TCJumpDestination* destination) {
  destination->Reset();
  if (count <= 0) return;
  FootprintFilter working = filterSet ? filter : FootprintFilter();
  if (request.maxJumpableHeight >= 0.0f) working.heightLimit = request.maxJumpableHeight + origin.y;

  TKZNode own;
  if (!NearestNodeToSettled(world, character, origin, request.nodeSearchRadius, &own)) return;
  const float ring = FootprintRing(character);
  const float minSquared = minimum * minimum, maxSquared = maximum * maximum;
  const float searchSquared = request.nodeSearchRadius * request.nodeSearchRadius;

  // The landings of the candidates from the from-th on in score order, in a
  // session with the working filter; with stopAtFirst the probing ends at
  // the first accepted one. Answers the place of the first accepted one in
  // the order, or -1.
  JumpSession session(world, character, origin);
  auto probe = [&](int32_t from, bool stopAtFirst) {
    int32_t firstAccepted = -1;
    if (request.nodeObstructionTest)
      session.Open(ProbeRadius(maximum, ring), &working);
    else
      session.Close();
    for (int32_t k = from; k < count; ++k) {
      TCJumpCandidate& c = candidates[order[k]];
      c.rejected = 1;
      TKZNode landing;
      TEVector3 landingAt;
      if (request.nodeObstructionTest) {
        const TEVector3 v = {c.position.x - origin.x, c.position.y - origin.y, c.position.z - origin.z};
        const float distance = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (!(distance > 0.0f)) continue;
        TCStraightMoveRequest walk;
        walk.vector = {v.x / distance, v.y / distance, v.z / distance};
        walk.distance = distance;
        TCStraightWalkStart start;
        start.position = origin;
        start.node = own;
        if (ProbeStraightWalk(&start, character, walk, &landing, &landingAt, false) < 0) continue;
      } else {
        if (!NearestNodeTo(world, c.position, 1.0f, character, &landing)) continue;
        landingAt = c.position;
      }
      const float fromOrigin = DistanceSquared(landingAt, origin);
      if (DistanceSquared(landingAt, c.position) <= searchSquared && fromOrigin >= minSquared &&
          fromOrigin <= maxSquared) {
        c.landingNode = landing;
        c.landingPosition = landingAt;
        c.rejected = 0;
        if (firstAccepted < 0) firstAccepted = k;
        if (stopAtFirst) break;
      }
    }
    return firstAccepted;
  };

  // The first accepted candidate of [from, to) in score order whose landing
  // node, or a free node near it, the character can occupy, in a session
  // with the targeting object's own filter.
  const TKZNodeManager* nodes = &world->GetNodeManagerObject();
  auto land = [&](int32_t from, int32_t to) {
    session.Open(LandingRadius(maximum, request.nodeSearchRadius, ring), filterSet ? &filter : nullptr);
    const TCOccupancyTest occupancy(character, nodes);
    for (int32_t k = from; k < to; ++k) {
      const TCJumpCandidate& c = candidates[order[k]];
      if (c.rejected) continue;
      if (occupancy.Fits(c.landingNode)) {
        if (c.kind == 1)
          destination->SetTarget(c.marker, c.landingNode, c.landingPosition);
        else
          destination->SetPosition(c.landingNode, c.landingPosition);
        return;
      }
      FallbackSearch search;
      search.occupancy = &occupancy;
      search.origin = origin;
      search.candidate = c.position;
      search.minSquared = minSquared;
      search.maxSquared = maxSquared;
      nodes->VisitNodesInRadius(c.landingPosition, request.nodeSearchRadius, VisitFallback, &search, nullptr);
      if (search.found) {
        if (c.kind == 1)
          destination->SetTarget(c.marker, search.best, search.bestPosition);
        else
          destination->SetPosition(search.best, search.bestPosition);
        return;
      }
    }
  };

  // Every landing is probed before any is taken, and the first accepted one
  // that can be landed on wins. Mostly that is the first accepted one, so the
  // probing stops there first; only when it cannot be landed on are the
  // remaining candidates probed, all in one session, and tried in order.
  const int32_t first = probe(0, true);
  if (first < 0) return;
  land(first, first + 1);
  if (destination->valid || probe(first + 1, false) < 0) return;
  land(first + 1, count);
}

void RegisterJumpTargetingClasses() {
  RegisterObjectClass<TCJumpTargetingR>();
  RegisterObjectClass<TCJumpTargetingE>();
}
