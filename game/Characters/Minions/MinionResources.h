// The resources of minions: the minion's own (`TMinionR`), the one a minion
// changes into while it rides (`TMountedMinionR` with its extra settings),
// the speed-boost and boost-special settings they embed, and the two links
// that accept only minion and mounted-minion resources.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Items/Mounting.h"
#include "kz/Core/KZResourceLink.h"
#include "sound/Multimedia.h"

// Multimedia and charge bonus of a speed boost from sweeps or sending on
// mounts. Fields 30-32 the multimedia, 33 charge strength bonus (0.0), 34
// decay duration in seconds (0.5).
class TMSpeedBoostR : public TEObject {
  TE_CLASS_INFO(TMSpeedBoostR, TEObject, 0x46412d)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  // Either float set at or below 0 becomes 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TMultimediaR startMultimedia;
  TMultimediaR continuationMultimedia;
  TMultimediaR endMultimedia;
  float chargeStrengthBonus = 0.0f;
  float decayDuration = 0.5f;
};

// The damage dealer component switched on while boosted: 40 enabled
// (false), 41 the component's name.
class TMMRBoostSpecialDamageDealer : public TEObject {
  TE_CLASS_INFO(TMMRBoostSpecialDamageDealer, TEObject, 0x464137)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  uint8_t enabled = 0;
  TEString componentName;
};

// What a boost sets off: 40 the damage dealer.
class TMMRBoostSpecials : public TEObject {
  TE_CLASS_INFO(TMMRBoostSpecials, TEObject, 0x464136)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TMMRBoostSpecialDamageDealer damageDealer;
};

// A minion character's resource. After the character resource's fields:
// 200 type (0 when absent; 1 brown, 2 red, 4 green, 8 blue), 201 colour
// factor (-1), 202 speed boost, 203 become-dismounted multimedia, 204 blink
// multimedia, 205 blink wear-off time (0.5 s), 206 possessed hit point
// bonus (10), 207/208 blink start/stop multimedia, 209 blink fade speed
// (0.5 s), 210 blink alpha (0.5), 211 multiplayer balance, 212 leap strike
// duration (0.4 s), 213 leap strike range (3.5 m), 214/215 call-back and
// send multimedia. A resource made new is brown with blink alpha 0.2.
class TMinionR : public TCharacterR {
  TE_CLASS_INFO(TMinionR, TCharacterR, 0x464028)

 public:
  TMinionR();
  void SerializeFields(TEStorageStream* stream) override;
  // The character resource's properties, then the minion's; "Blink Alpha
  // Level" is clamped to 0..1, "Blink Fade Speed" and "Leap Strike Range"
  // to at least 0, "Leap Strike Duration" to at least 0.01.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetTypeTag() override { return "Minion"; }
  int32_t GetKindCode() const override { return 3; }
  HRESULT CreateEntity(TERef& out) override;

  // The type is the priority record's minion colour.
  int32_t GetMinionType() const { return minionColour; }

  uint32_t colourFactor = 0xFFFFFFFFu;
  TMSpeedBoostR speedBoost;
  TMultimediaR becomeDismountedMultimedia;
  TMultimediaR blinkMultimedia;
  float blinkWearOffTime = 0.5f;
  float possessedHitPoints = 10.0f;
  TMultimediaR blinkStartMultimedia;
  TMultimediaR blinkStopMultimedia;
  float blinkFadeSpeed = 0.5f;
  float blinkAlpha = 0.2f;
  TCMultiplayerBalanceBuffEffectR multiplayerMods;
  float leapStrikeDuration = 0.4f;
  float leapStrikeRange = 3.5f;
  TMultimediaR callBackMultimedia;
  TMultimediaR sendMultimedia;
};

// A mounted minion's settings: 40 the riding minion's resource, 41 damage
// mitigation mode (2; 0 apart, 1 and 2 link the life trackers), 42
// become-mounted multimedia, 43 boost specials.
class TMountedMinionExtraR : public TEObject {
  TE_CLASS_INFO(TMountedMinionExtraR, TEObject, 0x464121)

 public:
  TMountedMinionExtraR();
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The riding minion's link against the owner's manager and library.
  HRESULT ResolveLinks(TEObject* owner, TEResourceManager* manager, TELibrary* library);
  HRESULT ReleaseLinks();
  static const char* GetDisplayName() { return "Mounted Minion Extra"; }

  TMinionLinkR ridingMinion;
  int32_t mitigationMode = 2;
  TMultimediaR becomeMountedMultimedia;
  TMMRBoostSpecials boostSpecials;
};

// The resource a minion switches to while riding: a minion's fields, then
// 300 the extra settings.
class TMountedMinionR : public TMinionR {
  TE_CLASS_INFO(TMountedMinionR, TMinionR, 0x46411c)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetTypeTag() override { return "Mounted Minion"; }
  // As a minion's, then the extra settings' link; a failing link answered.
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;

  TMountedMinionExtraR extra;
};

