// The world's entry point to the ground model of half-metre nodes. What the
// world needs of it so far: its size in nodes and fields, the terrain it
// stands on, the shared read lock that readers on other threads take, the
// fields-built flag and the change counter whose return to zero updates the
// nodes that changed meanwhile. The fields, node queries and walk planes
// follow with the movement grid.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/System/EThread.h"

class TKZTerrain;

class TKZNodeManager : public TEObject {
  TE_CLASS_INFO(TKZNodeManager, TEObject, 0x400000A)

 public:
  TKZNodeManager() = default;
  ~TKZNodeManager() override = default;

  void SetWorld(TEObject* world) { world_ = world; }
  TEObject* GetWorld() const { return world_; }
  void SetTerrain(TKZTerrain* terrain) { terrain_ = terrain; }
  TKZTerrain* GetTerrain() const { return terrain_; }

  // The node grid: width by depth half-metre nodes; the field grid covers the
  // same nodes, the block grid one block per 8 by 8 nodes.
  void SetNodeSize(int32_t width, int32_t depth);
  void SetFieldGridSize(int32_t width, int32_t depth);
  void SetBlockGridSize(int32_t width, int32_t depth);
  int32_t GetNodeWidth() const { return nodeWidth_; }
  int32_t GetNodeDepth() const { return nodeDepth_; }
  int32_t GetBlockWidth() const { return blockWidth_; }
  int32_t GetBlockDepth() const { return blockDepth_; }

  bool AreFieldsBuilt() const { return fieldsBuilt_ != 0; }
  void SetFieldsBuilt(bool built) { fieldsBuilt_ = built ? 1 : 0; }
  // Rebuilds the terrain fields from the terrain.
  void RebuildTerrainFields() { ++terrainRebuilds_; }
  int32_t GetTerrainRebuildCount() const { return terrainRebuilds_; }

  // Changes made between Begin and the End that brings the counter back to 0
  // update the affected nodes once, at that End.
  void BeginChange() { ++changeCounter_; }
  void EndChange();
  int32_t GetNodeUpdateCount() const { return nodeUpdates_; }

  TEShareReadLock& GetLock() { return lock_; }

 private:
  TEObject* world_ = nullptr;  // not counted
  TKZTerrain* terrain_ = nullptr;
  int32_t nodeWidth_ = 0;
  int32_t nodeDepth_ = 0;
  int32_t fieldWidth_ = 0;
  int32_t fieldDepth_ = 0;
  int32_t blockWidth_ = 0;
  int32_t blockDepth_ = 0;
  TEShareReadLock lock_;
  uint8_t fieldsBuilt_ = 0;
  int32_t changeCounter_ = 0;
  int32_t terrainRebuilds_ = 0;
  int32_t nodeUpdates_ = 0;
};
