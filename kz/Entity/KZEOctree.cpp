/*
 * Files entities by bounding sphere in a grid of octrees and answers sphere, frustum, box, capsule
 * and ray queries. A node's entry holds a copy of the sphere beside the entity pointer, and the
 * entity points back to its node; both sides must change together. Queries test the copies, so
 * MoveEntity has to follow a change of an entity's sphere. Each query gives the grid walk a
 * bounding box and a visitor, which chooses the nodes to enter and then tests their entries.
 * Callbacks may file or unfile entities during a walk, because the entries are then visited
 * through a snapshot.
 */
#include "kz/Entity/KZEOctree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/Memory/EHeap.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Entity/KZOctreeWalk.h"
#include "kz/World/KZWorldClock.h"
#include "render/Geometry/RESphereBox.h"

namespace {

float Square(float x) { return x * x; }

bool EntryInSphere(const TKZEOctreeEntry& entry, const TRESphere& sphere) {
  return TKZEOctree::EntryMeetsSphere(entry, sphere);
}

// Every entity still listed loses its node; the entry array is freed.
void ReleaseEntries(TKZOctreeNode* node) {
  // Without this the entities would keep pointing at a released node, and InsertEntity would
  // refuse them as already filed.
  for (int32_t i = 0; i < node->entryCount; ++i)
    if (node->entries[i].entity) node->entries[i].entity->octreeNode = nullptr;
  ThreadHeapFree(node->entries);
  node->entries = nullptr;
  node->entryCount = 0;
  // With count and capacity both zero, the next AppendEntry sees a full array and allocates a new
  // one.
  node->entryCapacity = 0;
}

// Gives the corners of the cube around the sphere: centre x 10 with radius 3 spans 7 to 13.
void GetSphereBounds(const TRESphere& s, TEVector3* low, TEVector3* high) {
  *low = {s.centre.x - s.radius, s.centre.y - s.radius, s.centre.z - s.radius};
  *high = {s.centre.x + s.radius, s.centre.y + s.radius, s.centre.z + s.radius};
}

bool BoxesMeet(const TKZOctreeNode& node, const TREAABox& box) {
  // The comparisons include equality, so boxes that just touch on a face count as meeting.
  return node.minimum.x <= box.maximum.x && box.minimum.x <= node.maximum.x && node.minimum.y <= box.maximum.y &&
         box.minimum.y <= node.maximum.y && node.minimum.z <= box.maximum.z && box.minimum.z <= node.maximum.z;
}

// Hands each entry the node held on entry to the function, in order, safe
// against the function removing or adding entries of the node (or moving
// them away): an entity no longer in the node is skipped, one added meanwhile
// is not visited, and the entries are read afresh after every call. Removal
// only shifts later entries down and additions go to the end, so an entity's
// entry is found at or below its first index. False when the function asked
// to stop.
template <class Fn>
bool ForEachEntry(TKZOctreeNode& node, Fn fn) {
  const int32_t count = node.entryCount;
  // Nodes of up to 16 entries are snapshotted on the stack; larger ones use the vector.
  constexpr int32_t kInline = 16;
  TKZLocalEntity* inlined[kInline];
  std::vector<TKZLocalEntity*> spilled;
  TKZLocalEntity** held = inlined;
  if (count > kInline) {
    spilled.resize(static_cast<size_t>(count));
    held = spilled.data();
  }
  for (int32_t i = 0; i < count; ++i) held[i] = node.entries[i].entity;
  for (int32_t i = 0; i < count; ++i) {
    // The search goes downwards from the old index. With entries A, B, C, if A's call removes A,
    // then B's turn starts at index 1, finds C, and steps down to B at 0. An emptied node gives
    // -1, so whatever remains of the snapshot is skipped.
    int32_t at = std::min(i, node.entryCount - 1);
    while (at >= 0 && node.entries[at].entity != held[i]) --at;
    if (at < 0 || !held[i]) continue;
    // Copied by value, since the function may shift or reallocate the array while it still uses
    // the entry.
    const TKZEOctreeEntry entry = node.entries[at];
    if (!fn(entry)) return false;
  }
  return true;
}

// A walk that enters the nodes a sphere meets and hands each entry that
// overlaps it to a function. A function that only reads the entries (it
// neither files nor unfiles entities) has each node's entries read in
// place.
template <class Fn, bool kReadsOnly>
class SphereVisitor final {
 public:
  static constexpr bool kKeepsTree = kReadsOnly;
  SphereVisitor(const TRESphere& sphere, Fn fn) : sphere_(sphere), fn_(fn) {}
  bool Enters(const TKZOctreeNode& node) { return SphereMeetsBoxInline(sphere_, node.minimum, node.maximum); }
  bool VisitContent(TKZOctreeNode& node) {
    // The in-place branch keeps the array pointer and count across calls, and both would go stale
    // if the function filed or unfiled an entity. Such functions must take the other branch.
    if constexpr (kReadsOnly) {
      const TKZEOctreeEntry* entries = node.entries;
      for (int32_t i = 0, count = node.entryCount; i < count; ++i)
        if (entries[i].entity && EntryInSphere(entries[i], sphere_)) fn_(entries[i]);
    } else {
      ForEachEntry(node, [&](const TKZEOctreeEntry& entry) {
        if (EntryInSphere(entry, sphere_)) fn_(entry);
        return true;
      });
    }
    return true;
  }

 private:
  TRESphere sphere_;
  Fn fn_;
};

// Reading in place has to be asked for; by default the function is assumed to change the tree.
template <bool kReadsOnly = false, class Fn>
void WalkSphere(TKZOctreeGrid& grid, const TRESphere& sphere, Fn fn) {
  SphereVisitor<Fn, kReadsOnly> visitor(sphere, fn);
  TEVector3 low, high;
  GetSphereBounds(sphere, &low, &high);
  grid.WalkWith(low, high, visitor, false);
}

}  // namespace

// ---------------------------------------------------------------------------

TKZEOctree::TKZEOctree()
    : grid_(this, freeNodes_, TKZOctreeGrid::Hooks{&CreateOctreeNodeBuffer<TKZEOctreeNodeBuffer>, &ReleaseEntries}) {}

TKZEOctree::~TKZEOctree() { grid_.FreeGrid(); }

bool TKZEOctree::SetupGrid(int32_t cellSize, int32_t smallestNodeSize, const TEVector3& minimum,
                           const TEVector3& maximum) {
  return grid_.SetupGrid(cellSize, smallestNodeSize, minimum, maximum);
}

void TKZEOctree::FreeGrid() { grid_.FreeGrid(); }

// Does not look for duplicates or an earlier node, so the entity must be unfiled when this is
// called.
void TKZEOctree::AppendEntry(TKZOctreeNode* node, TKZLocalEntity* entity) {
  if (node->entryCount == node->entryCapacity) {
    const int32_t capacity = TEGrowCapacity(node->entryCapacity);
    void* grown = ThreadHeapRealloc(node->entries, sizeof(TKZEOctreeEntry) * static_cast<size_t>(capacity));
    if (!grown) return;  // out of memory: the entity stays unfiled
    // The node's array is replaced only after the allocation has succeeded, so a failure leaves
    // its present entries listed.
    node->entries = static_cast<TKZEOctreeEntry*>(grown);
    node->entryCapacity = capacity;
  }
  node->entries[node->entryCount++] = {entity->boundingSphere.centre, entity->boundingSphere.radius, entity};
  entity->octreeNode = node;
}

void TKZEOctree::RemoveEntry(TKZOctreeNode* node, TKZLocalEntity* entity) {
  entity->octreeNode = nullptr;
  for (int32_t i = 0; i < node->entryCount; ++i) {
    if (node->entries[i].entity != entity) continue;
    // Closes the gap and keeps the order: removing index 1 of 4 moves 2 entries down. Filling the
    // gap with the last entry would be quicker, but ForEachEntry relies on later entries only ever
    // shifting down.
    std::memmove(&node->entries[i], &node->entries[i + 1],
                 sizeof(TKZEOctreeEntry) * static_cast<size_t>(node->entryCount - i - 1));
    --node->entryCount;
    return;
  }
}

void TKZEOctree::InsertEntity(TKZLocalEntity* entity) {
  // A second insert does nothing, not even refresh the stored sphere; that is MoveEntity's work.
  if (!entity || entity->octreeNode) return;
  KZ_ASSERT_SIMULATION_THREAD();
  AppendEntry(grid_.FindNode(entity->boundingSphere.centre, entity->boundingSphere.radius), entity);
}

void TKZEOctree::Unfile(TKZLocalEntity* entity) {
  TKZOctreeNode* node = entity ? entity->octreeNode : nullptr;
  if (!node) return;
  KZ_ASSERT_SIMULATION_THREAD();
  // The node was fetched beforehand because this call clears the entity's pointer to it. Pruning
  // comes last, as it may do away with the node.
  RemoveEntry(node, entity);
  if (node->owner) node->owner->PruneIfEmpty(node);
}

// Brings the entry up to date with the entity's current sphere, and refiles it if another node now
// suits it. An entity that is not filed is left alone, not inserted.
void TKZEOctree::MoveEntity(TKZLocalEntity* entity) {
  TKZOctreeNode* node = entity ? entity->octreeNode : nullptr;
  if (!node) return;
  KZ_ASSERT_SIMULATION_THREAD();
  const TRESphere& sphere = entity->boundingSphere;
  // Rewrites the stored sphere without touching the entry's position, so a walk in progress is not
  // disturbed.
  auto refresh = [&] {
    for (int32_t i = 0; i < node->entryCount; ++i)
      if (node->entries[i].entity == entity) {
        node->entries[i].centre = sphere.centre;
        node->entries[i].radius = sphere.radius;
      }
  };
  TKZOctreeGrid& grid = node->owner ? *node->owner : grid_;
  // The quick way out, for an entity whose size still calls for this depth and whose centre still
  // fits the node. The outside and big nodes are excluded, because an entity held there may by now
  // belong in a regular node.
  if (grid.WantedDepth(sphere.radius) == node->depth && node != grid.GetOutsideNode() &&
      node != grid.GetBigNode() && TKZOctreeGrid::Fits(*node, sphere.centre)) {
    refresh();
    return;
  }
  ++node->pinCount;  // FindNode must not prune it meanwhile
  TKZOctreeNode* target = grid.FindNode(sphere.centre, sphere.radius);
  --node->pinCount;
  if (target == node) {
    refresh();
    return;
  }
  // Removing the entity may empty the node, so it stays pinned until the entity is in its new
  // place. The pin is dropped before PruneIfEmpty, which may then remove the node.
  ++node->pinCount;
  RemoveEntry(node, entity);
  AppendEntry(target, entity);
  --node->pinCount;
  grid.PruneIfEmpty(node);
}

// ---------------------------------------------------------------------------
// Queries.

void TKZEOctree::CollectSphere(const TRESphere& sphere, TEObjectList* list, const TKZLocalEntity* excluded) {
  if (!list) return;
  // Starts from an empty list, whereas CollectSphereEntries and CollectSphereFiltered add to what
  // is already there.
  list->SetCount(0);
  WalkSphere(grid_, sphere, [&](const TKZEOctreeEntry& entry) {
    if (entry.entity != excluded) list->Add(entry.entity);
  });
}

void TKZEOctree::CollectSphereEntries(const TRESphere& sphere, std::vector<TKZEOctreeEntry>* out) {
  if (!out) return;
  // May read in place, because the function only appends to the caller's vector and leaves the
  // tree alone.
  WalkSphere<true>(grid_, sphere, [&](const TKZEOctreeEntry& entry) { out->push_back(entry); });
}

void TKZEOctree::CollectSphereFiltered(const TKZESphereQuery& query, TEObjectList* list) {
  if (!list) return;
  const TRESphere sphere = {query.centre, query.radius};
  WalkSphere(grid_, sphere, [&](const TKZEOctreeEntry& entry) {
    TKZLocalEntity* entity = entry.entity;
    // Narrows the sphere overlap to entities whose own position lies within the radius; one
    // exactly on it is kept. Comparing squares saves a square root.
    if (query.usePosition &&
        DistanceSquared3(entity->worldTransform.position, query.centre) > Square(query.radius))
      return;
    if (query.callback) {
      // The maximum counts what the list held before: with 8 entries and a maximum of 10, two more
      // can be added. Once it is reached, the callback is no longer called.
      if (list->GetCount() < query.maximumCount && query.callback(entity, query.user)) list->Add(entity);
    } else {
      list->Add(entity);
    }
  });
}

void TKZEOctree::VisitSphere(const TRESphere& sphere, const TKZEOctreeHandler& handler) {
  if (!handler.callback) return;
  WalkSphere(grid_, sphere, [&](const TKZEOctreeEntry& entry) {
    bool carryOn = true;
    handler.callback(entry.entity, handler.user, &carryOn);
  });
}

void TKZEOctree::NotifySphere(const TRESphere& sphere, TENotifyMessage* message) {
  TKZLocalEntityList collected;
  // Collects first and notifies afterwards, so the tree walk is over before any message can move
  // or unfile an entity.
  CollectSphere(sphere, &collected, nullptr);
  for (int32_t i = 0; i < collected.GetCount(); ++i) {
    auto* entity = static_cast<TKZEntity*>(collected.GetItem(i));
    // The flag is read just before delivery, so an entity that an earlier message deactivated is
    // passed over.
    if (entity && (entity->flags & TKZEntity::kFlagActive)) entity->Notify(message);
  }
}

// Visits the entities that overlap exactly one of the two spheres, which for a sphere moving from
// a to b are those it leaves or reaches.
void TKZEOctree::VisitSpherePair(const TRESphere& a, const TRESphere& b, const TKZEOctreeHandler& handler) {
  if (!handler.callback) return;
  class PairVisitor final {
   public:
    PairVisitor(const TRESphere& a, const TRESphere& b, const TKZEOctreeHandler& h) : a_(a), b_(b), h_(h) {}
    bool Enters(const TKZOctreeNode& node) {
      return SphereIntersectsBox(a_, node.minimum, node.maximum) || SphereIntersectsBox(b_, node.minimum, node.maximum);
    }
    bool VisitContent(TKZOctreeNode& node) {
      ForEachEntry(node, [&](const TKZEOctreeEntry& entry) {
        // Equal answers mean in both or in neither. With radius 5 and centres at x 0 and x 3, a
        // tiny entity at x -4 is 4 and 7 away and is visited; one at x 1 is inside both and is
        // skipped.
        if (EntryInSphere(entry, a_) == EntryInSphere(entry, b_)) return true;
        bool carryOn = true;
        h_.callback(entry.entity, h_.user, &carryOn);
        return true;
      });
      return true;
    }

   private:
    TRESphere a_, b_;
    const TKZEOctreeHandler& h_;
  } visitor(a, b, handler);
  TEVector3 lowA, highA, lowB, highB;
  GetSphereBounds(a, &lowA, &highA);
  GetSphereBounds(b, &lowB, &highB);
  // One box around both spheres lets a single walk cover them, so an entity near both is not
  // reported twice.
  const TEVector3 low = {std::fmin(lowA.x, lowB.x), std::fmin(lowA.y, lowB.y), std::fmin(lowA.z, lowB.z)};
  const TEVector3 high = {std::fmax(highA.x, highB.x), std::fmax(highA.y, highB.y), std::fmax(highA.z, highB.z)};
  grid_.WalkWith(low, high, visitor, false);
}

void TKZEOctree::VisitFrustum(const TREViewFrustum& frustum, const TKZEOctreeHandler& handler) {
  if (!handler.callback) return;
  class FrustumVisitor final {
   public:
    FrustumVisitor(const TREViewFrustum& f, const TKZEOctreeHandler& h) : f_(f), h_(h) {}
    bool Enters(const TKZOctreeNode& node) { return ViewFrustumTestBox(f_, node.maximum, node.minimum); }
    bool VisitContent(TKZOctreeNode& node) {
      ForEachEntry(node, [&](const TKZEOctreeEntry& entry) {
        if (!ViewFrustumTestSphere(f_, entry.centre, entry.radius)) return true;
        bool carryOn = true;
        h_.callback(entry.entity, h_.user, &carryOn);
        return carryOn;  // a stop ends this node's entries
      });
      // The walk goes on to the next node even after a stop, unlike in VisitBox.
      return true;
    }

   private:
    const TREViewFrustum& f_;
    const TKZEOctreeHandler& h_;
  } visitor(frustum, handler);
  TEVector3 low, high;
  // The high corner comes first in this call, just as the box test above takes the maximum before
  // the minimum. Swapping them would turn the box inside out.
  ViewFrustumGetBounds(frustum, &high, &low);
  grid_.WalkWith(low, high, visitor, false);
}

void TKZEOctree::VisitBox(const TREAABox& box, const TKZEOctreeHandler& handler) {
  if (!handler.callback) return;
  class BoxVisitor final {
   public:
    BoxVisitor(const TREAABox& b, const TKZEOctreeHandler& h) : b_(b), h_(h) {}
    bool Enters(const TKZOctreeNode& node) { return BoxesMeet(node, b_); }
    bool VisitContent(TKZOctreeNode& node) {
      // Passes the stop on to the grid walk, which is how it ends more than this node's entries.
      return ForEachEntry(node, [&](const TKZEOctreeEntry& entry) {
        if (!SphereIntersectsBox({entry.centre, entry.radius}, b_.minimum, b_.maximum)) return true;
        bool carryOn = true;
        h_.callback(entry.entity, h_.user, &carryOn);
        return carryOn;  // a stop ends the walk
      });
    }

   private:
    TREAABox b_;
    const TKZEOctreeHandler& h_;
  } visitor(box, handler);
  grid_.WalkWith(box.minimum, box.maximum, visitor, false);
}

// Nodes are chosen by the capsule's bounding sphere, a coarse test that may admit too many; the
// entries are then tested against the capsule itself.
void TKZEOctree::VisitCapsule(const TRECapsule& capsule, const TKZEOctreeHandler& handler) {
  if (!handler.callback) return;
  class CapsuleVisitor final {
   public:
    CapsuleVisitor(const TRECapsule& c, const TKZEOctreeHandler& h) : c_(c), h_(h) { CapsuleBoundingSphere(c, &bound_); }
    bool Enters(const TKZOctreeNode& node) { return SphereIntersectsBox(bound_, node.minimum, node.maximum); }
    bool VisitContent(TKZOctreeNode& node) {
      ForEachEntry(node, [&](const TKZEOctreeEntry& entry) {
        if (!CapsuleIntersectsSphere(c_, entry.centre, entry.radius)) return true;
        bool carryOn = true;
        h_.callback(entry.entity, h_.user, &carryOn);
        return true;
      });
      return true;
    }
    TRESphere bound_;

   private:
    TRECapsule c_;
    const TKZEOctreeHandler& h_;
  } visitor(capsule, handler);
  TEVector3 low, high;
  GetSphereBounds(visitor.bound_, &low, &high);
  grid_.WalkWith(low, high, visitor, false);
}

// The result is both input and output: the distance it holds on entry already limits which nodes
// are entered. As closer hits lower it, nodes that begin farther away are left out.
bool TKZEOctree::PickRay(const TKZPickProbe& probe, TKZPickResult* result) {
  if (!result) return false;
  // Kept for the comparison at the end, which is how a hit is recognised.
  const TKZPickResult start = *result;
  class RayVisitor final {
   public:
    RayVisitor(const TKZPickProbe& p, TKZPickResult* r, float length) : p_(p), r_(r), length_(length) {}
    bool Enters(const TKZOctreeNode& node) {
      float entry;
      return SegmentBoxEntry(p_.origin, p_.direction, length_, node.minimum, node.maximum, &entry) &&
             entry <= r_->distance;
    }
    bool VisitContent(TKZOctreeNode& node) {
      ForEachEntry(node, [&](const TKZEOctreeEntry& entry) {
        if (RaySphereDistance({entry.centre, entry.radius}, p_.origin, p_.direction) > length_) return true;
        TKZLocalEntity* entity = entry.entity;
        if (p_.accept && !p_.accept(entity, p_.acceptUser)) return true;
        // The picking test comes last, after the sphere distance, the caller's filter and the
        // pause check have ruled out what they can.
        if (entity->IsNotPaused(p_.filter)) entity->PickTest(p_, r_);
        return true;
      });
      return true;
    }

   private:
    const TKZPickProbe& p_;
    TKZPickResult* r_;
    float length_;
  } visitor(probe, result, std::isfinite(probe.length) ? probe.length : 65535.0f);
  // An endless ray is cut to a finite length. With an infinite one, a zero direction component
  // would give zero times infinity, which is not a number, and spoil the box below.
  const float length = std::isfinite(probe.length) ? probe.length : 65535.0f;
  const TEVector3 end = {probe.origin.x + probe.direction.x * length, probe.origin.y + probe.direction.y * length,
                         probe.origin.z + probe.direction.z * length};
  // Sorts the two ends on each axis, since the ray may run backwards: origin x 5, direction -1 and
  // length 10 end at -5, giving a box from -5 to 5.
  const TEVector3 low = {std::fmin(probe.origin.x, end.x), std::fmin(probe.origin.y, end.y),
                         std::fmin(probe.origin.z, end.z)};
  const TEVector3 high = {std::fmax(probe.origin.x, end.x), std::fmax(probe.origin.y, end.y),
                          std::fmax(probe.origin.z, end.z)};
  grid_.WalkWith(low, high, visitor, false);
  // True when the walk changed any of the four values, so a hit the caller passed in does not
  // count by itself.
  return result->object != start.object || result->distance != start.distance ||
         result->secondObject != start.secondObject || result->secondDistance != start.secondDistance;
}
