/*
 * Copies a scene's debug geometry into a locked list and later draws the lists through the
 * renderer. CopyFrom and Draw share the list's lock, so a drawing never mixes two steps. The
 * manager holds plain pointers to the lists and walks them under its own lock.
 */
#include "physics/PhysicsDebugRender.h"

#include <algorithm>

#include "render/Device/REDebugRenderer.h"

namespace pp = plat::physics;

namespace {

TEVector3 ToVector(const pp::Vec3& v) { return {v.x, v.y, v.z}; }

}  // namespace

void TXDebugLineList::CopyFrom(const pp::DebugRenderable& geometry) {
  std::lock_guard<std::mutex> guard(lock);
  points = geometry.points;
  lines = geometry.lines;
  triangles = geometry.triangles;
}

void TXDebugLineList::Draw(TREDebugRenderer* renderer) {
  std::lock_guard<std::mutex> guard(lock);
  for (const pp::DebugPoint& point : points) {
    const TEVector3 at = ToVector(point.position);
    // A point has no length, so it is drawn as a line: (2, 3, 4) runs to (2, 4, 4).
    renderer->DrawLine(at, {at.x, at.y + 1.0f, at.z}, point.colour, 0);
  }
  for (const pp::DebugLine& line : lines) renderer->DrawLine(ToVector(line.from), ToVector(line.to), line.colour, 0);
  for (const pp::DebugTriangle& t : triangles)
    renderer->AddTriangle(ToVector(t.corners[0]), ToVector(t.corners[1]), ToVector(t.corners[2]), t.colour);
}

// The SDK pointer is used at once and must not be null.
TXDebugRenderManager::TXDebugRenderManager(pp::Sdk* sdk) : sdk_(sdk) {
  ShowParameter43(true);
  ShowActorAxes(true);
  ShowCollisionShapes(true);
}

void TXDebugRenderManager::Render(TREDebugRenderer* renderer) {
  if (!renderer) return;
  std::lock_guard<std::mutex> guard(lock_);
  for (TXDebugLineList* list : lists_) list->Draw(renderer);
}

void TXDebugRenderManager::Register(TXDebugLineList* list) {
  std::lock_guard<std::mutex> guard(lock_);
  lists_.push_back(list);
}

// Waits for a running Render() to finish, so once this returns the manager no longer touches the
// list and its owner may destroy it.
void TXDebugRenderManager::Unregister(TXDebugLineList* list) {
  std::lock_guard<std::mutex> guard(lock_);
  lists_.erase(std::remove(lists_.begin(), lists_.end(), list), lists_.end());
}

size_t TXDebugRenderManager::GetListCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return lists_.size();
}
