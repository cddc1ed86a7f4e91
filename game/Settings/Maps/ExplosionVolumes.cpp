/*
 * Classifies entities for an explosion, returns a volume to its starting values and manages one
 * sampling grid held in file-level statics. The grid belongs to no single volume, so growing or
 * freeing it through one caller invalidates the pointer another got earlier from GetSamplingGrid.
 */
#include "game/Settings/Maps/ExplosionVolumes.h"

#include <cstdlib>
#include <cstring>

#include "base/System/EDebug.h"
#include "kz/Entity/KZEntity.h"

namespace {

constexpr uint32_t kCharacterClassId = 0x464016;  // TCharacterE

uint8_t* g_grid = nullptr;
int32_t g_gridSize = 0;

}  // namespace

TExplosionVolume::TExplosionVolume() { Reset(); }

TExplosionVolume::~TExplosionVolume() { delete held; }

int32_t TExplosionVolume::Classify(TKZEntity* entity) {
  if (!entity) return kSkip;
  return entity->IsKindOf(kCharacterClassId) ? kCharacter : kEntity;
}

void TExplosionVolume::Reset() {
  affected.SetCount(0);
  affected.SetCapacity(0);
  if (held) {
    held->reference.ReleaseRef();
    delete held;
    held = nullptr;
  }
  heldCount = 0;
  counter = 0;
  for (float& value : values) value = 0.0f;
  lastValue = 0;
  factorA = 0.5f;
  factorB = 0.25f;
}

int32_t TExplosionVolume::ResetSamplingGrid(int32_t edge) {
  if (edge <= 0) return -1;
  // In 64 bits: a large edge must be refused, not wrap to a small count.
  const int64_t cells = static_cast<int64_t>(edge) * edge * edge;
  // An edge of 25 gives 15625 cells and passes; 26 gives 17576 and is refused.
  if (cells >= kMaxCells) {
    DebugPrintf("TExplosionVolume::ResetSamplingGrid(): cell maximum exceeded! %lld >= %d", kDebugError,
                static_cast<long long>(cells), kMaxCells);
    return -1;
  }
  const auto size = static_cast<int32_t>(cells);
  // The buffer only grows: after an edge of 25, an edge of 20 keeps the 15625 bytes, clears the
  // first 8000 and leaves the reported size at 15625.
  if (g_gridSize < size) {
    FreeSamplingGrid();
    g_grid = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (!g_grid) return -2;
    g_gridSize = size;
  }
  std::memset(g_grid, 0, static_cast<size_t>(size));
  return 0;
}

void TExplosionVolume::FreeSamplingGrid() {
  std::free(g_grid);
  g_grid = nullptr;
  g_gridSize = 0;
}

const uint8_t* TExplosionVolume::GetSamplingGrid() { return g_grid; }

int32_t TExplosionVolume::GetSamplingGridSize() { return g_gridSize; }
