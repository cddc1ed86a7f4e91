// The green minion's attack tuning: how far it encircles its victim, how it
// hops around it, when it runs or jumps in for a ground strike, when it
// leaps on and rides, and how long it idles between these.
//
// Its look-at angle shares id 55 with the inherited "Blink Allowed" byte:
// the byte is filed first, the angle as a second entry under the same id
// after 54. Data that holds one 55 only gives it to the byte; the angle is
// then 25 degrees.
#pragma once
#include <cstdint>

#include "game/Minions/MinionBehaviorResources.h"
#include "game/Settings/Records/TargetPriorities.h"

class TGreenMinionAttackBR : public TMinionBehaviorR {
  TE_CLASS_INFO(TGreenMinionAttackBR, TMinionBehaviorR, 0x4640c5)

 public:
  static constexpr int32_t kSharedId = 55;
  static constexpr uint32_t kUnreachableHandlingType = 0x46604f;
  // "Encircle Unreachable Handling".
  static constexpr int32_t kUnreachableJumpAcross = 0;
  static constexpr int32_t kUnreachableWait = 1;
  static constexpr int32_t kUnreachableGiveUp = 2;

  // The behaviour resource's fields, then 55 the byte, 40-54, 55 the angle,
  // 56-73.
  void SerializeFields(TEStorageStream* stream) override;
  // "Blink Allowed", then the attack's properties in the editor's order.
  // Sets: booleans store 0 or 1, "(>= 0.0)" floats 0 unless above 0, the
  // chances clamp to 0..100, "Skill Level" at least 0, and the minimum and
  // maximum hop distances and aggression delays stay ordered.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void ResolveLinks(TEObject* table, TCharacterR* kind) override;
  void ReleaseLinks() override;
  const char* GetDisplayName() override { return "Green Minion Attack"; }
  // A TGreenMinionAttackB.
  void CreateBehavior(TERef& out) override;

  uint8_t attackFriendly = 0;                                    // 40
  uint8_t attackInanimate = 0;                                   // 41
  TTargetPriorityLink targetPriorities;                          // 42
  float directionChangeChance = 15.0f;                           // 43, %
  float encirclementRadiusScale = 200.0f;                        // 44, %
  float minEncirclementRadius = 6.0f;                            // 45
  float minHopDistance = 0.5f;                                   // 46
  float maxHopDistance = 2.5f;                                   // 47
  float hopDestinationRadius = 2.0f;                             // 48
  float minAggressionDelay = 2.0f;                               // 49, s
  float maxAggressionDelay = 4.0f;                               // 50, s
  float afterLargeHopIdle = 1.0f;                                // 51, s
  float jumpInLandRadius = 1.5f;                                 // 52
  float jumpBackLandRadius = 2.5f;                               // 53
  float groundStrikeRecoveryIdle = 2.0f;                         // 54, s
  float idleMaxLookAtAngle = 25.0f;                              // 55 (second entry), degrees
  uint8_t attachingAutomatic = 1;                                // 56
  float maxAttachRange = 10.0f;                                  // 57
  float attachedStrikeRecoveryIdle = 3.0f;                       // 58, s
  float firstStrikeJumpBackSpread = 2.0f;                        // 59
  float groundStrikeMaxOffset = 2.0f;                            // 60
  uint8_t firstStrikeAllowGroundStrike = 0;                      // 61
  float groundStrikeJumpChance = 0.0f;                           // 62, %
  float homingThreshold = 0.5f;                                  // 63
  float runInVelocity = 10.0f;                                   // 64
  float largeHopChance = 10.0f;                                  // 65, %
  float afterSmallHopIdle = 0.1f;                                // 66, s
  float encirclementBandWidth = 2.0f;                            // 67
  uint8_t attackImmuneTargets = 1;                               // 68
  uint8_t groundStrikesEnabled = 1;                              // 69
  uint8_t allowSneakAttack = 0;                                  // 70
  int32_t skillLevel = 0;                                        // 71
  float encircleFailureTimeOut = 2.0f;                           // 72, s
  int32_t encircleUnreachableHandling = kUnreachableJumpAcross;  // 73
};
