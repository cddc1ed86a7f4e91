// The local entity: an entity placed in the world on a node of the movement
// grid and seen through views. Only its identity, node address and presence
// are here so far; placement, transforms and views follow with the rest of
// the local entity.
#pragma once
#include <cstdint>

#include "kz/Entity/KZEntity.h"

class TKZLocalEntity : public TKZEntity {
  TE_CLASS_INFO(TKZLocalEntity, TKZEntity, 0x4000072)

 public:
  TKZLocalEntity() = default;
  ~TKZLocalEntity() override = default;

  // Placed in the world and seen through a view.
  uint32_t GetPresenceFlags() override { return kPresencePlaced | kPresenceView; }

  // Node address: layers below 127 are block fields, 127 the terrain, 128
  // and above moving walk planes.
  int32_t nodeX = -1;
  int32_t nodeZ = -1;
  int32_t nodeLayer = -1;
};
