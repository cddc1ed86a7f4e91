// Debug drawing of the physics worlds: a world made with debug drawing
// copies its scene's debug geometry into its own list after every step (on
// its thread), and the process's manager draws every list when the render
// side asks (on the main thread). The manager's lock is taken before a
// list's.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/Physics/Physics.h"

class TREDebugRenderer;

struct TXDebugLineList {
  std::mutex lock;
  std::vector<plat::physics::DebugPoint> points;
  std::vector<plat::physics::DebugLine> lines;
  std::vector<plat::physics::DebugTriangle> triangles;

  // Replaces the copy with the scene's geometry.
  void CopyFrom(const plat::physics::DebugRenderable& geometry);
  // Points as lines one unit up, lines, then triangles.
  void Draw(TREDebugRenderer* renderer);
};

class TPXCDebugRenderManager {
 public:
  virtual ~TPXCDebugRenderManager() = default;
  virtual void Render(TREDebugRenderer* renderer) = 0;
  virtual void SetVisualisationScale(float scale) = 0;
  virtual void ShowCollisionShapes(bool on) = 0;
  virtual void ShowActorAxes(bool on) = 0;
  virtual void ShowParameter43(bool on) = 0;
};

class TXDebugRenderManager final : public TPXCDebugRenderManager {
 public:
  static constexpr int32_t kVisualisationScale = 9, kActorAxes = 37, kCollisionShapes = 39, kParameter43 = 43;

  // Switches parameters 43, 37 and 39 on.
  explicit TXDebugRenderManager(plat::physics::Sdk* sdk);
  void Render(TREDebugRenderer* renderer) override;
  void SetVisualisationScale(float scale) override { sdk_->SetParameter(kVisualisationScale, scale); }
  void ShowCollisionShapes(bool on) override { sdk_->SetParameter(kCollisionShapes, on ? 1.0f : 0.0f); }
  void ShowActorAxes(bool on) override { sdk_->SetParameter(kActorAxes, on ? 1.0f : 0.0f); }
  void ShowParameter43(bool on) override { sdk_->SetParameter(kParameter43, on ? 1.0f : 0.0f); }

  void Register(TXDebugLineList* list);
  void Unregister(TXDebugLineList* list);
  size_t GetListCount();

 private:
  plat::physics::Sdk* sdk_;
  std::mutex lock_;
  std::vector<TXDebugLineList*> lists_;
};

namespace PXCSystem {
// Null outside InitializePXC ... ShutdownPXC.
TXDebugRenderManager* GetDebugRenderManager();
}  // namespace PXCSystem
