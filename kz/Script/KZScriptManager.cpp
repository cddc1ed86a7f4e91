#include "kz/Script/KZScriptManager.h"

#include "kz/World/KZResourceScript.h"

TKZScriptManager::~TKZScriptManager() {
  for (int32_t i = 0; i < controls_.GetCount(); ++i)
    if (TKZScriptControl* control = static_cast<TKZScriptControl*>(controls_.GetItem(i)))
      if (control->manager_ == this) control->manager_ = nullptr;
}

void TKZScriptManager::RegisterControl(TKZScriptControl* control) {
  if (control) controls_.Add(control);
}

void TKZScriptManager::UnregisterControl(TKZScriptControl* control) {
  if (control) controls_.Remove(control);
}

void TKZScriptManager::Open() { SetOpen(true); }

void TKZScriptManager::Close() { SetOpen(false); }

int32_t TKZScriptManager::ExecuteScript(TKZEntity*, TKZScriptData* script, uint8_t* result, TKZEntity*,
                                        const TKZScriptOrigin*) {
  if (!IsOpen()) return -1;
  if (result) *result = 0;
  if (!script || !script->HasScript()) return -1;
  ++runCount_;
  return 0;
}

int32_t TKZScriptManager::ExecuteScriptList(TKZResourceScriptTrigger* trigger, TKZEntity* entity,
                                            TKZEntity* other, uint8_t* result, const TKZScriptOrigin* origin) {
  if (!trigger) return 0;
  TKZScriptOrigin own{TKZScriptOrigin::kResource, "Global (resource defined)", {0, 0}};
  if (origin) own = *origin;
  uint8_t collected = result ? *result : 0;
  int32_t last = 0;
  for (int32_t i = 0; i < trigger->links.GetCount() && last == 0; ++i) {
    TEObject* item = trigger->links.GetItem(i);
    if (!item || !item->IsKindOf(TKZResourceScriptLink::kClassId)) continue;
    auto* script = static_cast<TKZResourceScriptLink*>(item)->script.As<TKZResourceScript>();
    if (!script) continue;
    uint8_t answer = 0;
    last = ExecuteScript(entity, &script->data, &answer, other, &own);
    collected |= answer;
  }
  if (last != 0) return -1;
  if (result) *result = collected;
  return 0;
}

void TKZScriptManager::CollectGarbage() {}

void TKZCoreScriptManager::Open() {
  SetOpen(true);
  hasState_ = true;
}

void TKZCoreScriptManager::Close() { hasState_ = false; }

void TKZWorldScriptManager::Open() { SetOpen(true); }

void TKZWorldScriptManager::Close() { SetOpen(false); }

void TKZWorldScriptManager::CollectGarbage() { ++collections_; }

void RegisterScriptManagerClasses() { RegisterObjectClass<TKZWorldScriptManager>(); }
