/*
 * Saves, edits and places objects in the world and carries their pose to the drawn image. A
 * changed transform refreshes the entity's look and queues its view; the view copies the world
 * pose from the entity and later writes it into the image, so the image code here never reads the
 * entity. Snapping to the ground and the rotation messages both work on a copy of the world
 * transform and write it back whole. The link to the spawner is a plain pointer that a kill cuts
 * before the spawner is told.
 */
#include "game/Objects/ObjectBase.h"

#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "render/Geometry/REGeometry.h"

namespace {

constexpr uint32_t kObjectEmbeddedType = 0x400203;
constexpr uint32_t kPropertyTypeSignificance = 0x46c018;

}  // namespace

// Two quaternions q and -q describe the same turn but count as different here, and a NaN in either
// pose makes the answer true every time.
bool TransformsDiffer(const TObjectPose& a, const TObjectPose& b) {
  return a.position.x != b.position.x || a.position.y != b.position.y || a.position.z != b.position.z ||
         a.rotation.x != b.rotation.x || a.rotation.y != b.rotation.y || a.rotation.z != b.rotation.z ||
         a.rotation.w != b.rotation.w;
}

void SetPosePair(const TObjectPose& pose, TObjectPosePair* pair) {
  if (!pair) return;
  pair->from = pose;
  pair->to = pose;
}

// --- Resource ---------------------------------------------------------------------------

void TObjectR::SerializeFields(TEStorageStream* stream) {
  TLocalEntityResource::SerializeFields(stream);
  stream->SerializeEmbedded(&detection, this, 300);
  stream->SerializeEmbedded(&visibleArea, this, 301);
}

void TObjectR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TLocalEntityResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Visible Area", "Area that get's added to model area, often used for defining the FX area.",
                     kObjectEmbeddedType)) {
    if (answer.IsGet()) {
      // The word holds the address of the member itself as a TEObject pointer, so it is good only
      // while this resource lives. Cast to TEObject first, since the reader knows nothing of the
      // derived type. A set request is left unanswered.
      answer.SetWord(reinterpret_cast<uintptr_t>(static_cast<TEObject*>(&visibleArea)));
      answer.Answered();
    }
  }
}

void TObjectR::CreatePreviewData(TERef& out) { TECreateObject<TORPreviewData>(out); }

// --- Entity -----------------------------------------------------------------------------

void TObjectE::SerializeFields(TEStorageStream* stream) {
  TLocalEntity::SerializeFields(stream);
  // The default passed with each field equals the member's initialiser in the class; change the
  // two together.
  stream->SerializeByteDefault(adjustToTerrain, 1, 28);
  stream->SerializeFloatDefault(heightOffset, 0.0f, 29);
  stream->SerializeIntDefault(significanceOverride, 0, 3000);
}

void TObjectE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TLocalEntity::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Adjust To Terrain", "", kPropertyTypeBool)) {
    if (answer.IsGet())
      answer.SetWord(adjustToTerrain);
    else
      adjustToTerrain = answer.Word() != 0 ? 1 : 0;
    answer.Answered();
  }
  if (answer.Declare("Height Offset (m)", "", kPropertyTypeFloat)) {
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromFloat(heightOffset));
      answer.Answered();
    } else {
      heightOffset = FloatFromPropertyWord(answer.Word());
      answer.Answered();
      // The new offset is stored first because AdjustToTerrain reads it. A failure replaces the
      // status of the answer but keeps the value: outside a world the offset is changed and the
      // status becomes -1.
      const int32_t result = AdjustToTerrain();
      if (result < 0) value->status = result;
    }
  }
  answer.Enum("Significance override",
              "Significance level (for look at). If set to insignificant, the level of the object's resource is used",
              kPropertyTypeSignificance, &significanceOverride);
}

void TObjectE::Notify(TENotifyMessage* message) {
  TLocalEntity::Notify(message);
  if (!message) return;
  if (message->code == kMessageKilled && spawner) {
    TSpawnedEntityOwner* from = spawner;
    // Cleared before the call, since RemoveSpawnedEntity raises the kill event and may lead back
    // here; a later Deactivate then finds no spawner and does not report the object twice.
    spawner = nullptr;
    from->RemoveSpawnedEntity(this);
  } else if (message->code == kMessageSnapToGround && adjustToTerrain) {
    AdjustToTerrain();
  }
}

void TObjectE::Deactivate() {
  TLocalEntity::Deactivate();
  if (spawner) spawner->RemoveSpawnedEntity(this);
}

void TObjectE::DescribeDetails(TEStringList* lines) {
  TLocalEntity::DescribeDetails(lines);
  if (!lines) return;
  TEString line;
  if (adjustToTerrain)
    line.Format("Height Offset: %.2f", static_cast<double>(heightOffset));
  else
    line = "Height Offset: disabled";
  lines->Add(line.CStr(), 0);
  TEResource* own = GetResource();
  line.Format("ResourceID: %d", own ? own->GetId() : -1);
  lines->Add(line.CStr(), 0);
  const char* found = nullptr;
  TKZWorld* world = GetEntityWorld();
  TKZMap* map = world ? world->GetMap() : nullptr;
  // Without a world, a map or a resource the search is skipped and the line reads "Not Found".
  if (map && own) {
    TKZResourcePackList& packs = map->GetResourcePacks();
    for (int32_t i = 0; i < packs.GetCount() && !found; ++i) {
      auto* pack = static_cast<TKZResourcePack*>(packs.GetItem(i));
      if (pack && pack->ContainsResource(own)) found = pack->GetPackName().CStr();
    }
  }
  line.Format("Resource Pack: %s", found ? found : "Not Found");
  lines->Add(line.CStr(), 0);
}

void TObjectE::OnTransformChanged() {
  TLocalEntity::OnTransformChanged();
  // Outside a world only the base's part runs, so placing an object before it is added does not
  // touch its look.
  if (!GetEntityWorld()) return;
  RefreshVisualState();
  if (view) QueueEntityView();
}

int32_t TObjectE::GetSignificance(int32_t* out) {
  // 0 means no override, so an object cannot be forced down to insignificant through this field.
  // out may be null on this path.
  if (significanceOverride != 0) {
    if (out) *out = significanceOverride;
    return 0;
  }
  return TLocalEntity::GetSignificance(out);
}

// Picks the ground by the layer of the object's node and replaces only y. It does not test
// adjustToTerrain; Notify does so before calling.
int32_t TObjectE::AdjustToTerrain() {
  TKZWorld* world = GetEntityWorld();
  if (!world) return -1;
  TKZTransform placed = GetWorldTransform();
  const TKZNode node = GetNode();
  float height = 0.0f;
  if (node.layer == kTerrainLayer || node.layer < 0) {
    const TKZTerrainData* terrain = world->GetTerrainObject().GetData();
    // Missing terrain counts as height 0, so with an offset of 0.5 the object ends up at y = 0.5.
    height = (terrain ? terrain->GetHeight(placed.position.x, placed.position.z) : 0.0f) + heightOffset;
  } else if (TKZDynamicWalkPlane* plane = world->GetDynamicWalkPlanes().FindPlane(node.layer)) {
    // Raised by the offset in the deck's own frame, so a tilted deck lifts
    // along its up; the offset counts once.
    TEVector3 at;
    // The height is that of the node, not of the object's exact x and z: every spot on one node
    // gives the same result.
    const int32_t result = world->GetNodeManagerObject().GetNodePosition(node, &at);
    if (result < 0) return result;
    TEVector3 local;
    plane->WorldToLocal(at, &local);
    local.y += heightOffset;
    TEVector3 raised;
    plane->TransformToWorld(local, &raised);
    // Only the vertical part of the lift is used. On a deck tilted by 60 degrees an offset of 1
    // raises the object by 0.5, and the sideways shift is dropped.
    height = raised.y;
  } else {
    TEVector3 at;
    const int32_t result = world->GetNodeManagerObject().GetNodePosition(node, &at);
    if (result < 0) return result;
    height = at.y + heightOffset;
  }
  placed.position.y = height;
  SetWorldTransform(placed, true);
  return 0;
}

// --- View and image ---------------------------------------------------------------------

void TObjectV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TLocalView::CopyFromEntity(refresh, entity);
  // The kind is tested before the cast; with any other entity the view keeps the pose it had.
  if (entity && entity->IsKindOf(TKZLocalEntity::kClassId)) {
    const TKZTransform& at = static_cast<TKZLocalEntity*>(entity)->GetWorldTransform();
    pose.position = at.position;
    pose.rotation = at.rotation;
  }
}

void TObjectV::ApplyToImage(int32_t update, TKZImage* image) {
  TLocalView::ApplyToImage(update, image);
  if (image && image->IsKindOf(TKZLocalImage::kClassId)) {
    TKZLocalImage::Transform transform;
    transform.position = pose.position;
    transform.rotation = pose.rotation;
    static_cast<TKZLocalImage*>(image)->SetTransform(transform);
  }
}

void TObjectI::UpdateBounds() {
  // Renews the sphere that GetDistanceFade measures from, so the fade follows a moved image only
  // after this has run.
  UpdateBoundingSphere();
  TLocalImage::UpdateBounds();
}

// For R = 100 the fade starts at a squared distance of 7000 and ends at 10000; at distance 90 it
// is 1 - (8100 - 7000) / 3000, about 0.63. The division is reached only between the two limits, so
// R = 0 cannot divide by zero. The negated test gives 1 for a NaN.
float DistanceFade(float distanceSquared, float viewDistance) {
  const float r2 = viewDistance * viewDistance;
  const float near2 = 0.7f * r2;
  if (!(distanceSquared > near2)) return 1.0f;
  if (distanceSquared >= r2) return 0.0f;
  const float fade = 1.0f - (distanceSquared - near2) / (r2 - near2);
  return fade < 0.0f ? 0.0f : (fade > 1.0f ? 1.0f : fade);
}

float TObjectI::GetDistanceFade(const TEVector3& camera) {
  const TRESphere& sphere = boundingSphere;
  const float dx = camera.x - sphere.centre.x;
  const float dy = camera.y - sphere.centre.y;
  const float dz = camera.z - sphere.centre.z;
  return DistanceFade(dx * dx + dy * dy + dz * dz, GetViewDistance());
}

void TObjectI::AddVisibleArea(TRESphere* sphere) const {
  if (!sphere || !resource || !resource->IsKindOf(TObjectR::kClassId)) return;
  const TEditSphere& area = static_cast<const TObjectR*>(resource)->visibleArea;
  // Written as a negation so that a NaN radius is turned away together with zero and negative
  // ones.
  if (!(area.radius > 0.0f)) return;
  TEMatrix4x4 matrix;
  GetMatrix(&matrix);
  // A copy, because SphereTransform changes its argument in place and the resource's area has to
  // stay in the object's own frame.
  TRESphere placed = {area.centre, area.radius};
  SphereTransform(&placed, &matrix);
  SphereEnclose(sphere, placed);
}

void RegisterObjectBaseClasses() {
  RegisterObjectClass<TORPreviewData>();
  RegisterObjectClass<TObjectV>();
  RegisterObjectClass<TObjectI>();
}

bool ApplyRotationMessage(TKZLocalEntity* entity, const TENotifyMessage* message) {
  if (!entity || !message) return false;
  // The words carry the bits of a float, not a whole number: 0x3F800000 reads as 1.0.
  const auto word = [message](int32_t i) { return FloatFromPropertyWord(static_cast<uintptr_t>(message->words[i])); };
  TKZTransform turned = entity->GetWorldTransform();
  switch (message->code) {
    case TObjectE::kMessageTurnY:
      QuaternionRotateY(&turned.rotation, word(2));
      break;
    case TObjectE::kMessageTurnAxis: {
      TEVector3 axis = {word(5), word(6), word(7)};
      const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
      // An axis too short to divide by still counts as handled: the answer is true and the
      // transform is not written. The negation also catches a NaN length.
      if (!(length >= 1e-6f)) return true;
      // The rotation call needs an axis of length 1: (0, 3, 4) has length 5 and becomes (0, 0.6,
      // 0.8).
      axis = {axis.x / length, axis.y / length, axis.z / length};
      QuaternionRotateAxisNormalized(axis, &turned.rotation, word(2));
      break;
    }
    case TObjectE::kMessageResetRotation:
      turned.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
      break;
    default:
      // A foreign code leaves before the transform is written, so the caller can go on to treat
      // the message itself.
      return false;
  }
  entity->SetWorldTransform(turned, true);
  return true;
}
