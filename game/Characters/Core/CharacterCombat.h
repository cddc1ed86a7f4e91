// What a character's fights are made of: the location and range records its
// queries take, the character events it broadcasts, the hit record its damage
// reaction reads, the death set-up, the strike request, the attack range band,
// and the least forms of the skills and behaviours it makes (their fills
// record what they got; their behaviour comes with their families). The
// effects are in game/Characters/Skills.
//
// Everything here runs on the simulation thread.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Text/EString.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Entity/Values/Damage.h"
#include "game/Skills/Skill.h"
#include "game/Skills/SkillResources.h"
#include "kz/Grid/KZMoveTarget.h"

class TCharacterE;
class TKZEntity;
class TMultimediaR;

// ---- Queries --------------------------------------------------------------------

// A range: negative range means the touch range, negative extra none; the
// scale switch multiplies range and extra by the character's scale.
struct TCRangeRecord {
  float range = -1.0f;
  float extra = -1.0f;
  uint8_t scaled = 0;
  float added = 0.0f;
};

// A numbered event with two data words for the character's listeners.
struct TCCharacterEvent {
  static constexpr int32_t kPartnerAttached = 1;
  static constexpr int32_t kPartnerEvent2 = 2;
  static constexpr int32_t kPartnerEvent3 = 3;
  static constexpr int32_t kDeath = 4;
  static constexpr int32_t kHit = 6;
  static constexpr int32_t kSpeechEnded = 8;
  int32_t id = 0;
  intptr_t words[2] = {0, 0};
};
// A listener of the character's events: callback(character, event, user).
using TCCharacterEventCallback = int32_t (*)(TCharacterE* character, const TCCharacterEvent& event, void* user);

// ---- Damage ----------------------------------------------------------------------

// What a strike's hit carries (kind 2).
struct TCAttackHit {
  TKZEntity* entity = nullptr;  // not counted
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  uint8_t shatter = 0;
  const std::vector<TEObject*>* effects = nullptr;  // effect resources (TCEffectR), not owned
};
// What a projectile's or explosion's hit carries (kinds 3 and 4).
struct TCProjectileHit {
  TKZEntity* owner = nullptr;  // not counted
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  const std::vector<TEObject*>* effects = nullptr;
  TMultimediaR* impactMultimedia = nullptr;  // not owned
  uint8_t burst = 0;
  float manaFactor = 0.0f;
};

// The damage record a character's reaction reads: kind 1 a plain hit with a
// position, 2 a strike, 3 and 4 a projectile or explosion, 6 a special kind,
// 7 a kind without impact multimedia.
struct TCHitRecord {
  int32_t kind = 0;
  float amount = 0.0f;        // health points: the gib, stumble and impact tests
  float secondAmount = 0.0f;  // the player feedback and the hurt reactions
  TKZEntity* attacker = nullptr;  // not counted
  uint8_t silent = 0;
  TEVector3 position = {0.0f, 0.0f, 0.0f};  // kind 1
  const TCAttackHit* attack = nullptr;       // kind 2
  const TCProjectileHit* projectile = nullptr;  // kinds 3 and 4
};

// Death kinds.
constexpr int32_t kDeathNormal = 1;
constexpr int32_t kDeathSpecial = 2;
constexpr int32_t kDeathInWater = 4;
constexpr int32_t kDeathRemoved = 8;
constexpr int32_t kDeathBurst = 16;
constexpr int32_t kDeathShatter = 64;

// The death behaviour's set-up, filled by Die.
class TDeadBSetupInfo : public TEObject {
  TE_CLASS_INFO(TDeadBSetupInfo, TEObject, 0x46412f)

 public:
  int32_t deathKind = kDeathNormal;
  uint8_t gibbed = 0;
  uint8_t extraFlag = 0;
  TERef killer;  // TKZEntity, or none
  TEVector3 impactPosition = {0.0f, 0.0f, 0.0f};
  TEVector3 impactDirection = {0.0f, 0.0f, 0.0f};
};

// A kill handed to the life tracker: who killed, when anyone.
struct TCKillRecord {
  uint8_t hasKiller = 0;
  TERef killer;
};

// ---- Skills and behaviours the damage steps use (least form) ----------------------

// Fires once when the health falls through its fraction of the maximum:
// the resource's multimedia on the character, its effects placed without a
// source and script event 2 (game/Characters/Skills/GlobalSkills.cpp).
class TCHurtReactionS : public TCGlobalS {
  TE_CLASS_INFO(TCHurtReactionS, TCGlobalS, 0x46471e)

 public:
  static constexpr int32_t kReactionScriptEvent = 2;
  void OnTrigger(const TSkillTriggerRecord& record) override;

  float healthFraction = 0.5f;
  uint8_t fired = 0;
};

// ---- Strikes ------------------------------------------------------------------------

// What a strike action is filled from.
struct TStrikeRequest {
  TMoveTarget target;
  TEVector3 direction = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  int32_t kind = 0;
  TDamageValues damage;
  TDamageValues secondDamage;
  uint32_t callerValue = 0;
  uint8_t flags[2] = {1, 1};
  int32_t lastWord = 6;
  // Played in place of the strike's own (a strike skill's); not counted.
  TMultimediaR* multimedia = nullptr;
};
void InitStrikeRequest(TStrikeRequest* request);
void CopyStrikeInfo(TStrikeRequest* destination, const TStrikeRequest& source);
void DestroyStrikeInfo(TStrikeRequest* request);

// A turn queued before a strike: the world direction to face, the
// direction in the walk plane's frame (+infinity: not given), the factor of
// the turn speed and the special-turn flag.
struct TCStrikeTurnRequest {
  TEVector3 direction = {0.0f, 0.0f, 0.0f};
  float further[2] = {__builtin_huge_valf(), __builtin_huge_valf()};
  float speedFactor = 1.0f;
  uint8_t oldStyle = 0;
};
void InitStrikeTurnRequest(TCStrikeTurnRequest* request);

// The attack-range query behaviours build: a negative range stands for the
// skill's own.
struct TCAttackRangeQuery {
  TERef skill;  // TCSkill, or none
  float minimum = -1.0f;
  float minimumSquared = -1.0f;
  float maximum = -1.0f;
  float maximumSquared = -1.0f;
  int32_t flag = 1;
};
void InitAttackRangeQuery(TCAttackRangeQuery* query);

struct TCRangeBand {
  TEVector3 origin = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  float minimum = 0.0f;
  float minimumSquared = 0.0f;
  float maximum = __builtin_huge_valf();
  float maximumSquared = __builtin_huge_valf();
};
struct TCBandHit {
  TEVector3 position = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  float distanceSquared = 0.0f;
};
struct TCRangeOrigin {
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  float extraReach = 0.0f;
};
struct TCSkillRangeResult {
  TEVector3 position = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  float distanceSquared = 0.0f;
  float minimum = 0.0f;
  float minimumSquared = 0.0f;
  float maximum = 0.0f;
  float maximumSquared = 0.0f;
};

