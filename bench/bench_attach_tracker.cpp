// The attach tracker's reservation against a plain reference in the same
// run: a parent of 32 points gated by 16 volumes (each point by four) reserves
// the nearest point for a child and gives it back; the reference searches
// the same points testing every point's volumes anew, without the per-request
// verdict cache.
#include <benchmark/benchmark.h>

#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "render/Geometry/REGeometry.h"

namespace {

// Measures finding the nearest attach point whose volumes admit a child. Setup builds the points,
// their properties and the volumes, links them by name and binds the parent's tracker. One
// benchmark reserves and detaches through that tracker, while the other only reads the same data
// and searches it by hand, leaving reservations alone.
constexpr int kPoints = 32;
constexpr int kVolumes = 16;
constexpr int kVolumesPerPoint = 4;

class BenchChild : public TLocalEntity {
 public:
  // The tracker is a member, so this back pointer is valid for the tracker's whole life.
  BenchChild() { tracker.entity = this; }
  TEObject* GetAttachTrackerChild() override { return &tracker; }
  TAttachTrackerChildE tracker;
};

class BenchParent : public TLocalEntity {
 public:
  TEObject* GetAttachTrackerParent() override { return &tracker; }
  TAttachTrackerParentE tracker;
};

struct Setup {
  Setup() {
    for (int i = 0; i < kPoints; ++i) {
      auto* point = new TAttachPoint;
      // A grid of 8 columns and 4 rows: i = 13 gives x = 5 - 4 = 1 and z = 1 - 2 = -1.
      point->position = {static_cast<float>(i % 8) - 4.0f, 0.0f, static_cast<float>(i / 8) - 2.0f};
      resource.points.Add(point);
      point->Release();
      auto* prop = new TATRAttachPointProp;
      // Added in step with the points, so index i refers to a point and its property alike.
      resource.props.Add(prop);
      prop->Release();
    }
    for (int v = 0; v < kVolumes; ++v) {
      auto* volume = new TAttachTrackerVolumeR;
      volume->volume.outer.SetRadius(3.0f + static_cast<float>(v % 4));
      volume->volume.weakSpot.SetRange(270.0f);
      // 16 steps of 22.5 spread the offsets evenly over 360, while the radii above repeat as 3, 4,
      // 5, 6.
      volume->volume.weakSpot.SetOffset(static_cast<float>(v) * 22.5f);
      resource.volumes.volumes.Add(volume);
      volume->Release();
    }
    // The resource is made current just for the naming, then the previous one is put back. Names
    // must exist before the loop below links by them.
    TAttachTrackerR* previous = TAttachTrackerR::SetCurrent(&resource);
    resource.AssignDefaultAttachPointNames();
    TAttachTrackerR::SetCurrent(previous);
    for (int i = 0; i < kPoints; ++i)
      for (int k = 0; k < kVolumesPerPoint; ++k) {
        // Offsets 0, 5, 10 and 15 differ modulo 16, so a point never gets the same volume twice.
        // Point 13 gets volumes 13, 2, 7 and 12, and each volume ends up with 8 points.
        TAttachTrackerVolumeR* volume = resource.volumes.volumes.GetVolume((i + k * 5) % kVolumes);
        volume->linkedPointNames.Add(resource.props.GetProp(i)->name.CStr(), 0);
      }
    // Called after all names are in, because names added later would not be part of this linking.
    resource.LinkVolumesToAttachPoints("bench");
    TAttachPlacement placement;
    parent.tracker.Bind(&parent, &resource, &placement);
    child.worldTransform.position = {0.5f, 0.0f, 1.5f};
  }
  // Unbinds while the parent and the resource are both still alive.
  ~Setup() { parent.tracker.Unbind(); }

  TAttachTrackerR resource;
  BenchParent parent;
  BenchChild child;
};

void BM_ReserveAttachPoint(benchmark::State& state) {
  Setup setup;
  TAttachTrackerParentE& tracker = setup.parent.tracker;
  int32_t key = 0;
  for (auto _ : state) {
    const int32_t index = tracker.ReserveAttachPoint(0, 0, &setup.child, key, nullptr, nullptr, nullptr);
    if (index < 0) {
      state.SkipWithError("no point reserved");
      // SkipWithError does not leave the loop by itself, and the negative index must not reach
      // Detach.
      break;
    }
    // Uses the index, child and key of the reservation, so the point is free again for the next
    // iteration.
    tracker.Detach(index, &setup.child, key, nullptr);
    ++key;
  }
}
BENCHMARK(BM_ReserveAttachPoint);

// The same search, each point testing its volumes anew.
bool PassesUncached(const TAttachTrackerParentE& tracker, const TAttachTrackerVolumeR& volume, int32_t v,
                    TKZEntity* child, const TEVector3& p) {
  if (!volume.allowFilter.Accepts(child)) return false;
  const TAttachVolumeInstance& instance = *tracker.GetVolumeInstance(v);
  if (!CapsuleContainsPoint(p, instance.outer)) return false;
  if (instance.innerEnabled && CapsuleContainsPoint(p, instance.inner)) return false;
  // A range of two pi or more is a full circle, so no direction can fail.
  if (instance.range >= 6.2831855f) return true;
  TEVector3 a = instance.outer.halfAxis;
  NormalizeVector3(&a);
  const TEVector3 d = {p.x - instance.outer.centre.x, p.y - instance.outer.centre.y, p.z - instance.outer.centre.z};
  // With a unit axis this is the distance along it, and w is what remains across it. For a = (0,
  // 1, 0) and d = (3, 2, 4), along is 2 and w is (3, 0, 4).
  const float along = a.x * d.x + a.y * d.y + a.z * d.z;
  const TEVector3 w = {d.x - a.x * along, d.y - a.y * along, d.z - a.z * along};
  return w.x * instance.direction.x + w.y * instance.direction.y + w.z * instance.direction.z >=
         instance.cosHalfRange;
}

void BM_ReserveUncachedReference(benchmark::State& state) {
  Setup setup;
  const TAttachTrackerParentE& tracker = setup.parent.tracker;
  const TEVector3 p = setup.child.worldTransform.position;
  for (auto _ : state) {
    int32_t chosen = -1;
    float best = 0.0f;
    for (int32_t i = 0; i < kPoints; ++i) {
      const TATRAttachPointProp* prop = setup.resource.GetAttachPointProp(i);
      if (!prop->MatchesType(0)) continue;
      bool passes = false;
      // One passing volume is enough, so the loop stops there. A point without linked volumes
      // never passes.
      for (int32_t k = 0; k < prop->linkedVolumes.GetCount() && !passes; ++k) {
        const int32_t v = prop->linkedVolumes.GetAt(k);
        passes = PassesUncached(tracker, *setup.resource.volumes.volumes.GetVolume(v), v, &setup.child, p);
      }
      if (!passes) continue;
      const float distance = DistanceSquared3(tracker.points.GetPoint(i)->position, p);
      // Squared distances order the same as real ones and need no root. The first passing point is
      // taken whatever best holds, and the strict comparison keeps the lower index on a tie. In
      // Setup's grid, points 28 and 29 are both 0.5 from (0.5, 0, 1.5), so 28 would win.
      if (chosen < 0 || distance < best) {
        chosen = i;
        best = distance;
      }
    }
    benchmark::DoNotOptimize(chosen);
  }
}
BENCHMARK(BM_ReserveUncachedReference);

}  // namespace
