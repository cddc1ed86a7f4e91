// Damage dealers: a component that hurts what is inside a sphere or capsule
// hooked to its entity's pivot or to a character bone, continuously (per
// second, scaled by the time that passed), once per entry, or once per
// trigger, and hands the characters it touches the resource's effects.
//
// What the components ask of characters goes through the services record
// the characters install; the world's collections through game/Entity.
// Simulation thread only; first countdowns come from the simulation's
// generator.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "game/Entity/Values/Damage.h"
#include "game/Entity/Values/EffectResources.h"
#include "game/Entity/Values/EntityFilter.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/LocalEntityList.h"

class TCEffectRList;

// What components ask of a character; unset services answer "no" (-1, 0,
// null) and do nothing.
struct TComponentCharacterServices {
  // The bone matrix (model space) of the bone-table slot of the character's
  // mixer, else of the fallback mixer: 0, or -1 for a slot outside the table
  // or without a mixer or bone.
  int32_t (*boneMatrix)(TKZEntity* character, TEObject* fallbackMixer, int32_t slot, TEMatrix4x4* out) = nullptr;
  int64_t (*ownClock)(TKZEntity* character) = nullptr;         // microseconds
  TKZEntity* (*side)(TKZEntity* character) = nullptr;          // TSideE
  TKZEntity* (*group)(TKZEntity* character) = nullptr;         // TGroupE
  int32_t (*contactMode)(TKZEntity* character) = nullptr;      // 0 none, 1 friendly, 2 enemy
  int32_t (*movementState)(TKZEntity* character) = nullptr;    // 0 idle; 1 or 2 moving
  void (*addEffects)(TKZEntity* character, const TCEffectRList* effects, TKZEntity* source) = nullptr;
  // -1 when the character does not stumble.
  int32_t (*stumbleBack)(TKZEntity* character, const TEVector3& source, float strength) = nullptr;
  bool (*isAlive)(TKZEntity* character) = nullptr;  // unset: alive
  bool (*isLured)(TKZEntity* entity) = nullptr;     // carries a lured effect
  // A new endless lurer effect on the character for the targets.
  void (*lure)(TKZEntity* character, const TLocalEntityList* targets) = nullptr;
  // The character's command flag word (0x100: it takes hazards as blocked).
  uint32_t (*stateFlags)(TKZEntity* character) = nullptr;
};
void SetComponentCharacterServices(const TComponentCharacterServices& services);
const TComponentCharacterServices& GetComponentCharacterServices();

// Seconds to microseconds: truncated, saturating at the 64-bit range; NaN
// gives the largest value (never due).
int64_t SecondsToMicroseconds(double seconds);

class TEPropertyAnswer;
// A float property stored in radians, shown and typed in degrees.
void DegreesProperty(TEPropertyAnswer& answer, const char* name, const char* description, float* radians);

// The volume of a damage dealer: a sphere or a capsule.
class TDDCRVolume : public TEObject {
  TE_CLASS_INFO(TDDCRVolume, TEObject, 0x460101)

 public:
  static constexpr int32_t kSphere = 0;
  static constexpr int32_t kCapsule = 1;
  static constexpr uint32_t kPropertyTypeVolumeType = 0x460102;

  // 40 type, 41 radius, 42 length.
  void SerializeFields(TEStorageStream* stream) override;
  // "Type"; radius below 0 and a length not above 0 set 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t type = kSphere;
  float radius = 1.0f;  // m
  float length = 1.0f;  // m
};

// What a damage dealer deals, how often, to whom and how.
class TDDCRDamage : public TEObject {
  TE_CLASS_INFO(TDDCRDamage, TEObject, 0x460103)

 public:
  static constexpr int32_t kContinuous = 0;
  static constexpr int32_t kPerImpact = 1;
  static constexpr int32_t kOnTrigger = 2;
  static constexpr uint32_t kPropertyTypeDamageMode = 0x46bc99;

  // The filter accepts everything until criteria are given.
  TDDCRDamage();
  // 40 damage, 41 interval, 42 filter, 43-45 friendlies, neutrals,
  // hostiles, 46 mode.
  void SerializeFields(TEStorageStream* stream) override;
  // An interval below 0 sets 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TDamageValues damage;
  float interval = 0.25f;  // s
  TEntityFilter filter;
  uint8_t friendlies = 1;
  uint8_t neutrals = 1;
  uint8_t hostiles = 1;
  int32_t mode = kContinuous;
};

// Where the volume sits: the entity's pivot or a character bone, moved by an
// offset and turned by three angles (radians; the editor shows degrees).
class TDDCRHookUp : public TEObject {
  TE_CLASS_INFO(TDDCRHookUp, TEObject, 0x460104)

 public:
  static constexpr int32_t kPivot = 0;
  static constexpr int32_t kBone = 1;
  static constexpr uint32_t kPropertyTypeMode = 0x460105;
  static constexpr uint32_t kPropertyTypeBone = 0x466030;

  // 40 mode, 41 offset, 42 bone slot, 43 bone name, 44-46 rotations.
  void SerializeFields(TEStorageStream* stream) override;
  // "Rotate X/Y/Z" get and set degrees.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t mode = kPivot;
  TEVector3 offset = {0.0f, 0.0f, 0.0f};
  int32_t bone = 20;
  TEString boneName;  // stored, unused
  float rotateX = 0.0f;
  float rotateY = 0.0f;
  float rotateZ = 0.0f;
  TEObject* ownerResource = nullptr;  // the resource that holds it, not counted
};

// The entity a hook-up is placed on, a mixer for entities that are not
// characters, and a scale (below 0: the entity's, and 1 when that is below
// 0 too).
struct THookUpContext {
  TKZLocalEntity* entity = nullptr;
  TEObject* fallbackMixer = nullptr;
  float scale = -1.0f;
};

// The hook-up point and rotation, and the scale that radii and lengths take:
// 0, or -1 without context or output, for a failed bone or for any mode
// other than pivot and bone (the point then stays at the origin).
int32_t ResolveHookUp(const TDDCRHookUp* hookUp, const THookUpContext* context, TKZTransform* out, float* scale);

// A volume placed by a resolved hook-up: a sphere (start = centre, no
// segment) or a capsule from start to start + segment.
struct TPlacedVolume {
  int32_t type = TDDCRVolume::kSphere;
  TEVector3 centre = {0.0f, 0.0f, 0.0f};
  TEVector3 start = {0.0f, 0.0f, 0.0f};
  TEVector3 segment = {0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
};
// -1 for a failed hook-up or an unknown volume type.
int32_t PlaceVolume(const TDDCRVolume* volume, const TDDCRHookUp* hookUp, const THookUpContext* context,
                    TPlacedVolume* out);
// The entities inside a placed volume of the entity's world, the owner left
// out; -1 when the world's collection fails.
int32_t CollectInVolume(const TPlacedVolume& volume, TKZLocalEntity* owner, TEntityFilter* filter, TEObjectList* out);

class TDamageDealerCR : public TLocalEntityComponentR {
  TE_CLASS_INFO(TDamageDealerCR, TLocalEntityComponentR, 0x4600ff)

 public:
  static constexpr uint32_t kPropertyTypeEffects = 0x46b00b;

  TDamageDealerCR();
  // The component fields, then 200 volume, 201 damage, 202 hook-up, 203
  // send message to owner, 204 effects, 205 inflict damage.
  void SerializeFields(TEStorageStream* stream) override;
  // Volume, Damage, InflictDamage, Effects, Hook-up, Send Message To Owner.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  // "Damage Dealer".
  void GetTypeText(TEString& out) override;

  TDDCRVolume volume;
  TDDCRDamage damage;
  TDDCRHookUp hookUp;
  uint8_t sendMessageToOwner = 0;
  TCEffectRList effects;
  uint8_t inflictDamage = 1;
};

class TDamageDealerCE : public TLocalEntityComponentE {
  TE_CLASS_INFO(TDamageDealerCE, TLocalEntityComponentE, 0x460100)

 public:
  static constexpr int32_t kMessageSetDamageScale = 0x70097;  // word 2: the float scale
  static constexpr int32_t kMessageDamaged = 0x70099;         // word 2 the entity, word 3 dealt
  static constexpr int32_t kDamageSourceKind = 5;

  // 0x70097 sets the damage scale.
  void Notify(TENotifyMessage* message) override;
  // Unless the mode is 2: a random first countdown and the scheduler.
  void EnterWorld() override;
  // The part of the interval that had run (unless the whole world is being
  // deactivated), the hit list emptied, then off the scheduler.
  void LeaveWorld() override;
  // The countdown by the time since the last update; a pass when it ran out.
  void ScheduledTick(int64_t time) override;
  // Mode 2: one pass.
  void Trigger() override;

  // One pass: 0 when at least one target was handed to its life tracker,
  // else -1.
  virtual int32_t DealDamage(float seconds);

  // The bound resource when it is a damage dealer's.
  TDamageDealerCR* GetDealerResource() const;
  // The owner's own clock when it is a character, else the scheduler time.
  int64_t CurrentTime(int64_t schedulerTime) const;
  // Whether the filters let the pass hurt the entity (the hit list in mode 1,
  // then the entity's own answer to the damage query).
  bool MayDamage(TLocalEntity* target, const TDamageValues& values, int32_t mode);
  // The entities inside the volume now; -1 when the volume cannot be placed.
  int32_t CollectTargets(TEObjectList* out);

  int64_t lastTime = 0;
  float countdown = 0.0f;
  TLocalEntityList hitList;
  float damageScale = 1.0f;
};

// The lurer: its pass hurts nobody but hands the entities in its volume that
// are not lured yet to a lurer effect on its living character owner.
class TLurerCR : public TDamageDealerCR {
  TE_CLASS_INFO(TLurerCR, TDamageDealerCR, 0x460117)

 public:
  HRESULT CreateComponent(TERef& out) override;
  // "Lurer".
  void GetTypeText(TEString& out) override;
};

class TLurerCE : public TDamageDealerCE {
  TE_CLASS_INFO(TLurerCE, TDamageDealerCE, 0x460118)

 public:
  // 0 after a collection (whether or not anybody was lured); -1 for no time,
  // a dead owner or a failed collection.
  int32_t DealDamage(float seconds) override;
};

// The ship's damage dealer: on only while its ship moves at "Min Speed" or
// faster; with "Damages Owner" the ship takes the pass's damage too.
class TShipBoostDamageCR : public TDamageDealerCR {
  TE_CLASS_INFO(TShipBoostDamageCR, TDamageDealerCR, 0x46bc94)

 public:
  static constexpr uint32_t kShipResourceClassId = 0x46bc8e;  // TShipOR

  // The dealer's fields, then 251 minimum speed and 252 damages owner.
  void SerializeFields(TEStorageStream* stream) override;
  // A minimum speed not above 0 sets 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The component test, and only on a ship's resource.
  bool AcceptsResource(TKZEntityResource* resource) override;
  HRESULT CreateComponent(TERef& out) override;
  // "Ship Damage Dealer".
  void GetTypeText(TEString& out) override;

  float minimumSpeed = 0.0f;  // m/s
  uint8_t damagesOwner = 0;
};

class TShipBoostDamageCE : public TDamageDealerCE {
  TE_CLASS_INFO(TShipBoostDamageCE, TDamageDealerCE, 0x46bc95)

 public:
  // -1 without a living ship, below the minimum speed, when the dealer's
  // pass reached no tracker or the ship pays nothing; else the ship takes
  // the pass's damage: 0.
  int32_t DealDamage(float seconds) override;
};

void RegisterDamageDealerClasses();
