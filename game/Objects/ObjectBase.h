// The base of every placed object: the resource (line-of-sight detection
// settings and a visible area that widens the drawn bounds), the entity
// (snapping to the ground with a height offset, a look-at significance
// override, the link to the spawner that made it), the view carrying the
// pose and the image (pose, bounds grown by the visible area, fade with
// camera distance). Simulation thread only, except the image.
#pragma once
#include <cstdint>

#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/LocalImage.h"
#include "game/Settings/Records/SharedRecords.h"

class TKZWorld;

// A pose: position x, y, z, then rotation quaternion x, y, z, w.
struct TObjectPose {
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
};
// The two poses an image blends between.
struct TObjectPosePair {
  TObjectPose from;
  TObjectPose to;
};

// True when any of the seven numbers differs (exact comparison).
bool TransformsDiffer(const TObjectPose& a, const TObjectPose& b);
// Both halves of the pair become the pose (shown without blending).
void SetPosePair(const TObjectPose& pose, TObjectPosePair* pair);

// Editor preview data of an object resource; no fields.
class TORPreviewData : public TEObject {
  TE_CLASS_INFO(TORPreviewData, TEObject, 0x464624)
};

class TObjectR : public TLocalEntityResource {
  TE_CLASS_INFO(TObjectR, TLocalEntityResource, 0x461043)

 public:
  // The base's fields, then 300 detection settings and 301 the visible
  // area, both embedded.
  void SerializeFields(TEStorageStream* stream) override;
  // The base's properties, then "Visible Area" (get only: the sphere).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // A new TORPreviewData into the slot; subclasses give their own.
  virtual void CreatePreviewData(TERef& out);

  TLocalEntityDetectionR detection;
  TEditSphere visibleArea;
};

// What a placed object knows of the spawner that created it (the spawner
// entity itself is TSpawnerIF, game/Objects/Spawners).
class TSpawnedEntityOwner {
 public:
  virtual ~TSpawnedEntityOwner() = default;
  // Takes the entity out of the spawner's list and raises its kill event;
  // -1 when the entity is not listed (nothing else happens).
  virtual int32_t RemoveSpawnedEntity(TKZEntity* entity) = 0;
};

class TObjectE : public TLocalEntity {
  TE_CLASS_INFO(TObjectE, TLocalEntity, 0x461040)

 public:
  static constexpr int32_t kMessageKilled = 0x7000E;
  static constexpr int32_t kMessageSnapToGround = 0x50004;
  // The rotation messages (ApplyRotationMessage).
  static constexpr int32_t kMessageTurnY = 0x50005;
  static constexpr int32_t kMessageTurnAxis = 0x50006;
  static constexpr int32_t kMessageResetRotation = 0x50007;
  static constexpr int32_t kTerrainLayer = 127;

  // The local entity's fields, then 28 adjust to terrain (default 1), 29
  // height offset (default 0), 3000 significance override (default 0).
  void SerializeFields(TEStorageStream* stream) override;
  // The local entity's properties, then "Adjust To Terrain", "Height
  // Offset (m)" (setting it snaps to the ground at once) and "Significance
  // override".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The local entity's; a kill leaves the spawner (once) and a request to
  // snap to the ground re-snaps while adjusting to the terrain is on.
  void Notify(TENotifyMessage* message) override;
  // The local entity's; then the spawner (when still linked) is told.
  void Deactivate() override;
  // The base's lines, then the height offset, resource id and the first
  // loaded resource pack holding the resource ("Not Found" for none).
  void DescribeDetails(TEStringList* lines) override;
  // The base's; in a world the visual state is re-applied and the view
  // queued.
  void OnTransformChanged() override;
  // The override unless insignificant, else the resource's.
  int32_t GetSignificance(int32_t* out) override;
  // Re-applies whatever decides the object's look; nothing here.
  virtual void RefreshVisualState() {}

  // Puts the object on the ground under it (x and z kept) plus the height
  // offset: the terrain on the terrain layer, a dynamic walk plane's deck,
  // else the node's block height. A failed node query moves nothing and is
  // returned.
  int32_t AdjustToTerrain();

  uint8_t adjustToTerrain = 1;
  float heightOffset = 0.0f;
  int32_t significanceOverride = 0;
  TSpawnedEntityOwner* spawner = nullptr;  // not counted; cleared by a spawner that lets go
  uint8_t spawned = 0;
};

// The placed objects' rotation messages: 0x50005 turns about the vertical
// axis by word 2's angle (radians, a float's bits), 0x50006 about the axis of
// words 5-7 by that angle (a zero axis turns nothing), 0x50007 resets the
// rotation; the position stays. True when the code was one of them.
bool ApplyRotationMessage(TKZLocalEntity* entity, const TENotifyMessage* message);

class TObjectV : public TLocalView {
  TE_CLASS_INFO(TObjectV, TLocalView, 0x461042)

 public:
  // The base's, then the entity's world pose.
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  // The base's, then the pose into the image.
  void ApplyToImage(int32_t update, TKZImage* image) override;

  TObjectPose pose;
};

class TObjectI : public TLocalImage {
  TE_CLASS_INFO(TObjectI, TLocalImage, 0x461041)

 public:
  // The bounding sphere, then the world matrix from the pose.
  void UpdateBounds() override;
  // 1 while the camera is within 0.7^0.5 R of the bounds' centre, 0 from R
  // on, linear in the squared distance between (R the view distance).
  virtual float GetDistanceFade(const TEVector3& camera);
  // Grows the sphere to enclose the resource's visible area carried by the
  // image's pose; unchanged without a resource or a positive radius.
  void AddVisibleArea(TRESphere* sphere) const;
};

// The fade of a squared distance for view distance R (see GetDistanceFade).
float DistanceFade(float distanceSquared, float viewDistance);

void RegisterObjectBaseClasses();
