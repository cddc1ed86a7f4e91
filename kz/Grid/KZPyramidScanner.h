// Two small entity queries of the world: the pyramid volume scanner collects
// the local entities inside a view pyramid (a frustum record), and the
// exclusion settings decide which entities the world's entity queries (ray
// casts and the like) ignore.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "render/Geometry/REGeometry.h"

class TEObjectList;
class TKZEntity;
class TKZLocalEntity;
class TKZWorld;

class TKZPyramidVolumeScanner {
 public:
  virtual ~TKZPyramidVolumeScanner() = default;

  // Clears the scanner; -1 without a world or a volume, else copies the
  // volume, keeps world and owner and returns 0.
  int32_t Setup(const TREViewFrustum* volume, TKZWorld* world, void* owner);
  // Empties the list, collects the entities of the world's entity octree
  // that overlap the volume's bounding sphere and keeps the local entities
  // that Accept takes, in the octree's order. -1 without a world or list.
  int32_t Scan(TEObjectList* list);
  // The entity's own volume test against the pyramid; false for none.
  virtual bool Accept(TKZLocalEntity* entity);

  TKZWorld* world = nullptr;
  void* owner = nullptr;
  TREViewFrustum volume{};
  float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// Which entities a query ignores.
struct TKZEntityExclusion {
  static constexpr int32_t kMaxClassIds = 16;
  uint32_t classIds[kMaxClassIds] = {};
  int32_t classIdCount = 0;  // above 16 reads 16
  TKZEntity* excludedEntity = nullptr;
  const TEObjectList* excludedEntities = nullptr;
  bool (*extraTest)(TKZEntity* entity, void* user) = nullptr;  // true: reject
  void* extraUser = nullptr;
  uint8_t skipFlagged = 0;  // skips local entities whose first state flag is set
};

// True for no entity, a flagged local entity (with skipFlagged), the
// excluded entity, an entity of the excluded list, and an entity of a listed
// class or derived from one.
bool IsEntityExcluded(const TKZEntityExclusion& settings, TKZEntity* entity);
// The world's filter for entity queries: the target entity is always
// accepted; an excluded one is not; otherwise the extra test decides
// (accepted when it answers false), and without one the entity is accepted.
bool WorldQueryAcceptsEntity(const TKZEntityExclusion& settings, TKZEntity* target, TKZEntity* entity);
