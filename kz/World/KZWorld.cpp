#include "kz/World/KZWorld.h"

#include "base/System/EDebug.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZViewManager.h"

// ---------------------------------------------------------------------------
// World.

HRESULT TKZWorld::Initialize(const TKZWorldInitRecord& record) {
  map_ = record.map;
  simulationViews_ = record.simulationViews;
  resources_ = record.resources;
  return S_OK;
}

void TKZWorld::AttachMap(TKZMap* map) { map_ = map; }

void TKZWorld::DetachMap(TKZMap* map) {
  if (map_ == map) map_ = nullptr;
}

int32_t TKZWorld::StartSimulation(TKZStartSimulationTCD* command) {
  SetFlags(kFlagRunning);
  if (command && command->startByte != 0) SetFlags(kFlagStartByte);
  return 0;
}

int32_t TKZWorld::Step(TKZSimulationData*) {
  stepCount_.fetch_add(1, std::memory_order_acq_rel);
  if (!core_ || !simulationViews_) return 0;
  // The main thread resets the event while it takes the views' changes over.
  if (!core_->GetViewUpdateEvent().Wait(kViewWaitTimeoutMs)) {
    DebugPrintf("World step: view hand-over timed out after %d ms; views not refreshed", kDebugWarning,
                kViewWaitTimeoutMs);
    return 0;
  }
  TECriticalSectionGuard guard(simulationViews_->GetLock());
  simulationViews_->GatherViews();
  simulationViews_->RefreshViews();
  return 0;
}

// ---------------------------------------------------------------------------
// Map.

HRESULT TKZMap::Create(int32_t width, int32_t depth) {
  width_ = width;
  depth_ = depth;
  return S_OK;
}

HRESULT TKZMap::Activate() {
  SetFlags(kFlagActive);
  return S_OK;
}

HRESULT TKZMap::Deactivate() {
  ClearFlags(kFlagActive);
  return S_OK;
}

HRESULT TKZMap::Register(TKZPropertyList*, TEStringList*, int32_t) { return S_OK; }

HRESULT TKZMap::ApplySettings(void*) { return S_OK; }

HRESULT TKZMap::AfterActivation() { return S_OK; }

void TKZMap::CreateHeader(TERef& out) {
  TKZMapHeader* header = new TKZMapHeader;
  out = header;
  header->Release();
}

// ---------------------------------------------------------------------------
// Scene.

HRESULT TKZScene::Initialize(void*) { return S_OK; }

// ---------------------------------------------------------------------------
// Statistic collector.

namespace {
TERef& CollectorRef() {
  static TERef collector;
  return collector;
}
}  // namespace

TKZStatisticCollector* GetStatisticCollector() { return static_cast<TKZStatisticCollector*>(CollectorRef().Get()); }

void CreateStatisticCollector() {
  if (CollectorRef()) return;
  CollectorRef().Adopt(new TKZStatisticCollector);
}

void ReleaseStatisticCollector() { CollectorRef().ReleaseRef(); }
