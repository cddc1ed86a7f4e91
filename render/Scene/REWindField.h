// The scene's wind: a gust signal held as a 32-sample circular table, refilled
// every 0.1 s of game time from random gusts on the field's own generator,
// and a grid of 8-unit cells in which each cell may hold up to five local
// disturbances (a position and a radius that grows and fades) that moving
// characters leave behind. Wind materials read the gust table and their
// cell's disturbances and hand them to the vertex shader.
//
// Main thread only; the published wind values are program-wide and unlocked.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EList.h"
#include "base/System/ETypes.h"
#include "render/Device/REBoxTests.h"

class TREDevice;
class TREScene;

constexpr int32_t kWindGustSamples = 32;
constexpr int32_t kWindCellRecords = 256;
constexpr int32_t kWindCellEntries = 5;
// Vertex-shader constants of the wind: from this register, two always and
// five more with disturbances.
constexpr int32_t kWindVertexRegister = 220;

// The wind values every shader of the frame reads; the scene publishes them.
struct TREPublishedWind {
  float speed = 0.5f;
  int16_t setting = 0;
  float strength = 0.70710677f;
  float directionX = 0.5f;
  float directionZ = -0.5f;
  float phase = 0.0f;
  float gusts[kWindGustSamples] = {};
};
TREPublishedWind& PublishedWind();

struct WindDisturbance {
  void* source;  // identity of the disturbing object; null: free slot
  uint8_t touched;  // refreshed by its source this frame
  TEVector3 position;
  float currentRadius;  // handed to shaders
  float targetRadius;
  float lifetime;   // remaining life of a timed disturbance
  float decayRate;  // 0: follows its source; above 0: timed
};

struct WindCellRecord {
  WindCellRecord* previous;  // in the active list
  WindCellRecord* next;
  int32_t cell;  // -1 when free
  uint8_t entryCount;
  WindDisturbance entries[kWindCellEntries];
};

// What a source hands in.
struct WindDisturbanceInput {
  void* source;
  TEVector3 position;
  float targetRadius;
  float lifetime;
  float decayRate;
};

struct WindGridCell {
  int32_t index;
  int32_t x, y, z;
};

// Cells [low, high) per axis.
struct WindCellRange {
  int32_t low[3];
  int32_t high[3];
};

struct WindGustKey {
  float value;
  float time;
};

// What a drawn wind object carries: its cell's disturbances and two scales.
struct TREWindCache {
  uint8_t hasDisturbances;
  TEVector3 positions[kWindCellEntries];
  float radii[kWindCellEntries];
  float scale[2];
};

// The parts of a drawn object the wind constants read; the material code
// owns their meaning.
struct TREWindObject {
  TEVector3 position;
  float windFactors[3];  // their truncated product picks the gust sample
  float windValue;
  float materialScale;  // copied into the cache's first scale
  TREOrientedBox box;   // the model's box
  TREWindCache cache;
};

class SceneWindField {
 public:
  // Gusts on, an empty grid, every record free.
  SceneWindField();
  SceneWindField(const SceneWindField&) = delete;
  SceneWindField& operator=(const SceneWindField&) = delete;
  ~SceneWindField();

  // Frees every record and the cell map; the grid becomes empty.
  void Clear();
  // Cells of 8 over the bounds: nx = truncate((max.x - min.x + 7) / 8) and
  // likewise (a count below 0 is 0; a grid beyond 32 bits stays empty). The
  // next AdvanceGusts fills the whole table. 0.
  int32_t Setup(TREScene* scene, const TEVector3& minimum, const TEVector3& maximum);

  // The cell holding the point: 0, or -1 off the grid.
  int32_t GridCellFromPoint(const TEVector3& point, WindGridCell* out) const;
  // The cells within radius + 4 of the point: 0, or -1 when none.
  int32_t CellRange(const TEVector3& point, WindCellRange* out, float radius) const;
  // Puts the disturbance into every cell in its range, unless it lies 30
  // units or more (beyond its radius) from the scene camera. 0.
  int32_t AddDisturbance(const WindDisturbanceInput& disturbance);
  // Grows, shrinks and expires the disturbances; frees emptied records.
  void Age(int64_t elapsed);
  // Writes one gust sample per 0.1 s of accumulated time; the generator
  // restarts from the unspent time on every call.
  void AdvanceGusts(int64_t elapsed);
  // Draws a gust's duration and strength; returns the strength.
  float NewGust();
  // The cubic through the table samples around `index` (from the next
  // sample to write), at the unspent time's fraction of a step.
  float InterpolateCyclicSamples(int32_t index) const;
  void SetDirection(float x, float z);
  WindCellRecord* CellRecordFor(int32_t cell) const;

  int32_t GetCellCount(int axis) const { return cells_[axis]; }
  int32_t GetTotalCells() const { return cellCount_; }
  int32_t GetFreeRecordCount() const { return freeRecords_.GetCount(); }
  WindCellRecord* GetActiveRecords() const { return activeRecords_; }
  TREScene* GetScene() const { return scene_; }

  // Where the owning scene keeps its wind setting and wind strength (null:
  // not written): AdvanceGusts stores the table position in the first,
  // SetDirection the direction's length in the second.
  int16_t* sceneWindSetting = nullptr;
  float* sceneWindStrength = nullptr;

  uint8_t gustsEnabled = 1;
  uint8_t refillOnChange = 0;
  float gustClock = 0.0f;
  float accumulator = 0.0f;  // unspent seconds
  float gustDuration = 0.25f;
  float baseStrength = 0.70710677f;
  float directionX = 0.5f;
  float directionZ = -0.5f;
  float gustStrength = 0.0f;
  int32_t tablePosition = 0;
  float gustTable[kWindGustSamples] = {};
  float currentSample = 0.0f;
  WindGustKey keys[4] = {};
  uint32_t randomState = 4660;
  float windSpeed = 0.5f;
  float unitDirection[2] = {0.70710677f, -0.70710677f};

 private:
  // A record for the cell from the free list (-1 when none is left).
  int32_t TakeRecord(int32_t cell);
  void FreeRecord(int32_t cell);
  static void PutDisturbance(WindCellRecord* record, const WindDisturbanceInput& d);
  // True when the record is left without entries.
  static bool AgeRecord(WindCellRecord* record, float dt);

  TREScene* scene_ = nullptr;
  uint16_t* cellMap_ = nullptr;  // 0: no record, else record number + 1
  TEVector3 minimum_ = {0.0f, 0.0f, 0.0f};
  TEVector3 maximum_ = {0.0f, 0.0f, 0.0f};
  int32_t cells_[3] = {0, 0, 0};
  int32_t layerStride_ = 0;
  int32_t cellCount_ = 0;
  TEIntList freeRecords_;
  WindCellRecord records_[kWindCellRecords];
  WindCellRecord* activeRecords_ = nullptr;
};

// Copies the disturbances of the object's cell into its cache (field null:
// the draw has no wind field).
void FetchWindDisturbances(TREWindObject* object, const SceneWindField* field);
// Uploads the wind constants from vertex register 220: two registers, seven
// when the object's cache holds disturbances.
HRESULT SetWindShaderConstants(const SceneWindField* field, const TREWindObject& object, TREDevice* device);

// A model's bounds as the swaying draws measure them: a scale factor and a
// half-extent per axis and a margin.
struct TREScaledBounds {
  float scale[3];
  float halfExtent[3];
  float margin;
};
// The largest |scale × half-extent| of the three axes plus the margin.
float GetScaledMaxExtent(const TREScaledBounds& bounds);
