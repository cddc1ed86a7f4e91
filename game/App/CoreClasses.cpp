/*
 * Adds the game client's behaviour to the engine client, and the storage of a walk-plane record. A
 * core message raises the in-play flag, frame updates run the screen fade down, and display
 * updates let an attached input control send its commands. Controls and the save-game manager come
 * from the base as general objects, so their class is checked before the cast.
 */
#include "game/App/CoreClasses.h"

#include "game/App/InputControl.h"
#include "game/App/SaveGameManager.h"

#include "base/Storage/EByteOrder.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Core/KZCoreMessage.h"
#include "game/Commands/ClientCommands.h"
#include "kz/Entity/KZEntityAlias.h"
#include "base/Text/EDictionary.h"

void TBlockWalkPlane::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  uint8_t address[12];
  // One path serves reading and writing: the node goes into a little-endian buffer and is taken
  // back after the stream call, so bytes read reach the node.
  StoreLE32(address, static_cast<uint32_t>(node.x));
  StoreLE32(address + 4, static_cast<uint32_t>(node.z));
  StoreLE32(address + 8, static_cast<uint32_t>(node.layer));
  stream->SerializeBytes(address, 12, 20, "3i");
  node.x = static_cast<int32_t>(LoadLE32(address));
  node.z = static_cast<int32_t>(LoadLE32(address + 4));
  node.layer = static_cast<int32_t>(LoadLE32(address + 8));
  stream->SerializeBytes(block, kBlockSize, 21);
}

void TClient::HandleCoreMessage(TKZCoreMessage* message) {
  // Set before the base handles the message, so its handling already finds the client in play.
  if (message && message->code == kCoreStatusPlayersReady) flags_ |= kFlagInPlay;
  TKZClient::HandleCoreMessage(message);
}

void TClient::Update(const TKZClientFrameRecord& record) {
  TKZClient::Update(record);
  // Microseconds become seconds: a frame of 16000 takes off 0.016. The last step may end below
  // zero, which still counts as finished.
  if (screenFadeRemaining > 0.0f) screenFadeRemaining -= static_cast<float>(record.frameDuration) * 1e-6f;
}

TInputControl* TClient::GetInputControl() const {
  TEObject* control = GetActiveControl();
  return control && control->IsKindOf(TInputControl::kClassId) ? static_cast<TInputControl*>(control) : nullptr;
}

void TClient::UpdateDisplay() {
  if (TInputControl* control = GetInputControl(); control && (control->stateWord & TInputControl::kStateAttached))
    control->SendContinuousCommands();
}

HRESULT TClient::CreateSaveGameManager(TERef& out) {
  out.Adopt(new TSaveGameManager);
  return 0;
}

TSaveGameManager* TClient::GetSaveGames() const {
  TEObject* manager = GetSaveGameManager();
  return manager && manager->IsKindOf(TSaveGameManager::kClassId) ? static_cast<TSaveGameManager*>(manager) : nullptr;
}

void TClient::ShowTimedMessage(const char* key, float seconds) {
  messageKey = key ? key : "";
  TELocalizedString translated;
  TEDictionaryManager* dictionary = TEDictionaryManager::GetInstance();
  // A key without a translation is shown as it stands.
  messageLine = key && dictionary && dictionary->Lookup(key, translated) ? translated.GetText() : TEString(key);
  messageLineSeconds = seconds;
}

void TClient::BeginCutSceneInput() {
  // Counted even when no switch follows.
  ++keptControlSwitches;
  TInputControl* cutScene = cutSceneControl && cutSceneControl->IsKindOf(TInputControl::kClassId)
                                ? static_cast<TInputControl*>(cutSceneControl.Get())
                                : nullptr;
  if (!cutScene || cutScene == GetActiveControl()) return;
  ReplaceActiveControl(cutScene);
}
