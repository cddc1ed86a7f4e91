#include "kz/Script/KZScriptManager.h"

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

void TKZCoreScriptManager::Open() {
  SetOpen(true);
  hasState_ = true;
}

void TKZCoreScriptManager::Close() { hasState_ = false; }
