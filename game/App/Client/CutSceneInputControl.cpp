/*
 * Turns key and button input during a cut-scene into numbered events. Each handler first asks
 * TakesInput, then looks up the press or release code and submits it through SendEvent. Buttons
 * are also tracked in heldCodes so that a release is sent only after its press, while keys are not
 * tracked.
 */
#include "game/App/Client/CutSceneInputControl.h"

#include <algorithm>

#include "game/App/Client/ClientScene.h"
#include "game/Commands/ClientCommands.h"
#include "input/InputDevice.h"

// The release code cannot be computed from the press code: pad A is 7 then 6, but the right
// shoulder is 4 then 5. Inputs with the same role share a pair, such as pad A and the space key.
TCutSceneInputControl::Codes TCutSceneInputControl::ButtonCodes(int32_t code) {
  switch (code) {
    case kCodePadA: return {7, 6};
    case kCodePadB:
    case kCodeMouseButton1 + 1: return {9, 8};
    case kCodePadX: return {11, 10};
    case kCodePadY: return {13, 12};
    case kCodePadRightShoulder: return {4, 5};
    case kCodePadLeftTrigger: return {0, 1};
    case kCodePadRightTrigger:
    case kCodeMouseButton1: return {3, 2};
    default: return {kOtherCode, kOtherCode};
  }
}

TCutSceneInputControl::Codes TCutSceneInputControl::KeyCodes(int32_t key) {
  switch (key) {
    case kKeySpace: return {7, 6};
    case kKeyLeftAlt: return {11, 10};
    case kKeyQ: return {13, 12};
    case kKeyLeftShift: return {0, 1};
    default: return {kOtherCode, kOtherCode};
  }
}

void TCutSceneInputControl::Update(const TKZClientFrameRecord&) { RefreshHighlightedObject(); }

bool TCutSceneInputControl::TakesInput() const {
  const TScene* scene = GetGameScene();
  // A negative start time means no cut-scene is running.
  if (!scene || scene->cutSceneStartTime < 0) return false;
  const int64_t now = scene->currentTime;
  // With a start at 1,000,000 input counts from 3,500,000 on. A clock still before the start is
  // refused as well.
  return now >= scene->cutSceneStartTime && now - scene->cutSceneStartTime >= kInputGuard;
}

void TCutSceneInputControl::SendEvent(int32_t code) {
  TERef ref;
  TCutSceneCommand* command = NewClientCommand<TCutSceneCommand>(ref);
  if (!command) return;
  command->values[0] = 1;
  command->values[1] = code;
  Submit(command);
}

// Keys (Enter too) only become events here: no chat while a cut-scene plays.
void TCutSceneInputControl::OnKeyDown(int32_t key, int32_t) {
  if (TakesInput()) SendEvent(KeyCodes(key).press);
}

void TCutSceneInputControl::OnKeyUp(int32_t key, int32_t) {
  if (TakesInput()) SendEvent(KeyCodes(key).release);
}

void TCutSceneInputControl::OnButtonDown(int32_t code) {
  if (!TakesInput()) return;
  // A code is stored once even if its press repeats, so a single release clears it.
  if (std::find(heldCodes.begin(), heldCodes.end(), code) == heldCodes.end()) heldCodes.push_back(code);
  SendEvent(ButtonCodes(code).press);
}

void TCutSceneInputControl::OnButtonUp(int32_t code) {
  if (!TakesInput()) return;
  auto held = std::find(heldCodes.begin(), heldCodes.end(), code);
  // A button pressed before input was taken is not in the list, so its release sends nothing.
  if (held == heldCodes.end()) return;
  heldCodes.erase(held);
  SendEvent(ButtonCodes(code).release);
}
