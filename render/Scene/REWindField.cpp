/*
 * Runs two largely separate mechanisms in one field object: a gust signal and a grid of local
 * disturbances. AdvanceGusts turns elapsed time into samples in a circular table, which
 * InterpolateCyclicSamples reads between steps. Setup sizes the grid, AddDisturbance takes pooled
 * records for the cells a source reaches, and Age grows or fades the entries and returns emptied
 * records to the pool. For a draw, FetchWindDisturbances must fill the object's cache before
 * SetWindShaderConstants uploads it with a gust sample and the published wind.
 */
#include "render/Scene/REWindField.h"

#include <cmath>
#include <cstring>

#include "base/Math/ERandom.h"
#include "base/Memory/EHeap.h"
#include "base/System/EDebug.h"
#include "base/System/ETime.h"
#include "render/Device/REDevice.h"
#include "render/Geometry/REOrientedBox.h"
#include "render/Scene/REOctree.h"
#include "render/Scene/REScene.h"

namespace {

constexpr float kCellSize = 8.0f;
constexpr float kInverseCellSize = 0.125f;
constexpr float kRefillBacklog = 3.2f;  // seconds: the whole table
constexpr float kSampleStep = 0.1f;     // seconds per gust sample
// Disturbances this far (beyond their radius) from the camera are ignored.
constexpr float kDisturbanceReach = 30.0f;

// Zeroed memory is a valid empty record: every source is null, so every slot is free, and both
// list links are null.
void ClearRecord(WindCellRecord* record, int32_t cell) {
  std::memset(static_cast<void*>(record), 0, sizeof *record);
  record->cell = cell;
}

// The cubic through p1 (u = 0) and p2 (u = 1).
float Cubic(float p0, float p1, float p2, float p3, float u) {
  // The slope is p2 - p0 at u = 0 and p3 - p1 at u = 1, so consecutive segments meet without a
  // kink.
  const float m = (p3 - p2) - (p0 - p1);
  return p1 + u * (p2 - p0) + u * u * ((p0 - p1) - m) + u * u * u * m;
}

}  // namespace

TREPublishedWind& PublishedWind() {
  static TREPublishedWind values;
  return values;
}

SceneWindField::SceneWindField() {
  for (int32_t i = 0; i < kWindCellRecords; ++i) {
    freeRecords_.Add(i);
    ClearRecord(&records_[i], -1);
  }
}

SceneWindField::~SceneWindField() { Clear(); }

void SceneWindField::Clear() {
  // Records go back first, because FreeRecord still reads the cell map that is released below.
  for (int32_t i = 0; i < cellCount_; ++i)
    if (cellMap_[i]) FreeRecord(i);
  cellCount_ = 0;
  cells_[0] = cells_[1] = cells_[2] = 0;
  layerStride_ = 0;
  minimum_ = maximum_ = {0.0f, 0.0f, 0.0f};
  ThreadHeapFree(cellMap_);
  cellMap_ = nullptr;
}

int32_t SceneWindField::Setup(TREScene* scene, const TEVector3& minimum, const TEVector3& maximum) {
  Clear();
  scene_ = scene;
  minimum_ = minimum;
  maximum_ = maximum;
  // A backlog of 32 steps of 0.1 s makes the next AdvanceGusts rewrite the table from slot 0.
  accumulator = kRefillBacklog;
  tablePosition = 0;
  int32_t counts[3];
  const int64_t count = GridCellCounts(minimum, maximum, static_cast<int32_t>(kCellSize), counts);
  if (count < 0) {
    DebugPrintf("Wind field: grid over (%g, %g, %g) - (%g, %g, %g) too large, left empty\n", kDebugError,
                static_cast<double>(minimum.x), static_cast<double>(minimum.y), static_cast<double>(minimum.z),
                static_cast<double>(maximum.x), static_cast<double>(maximum.y), static_cast<double>(maximum.z));
    return 0;
  }
  if (count == 0) return 0;
  const size_t bytes = sizeof(uint16_t) * static_cast<size_t>(count);
  cellMap_ = static_cast<uint16_t*>(ThreadHeapAlloc(bytes));
  if (!cellMap_) return 0;
  std::memset(cellMap_, 0, bytes);
  // The dimensions are set only once the map exists. After any earlier return they stay 0, and
  // CellRange then yields nothing to visit.
  for (int axis = 0; axis < 3; ++axis) cells_[axis] = counts[axis];
  layerStride_ = cells_[0] * cells_[1];
  cellCount_ = static_cast<int32_t>(count);
  return 0;
}

// Cells are numbered along x, then y, then z: with 10 by 5 cells in a layer, cell (2, 1, 3) has
// index 2 + 10 + 150 = 162. On failure the output is left untouched.
int32_t SceneWindField::GridCellFromPoint(const TEVector3& p, WindGridCell* out) const {
  const int32_t x = GridCellNumber(p.x, minimum_.x, kInverseCellSize, cells_[0]);
  if (x < 0) return -1;
  const int32_t y = GridCellNumber(p.y, minimum_.y, kInverseCellSize, cells_[1]);
  if (y < 0) return -1;
  const int32_t z = GridCellNumber(p.z, minimum_.z, kInverseCellSize, cells_[2]);
  if (z < 0) return -1;
  *out = {x + y * cells_[0] + z * layerStride_, x, y, z};
  return 0;
}

int32_t SceneWindField::CellRange(const TEVector3& p, WindCellRange* out, float radius) const {
  // The margin is half a cell. With the origin at 0, a point at 20 and radius 2, it is 6: low = 14
  // / 8 = 1.75 gives 1, high = 26 / 8 + 1 = 4.25 gives 4, so cells 1 to 3 are covered.
  const float m = radius + 4.0f;
  const float point[3] = {p.x, p.y, p.z};
  const float origin[3] = {minimum_.x, minimum_.y, minimum_.z};
  for (int axis = 0; axis < 3; ++axis) {
    const float low = (point[axis] - origin[axis] - m) * kInverseCellSize;
    const float high = (point[axis] - origin[axis] + m) * kInverseCellSize + 1.0f;
    const float n = static_cast<float>(cells_[axis]);
    // A high bound that truncates below 0 or a low one past the count: no
    // cell (not-a-number included). In range, the clamps keep every
    // conversion defined.
    if (!(high > -1.0f) || !(low < n + 1.0f)) return -1;
    out->low[axis] = low > 0.0f ? static_cast<int32_t>(low) : 0;
    out->high[axis] = high < n ? static_cast<int32_t>(high) : cells_[axis];
  }
  // Success can still mean an empty range, for example when low truncates to the cell count; loops
  // over [low, high) then do nothing.
  return 0;
}

// Map values are one more than the record number, which leaves 0 free to mean that the cell has no
// record.
WindCellRecord* SceneWindField::CellRecordFor(int32_t cell) const {
  if (cell < 0 || cell >= cellCount_ || !cellMap_[cell]) return nullptr;
  return const_cast<WindCellRecord*>(&records_[cellMap_[cell] - 1]);
}

// The cell must not have a record yet, or the old one would be lost to the pool. The new record
// becomes the head of the active list.
int32_t SceneWindField::TakeRecord(int32_t cell) {
  const int32_t free = freeRecords_.GetCount();
  if (free == 0) return -1;
  const int32_t n = freeRecords_.GetAt(free - 1);
  freeRecords_.RemoveAt(free - 1);
  cellMap_[cell] = static_cast<uint16_t>(n + 1);
  WindCellRecord* record = &records_[n];
  ClearRecord(record, cell);
  record->next = activeRecords_;
  if (activeRecords_) activeRecords_->previous = record;
  activeRecords_ = record;
  return n;
}

// The cell must have a record, since a map value of 0 would give record number -1. Old entries
// stay in place until TakeRecord clears the record for its next cell.
void SceneWindField::FreeRecord(int32_t cell) {
  const int32_t n = cellMap_[cell] - 1;
  WindCellRecord* record = &records_[n];
  if (record->previous) record->previous->next = record->next;
  else activeRecords_ = record->next;
  if (record->next) record->next->previous = record->previous;
  record->previous = record->next = nullptr;
  record->cell = -1;
  cellMap_[cell] = 0;
  freeRecords_.Add(n);
}

void SceneWindField::PutDisturbance(WindCellRecord* record, const WindDisturbanceInput& d) {
  // A known source is refreshed in place. Its current radius is kept, so a moving disturbance goes
  // on growing instead of restarting at 0. Sources must be non-null, because null marks a free
  // slot.
  if (record->entryCount > 0) {
    for (WindDisturbance& e : record->entries) {
      if (e.source != d.source) continue;
      e.position = d.position;
      e.targetRadius = d.targetRadius;
      e.lifetime = d.lifetime;
      e.touched = 1;
      return;
    }
  }
  if (record->entryCount >= kWindCellEntries) return;
  for (WindDisturbance& e : record->entries) {
    if (e.source) continue;
    // The radius starts at 0 and grows in AgeRecord. When five other sources already fill the
    // cell, the new one is dropped before this point.
    e = {d.source, 1, d.position, 0.0f, d.targetRadius, d.lifetime, d.decayRate};
    ++record->entryCount;
    return;
  }
}

int32_t SceneWindField::AddDisturbance(const WindDisturbanceInput& d) {
  // Only disturbances near the view matter; without a camera none does.
  const TRECamera* camera = scene_ ? scene_->GetCamera() : nullptr;
  if (!camera) return 0;
  const TEVector3& eye = camera->GetPosition();
  const TEVector3 offset = {d.position.x - eye.x, d.position.y - eye.y, d.position.z - eye.z};
  // With a radius of 6, a source 35 units away counts (29 < 30); with a radius of 5 it does not.
  // The negated test also rejects a distance that is not a number.
  if (!(Vector3Length(offset) - d.targetRadius < kDisturbanceReach)) return 0;
  WindCellRange range;
  if (CellRange(d.position, &range, d.targetRadius) < 0) return 0;
  for (int32_t z = range.low[2]; z < range.high[2]; ++z)
    for (int32_t y = range.low[1]; y < range.high[1]; ++y)
      for (int32_t x = range.low[0]; x < range.high[0]; ++x) {
        const int32_t cell = x + y * cells_[0] + z * layerStride_;
        // With the pool exhausted the loop goes on, as later cells in the range may already have a
        // record.
        if (!cellMap_[cell] && TakeRecord(cell) < 0) continue;
        PutDisturbance(&records_[cellMap_[cell] - 1], d);
      }
  return 0;
}

bool SceneWindField::AgeRecord(WindCellRecord* record, float dt) {
  for (WindDisturbance& e : record->entries) {
    if (!e.source) continue;
    bool expired = false;
    // A timed entry ignores its target radius: with lifetime 1 and decay rate 0.5 it lasts about 2
    // s and grows to about 6 units.
    if (e.decayRate != 0.0f) {
      e.lifetime -= e.decayRate * dt;
      if (e.lifetime < 0.0f) expired = true;
      else e.currentRadius += 3.0f * dt;
    } else if (e.touched) {
      // An entry following its source grows by 3 units a second up to the target, or shrinks by 1
      // a second down to it.
      if (e.currentRadius < e.targetRadius) e.currentRadius = std::fmin(e.currentRadius + 3.0f * dt, e.targetRadius);
      else e.currentRadius = std::fmax(e.currentRadius - dt, e.targetRadius);
      // The source has to add itself again before the next ageing; otherwise the entry shrinks by
      // 1 unit a second until it expires.
      e.touched = 0;
    } else {
      e.currentRadius -= dt;
      expired = e.currentRadius <= 0.0f;
    }
    if (expired) {
      e.source = nullptr;
      --record->entryCount;
    }
  }
  return record->entryCount == 0;
}

void SceneWindField::Age(int64_t elapsed) {
  const float dt = MicrosecondsToSeconds(static_cast<uint64_t>(elapsed));
  for (WindCellRecord* record = activeRecords_; record;) {
    // The next link is read first because FreeRecord clears it.
    WindCellRecord* next = record->next;
    if (AgeRecord(record, dt)) FreeRecord(record->cell);
    record = next;
  }
}

float SceneWindField::NewGust() {
  const float draw = RandomUnitFromState(&randomState);
  int32_t bucket = static_cast<int32_t>(std::floor(draw * 70.0f));
  // A draw of exactly 1 would give bucket 70. Of the 70 buckets, 40 give weak gusts, 20 medium and
  // 10 strong ones.
  if (bucket > 69) bucket = 69;
  // The offset keeps each duration above zero, so the key times in AdvanceGusts move forward.
  const float f = RandomUnitFromState(&randomState) + 0.75f;
  const float strength = RandomUnitFromState(&randomState);
  if (bucket < 40) {
    gustDuration = f * 0.5f;
    gustStrength = strength * 0.57f;
  } else if (bucket < 60) {
    gustDuration = f * 0.4f;
    gustStrength = 0.57f + strength * 0.29f;
  } else {
    gustDuration = f * 0.3f;
    gustStrength = 0.86f + strength * 0.14f;
  }
  return gustStrength;
}

void SceneWindField::AdvanceGusts(int64_t elapsed) {
  // The seed is taken before the elapsed time is added, so it depends only on the time left
  // unspent: a backlog of 3.2 s seeds with about 3200000.
  randomState = static_cast<uint32_t>(static_cast<int32_t>(accumulator * 1000000.0f));
  accumulator += MicrosecondsToSeconds(static_cast<uint64_t>(elapsed));
  WindGustKey* k = keys;
  while (accumulator > kSampleStep) {
    // Gust time is not real time: it runs faster in strong wind. A last sample of 0.8 advances it
    // by 0.08, and a lull by at least 0.01.
    gustClock += kSampleStep * std::fmax(currentSample, kSampleStep);
    const float s = std::sqrt(directionX * directionX + directionZ * directionZ);
    // A zero time on the last key marks keys that were never filled. The second NewGust sets the
    // duration that separates the last two keys.
    if (k[3].time == 0.0f) {
      k[2].value = NewGust() * s;
      k[2].time = gustClock;
      k[3].value = NewGust() * s;
      k[3].time = k[2].time + gustDuration;
    }
    // When the clock has passed both upcoming keys, two are replaced at once. The new third key
    // shares the second's time, so the loop below then shifts past that zero-length segment.
    while (k[3].time < gustClock) {
      k[0] = k[2];
      k[1] = k[3];
      k[2].value = NewGust() * s;
      k[2].time = k[1].time;
      k[3].value = NewGust() * s;
      k[3].time = k[2].time + gustDuration;
    }
    while (k[2].time < gustClock) {
      k[0] = k[1];
      k[1] = k[2];
      k[2] = k[3];
      k[3].value = NewGust() * s;
      k[3].time = k[2].time + gustDuration;
    }
    // Equal times would divide by zero; such a step writes no sample, though its time is still
    // spent.
    if (k[2].time != k[1].time) {
      const float u = (gustClock - k[1].time) / (k[2].time - k[1].time);
      currentSample = Cubic(k[0].value, k[1].value, k[2].value, k[3].value, u);
      if (sceneWindSetting) *sceneWindSetting = static_cast<int16_t>(tablePosition);
      gustTable[tablePosition] = currentSample;
      tablePosition = (tablePosition + 1) % kWindGustSamples;
    }
    accumulator -= kSampleStep;
  }
}

// The next slot to write holds the oldest sample. Indices 0 to 3 are moved up by 4, so the four
// samples read stay in time order and never join the newest to the oldest. Index 2 reads offsets 2
// to 5 from the write position, as index 6 does. AdvanceGusts must have spent any backlog first,
// so that the fraction stays within one step.
float SceneWindField::InterpolateCyclicSamples(int32_t a) const {
  // Unsigned steps wrapped into the table: the remainder for the
  // non-negative indices callers pass, and defined for any other.
  const uint32_t i = static_cast<uint32_t>(a) + (a % kWindGustSamples < 4 ? 4u : 0u) +
                     static_cast<uint32_t>(tablePosition);
  const auto at = [this](uint32_t k) { return gustTable[k & (kWindGustSamples - 1)]; };
  return Cubic(at(i - 4), at(i - 3), at(i - 2), at(i - 1), accumulator * 10.0f);
}

void SceneWindField::SetDirection(float x, float z) {
  if (x == directionX && z == directionZ) return;
  directionX = x;
  directionZ = z;
  if (sceneWindStrength) *sceneWindStrength = std::sqrt(x * x + z * z);
  // Gusts are scaled by the direction's length as their keys are drawn, so without a refill the
  // table follows the change only gradually.
  if (refillOnChange) accumulator = kRefillBacklog;
}

void FetchWindDisturbances(TREWindObject* object, const SceneWindField* field) {
  TREWindCache& cache = object->cache;
  // The cache is reset before any early return, so no values from an earlier cell survive.
  cache.hasDisturbances = 0;
  for (int i = 0; i < kWindCellEntries; ++i) {
    cache.positions[i] = {0.0f, 0.0f, 0.0f};
    cache.radii[i] = 0.0f;
  }
  cache.scale[0] = object->materialScale;
  cache.scale[1] = 1.0f;
  WindGridCell cell;
  if (!field || field->GridCellFromPoint(object->position, &cell) < 0) return;
  const WindCellRecord* record = field->CellRecordFor(cell.index);
  if (!record) return;
  cache.hasDisturbances = 1;
  for (int i = 0; i < kWindCellEntries; ++i) {
    if (!record->entries[i].source) continue;
    cache.positions[i] = record->entries[i].position;
    cache.radii[i] = record->entries[i].currentRadius;
  }
}

HRESULT SetWindShaderConstants(const SceneWindField* field, const TREWindObject& object, TREDevice* device) {
  const TREPublishedWind& wind = PublishedWind();
  TEVector4 registers[2 + kWindCellEntries] = {};
  registers[0] = {wind.directionX, wind.directionZ, wind.strength * 0.015f, wind.phase};
  float gust = 1.0f;
  if (field) {
    // The sample index comes from the material's data: anything that does
    // not truncate to a non-negative 32-bit number reads sample 0.
    const float product = object.windFactors[0] * object.windFactors[1] * object.windFactors[2];
    // Factors 2, 3 and 1.5 give index 9. The upper bound is 2 to the power 31, beyond which the
    // conversion would be undefined.
    const int32_t index = product >= 0.0f && product < 2147483648.0f ? static_cast<int32_t>(product) : 0;
    gust = field->InterpolateCyclicSamples(index);
  }
  registers[1] = {gust, object.windValue, OrientedBoxTopHeight(object.box), object.cache.scale[0]};
  const TREWindCache& cache = object.cache;
  for (int i = 0; i < kWindCellEntries; ++i)
    registers[2 + i] = {cache.positions[i].x, cache.positions[i].y, cache.positions[i].z, cache.radii[i]};
  // Without disturbances only the first two registers are sent; the other five keep their earlier
  // contents on the device.
  return device->SetVertexShaderConstants(kWindVertexRegister, registers, cache.hasDisturbances ? 7 : 2);
}

float GetScaledMaxExtent(const TREScaledBounds& bounds) {
  // The absolute value lets a mirrored axis count: scales 2, -3, 1 with half-extents 1, 1, 2 and
  // margin 0.5 give 3.5.
  float largest = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float extent = std::fabs(bounds.scale[i] * bounds.halfExtent[i]);
    if (extent > largest) largest = extent;
  }
  return largest + bounds.margin;
}
