// Triggers: state objects that characters use and level scripts fire. Fired,
// a trigger runs its resource's global script under "OnTriggered", then every
// script the level linked to its own "OnTriggered" trigger; what the level
// does with it lies wholly in those scripts. It offers characters the trigger
// task (interaction kind 3) while enabled.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Objects/States/StateObject.h"
#include "game/Settings/Records/TargetPriorities.h"

class TEIntList;

class TTriggerORPD : public TStateORPD {
  TE_CLASS_INFO(TTriggerORPD, TStateORPD, 0x463014)
};

class TTriggerOR : public TStateOR {
  TE_CLASS_INFO(TTriggerOR, TStateOR, 0x463013)

 public:
  // The state object's fields, then 200 global script and 202 task.
  void SerializeFields(TEStorageStream* stream) override;
  // "Global Script" and "Task" (get only: the members).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The state object's, then the task's priority set.
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  const char* GetTypeTag() override { return "Trigger"; }
  HRESULT CreateEntity(TERef& out) override;
  void CreatePreviewData(TERef& out) override;
  TTaskResource* GetTaskResource() { return &task; }

  TKZScriptData globalScript;
  TTaskResource task;
};

// What the trigger task offers an asking character.
struct TTriggerTaskOffer {
  int32_t kind = 0;
  TTargetPrioritySet* prioritySet = nullptr;
  float radius = 0.0f;
  uint8_t sweep = 0;
};

class TTriggerOE : public TStateOE {
  TE_CLASS_INFO(TTriggerOE, TStateOE, 0x463010)

 public:
  static constexpr int32_t kTaskKind = 3;

  TTriggerOE();

  // The state object's fields, then 60 the script control.
  void SerializeFields(TEStorageStream* stream) override;
  // "Scripts" (get only).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The state object's messages; the trigger event 0x50001 fires the
  // trigger with no acting entity.
  void Notify(TENotifyMessage* message) override;
  void CreateView(TERef& out) override;
  uint32_t GetResourceClassId() override;
  // The state object's update, then no further update is asked for.
  void Update(int64_t time, int64_t elapsed) override;
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  TEObject* GetScriptControl() override { return &triggerControl; }
  // The object itself at its own position (no node, not moved by the
  // model's centre).
  int32_t GetCenterLocation(LocationRecord* out) override;
  // A character's trigger action fires the trigger with the character.
  int32_t ActivateBy(TKZEntity* character) override { return OnUsed(character); }

  // Fires the trigger: the global script, then the "OnTriggered" links with
  // the acting entity. Always 0.
  int32_t OnUsed(TKZEntity* actor);
  // The trigger-action type a character's trigger task uses: 0.
  int32_t QueryTaskValue(TKZEntity* actor, int32_t* out);
  // -1 when the multiplayer lock-out refuses the actor or the trigger is
  // disabled; else appends kind 3.
  int32_t ListInteractionTypes(TLocalEntity* actor, TEIntList* kinds);
  // The trigger task for the asking entity:
  // kind 3 with the task's set, radius and sweep; -1 when refused,
  // disabled or when the task's priority set is not resolved.
  int32_t QueryTriggerTask(TLocalEntity* asking, TTriggerTaskOffer* out);
  // The lock-out first; then the components' interaction; then the
  // trigger task's offer (the record is `taskOffer`, filled even when the
  // task's priority set is not resolved and the answer is -1).
  int32_t QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) override;
  TTriggerOR* GetTriggerResource() const;

  TTriggerSC triggerControl;
  TTriggerTaskOffer taskOffer;  // the record of the last interaction answer
};

class TTriggerOV : public TStateOV {
  TE_CLASS_INFO(TTriggerOV, TStateOV, 0x463012)

 public:
  void CreateImage(TERef& out) override;
};

class TTriggerOI : public TStateOI {
  TE_CLASS_INFO(TTriggerOI, TStateOI, 0x463011)
};

void RegisterTriggerClasses();
