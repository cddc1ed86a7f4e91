// Components that play their owner's multimedia lists through the owner's
// live multimedia object: the triggered multimedia component (once, for a
// time, or until it stops), the splash component (while a point of the
// owner is near the water surface, on a ship only while it moves fast
// enough) and the object-mover component (on the owner's move-path start,
// while moving, on its stop). An owner without a multimedia object plays
// nothing.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Components/Triggerable.h"
#include "kz/World/KZHookUp.h"
#include "sound/Multimedia.h"

// The owner's live multimedia object, or null.
TMultimediaE* GetOwnerMultimedia(TKZEntity* owner);

class TMultimediaComponentR : public TTriggerableComponentR {
  TE_CLASS_INFO(TMultimediaComponentR, TTriggerableComponentR, 0x46bce3)

 public:
  static constexpr uint32_t kPropertyTypeMode = 0x46bce4;
  static constexpr int32_t kModeOnce = 0;
  static constexpr int32_t kModeTimed = 1;

  // The triggerable fields, then 50 the list, 51 mode, 52 time to live.
  void SerializeFields(TEStorageStream* stream) override;
  // "Multimedia", "Mode", "Time To Live".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  // "Multimedia".
  void GetTypeText(TEString& out) override;

  TMultimediaR multimedia;
  int32_t mode = kModeOnce;
  float timeToLive = 1.0f;  // seconds; 0 or less: until the component stops
};

class TMultimediaComponentE : public TTriggerableComponentE {
  TE_CLASS_INFO(TMultimediaComponentE, TTriggerableComponentE, 0x46bce2)

 public:
  static constexpr const char* kNoMultimediaMessage =
      "Multimedia component failed! Owner entity has no multimedia support!";

  // Adds the list; mode 0 fires and removes it at once, mode 1 plays it
  // until the time to live passes. Nothing while playing.
  void Execute() override;
  // Timed play: the elapsed time grows; past the time to live it stops.
  void ScheduledTick(int64_t time) override;
  // Stops a play.
  void LeaveWorld() override;
  void Stop();

  TMultimediaComponentR* GetMultimediaResource() const;

  uint8_t playing = 0;
  float elapsed = 0.0f;  // seconds
  int64_t lastPass = 0;
  int32_t failures = 0;  // executes without an owner multimedia object
};

class TSplashMultimediaCR : public TLocalEntityComponentR {
  TE_CLASS_INFO(TSplashMultimediaCR, TLocalEntityComponentR, 0x46c014)

 public:
  static constexpr uint32_t kShipResourceClassId = 0x46bc8e;  // TShipOR
  static constexpr uint32_t kCharacterResourceClassId = 0x464019;

  // The component fields, then 30 the list, 31 the bone, 32 offset, 33
  // radius and 34 minimum ship speed (always written).
  void SerializeFields(TEStorageStream* stream) override;
  // "Multimedia", for a character's or a ship's resource "Bone", "Offset",
  // "Radius" and, for a ship's resource, "Min Ship Speed"; negative radius
  // and speed become 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  // "Splash Multimedia".
  void GetTypeText(TEString& out) override;

  // Whether the owner resource is a character's or a ship's: bones exist.
  bool OwnerHasBones() const;

  TMultimediaR multimedia;
  TKZBoneSelection bone;
  TEVector3 offset = {0.0f, 0.0f, 0.0f};
  float radius = 1.0f;
  float minShipSpeed = 0.0f;  // compared with the squared horizontal speed
};

class TSplashMultimediaCE : public TLocalEntityComponentE {
  TE_CLASS_INFO(TSplashMultimediaCE, TLocalEntityComponentE, 0x46c013)

 public:
  static constexpr uint32_t kShipClassId = 0x46bc8d;  // TShipOE

  // With an owner multimedia object: scheduled, the water height read, the
  // bone found in a character's or ship's model.
  void EnterWorld() override;
  void LeaveWorld() override;
  // Plays while the base point is within the radius of the water height.
  void ScheduledTick(int64_t time) override;
  // The offset through the bone's current matrix (the root's when there is
  // none) and the owner's world transform.
  TEVector3 GetBasePoint();
  // The test of a pass at the base point.
  bool ShouldPlay(const TEVector3& base);

  TSplashMultimediaCR* GetSplashResource() const;

  uint8_t playing = 0;
  float waterHeight = 0.0f;
  int32_t boneIndex = -1;  // -1: the owner's root
};

class TObjectMoverMultimediaCR : public TLocalEntityComponentR {
  TE_CLASS_INFO(TObjectMoverMultimediaCR, TLocalEntityComponentR, 0x46bcb1)

 public:
  // The component fields, then 50 start, 51 stop, 52 running lists.
  void SerializeFields(TEStorageStream* stream) override;
  // "On Start MM", "On Stop MM", "Running MM".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  // "Object Mover Multimedia".
  void GetTypeText(TEString& out) override;
  // A custom object's resource only.
  bool AcceptsResource(TKZEntityResource* resource) override;

  TMultimediaR onStart;
  TMultimediaR onStop;
  TMultimediaR running;
};

class TObjectMoverMultimediaCE : public TLocalEntityComponentE {
  TE_CLASS_INFO(TObjectMoverMultimediaCE, TLocalEntityComponentE, 0x46bcb2)

 public:
  static constexpr int32_t kMessageStartedMoving = 0x7009a;
  static constexpr int32_t kMessageStoppedMoving = 0x7009b;
  static constexpr int32_t kIdle = 0;
  static constexpr int32_t kMoving = 1;
  static constexpr int32_t kStopped = 2;

  void Notify(TENotifyMessage* message) override;
  void ScheduledTick(int64_t time) override;
  void LeaveWorld() override;
  // Leaves the current mode's lists and enters the new one's; nothing
  // without an owner multimedia object.
  void SetMode(int32_t newMode);

  TObjectMoverMultimediaCR* GetMoverResource() const;

  int32_t mode = kIdle;
};

void RegisterMultimediaComponentClasses();
