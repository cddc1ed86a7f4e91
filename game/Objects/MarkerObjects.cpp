#include "game/Objects/MarkerObjects.h"

#include "kz/World/KZScene.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kMarkerWorldFlag = 0x8;
constexpr int32_t kUnsetSizeClass = 3;
constexpr int32_t kNoPresenceVisibilityMode = 2;

}  // namespace

HRESULT TMarkerObjectR::CreateEntity(TERef& out) {
  TECreateObject<TMarkerObjectE>(out);
  return out ? S_OK : E_FAIL;
}

void TMarkerObjectE::CreateView(TERef& out) { TECreateObject<TMarkerObjectV>(out); }

uint32_t TMarkerObjectE::GetPresenceFlags() {
  return IsHiddenMarker() ? kPresencePlaced : (kPresencePlaced | kPresenceView);
}

int32_t TMarkerObjectE::GetSizeClass() {
  return visibilityRange == kVisibilityRangeUnset ? kUnsetSizeClass : visibilityRange;
}

int32_t TMarkerObjectE::ForEachCollisionPart(TKZCollisionPartCallback callback, int32_t frame, void* user) {
  return HasPhysicalPresence() ? TCustomOE::ForEachCollisionPart(callback, frame, user) : 0;
}

int32_t TMarkerObjectE::GetBoundingSphere(TRESphere* out) {
  if (HasPhysicalPresence()) return TCustomOE::GetBoundingSphere(out);
  if (out) *out = {{0.0f, 0.0f, 0.0f}, 0.0f};
  return -1;
}

bool TMarkerObjectE::IntersectsSphere(const TRESphere& sphere, int32_t* error) {
  if (HasPhysicalPresence()) return TCustomOE::IntersectsSphere(sphere, error);
  if (error) *error = 0;
  return false;
}

int32_t TMarkerObjectE::IsNotPaused(uint32_t /*filter*/) {
  return HasPhysicalPresence() && (flags & kFlagPaused) == 0 ? 1 : 0;
}

int32_t TMarkerObjectE::GetPlayerVisibilityMode() {
  return HasPhysicalPresence() ? TCustomOE::GetPlayerVisibilityMode() : kNoPresenceVisibilityMode;
}

void TMarkerObjectV::CreateImage(TERef& out) { TECreateObject<TMarkerObjectI>(out); }

void TMarkerObjectV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TCustomOV::CopyFromEntity(refresh, entity);
  TKZWorld* world = entity ? entity->GetEntityWorld() : nullptr;
  worldFlag = world && (world->GetFlags() & kMarkerWorldFlag) ? 1 : 0;
}

void TMarkerObjectV::ApplyToImage(int32_t update, TKZImage* image) {
  TCustomOV::ApplyToImage(update, image);
  if (image && image->IsKindOf(TMarkerObjectI::kClassId)) static_cast<TMarkerObjectI*>(image)->worldFlag = worldFlag;
}

bool TMarkerObjectI::AreMarkersShown() {
  const TKZScene* scene = inScene;
  return scene && (scene->stateFlags & kMarkerDisplayFlags) == kMarkerDisplayFlags;
}

void TMarkerObjectI::Render(void* argument) {
  if (AreMarkersShown()) TCustomOI::Render(argument);
}

void RegisterMarkerObjectClasses() {
  RegisterObjectClass<TMarkerObjectV>();
  RegisterObjectClass<TMarkerObjectI>();
}
