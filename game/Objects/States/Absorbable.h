// Absorbable objects: placed sources of "life" (a pool, a crystal) that
// characters drain with the absorb task (interaction kind 23), one point
// per absorb step. Each drained point raises "OnAbsorb", the last one also
// "OnAbsorbed"; then the object leaves the world ("Remove On Absorb") or
// switches its animation state to 1 and shows its disabled model. While it
// has points it hurts whatever stands on its footprint every "Damage
// Interval", may block paths and plays its active multimedia; drained it
// plays its inactive multimedia. The kind is superseded but stays readable
// and working.
//
// Simulation thread only, except the image (render side).
#pragma once
#include <cstdint>

#include "game/Entity/Values/AnimationState.h"
#include "game/Entity/Values/Damage.h"
#include "game/Objects/CustomObject.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Script/KZScriptControl.h"

class TEIntList;
class TAbsorbableOE;

// "OnAbsorb" (saved under 41) and "OnAbsorbed" (42).
class TAbsorbableOSC : public TKZScriptControl {
  TE_CLASS_INFO(TAbsorbableOSC, TKZScriptControl, 0x464642)

 public:
  TAbsorbableOSC();
  ~TAbsorbableOSC() override;
  void SerializeFields(TEStorageStream* stream) override;
  void CreateInstance(TERef& out) override;

  TKZScriptTrigger onAbsorb;
  TKZScriptTrigger onAbsorbed;
};

class TAbsorbableOR : public TCustomOR {
  TE_CLASS_INFO(TAbsorbableOR, TCustomOR, 0x46463e)

 public:
  static constexpr float kMaxDamageInterval = 10.0f;

  // The custom object's fields, then 79 task, 85 blocks path, 71 damage,
  // 72 damage interval, 73 absorb points, 78 disabled model, 74 show model,
  // 75 remove on absorb, 76 heat distortion size, 77 its offset, 82 and 86
  // the global scripts, 80 and 81 the media, 84 use state animation, 83
  // state animations. Read values are kept as stored.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The custom object's; the disabled model, the task's priority set, the
  // state animations.
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  const char* GetTypeTag() override { return "[OBSOLETE!] Absorbable Object"; }
  HRESULT CreateEntity(TERef& out) override;
  TTaskResource* GetTaskResource() { return &task; }
  // The damage interval in microseconds: NaN and negatives 0, beyond the
  // 64-bit range the largest value.
  int64_t GetDamageIntervalMicros() const;

  TTaskResource task;
  uint8_t blocksPath = 0;
  TDamageValues damage;
  float damageInterval = 0.0f;  // seconds
  int32_t absorbPoints = 0;
  TREModelLink disabledModelLink;
  TREModelResource* disabledModel = nullptr;  // resolved from the link
  uint8_t showModelInGame = 1;
  uint8_t removeOnAbsorb = 0;
  float heatDistortionSize[2] = {0.0f, 0.0f};
  float heatDistortionOffset = 0.0f;
  TKZScriptData absorbScript;
  TKZScriptData absorbedScript;
  TMultimediaR activeMedia;
  TMultimediaR inactiveMedia;
  uint8_t useStateAnimation = 0;
  TAnimationStateR stateAnimations;
};

// The entity's animation state: the resource's model while the object is
// alive, else its disabled model. Reports TAnimationStateE's identity.
class TAbsorbableOEAnimationState : public TAnimationStateE {
 public:
  TREModelResource* GetDefaultModel() override;

  TAbsorbableOE* object = nullptr;  // not counted
};

// What the absorb task offers an asking character.
struct TAbsorbTaskOffer {
  int32_t kind = 0;
  TTargetPrioritySet* prioritySet = nullptr;
  float radius = 0.0f;
  uint8_t sweep = 0;
};

class TAbsorbableOE : public TCustomOE {
  TE_CLASS_INFO(TAbsorbableOE, TCustomOE, 0x464641)

 public:
  static constexpr int32_t kTaskKind = 23;
  static constexpr float kPointsUnset = -1.0f;
  static constexpr int64_t kNoDamageYet = -1;

  TAbsorbableOE();

  // The custom object's fields, then 75 the script control.
  void SerializeFields(TEStorageStream* stream) override;
  // "Triggers" (get only).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The custom object's; 0x50008 also rebuilds the node list.
  void Notify(TENotifyMessage* message) override;
  void CreateView(TERef& out) override;
  uint32_t GetResourceClassId() override { return TAbsorbableOR::kClassId; }
  // Placed, viewed and scheduled on entering the world.
  uint32_t GetPresenceFlags() override { return kPresencePlaced | kPresenceView | kPresenceScheduled; }
  // The custom object's binding; the animation state takes the resource's
  // state animations.
  HRESULT BindResource(TKZEntityResource* newResource) override;
  void UnbindResource() override;
  // The resource's damage interval (0: every tick).
  int64_t GetUpdateInterval() override;
  // The custom object's update, the interval damage, the media, the
  // animation state.
  void Update(int64_t time, int64_t elapsed) override;
  // Points still unset take the resource's; the script control and the
  // animation state start; the node list is rebuilt.
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  // The first start enters the resource's default animation state.
  void MarkInitialised() override;
  void OnTransformChanged() override;
  TEObject* GetScriptControl() override { return &absorbControl; }
  // An absorb step of the character: up to `amount` points, the points
  // taken in `given`; -1 unless alive.
  int32_t GiveTo(TKZEntity* character, float amount, float* given) override;
  void MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request) override;
  // Kind 23 while alive; -1 otherwise or when the lock-out refuses.
  int32_t ListInteractions(TEIntList* list) override;
  int32_t QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) override;
  int32_t GetCenterLocation(LocationRecord* out) override;
  // The base's bar, else remaining / absorb points (1 for 0 points).
  int32_t GetStatusBarInfo(StatusBarRecord* record, TEObject* player) override;
  int32_t GetCollisionModelCount() override { return 1; }
  TREModelResource* GetCollisionModel(int32_t index) override;

  // Enabled, active and with points left.
  bool IsAlive() const;
  // Takes `amount` points (stopping at 0) into `remaining`, raising
  // "OnAbsorb" and on the last point "OnAbsorbed" (then leaving the world
  // with "Remove On Absorb", else entering animation state 1): 0, or -1
  // unless alive.
  int32_t Absorb(TKZEntity* actor, float amount, float* remaining);
  // The remaining points while alive (0), else -1.
  int32_t GetAbsorbPoints(float* out) const;
  // Refills the node list from the footprint's move nodes.
  void RebuildNodeList();
  // The interval damage to the entities on the node list: the victims.
  int32_t DealIntervalDamage();
  TAbsorbableOR* GetAbsorbableResource() const;

  uint32_t mediaActive = 0;
  float remainingPoints = kPointsUnset;
  TAbsorbableOSC absorbControl;
  TAbsorbableOEAnimationState animationState;
  TKZNodeList nodeList;
  TAbsorbTaskOffer taskOffer;  // the record of the last interaction answer
  const TREModelResource* footprintModel = nullptr;  // the state model the footprint took
  int64_t nextDamageTime = kNoDamageYet;             // world time of the next interval damage

 private:
  void FireAbsorbEvent(bool last);
};

class TAbsorbableOV : public TCustomOV {
  TE_CLASS_INFO(TAbsorbableOV, TCustomOV, 0x464640)

 public:
  void CreateImage(TERef& out) override;
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  uint8_t alive = 0;
  TAnimationStateV animationState;
};

class TAbsorbableOI : public TCustomOI {
  TE_CLASS_INFO(TAbsorbableOI, TCustomOI, 0x46463f)

 public:
  // Alive: the resource's model (or the animation state's with "Used State
  // Animation"); drained: the disabled model.
  TREModelResource* GetDrawnModel(TCustomOR* custom) override;
  int32_t GetCollisionMeshCount() override { return 1; }
  TREModelResource* GetCollisionMesh(int32_t level) override;
  // While alive and with both heat-distortion sizes non-zero, a distortion
  // sprite of that size centred above the object (its height plus size Y
  // plus the offset) on the renderer's distortion list; then the custom
  // image's drawing.
  void Render(void* argument) override;
  // The sprite's centre, false when none is drawn.
  bool GetDistortionCentre(TEVector3* out) const;

  uint8_t alive = 0;
  TAnimationStateI animationState;
};

void RegisterAbsorbableClasses();
void RegisterAbsorbableSupportClasses();
