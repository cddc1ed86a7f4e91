/*
 * Builds the QA cheat menu as a flat list of entries and runs numbered script events for entities.
 * Menu entries come from a fixed table and then from the script cheats. A script cheat's entry
 * carries the cheat's list index, which GetCheat later turns back into the record. Event raising
 * works through the script manager's event stack: the number is pushed before a run and popped
 * after it, once for the control's trigger and once for the separate script.
 */
#include "game/Settings/Records/QACheats.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "base/Text/ELocalizedString.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "kz/Script/KZScriptManager.h"

void TQACheatData::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The value has no read default, so an archive without field 22 leaves a new entry at -1, which
  // marks it as pointing to no script cheat.
  stream->SerializeEmbedded(&text, this, 20);
  stream->SerializeEnum(&code, 4, 21);
  stream->SerializeInt(value, 22);
}

void TScriptCheatData::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&script, this, 20);
  stream->SerializeString(name, 21);
}

void TScriptCheatData::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Text("Name", "", &name);
  answer.Member("Script", "", kPropertyTypeQuestScript, &script);
}

TScriptCheatData* TResourceCheatScriptList::GetCheat(int32_t index) const {
  TEObject* item = GetItem(index);
  // The kind check guards the cast: an item of another class in the list answers null just as an
  // index outside it does.
  return item && item->IsKindOf(TScriptCheatData::kClassId) ? static_cast<TScriptCheatData*>(item) : nullptr;
}

void MakeQACheatEntry(TERef& out, const char16_t* text, int32_t code) {
  TECreateObject<TQACheatData>(out);
  TQACheatData* entry = out.As<TQACheatData>();
  // When creation yields no entry, `out` is left without one, which is why the callers test the
  // reference again before they use it.
  if (!entry) return;
  entry->text.SetWideText(text);
  entry->code = code;
}

void MakeScriptCheatEntry(const char16_t* text, TERef& out, int32_t index) {
  MakeQACheatEntry(out, text, kQACheatScript);
  // Replaces the -1 that a new entry starts with.
  if (TQACheatData* entry = out.As<TQACheatData>()) entry->value = index;
}

namespace {
struct FixedCheat {
  const char16_t* text;
  int32_t code;
};
// Table order is menu order. A title applies to the rows after it until the next title, so a moved
// row changes section.
constexpr FixedCheat kFixedCheats[] = {
    {u"-- Debug --", kQACheatSectionTitle},
    {u"Show Loc/Dir", 18},
    {u"Show FPS", 23},
    {u"Show Engine Usage", 30},
    {u"Show Memory Usage", 31},
    {u"Show/Hide BuildData banner", 32},
    {u"-- Stats --", kQACheatSectionTitle},
    {u"Inf. Mana", 1},
    {u"Inf. Health", 2},
    {u"Inf. Tower Minions", 3},
    {u"Inf. Gold", 4},
    {u"Increase Corruption (GFX Only)", 14},
    {u"Decrease Corruption (GFX Only)", 15},
    {u"--- Unlock ---", kQACheatSectionTitle},
    {u"Unlock All Domains", 6},
    {u"Unlock Dungeon Creatures", 8},
    {u"Give Steel Armor", 19},
    {u"Give Durium Armor", 20},
    {u"Give Arcanium Armor", 21},
    {u"--- Minions ---", kQACheatSectionTitle},
    {u"Spawn Brown Minions", 9},
    {u"Spawn Red Minions", 10},
    {u"Spawn Blue Minions", 11},
    {u"Spawn Green Minions", 12},
    {u"Toggle Minion Godmode", 13},
    {u"--- Cutscenes ---", kQACheatSectionTitle},
    {u"Skip Cutscene", 16},
    {u"---- AI -----", kQACheatSectionTitle},
    {u"No Target", 17},
    {u"-- Reports --", kQACheatSectionTitle},
    {u"Generate Localization Report", 22},
};
}  // namespace

void BuildQACheatMenu(TEObjectList* entries, const TResourceCheatScriptList* cheats) {
  if (!entries) return;
  entries->SetCount(0);
  // One reference is reused for each entry, so from the next creation on an entry lives only
  // through the list it was added to.
  TERef entry;
  for (const FixedCheat& cheat : kFixedCheats) {
    MakeQACheatEntry(entry, cheat.text, cheat.code);
    if (entry.Get()) entries->Add(entry.Get());
  }
  if (!cheats || cheats->GetCount() == 0) return;
  MakeQACheatEntry(entry, u"--  Other Cheats  --", kQACheatSectionTitle);
  if (entry.Get()) entries->Add(entry.Get());
  for (int32_t i = 0; i < cheats->GetCount(); ++i) {
    // A skipped item still uses up its index. With cheats at 0 and 2 and another item at 1, the
    // entries carry 0 and 2, which GetCheat resolves correctly; a count of added entries would
    // not.
    const TScriptCheatData* cheat = cheats->GetCheat(i);
    if (!cheat) continue;
    TELocalizedString text = TELocalizedString::FromKey(cheat->name.CStr());
    text.Translate();
    // A translation without wide text gives an entry with an empty label, so the cheat stays
    // selectable.
    MakeScriptCheatEntry(text.GetWideText() ? text.GetWideText() : u"", entry, i);
    if (entry.Get()) entries->Add(entry.Get());
  }
}

TOnEventESC::TOnEventESC() : onEvent(this, kTriggerName) { AddTrigger(&onEvent); }

// The trigger is a member and is destroyed before the base class, so it has to leave the base's
// trigger list here or the list would keep a dangling pointer.
TOnEventESC::~TOnEventESC() { GetTriggers().Remove(&onEvent); }

void TOnEventESC::SerializeFields(TEStorageStream* stream) {
  TKZScriptControl::SerializeFields(stream);
  stream->SerializeEmbedded(&onEvent, this, 30);
}

void TOnEventESC::CreateInstance(TERef& out) { TECreateObject<TOnEventESC>(out); }

int32_t RaiseEntityScriptEvent(TKZScriptControl* control, TKZEntity* entity, TKZScriptData* script, int32_t event,
                               TKZEntity* other) {
  // A null control takes the same failure path as a detached one.
  TKZScriptManager* manager = control ? control->GetScriptManager() : nullptr;
  if (!manager) {
    DebugPrintf("RaiseEntityScriptEvent: event %d raised through a control without a script manager", kDebugError,
                event);
    return -1;
  }
  // A script may raise further events or detach the control; the manager
  // stays the one the event was pushed on.
  TERef heldManager(manager);
  // The control is used again for the separate script, so it has to outlive whatever the trigger
  // does.
  TERef heldControl(control);
  int32_t result = 0;
  manager->PushEvent(event);
  if (TKZScriptTrigger* trigger = control->FindTrigger(TOnEventESC::kTriggerName)) {
    const TKZScriptTriggerArgs args{entity, other, nullptr};
    result = trigger->Execute(&args, nullptr);
  }
  manager->PopEvent();
  // The script runs even when the trigger failed, under its own push and pop.
  if (script) {
    manager->PushEvent(event);
    const int32_t run = control->RunScript(entity, script, "ON EVENT", other);
    manager->PopEvent();
    // A trigger result of -3 survives a script result of -1; a trigger result of 0 gives way to
    // that -1.
    if (result >= 0) result = run;
  }
  // Positive results of a run are folded into 0, so callers only need to test for a negative
  // answer.
  return result < 0 ? result : 0;
}
