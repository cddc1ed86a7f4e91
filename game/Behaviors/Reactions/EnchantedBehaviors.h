// Two reactions that play one special action of the character and end with
// it: the enchanted behaviour (while an enchantment effect lasts: the
// enchanted action, the character's enchanted counter raised, its own
// speech silenced) and the hurting toe (a 1.5 s hop that a hit or a stop
// request ends at once). The character makes both by class and hands them
// the source (TBehaviorServices::setBehaviorSource).
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"

class TEnchantedBR : public TCBehaviorResource {
  TE_CLASS_INFO(TEnchantedBR, TCBehaviorResource, 0x4640c7)

 public:
  const char* GetDisplayName() override { return "Enchanted"; }
};

class THurtingToeBR : public TCBehaviorResource {
  TE_CLASS_INFO(THurtingToeBR, TCBehaviorResource, 0x4640ec)

 public:
  const char* GetDisplayName() override { return ""; }
};

class TEnchantedB : public TCBehavior {
  TE_CLASS_INFO(TEnchantedB, TCBehavior, 0x4640c8)

 public:
  static constexpr int32_t kPriority = 88;
  // The enchanted action's class.
  static constexpr uint32_t kEnchantedActionClassId = 0x464487;

  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  // The character carries an enchantment effect.
  bool IsApplicable() override;
  // The counter raised, an enchanted action started and the character's
  // own line stopped; -1 (nothing raised) when not applicable.
  int32_t Start(TCharacterE* owner) override;
  // The action interrupted, the counter lowered by what this start raised,
  // the source released.
  void Stop() override;
  void RequestStop(TCBehavior* next) override;
  // Ends for a dead character; restarts the enchanted action when none is
  // current or queued.
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  int32_t actionId = -1;
  TERef source;  // handed to each enchanted action; the maker sets it
  // Whether this start raised the character's counter (Stop lowers it once).
  uint8_t raised = 0;
};

class THurtingToeB : public TCBehavior {
  TE_CLASS_INFO(THurtingToeB, TCBehavior, 0x4640eb)

 public:
  static constexpr int32_t kPriority = 87;
  // The character state bit under which no hurting toe applies.
  static constexpr uint32_t kBlockingStateBit = 0x4000;

  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  // Not with state bit 14 set, nor for a dead character.
  bool IsApplicable() override;
  // The hurting-toe action (its end 1.5 s on); -1 when not applicable or
  // no action could be queued.
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void RequestStop(TCBehavior* next) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  int32_t actionId = -1;
  TERef source;  // what the toe was hurt on; only released
};

// Hands a made enchanted or hurting-toe behaviour its source; other
// behaviours ignore it.
void BindBehaviorSource(TEObject* behavior, TEObject* source);
