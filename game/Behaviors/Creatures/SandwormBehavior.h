// The sandworm: one behaviour for the burrowing predator's whole life. It
// hibernates underground, comes up at its home spot and hunts the characters
// it perceives, announces itself with a tremor (the near players' camera
// shake and the tremor multimedia), erupts at its prey, grasps and devours
// what it can reach, rests, and grasps again or goes back to sleep. Each
// step runs one character action at a time.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Entity/Core/Hostility.h"
#include "game/Settings/Records/CameraProfiles.h"
#include "kz/Grid/KZMoveTarget.h"
#include "sound/Multimedia.h"

class TCActionR;
class TKZEntity;

// 61 "Sleep On Kill", 62 "Sleep Time", 63 "dSleep Time", 64 "Tremor Time",
// 65 "Tremor Shake", 66 "Idle Time", 67 "Tremor Radius", 68 "Tremor
// Multimedia", 69 the immune-targets switch (not offered). Unclamped; the
// sleep fields are kept for the editor and not read.
class TSandwormBR : public TCBehaviorResource {
  TE_CLASS_INFO(TSandwormBR, TCBehaviorResource, 0x4640d2)

 public:
  TSandwormBR() = default;
  TSandwormBR(const TSandwormBR&) = delete;
  TSandwormBR& operator=(const TSandwormBR&) = delete;

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Sandworm"; }

  uint8_t sleepOnKill = 0;
  float sleepTime = 5.0f;
  float sleepTimeDeviation = 2.0f;
  float tremorTime = 2.0f;
  TCameraShakeLink tremorShake;
  float idleTime = 10.0f;
  float tremorRadius = 30.0f;
  TMultimediaR tremorMultimedia;
  uint8_t immuneTargets = 1;
};

// The view commands of the tremor: the shake (a 40-byte record) and its end.
constexpr int32_t kTremorShakeCommand = 8211;
constexpr int32_t kTremorEndCommand = 8253;
constexpr int32_t kTremorRecordSize = 40;
// The shake's record: frequencies, amplitudes, relaxation, the tremor time
// in the duration's place, the iterations as one byte (3 bytes padding),
// the direction.
void WriteTremorRecord(const TCameraShakeLink& shake, float tremorSeconds, uint8_t out[kTremorRecordSize]);

class TSandwormB : public TCBehavior {
  TE_CLASS_INFO(TSandwormB, TCBehavior, 0x4640d1)

 public:
  static constexpr int32_t kPriority = 80;
  enum Step : int32_t { kNew = 0, kHibernating, kHunting, kTremor, kErupting, kGrasping, kResting };
  // The nearby-spot fallback's tries.
  static constexpr int32_t kFallbackTries = 30;

  TSandwormB();
  TSandwormB(const TSandwormB&) = delete;
  TSandwormB& operator=(const TSandwormB&) = delete;
  ~TSandwormB() override;

  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  bool IsApplicable() override { return true; }
  int32_t Start(TCharacterE* owner) override;
  // Ends a running tremor (its multimedia, the players' shake) and releases
  // the hostility link.
  void Stop() override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  // The prey into `out` (cleared first); the fallback looks for a node near
  // a perceived prey when no prey stands where the sandworm can.
  void FindPrey(TMoveTarget* out, bool noFallback);
  // A random perceived prey within the grasp action's reach; null without.
  TCharacterE* FindGraspTarget();
  bool IsPrey(TKZEntity* entity);
  void StartTremor();
  void StopTremor();

  int32_t step = kNew;
  int32_t actionId = -1;
  int64_t startTime = 0;
  int64_t stepStartTime = 0;
  TMoveTarget prey;
  THostilityLink hostility;
  uint8_t tremorActive = 0;

 private:
  const TSandwormBR* Own() const;
  TCActionR* GraspAction() const;
  void Hibernate();
  void Hunt();
  void Tremor();
  void Grasp();
  void BeginRest();
  void Rest();
  // Posts the command to every player whose avatar lies strictly within the
  // tremor radius and who has a view of its own.
  void TellPlayersInRadius(int32_t command, const void* data, int32_t size);
};
