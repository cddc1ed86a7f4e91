// Strikes: the strike resource (the arc a blow sweeps, its damage window,
// its kind and what a hit does) and the running strike, which picks the
// strike of the character that fits, plays it and damages what its sweep
// touches, once per entity; consecutive strikes form combos through the
// character's strike sequence.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Actions/Core/ActionEntity.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Values/Damage.h"

class TCharacterR;
class TSwing;
class TKZLocalEntity;


// What a strike search asks each strike resource (the action query's
// context).
struct TStrikeQuery {
  TCharacterE* striker = nullptr;
  uint32_t kindMask = 0;
  TKZLocalEntity* target = nullptr;  // null: any strike matches
  TEObject* pose = nullptr;          // remembered pose; kNoPose matches strikes without "Start Pose"
};
inline TEObject* const kNoPose = reinterpret_cast<TEObject*>(1);

// The strike resource the registry makes under the strike resource's id:
// its stored fields, properties and query test.
class TCStrikeActionR : public TCStrikeAR {
 public:
  TCStrikeActionR();
  uint32_t GetInstanceSize() const override { return static_cast<uint32_t>(sizeof(TCStrikeActionR)); }
  // The custom action's fields, then 40-71.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The custom action's resolution, then ComputeOptimizedDefaults from the
  // owning character resource.
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  // Class, weapon kind, kind bit, start pose; with a target to test (and no
  // optimized strike) only when some box of the sweep touches it.
  bool MatchesQuery(const TCActionQuery& query) const override;

  // Unless computed before (field 65): the sphere test from the heights,
  // the window and the character resource's reach.
  void ComputeOptimizedDefaults(const TCharacterR* character);
  // The sweep at the character's position and facing: reach = "Strike
  // Range(m)" x scale + weapon range, heights x scale.
  void BuildSwing(TCharacterE* character, TSwing* out) const;
  // Whether some box of the sweep touches the entity.
  bool ReachesTarget(TCharacterE* character, TKZLocalEntity* target) const;

  float startAngle = -0.7853982f;      // 40 "Start (rad/m)"
  float endAngle = 0.7853982f;         // 41 "End (rad/m)"
  float rotation = 0.0f;               // 42 "Rotation"
  float heightMin = 0.5f;              // 43 "HeightMin"
  float heightMax = 1.0f;              // 44 "HeightMax"
  float damageStart = 0.25f;           // 45 "  Start"
  float damageEnd = 0.75f;             // 46 "Damage End"
  uint32_t weapons = 0;                // 47 "Weapons"
  int32_t kind = 0;                    // 49 "Type"
  float interruptMoment = 0.75f;       // 50 "Interrupt Moment"
  float moveDistance = 0.0f;           // 51 "Move Distance(m)"
  TEVector3 slapDirection = {-1.0f, 0.0f, 0.0f};  // 53
  float slapKnockBack = 3.0f;          // 54
  float slapVariation = 0.1f;          // 55
  float slapMinimumEnemyDistance = 7.5f;  // 56
  bool accurateHitsOnly = true;        // 57
  TEObjectList damageEffects;          // 58
  int32_t level = 0;                   // 59
  TDamageMultiplier damageMultiplier;  // 60
  bool noWeaponImpactOverride = false; // 61
  float driveBackStrength = 0.0f;      // 62
  float eventTime = -1.0f;             // 63
  bool optimizedEnabled = false;       // 64
  bool optimizedComputed = false;      // 65
  float optimizedRadius = 1.0f;        // 66
  TEVector3 optimizedOffset = {0.0f, 0.0f, 0.0f};  // 67
  float optimizedTime = 0.0f;          // 68
  TERef startPose;                     // 69 (a pose resource)
  TERef endPose;                       // 70
  bool ignoreFlammables = true;        // 71
};

// The entities that the boxes of the strike's sweep from fraction `from`
// to `to` touch, added to `out` once each in box order: the candidates are
// the entities of the character's world within the sweep's reach (the
// character left out).
void CollectSweepTouches(TCharacterE* character, const TCStrikeActionR& strike, float from, float to,
                         TEObjectList* out);

// What the caller of a strike asks for.
struct StrikeRequest {
  TERef target;                          // TKZLocalEntity; none
  TEVector3 targetPosition;              // +infinity: unset
  TEVector3 direction;                   // +infinity: unset; zero: none
  TMultimediaR* multimedia = nullptr;    // override
  TDamageValues damage;
  TDamageValues additionalDamage;
  float fallOff = 0.0f;                  // "FallOff (0-1)" of the values
  TKZLocalEntity* reachable = nullptr;   // the sweep must reach it; null any
  uint8_t approach = 0;
  uint8_t directional = 0;
  int32_t kind = 6;                      // 6: automatic choice
};
void InitStrikeRequest(StrikeRequest* request);

class TCStrikeAE : public TCCustomAE {
  TE_CLASS_INFO(TCStrikeAE, TCCustomAE, 0x464416)

 public:
  static constexpr int32_t kAutomatic = 6;
  static constexpr int32_t kHappySlap = 7;
  static constexpr int32_t kFinisher = 5;
  static constexpr int32_t kPowerStrike = 4;
  static constexpr int32_t kFlagCarrier = 10;
  static constexpr int32_t kAgainstWeakened = 18;
  static constexpr int32_t kFatality = 19;
  // A slap reaches friends within this squared distance.
  static constexpr float kSlapDistanceSq = 10.0f;
  static constexpr int32_t kStrikeEventNumber = 46;

  // The request copied; an explicit kind (>= 0) becomes the only kind mask;
  // the request's multimedia as the primary one.
  void Setup(const StrikeRequest& request, int32_t explicitKind);
  // The character's strike record: its target (an entity, else the resolved
  // position), direction and both damage blocks; its two flags as approach
  // and directional, its last word as the requested kind; its kind and
  // caller value kept as given; the caller's event time, when given, as the
  // moment of the strike event. -1 for another kind of request.
  int32_t FillRequest(const TCActionRequest& request) override;
  int64_t GetDuration() override;
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  int32_t Start(const int64_t* now) override;
  void Stop(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  virtual float GetSpeedFactor() { return speedFactor; }

  TCStrikeActionR* GetStrike() const { return static_cast<TCStrikeActionR*>(resource); }
  bool HasHit(int32_t entityId) const;

  StrikeRequest request;
  TDamageValues perTargetReduction;
  TDamageValues current;
  float speedFactor = 1.0f;
  int64_t accumulated = 0;
  bool damageDealt = false;
  float lastFraction = 0.0f;
  bool hitRegistered = false;
  std::vector<int32_t> hitIds;  // entities hit by this strike, sorted
  TStrikeSequence sequence;
  bool inSequence = false;
  TEVector2 wantedFacing = {0.0f, 0.0f};
  bool turnProcedurally = false;
  float lastOptimizedFraction = -1.0f;
  bool explicitKind = false;
  uint32_t explicitMask = 1;
  int32_t endWindowCount = 0;  // how often the end-of-window step ran
  int32_t startKind = 0;       // the character's strike record's kind
  uint32_t callerValue = 0;    // the character's strike record's caller value
  float eventTime = -1.0f;     // seconds; negative: the strike resource's "Event Time"
  // The control settings' "Strike sequence time" in seconds.
  static float sequenceTime;

 private:
  TCStrikeActionR* ChooseStrike(uint32_t mask, TKZLocalEntity* target);
  // The entity to strike along the direction: within three reaches + 2 m,
  // hittable and reachable by some strike; those inside the cone before
  // the others, the nearest first.
  TKZLocalEntity* FindTarget(const TEVector2& direction, float cone);
  TCStrikeActionR* ChooseStrikeByDirection();
  TCStrikeActionR* ChooseStrikeBySituation(TKZLocalEntity* target);
  // A player-controlled striker slaps a friendly character close by that is
  // no minion.
  bool IsSlapTarget(TKZLocalEntity* target);
  // A player-controlled striker finishes a knocked-back character of
  // another player within touch range (+ 0.75 x its scale); an avatar's or
  // minion's only when its player has locked on that character.
  bool IsFinisherTarget(TKZLocalEntity* target);
  // The striker holds a flag in its hand or weapon slot.
  bool HoldsFlag();
  // A player-controlled striker at the third blow of its sequence (combo
  // step 2) that owns a power strike skill.
  bool PowerStrikeReady() const;
  // The strike's animation on the action track at the speed; the duration
  // follows it.
  int32_t StartStrikeAnimation(float speed);
  void Sweep(float from, float to);
  void SphereCheck();
  void EndDamageWindow();
  bool IsExcludedTarget(TKZLocalEntity* target);
  void HitTarget(TKZLocalEntity* target, const TEVector3& point);
};

void RegisterStrikeClasses();
