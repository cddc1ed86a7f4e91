// Damage objects: state objects with life that characters attack and
// destroy (barricades, crates, statues). The life tracker takes area
// damage and projectile hits; a hit that leaves life plays the damaged
// media and shakes the image, the killing hit plays the destroyed media and
// switches to state 1, the wreck. While attackable they offer the attack
// task; with vacuum-gun support suction hits drain an impact buffer whose
// emptying pulls the object into the gun's wielder. The entity class is
// declared with the other object kinds projectiles meet (Objects.h).
//
// Simulation thread only, except the image (render side).
#pragma once
#include <cstdint>

#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Values/SuctionBuffer.h"
#include "game/Objects/Objects.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "sound/Multimedia.h"

class TDamageORPD : public TStateORPD {
  TE_CLASS_INFO(TDamageORPD, TStateORPD, 0x463019)
};

// "Vacuum Gun Support".
class TDOVaccumGunSupportR : public TEObject {
  TE_CLASS_INFO(TDOVaccumGunSupportR, TEObject, 0x46309c)

 public:
  // 40 enabled, 41 disintegrate media, 42 suction media, 43 impact buffer.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  uint8_t enabled = 0;
  TMultimediaR disintegrateMedia;
  TMultimediaR suctionMedia;
  TSuckIntoCharacterBufferTrackerR impactBuffer;
};

class TDamageOR : public TStateOR {
  TE_CLASS_INFO(TDamageOR, TStateOR, 0x463018)

 public:
  // The state object's fields, then 200-205 and 207-211 (see the members).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The state object's; then the task's priority set, both media and the
  // vacuum-gun media.
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  const char* GetTypeTag() override { return "Damage"; }
  HRESULT CreateEntity(TERef& out) override;
  void CreatePreviewData(TERef& out) override;
  const TLifeTrackerR* GetLifeTrackerSettings() const override { return &life; }
  TAttachTrackerR* GetAttachTrackerResource() override { return &attachPoints; }
  // The state resource's; a changed link rebuilds the attach points for
  // the current model.
  void Notify(TENotifyMessage* message) override;
  TTaskResource* GetTaskResource() { return &task; }
  // The attach points checked against the resource's model (rebuilt from
  // it when they do not fit); 0 or the check's failure.
  int32_t ValidateAttachPoints();

  TLifeTrackerR life;                        // 200 "Defenses (Life)"
  TTaskResource task;                        // 201 "Task"
  TMultimediaR damagedMedia;                 // 202 "Damaged Media"
  TMultimediaR destroyedMedia;               // 203 "Destroyed Media"
  uint8_t footprintAfterDeath = 0;           // 204
  uint8_t boltable = 0;                      // 205
  TAttachTrackerR attachPoints;              // 206, no editor property
  uint8_t kickIdleMinions = 0;               // 207
  uint8_t boltableByMinions = 1;             // 208
  uint8_t targetableByGuardingGreens = 0;    // 209
  TDOVaccumGunSupportR vacuumGun;            // 210 "Vacuum Gun Support"
  uint8_t suppressSuccessiveReduction = 0;   // 211
};

// Copies whether the object is alive to the image.
class TDamageOV : public TStateOV {
  TE_CLASS_INFO(TDamageOV, TStateOV, 0x463017)

 public:
  void CreateImage(TERef& out) override;
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  uint8_t alive = 1;
};

// The state image with a hit shake: up to two of three channels restart on
// each hit and shake along the hit's direction for half a second.
class TDamageOI : public TStateOI {
  TE_CLASS_INFO(TDamageOI, TStateOI, 0x463016)

 public:
  static constexpr int32_t kShakeChannels = 3;
  struct ShakeChannel {
    uint8_t active = 0;
    float start = 0.0f;  // scene seconds
    TEVector3 axis = {0.0f, 0.0f, 0.0f};
    TEVector3 offset = {0.0f, 0.0f, 0.0f};
  };

  // 8195 (time, direction) restarts one or two channels; 8196 stops all.
  void HandleCommand(int32_t command, const void* data, int32_t length) override;
  // The channels advanced to the frame's time, then the state image's.
  void RenderFrame(void* argument) override;
  // The state image's drawing moved by the active channels' offsets.
  void Render(void* argument) override;
  // Restarts the channel at the time along the direction with a jitter of
  // three draws from the thread's generator.
  void RestartChannel(int32_t index, float now, const TEVector3& direction);
  // Advances every active channel to the time (seconds).
  void AdvanceShake(float now);
  TEVector3 GetShakeOffset() const;

  ShakeChannel channels[kShakeChannels];
  uint8_t alive = 1;
};

// The hit direction an image shakes along: horizontal, (1, 0, 0) when none.
TEVector3 DamageHitDirection(const TEVector3& hit);

void RegisterDamageObjectClasses();
