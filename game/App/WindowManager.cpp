/*
 * Holds the split mode and an update count; creating windows reports success without making any,
 * and construction is logged.
 */
#include "game/App/WindowManager.h"

#include "platform/CallLog.h"

TWindowManager::TWindowManager() { plat::CallLogAdd("CreateWindowManager"); }
TWindowManager::~TWindowManager() = default;

HRESULT TWindowManager::CreateWindows(TintManager*, TEObject*) { return 0; }

void TWindowManager::Update(int64_t, int64_t) { ++updateCount_; }

void TWindowManager::SetSplitMode(int32_t mode) { splitMode_ = mode; }
