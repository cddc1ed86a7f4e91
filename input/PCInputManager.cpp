/*
 * Puts a DirectInput manager and an XInput manager behind one interface. Listeners go to both, and
 * the id pairs in handles_ let one removal undo both registrations. An update runs the DirectInput
 * side first, then enables the XInput pads that serve the two players, and polls the XInput side
 * last, since polling skips a pad that is not enabled.
 */
#include "input/PCInputManager.h"

#include "platform/CallLog.h"

TPCInputManager::TPCInputManager() = default;

TPCInputManager::~TPCInputManager() = default;

int32_t TPCInputManager::AddListener(void* context, TInputCallback callback, int32_t code, uint8_t mask,
                                     int32_t mode) {
  Handle handle;
  handle.directInputId = dx_.AddListener(context, callback, code, mask, mode);
  handle.xinputId = xinput_.AddListener(context, callback, code, mask, mode);
  handles_.push_back(handle);
  return handle.directInputId;
}

void TPCInputManager::RemoveListener(int32_t id) {
  for (auto it = handles_.begin(); it != handles_.end(); ++it) {
    if (it->directInputId != id) continue;
    xinput_.RemoveListener(it->xinputId);
    dx_.RemoveListener(it->directInputId);
    handles_.erase(it);
    return;
  }
}

void TPCInputManager::ClearListeners() {
  plat::CallLogAdd("ResetInputManager");
  xinput_.ClearListeners();
  dx_.ClearListeners();
}

HRESULT TPCInputManager::Initialize(TPlatformWindow* window, bool, bool) {
  plat::CallLogAdd("InitializeInputManager");
  // Both parts are started even when the first one fails; a failure of either gives -1.
  const HRESULT dx = dx_.Initialize(window, true, true);
  const HRESULT xinput = xinput_.Initialize(window, true, true);
  return dx < 0 || xinput < 0 ? -1 : 0;
}

void TPCInputManager::SetMouseSensitivity(float value) {
  dx_.SetMouseSensitivity(value);
  xinput_.SetMouseSensitivity(value);
}

void TPCInputManager::SetCustomPadConfig(const char* folder, bool player1, bool player2) {
  customPad_[0] = player1;
  customPad_[1] = player2;
  dx_.SetCustomPadConfig(folder, player1, player2);
}

TGamepad* TPCInputManager::GetGamepad(int32_t player) {
  if ((player == 0 || player == 1) && customPad_[player]) return dx_.GetGamepad(player);
  int32_t count = 0;
  for (int32_t p = 0; p < player; ++p) {
    // Without custom pads, player index 1 gets XInput user 1; with mouse control on, index 0 is
    // not counted and index 1 gets user 0.
    if (p == 0 && (customPad_[0] || mouseControl_)) continue;
    if (p == 1 && customPad_[1]) continue;
    ++count;
  }
  return xinput_.GetGamepad(count);
}

void TPCInputManager::Update(int64_t elapsed, bool active) {
  const int32_t customPads = dx_.CustomPadCount();
  for (int32_t i = 0; i < 4 && i < customPads; ++i) dx_.CustomPad(i)->SetEnabled(i <= 1 && customPad_[i]);
  dx_.Update(elapsed, active);
  // All pads are cleared first because a player's pad can change with the custom pad and mouse
  // settings.
  for (int32_t user = 0; user < TXInputManager::kUsers; ++user) xinput_.Pad(user).SetEnabled(false);
  for (int32_t player = 0; player <= 1; ++player) {
    TGamepad* pad = GetGamepad(player);
    if (pad && pad->GetPadKind() == 1) pad->SetEnabled(true);
  }
  xinput_.Update(elapsed, active);
}
