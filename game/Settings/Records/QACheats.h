// The QA cheat menu's entries and the script-based cheats the gameplay
// settings define, and the path by which entities raise numbered script
// events: the running-event stack of the script manager, the entity's
// "OnEvent" trigger and the resource's script for the event.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/ELocalizedString.h"
#include "base/Text/EString.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/World/KZResourceScript.h"

class TKZEntity;

// One entry of the QA cheat menu: its text (20, embedded), the cheat code
// (21, a 4-byte enumeration) and a value (22, -1 when new).
class TQACheatData : public TEObject {
  TE_CLASS_INFO(TQACheatData, TEObject, 0x4600d1)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  TELocalizedString text;
  int32_t code = 0;
  int32_t value = -1;
};

// A cheat that runs a script: 20 the script (embedded, written first), 21
// the name ("Untitled Script" when new).
class TScriptCheatData : public TEObject {
  TE_CLASS_INFO(TScriptCheatData, TEObject, 0x4600c7)

 public:
  TScriptCheatData() : name("Untitled Script") {}
  void SerializeFields(TEStorageStream* stream) override;
  // "Name" (text), "Script" (the embedded script, get only).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TEString name;
  TKZScriptData script;
};

// The "Script-based QA Cheats" of the gameplay and expansion settings.
class TResourceCheatScriptList : public TEObjectList {
  TE_CLASS_INFO(TResourceCheatScriptList, TEObjectList, 0x4600cf)

 public:
  // The cheat at the index; null outside the list. A menu entry's value (an
  // index carried in a client command) is looked up here.
  TScriptCheatData* GetCheat(int32_t index) const;
};

// Menu entry codes of the fixed cheats and of the script cheats.
constexpr int32_t kQACheatSectionTitle = 0;
constexpr int32_t kQACheatScript = 24;

// Creates a menu entry (TQACheatData) into `out` with the text and code; its
// value stays -1.
void MakeQACheatEntry(TERef& out, const char16_t* text, int32_t code);
// A script cheat's entry: code 24, the value its index in the cheat list.
void MakeScriptCheatEntry(const char16_t* text, TERef& out, int32_t index);
// Empties `entries` and fills it with the QA menu in its order: the fixed
// cheats under their section titles, then, when the list holds cheats, the
// title "--  Other Cheats  --" and one entry per script cheat (its name
// translated).
void BuildQACheatMenu(TEObjectList* entries, const TResourceCheatScriptList* cheats);

// The script control of placed objects and blocks: one trigger, "OnEvent"
// (stored as field 30).
class TOnEventESC : public TKZScriptControl {
  TE_CLASS_INFO(TOnEventESC, TKZScriptControl, 0x46c006)

 public:
  static constexpr const char* kTriggerName = "OnEvent";

  TOnEventESC();
  ~TOnEventESC() override;
  void SerializeFields(TEStorageStream* stream) override;
  // Stores a new TOnEventESC into `out`, releasing what it held.
  void CreateInstance(TERef& out) override;

  TKZScriptTrigger onEvent;
};

// Raises entity script event `event`: with the event pushed on the control's
// script manager's running-event stack, runs the control's "OnEvent" trigger
// for the entity and the other entity, and pops the event; then, when the
// resource gives a script for the event, runs it the same way under the label
// "ON EVENT". 0, or the first failure of a run. A control attached to no
// script manager runs nothing and answers -1 (logged).
int32_t RaiseEntityScriptEvent(TKZScriptControl* control, TKZEntity* entity, TKZScriptData* script, int32_t event,
                               TKZEntity* other);
