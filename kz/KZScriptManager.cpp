/*
 * Opening and closing here change state through SetOpen or hasState_ alone.
 */
#include "kz/KZScriptManager.h"

void TKZScriptManager::Open() { SetOpen(true); }

void TKZScriptManager::Close() { SetOpen(false); }

void TKZCoreScriptManager::Open() {
  SetOpen(true);
  hasState_ = true;
}

void TKZCoreScriptManager::Close() { hasState_ = false; }
