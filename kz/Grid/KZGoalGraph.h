// The goal graph as far as the world and the map drive it: the map's meta
// graph (KZGoalMeta.h; given the map when the map registers, cleared when it
// unregisters) and the world's goal-graph manager, created by class id at
// activation and updated every tick. Goal nodes, edges and the search are in
// KZGoalNodes.h.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "kz/Grid/KZGoalMeta.h"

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

// Registers the meta classes and the manager.
void RegisterGoalGraphClasses();
