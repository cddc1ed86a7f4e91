// The character interaction resource: everything that makes one interaction
// with an object differ from another, as settings records embedded in the
// component resource: the interaction type, the lead-in, loop and lead-out
// phases with their owner states and interrupt handling, the loop's length,
// the bait (a hook-up on the owner's model) with its distances and
// restrictions, the delays, the scale matching, what the end of an
// interaction does and how components on one owner treat each other.
//
// Editor setters clamp; the archive restores values unchanged. Records that
// address a state-based owner ("Interfacing") are listed only for such an
// owner but always saved.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "base/Object/ESettings.h"
#include "game/Entity/Values/Damage.h"
#include "game/Entity/Values/EntityFilter.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/World/KZHookUp.h"

class TREModelResource;

// What kind of resource owns the component.
constexpr int32_t kInteractionOwnerOther = 0;
constexpr int32_t kInteractionOwnerStateBased = 1;  // TStateBR, TStateOR
constexpr int32_t kInteractionOwnerCustom = 2;      // TCustomOR
int32_t ClassifyInteractionOwner(const TKZEntityResource* owner);

// Where the interaction types and the owners' models come from: the game's
// interaction-type list, an interaction type's index in it and its Trigger
// Mode, and the model a state-based owner shows for a state index (its
// default model for a negative index). Start-up installs them; unset there
// is no list and no model, and a type answers index 0 and mode 0.
struct TInteractionResourceSources {
  TESettingsList* (*interactionTypes)() = nullptr;
  int32_t (*typeIndex)(const TESettings* type) = nullptr;
  int32_t (*typeTriggerMode)(const TESettings* type) = nullptr;
  TREModelResource* (*stateModel)(TKZEntityResource* owner, int32_t stateIndex) = nullptr;
};
void SetInteractionResourceSources(const TInteractionResourceSources& sources);

class TCICGeneralR : public TEObject {
  TE_CLASS_INFO(TCICGeneralR, TEObject, 0x460151)

 public:
  static constexpr uint32_t kPropertyTypeInteractionTypeLink = 0x400213;
  // 40 the interaction type link (embedded).
  void SerializeFields(TEStorageStream* stream) override;
  // "Interaction Type".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TESettingsLink interactionType;
};

class TCICStateEntityAnimationStateR : public TEObject {
  TE_CLASS_INFO(TCICStateEntityAnimationStateR, TEObject, 0x460155)

 public:
  // 40 state index.
  void SerializeFields(TEStorageStream* stream) override;
  // "State Index": a negative value stores -1.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t stateIndex = 0;
};

class TCICAnimationStateInterruptHandlingR : public TEObject {
  TE_CLASS_INFO(TCICAnimationStateInterruptHandlingR, TEObject, 0x460168)

 public:
  static constexpr uint32_t kPropertyTypeHandlingMode = 0x460169;
  static constexpr int32_t kIgnore = 0;
  static constexpr int32_t kNextPhase = 1;
  static constexpr int32_t kAbort = 2;
  // 40 handling mode.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t handlingMode = kIgnore;
};

class TCICAnimationStateR : public TEObject {
  TE_CLASS_INFO(TCICAnimationStateR, TEObject, 0x460154)

 public:
  // 40 interfacing, 41 interrupt handling (both embedded), 42 invulnerable.
  void SerializeFields(TEStorageStream* stream) override;
  // "Interfacing" (state-based owners only), "Interrupt Handling", "User
  // Becomes Invulnerable".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t ownerKind = kInteractionOwnerOther;  // not saved
  TCICStateEntityAnimationStateR interfacing;
  TCICAnimationStateInterruptHandlingR interrupts;
  uint8_t invulnerable = 0;
};

class TCICLoopAnimationTimingR : public TEObject {
  TE_CLASS_INFO(TCICLoopAnimationTimingR, TEObject, 0x46015d)

 public:
  static constexpr uint32_t kPropertyTypeTimingMode = 0x46015e;
  static constexpr int32_t kByCycles = 0;
  static constexpr int32_t kByDuration = 1;
  static constexpr int32_t kByDurationKind3 = 2;
  static constexpr int32_t kInfinite = -1;
  // 40 timing mode, 41 and 42 the cycle counts, 43 and 44 the durations.
  void SerializeFields(TEStorageStream* stream) override;
  // Cycle counts: below 0 both infinite (-1), else at least 1, the other
  // count following; durations not above 0 store 0, the other following.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  void SetMinCycles(int32_t cycles);
  void SetMaxCycles(int32_t cycles);
  void SetMinDuration(float seconds);
  void SetMaxDuration(float seconds);

  int32_t timingMode = kByCycles;
  int32_t minCycles = 1;
  int32_t maxCycles = 1;
  float minDuration = 5.0f;  // s
  float maxDuration = 5.0f;  // s
};

class TCICAnimationsR : public TEObject {
  TE_CLASS_INFO(TCICAnimationsR, TEObject, 0x460153)

 public:
  static constexpr int32_t kLeadIn = 0;
  static constexpr int32_t kLoop = 1;
  static constexpr int32_t kLeadOut = 2;
  // The loop goes on to the lead-out when interrupted.
  TCICAnimationsR();
  // 40 lead-in, 41 loop, 42 lead-out, 43 loop timing (all embedded).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TCICAnimationStateR phases[3];
  TCICLoopAnimationTimingR loopTiming;
};

class TCICBRStateEntityOwnerRequirementsR : public TEObject {
  TE_CLASS_INFO(TCICBRStateEntityOwnerRequirementsR, TEObject, 0x46015b)

 public:
  // 40 state index.
  void SerializeFields(TEStorageStream* stream) override;
  // "State Index [-1 .. 8]", clamped.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t stateIndex = -1;
};

class TCICBaitRestrictionsOwnerRequirementsR : public TEObject {
  TE_CLASS_INFO(TCICBaitRestrictionsOwnerRequirementsR, TEObject, 0x46015a)

 public:
  // 40 enabled, 41 interfacing (embedded).
  void SerializeFields(TEStorageStream* stream) override;
  // "Enabled", "Interfacing" (state-based owners only).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t ownerKind = kInteractionOwnerOther;  // not saved
  uint8_t enabled = 1;
  TCICBRStateEntityOwnerRequirementsR interfacing;
};

class TCICBaitRestrictionsRepeatsR : public TEObject {
  TE_CLASS_INFO(TCICBaitRestrictionsRepeatsR, TEObject, 0x460167)

 public:
  // 40 wait until out of range again, 41 extra range distance.
  void SerializeFields(TEStorageStream* stream) override;
  // The distance not above 0 stores 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  uint8_t waitUntilOutOfRange = 1;
  float extraRange = 0.5f;  // m
};

class TCICBaitRestrictionsR : public TEObject {
  TE_CLASS_INFO(TCICBaitRestrictionsR, TEObject, 0x460159)

 public:
  TCICBaitRestrictionsR();
  // 40 entity filter, 41 angle (degrees), 42 owner requirements, 43
  // repeats.
  void SerializeFields(TEStorageStream* stream) override;
  // The angle clamped to 0..180, its radians and cosine recomputed.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void SetAngle(float degrees);
  // Radians and cosine from the stored angle.
  void UpdateAngle();

  TEntityFilter filter;
  float angle = 10.0f;  // degrees
  TCICBaitRestrictionsOwnerRequirementsR ownerRequirements;
  TCICBaitRestrictionsRepeatsR repeats;
  float angleRadians = 0.0f;  // not saved
  float angleCosine = 1.0f;   // not saved; -1 at 180 (no test)
};

class TCICBaitR : public TEObject {
  TE_CLASS_INFO(TCICBaitR, TEObject, 0x460156)

 public:
  static constexpr uint32_t kPropertyTypeDistanceMode = 0x460157;
  static constexpr uint32_t kPropertyTypeOrientationSync = 0x460162;
  static constexpr int32_t kStraightDistance = 0;
  static constexpr int32_t kTurnFirst = 0;
  static constexpr int32_t kNoTurn = 1;

  TCICBaitR();
  // 40 hook-up, 41 trigger distance, 42 lure distance, 43 distance mode, 44
  // restrictions, 45 orientation sync.
  void SerializeFields(TEStorageStream* stream) override;
  // The distances not above 0 store 0 and recompute the squared ones.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Squared trigger, lure and out-of-range distances.
  void UpdateDistances();
  // The hook-up posed on the model (may be null) with a fresh mixer; the
  // identity when it cannot be posed.
  void UpdateLocalPose(TREModelResource* model);

  TKZHookUpR hookUp;
  float triggerDistance = 0.01f;  // m
  float lureDistance = 5.0f;      // m; 0 never lures
  int32_t distanceMode = kStraightDistance;
  TCICBaitRestrictionsR restrictions;
  int32_t orientationSync = kTurnFirst;
  // Derived, not saved.
  float triggerDistanceSq = 0.0f;
  float lureDistanceSq = 0.0f;
  float outOfRangeDistanceSq = 0.0f;
  TEVector3 localPosition = {0.0f, 0.0f, 0.0f};
  TEQuaternion localRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  TEMatrix4x4 localMatrix;
};

class TCICTimingR : public TEObject {
  TE_CLASS_INFO(TCICTimingR, TEObject, 0x460158)

 public:
  static constexpr float kDefaultLureDelay = -1.0f;
  // 40-45 the six delays (seconds).
  void SerializeFields(TEStorageStream* stream) override;
  // Trigger delays: not above 0 store 0, a pair's other end following; lure
  // delays: a negative one makes both -1.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Which end of a trigger-delay pair is set.
  static void SetTriggerMin(float* minimum, float* maximum, float seconds);
  static void SetTriggerMax(float* minimum, float* maximum, float seconds);
  void SetLureMin(float seconds);
  void SetLureMax(float seconds);

  float initialMinDelay = 0.0f;
  float initialMaxDelay = 0.0f;
  float minDelay = 0.0f;
  float maxDelay = 0.0f;
  float minLureDelay = kDefaultLureDelay;
  float maxLureDelay = kDefaultLureDelay;
};

class TCICCharacterScalingR : public TEObject {
  TE_CLASS_INFO(TCICCharacterScalingR, TEObject, 0x460161)

 public:
  // 40 allowed difference, 41 sync scale, 42 lead-in end, 43 lead-out start.
  void SerializeFields(TEStorageStream* stream) override;
  // The difference not above 0 stores 0; the percentages 0..100.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float maxDifference = 0.5f;
  uint8_t syncScale = 1;
  float leadInSyncEnd = 100.0f;      // %
  float leadOutDesyncStart = 0.0f;  // %
};

class TCICStateEntityTerminationStateR : public TEObject {
  TE_CLASS_INFO(TCICStateEntityTerminationStateR, TEObject, 0x460166)

 public:
  // 40 state index.
  void SerializeFields(TEStorageStream* stream) override;
  // "State Index [-1 .. 8]", clamped.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t stateIndex = -1;
};

class TCICTerminationStateR : public TEObject {
  TE_CLASS_INFO(TCICTerminationStateR, TEObject, 0x460165)

 public:
  static constexpr uint32_t kPropertyTypeInstantDeath = 0x460164;
  static constexpr int32_t kNoDeath = 0;
  static constexpr int32_t kDies = 1;
  static constexpr int32_t kDiesGibbed = 2;
  // 40 damage, 41 instant death, 42 fall, 43 interfacing.
  void SerializeFields(TEStorageStream* stream) override;
  // "Damage", "Instant Death", "Fall", "Interfacing" (state-based owners
  // only).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t ownerKind = kInteractionOwnerOther;  // not saved
  TDamageValues damage;
  int32_t instantDeath = kNoDeath;
  uint8_t fall = 0;
  TCICStateEntityTerminationStateR interfacing;
};

class TCICTerminationR : public TEObject {
  TE_CLASS_INFO(TCICTerminationR, TEObject, 0x460163)

 public:
  // 40 always use success state, 41 on success, 42 on interrupted.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t ownerKind = kInteractionOwnerOther;  // not saved
  uint8_t alwaysUseSuccessState = 1;
  TCICTerminationStateR onSuccess;
  TCICTerminationStateR onInterrupted;
};

class TCICPeerControlR : public TEObject {
  TE_CLASS_INFO(TCICPeerControlR, TEObject, 0x46016d)

 public:
  // 40 block peers on interaction, 41 sync interaction delays.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  uint8_t blockPeers = 1;
  uint8_t syncDelays = 1;
};

class TCharacterInteractionCR : public TLocalEntityComponentR {
  TE_CLASS_INFO(TCharacterInteractionCR, TLocalEntityComponentR, 0x46014f)

 public:
  static constexpr uint32_t kLocalEntityResourceClassId = 0x463035;

  // The component fields, then 200 general, 201 animations, 202 bait, 203
  // timing, 204 character scaling, 205 termination, 206 peer control (all
  // embedded).
  void SerializeFields(TEStorageStream* stream) override;
  // "Name", "Enabled", then the seven records.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // A TCharacterInteractionCE that offers the resource's interaction.
  HRESULT CreateComponent(TERef& out) override;
  // What the live component's user reads of the resource: the offer (the
  // resolved type's index and Trigger Mode), the bait's local pose, the
  // phases' interrupt handling
  // and invulnerability, the loop's timing, the scale matching and the two
  // terminations.
  void ApplyTo(TCharacterInteractionCE* component) const;
  // "Character Interaction".
  void GetTypeText(TEString& out) override;
  // The owner and its kind, the interaction type, the bait's model, its
  // derived distances and local pose.
  HRESULT ResolveLinks(TELibrary* library, TKZEntityResource* owner) override;
  HRESULT ReleaseLinks() override;
  // The base's answer, for a local entity resource that is state-based or a
  // custom object.
  bool AcceptsResource(TKZEntityResource* resource) override;
  // A link of the owner changed (0x10001, 0x20001): the bait again.
  void Notify(TENotifyMessage* message) override;

  // The owner kind into every record that has "Interfacing".
  void SetOwnerKind(int32_t kind);
  // The model the bait hangs on: a state-based owner's model for the
  // lead-in's state index; none for other owners.
  TREModelResource* FindBaitModel() const;
  // The bait's derived distances and local pose again.
  void UpdateBait();
  // The resolved interaction type, or null.
  TESettings* GetInteractionType() const { return general.interactionType.target; }

  TCICGeneralR general;
  TCICAnimationsR animations;
  TCICBaitR bait;
  TCICTimingR timing;
  TCICCharacterScalingR scaling;
  TCICTerminationR termination;
  TCICPeerControlR peers;
  int32_t ownerKind = kInteractionOwnerOther;  // not saved
};

void RegisterInteractionResourceClasses();
