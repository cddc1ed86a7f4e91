// The goal graph as far as the world and the map drive it: the map's meta
// graph (initialised with the world when the map registers, deactivated when
// it unregisters) and the world's goal-graph manager, created by class id at
// activation and updated every tick. Nodes, edges and the search follow with
// the movement grid.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"

class TKZGoalMetaGraph : public TEObject {
  TE_CLASS_INFO(TKZGoalMetaGraph, TEObject, 0x4000800)

 public:
  TKZGoalMetaGraph() = default;
  ~TKZGoalMetaGraph() override = default;

  virtual int32_t Initialize(TEObject* world);
  virtual void Deactivate();

  TEObject* GetWorld() const { return world_; }

 private:
  TEObject* world_ = nullptr;  // not counted
};

class TKZGoalGraphManager : public TEObject {
  TE_CLASS_INFO(TKZGoalGraphManager, TEObject, 0x4000809)

 public:
  TKZGoalGraphManager() = default;
  ~TKZGoalGraphManager() override = default;

  // The map's meta graph, the world and an offset.
  virtual int32_t Initialize(TKZGoalMetaGraph* graph, TEObject* world, const TEVector3& offset);
  virtual void Deactivate();
  virtual void Update();

  bool IsActive() const { return active_ != 0; }
  int32_t GetUpdateCount() const { return updates_; }

 private:
  TKZGoalMetaGraph* graph_ = nullptr;
  TEObject* world_ = nullptr;
  uint8_t active_ = 0;
  int32_t updates_ = 0;
};

// Registers the meta graph and the manager.
void RegisterGoalGraphClasses();
