#include "kz/Grid/KZGoalGraph.h"

int32_t TKZGoalGraphManager::Initialize(TKZGoalMetaGraph* graph, TEObject* world, const TEVector3&) {
  graph_ = graph;
  world_ = world;
  active_ = 1;
  return 0;
}

void TKZGoalGraphManager::Deactivate() {
  active_ = 0;
  graph_ = nullptr;
}

void TKZGoalGraphManager::Update() {
  if (active_) ++updates_;
}

void RegisterGoalGraphClasses() {
  RegisterGoalMetaClasses();
  RegisterObjectClass<TKZGoalGraphManager>();
}
