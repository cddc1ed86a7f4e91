/*
 * Keeps an editing camera on a sphere around a pivot. Dragging, the wheel and refocusing change
 * the yaw, pitch, distance or pivot, and Orbit then limits those values and writes the pose.
 * Picking works the other way round and derives the pivot and distance from the current view.
 * Orbit also steps a running sequence preview, whose player is attached to this same camera.
 */
#include "game/Camera/EditorCamera.h"

#include <cmath>

#include "base/Math/EMatrix.h"
#include "game/Camera/CameraMath.h"
#include "game/Camera/CameraResources.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZScenePicker.h"
#include "kz/World/KZWorld.h"

using namespace cam;

namespace {

// Just under a quarter turn (1.5708), so the view in Orbit never becomes parallel to the up vector
// it is paired with.
constexpr float kPitchLimit = 1.56f;
constexpr float kDegrees = 0.017453292f;

// Virtual-key codes of the editor's keys.
constexpr int32_t kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;

// An unmapped key gives 0, which KeyDown ignores and which makes KeyUp clear nothing.
uint32_t KeyFlag(int32_t key) {
  switch (key) {
    case kVkLeft: return TEditorCamera::kKeyLeft;
    case kVkDown: return TEditorCamera::kKeyDown;
    case kVkRight: return TEditorCamera::kKeyRight;
    case kVkUp: return TEditorCamera::kKeyUp;
    case 'A': return TEditorCamera::kKeyA;
    case 'Z': return TEditorCamera::kKeyZ;
    default: return 0;
  }
}

}  // namespace

// --- Old camera --------------------------------------------------------------------------

TOldCamera::TOldCamera() {
  picker.Adopt(new TKZScenePicker);
  player.camera = this;
}

int32_t TOldCamera::Bind(TEObject* owner, TEObject* scene) {
  const int32_t result = owner && scene ? TCamera::Bind(owner, scene) : -1;
  // Tests the stored owner, not the result: a camera still bound from before is reset even when
  // this call returns -1.
  if (GetOwner()) {
    SetFieldOfView(settingsFieldOfView * kDegrees);
    player.camera = this;
    player.Reset();
  }
  return result;
}

void TOldCamera::Unbind() {
  player.Reset();
  player.SetSequence(nullptr);
  TCamera::Unbind();
}

// --- Editor camera ------------------------------------------------------------------------

TEditorCamera::TEditorCamera() {
  SetFieldOfView(kEngineFieldOfView);
  SetFar(kEngineFar);
}

float TEditorCamera::GroundHeight(float x, float z) {
  TEObject* owner = GetOwner();
  if (!owner || !owner->IsKindOf(TKZWorld::kClassId)) return 0.0f;
  TKZTerrain& terrain = static_cast<TKZWorld*>(owner)->GetTerrainObject();
  terrain.GetLock().BeginRead();
  // The data pointer is fetched and used under the read lock; only the height leaves it.
  const TKZTerrainData* data = terrain.GetData();
  const float height = data ? data->GetHeight(x, z) : 0.0f;
  terrain.GetLock().EndRead();
  return height;
}

int32_t TEditorCamera::Orbit() {
  TKZScene* scene = GetBoundScene();
  TKZGroundRecord record;
  if (!GetOwner() || !scene || scene->LockGroundModel(&record) != 0) return -1;
  // A node counts as half a unit, so 400 nodes span 200 units.
  const float mapWidth = static_cast<float>(record.nodes->GetNodeWidth()) * 0.5f;
  const float mapDepth = static_cast<float>(record.nodes->GetNodeDepth()) * 0.5f;
  scene->UnlockGroundModel(&record);

  pitch = Clamp(pitch, -kPitchLimit, kPitchLimit);
  // NaN is no distance: it counts as the nearest.
  distance = distance >= 1.0f ? (distance <= 1000.0f ? distance : 1000.0f) : 1.0f;
  // With yaw and pitch 0 and distance 10 the eye lies 10 along +z from the pivot; a positive pitch
  // raises it.
  TEVector3 eye = {pivot.x + std::sin(yaw) * std::cos(pitch) * distance, pivot.y + std::sin(pitch) * distance,
                   pivot.z + std::cos(yaw) * std::cos(pitch) * distance};
  const float ground = GroundHeight(eye.x, eye.z);
  belowGround = ground > eye.y ? 1 : 0;
  heightAboveGround = eye.y - ground;
  eye.x = Clamp(eye.x, -10.0f, mapWidth + 10.0f);
  eye.z = Clamp(eye.z, -10.0f, mapDepth + 10.0f);
  LockView();
  SetPosition(eye);
  // The map limits may have pulled the eye off its sphere, so the view comes from the real eye
  // position and not from the angles.
  const TEVector3 view = Sub(pivot, eye);
  if (Len(view) > 0.0f) SetDirection(view, V(0.0f, 1.0f, 0.0f));
  UnlockView();
  UpdateView();
  if (previewing) UpdatePreview(scene->currentTime);
  return 0;
}

void TEditorCamera::PickPivot() {
  const TEVector3 origin = GetPosition();
  const TEVector3 view = GetDirection();
  float hit = kInf;
  if (TKZScene* scene = GetBoundScene()) {
    auto* pick = picker.As<TKZScenePicker>();
    pick->origin = origin;
    pick->direction = view;
    pick->Pick(scene);
    // A negative distance is a miss. Of two hits the nearer one wins.
    if (pick->nodeDistance >= 0.0f) hit = pick->nodeDistance;
    if (pick->firstHit.distance >= 0.0f) hit = std::fmin(hit, pick->firstHit.distance);
  }
  // This flag dates from the last Orbit.
  if (belowGround)
    distance = 20.0f;
  else
    distance = std::isfinite(hit) ? hit : 25.0f;
  pivot = Mad(origin, view, distance);
}

void TEditorCamera::Refocus() {
  PickPivot();
  const TEVector3 view = GetDirection();
  // Reverses Orbit, where the view's y is -sin(pitch): a view.y of -0.5 gives pitch 0.5236. The
  // inner clamp keeps rounding from pushing asin out of its domain.
  pitch = Clamp(std::asin(Clamp(-view.y, -1.0f, 1.0f)), -kPitchLimit, kPitchLimit);
  const TEVector3 back = Sub(GetPosition(), pivot);
  yaw = std::atan2(back.x, back.z);
  Orbit();
}

void TEditorCamera::BeginDrag(int32_t mode, int32_t ignored, float x, float y) {
  TRECamera::BeginDrag(mode, ignored, x, y);
  // Without this the first Drag would measure from where the previous drag ended.
  lastX = x;
  lastY = y;
  PickPivot();
}

void TEditorCamera::Drag(int32_t buttons, float x, float y) {
  if (!(buttons & 0x4) || (buttons & 0x10)) return;
  const float dx = (x - lastX) * 100.0f, dy = (y - lastY) * 100.0f;
  lastX = x;
  lastY = y;
  const int32_t mode = GetDragMode();
  if (mode & 8) {
    // A pointer movement of 0.01 is a dx of 1 and turns the camera by 0.035 radians, about 2
    // degrees.
    yaw -= dx * 0.035f;
    pitch += dy * 0.035f;
    Orbit();
  } else if (mode & 32) {
    // The pan grows with the distance: at 100 units a pointer movement of 0.01 shifts the pivot by
    // 1.65.
    const float step = distance * 0.0165f;
    pivot = Add(pivot, Add(Mul(GetSide(), -dx * step), Mul(GetUp(), dy * step)));
    Orbit();
    // Orbit may have stopped the eye at the map limits while the pivot moved on. Taking the angles
    // from the real pose keeps the next drag from jumping.
    const TEVector3 view = GetDirection();
    pitch = Clamp(std::asin(Clamp(-view.y, -1.0f, 1.0f)), -kPitchLimit, kPitchLimit);
    const TEVector3 back = Sub(GetPosition(), pivot);
    yaw = std::atan2(back.x, back.z);
  } else if (mode & 16) {
    distance -= distance * 0.04f * dx;
    Orbit();
  }
}

void TEditorCamera::Wheel(float delta) {
  // The step is 0.08 percent of the distance per unit of delta: a delta of 120 brings 50 down to
  // 45.2.
  distance -= distance * 0.04f * delta * 0.02f;
  Orbit();
}

void TEditorCamera::KeyDown(int32_t key) {
  const uint32_t flag = KeyFlag(key);
  if (!flag) return;
  const bool arrow = (flag & (kKeyLeft | kKeyDown | kKeyRight | kKeyUp)) != 0;
  // Only an arrow pressed while no mapped key is held records the time and height; further keys
  // join the same movement.
  if (arrow && keys == 0) {
    TKZScene* scene = GetBoundScene();
    keyTime = scene ? scene->currentTime : 0;
    heightAboveGround = GetPosition().y - GroundHeight(GetPosition().x, GetPosition().z);
  }
  keys |= flag;
}

void TEditorCamera::KeyUp(int32_t key) { keys &= ~KeyFlag(key); }

int32_t TEditorCamera::Bind(TEObject* owner, TEObject* scene) {
  const int32_t result = TOldCamera::Bind(owner, scene);
  Refocus();
  return result;
}

void TEditorCamera::PreviewSequence(TEObject* sequence) {
  player.camera = this;
  player.Reset();
  player.SetSequence(sequence);
  player.StartNextItem();
  previewing = 1;
}

void TEditorCamera::UpdatePreview(int64_t now) {
  if (!previewing) return;
  player.Update(now);
  if (!player.finished) return;
  // Cleared before the hook runs, so a hook that starts another preview does not have its flag
  // wiped afterwards.
  previewing = 0;
  if (hooks.sequenceCompleted) hooks.sequenceCompleted(hooks.user, player.resource.Get());
}
