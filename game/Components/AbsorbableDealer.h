// The absorbable damage dealer: a dual-area dealer that minions drain as a
// task (interaction kind 23). Each absorption takes points from its pool and
// runs "On Partially Absorbed" (owner event 66); the last point runs "On
// Fully Absorbed" (owner event 67) and switches the component off.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Components/DualAreaDealers.h"
#include "kz/World/KZResourceScript.h"

// The two script triggers, saved under 30 and 31.
class TAbsorbableDamageDealerCRSC : public TKZResourceScriptControl {
  TE_CLASS_INFO(TAbsorbableDamageDealerCRSC, TKZResourceScriptControl, 0x46bcb0)

 public:
  static constexpr int32_t kOnFullyAbsorbed = 0;
  static constexpr int32_t kOnPartiallyAbsorbed = 1;

  TAbsorbableDamageDealerCRSC();
  void SerializeFields(TEStorageStream* stream) override;
  TKZResourceScriptTrigger* GetTrigger(int32_t which) const { return triggers.GetTrigger(which); }
};

// What the task offers an asking minion; the task resource's own class lives
// with the game settings, which read it through the installed reader.
struct TAbsorbTaskInteraction {
  int32_t kind = 0;
  TEObject* prioritySet = nullptr;
  float spawnRadius = 0.0f;
  uint8_t sweepEnabled = 0;
};
// Fills the spawn radius, resolved priority set and sweep switch of a task
// object; -1 when its priority set is not resolved.
using TTaskInteractionReader = int32_t (*)(TEObject* task, TAbsorbTaskInteraction* out);
void SetTaskInteractionReader(TTaskInteractionReader reader);
// Resolves a task object's priority set against the library's game settings;
// a null library releases it.
using TTaskLinkResolver = void (*)(TEObject* task, TELibrary* library);
void SetTaskLinkResolver(TTaskLinkResolver resolver);

class TAbsorbableDamageDealerCR : public TDualAreaDamageDealerCR {
  TE_CLASS_INFO(TAbsorbableDamageDealerCR, TDualAreaDamageDealerCR, 0x46bcaf)

 public:
  static constexpr uint32_t kTaskResourceClassId = 0x460070;  // TTaskResource
  static constexpr uint32_t kPropertyTypeScripts = 0x400a010;
  static constexpr float kMinimumPoints = 1.0f;

  // The task is made by its class id when that class is registered.
  TAbsorbableDamageDealerCR();
  // The dual-area fields, then 70 absorb points, 71 task, 72 scripts.
  void SerializeFields(TEStorageStream* stream) override;
  // "Absorb Points" (below 1 sets 1), "Task", "Scripts" after the dual-area
  // settings.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  // "Absorbable Damage Dealer".
  void GetTypeText(TEString& out) override;
  // Resolves the task and binds the script control to the owner's scripts.
  HRESULT ResolveLinks(TELibrary* library, TKZEntityResource* owner) override;
  HRESULT ReleaseLinks() override;

  float absorbPoints = 5.0f;
  TERef task;
  TAbsorbableDamageDealerCRSC scripts;
};

class TAbsorbableDamageDealerCE : public TDualAreaDamageDealerCE {
  TE_CLASS_INFO(TAbsorbableDamageDealerCE, TDualAreaDamageDealerCE, 0x46bcae)

 public:
  static constexpr int32_t kInteractionKindAbsorb = 23;
  static constexpr int32_t kEventPartiallyAbsorbed = 66;
  static constexpr int32_t kEventFullyAbsorbed = 67;

  TAbsorbableDamageDealerCR* GetAbsorbableResource() const;
  // Points left take the resource's "Absorb Points".
  void EnterWorld() override;
  // Kind 23 with the task's values while activated; -1 otherwise or when
  // the task's priority set is not resolved.
  int32_t QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) override;
  int32_t GetAbsorbPointsLeft(float* out) override;
  // Takes at most the points left; the last one disables the component.
  // 0, or -1 for a negative or NaN amount.
  int32_t Absorb(float amount, float* taken) override;
  // While activated with a footprint: the point of the footprint volume
  // nearest to `from` (itself when inside).
  int32_t GetApproachPoint(const TEVector3& from, TEVector3* out) override;
  // The footprint's outer ring of cells as nodes: one ring around for ring
  // 0 (kept until the footprint changes), ring + 1 around for others,
  // appended to `out`; -1 without footprint cells or when the ring holds
  // none.
  int32_t GetApproachNodes(int32_t ring, TKZNodeList* out) override;
  // The dual-area footprint; the ring-0 cache is forgotten.
  void UpdateFootprint() override;

  float pointsLeft = 5.0f;
  int32_t fired[2] = {0, 0};  // runs of each trigger
  TAbsorbTaskInteraction interaction;
  TKZMoveNodeList approachNodes;  // ring 0, once computed
  uint8_t approachCached = 0;

 private:
  void Fire(int32_t which, int32_t event);
};

void RegisterAbsorbableDealerClasses();
