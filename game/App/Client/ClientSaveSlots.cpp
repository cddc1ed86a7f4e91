/*
 * Answers the save windows on behalf of the game client by passing their calls on to its save-game
 * manager, message box and play requests. Nothing is cached: the slot methods ask the client for
 * the manager at each call and have a reply ready for when there is none, such as slot -1, a null
 * entry or result 1 through the callback. The object holds just the client pointer, so it must not
 * outlive the client. The windows reach it through the lookup that InstallSaveSlotHost sets.
 */
#include "game/App/Client/ClientSaveSlots.h"

#include "game/App/Client/Client.h"
#include "game/App/Client/SaveGameManager.h"
#include "game/Settings/Campaign/Game.h"

int32_t TClientSaveSlots::IndexState() {
  TSaveGameManager* manager = client_->GetSaveGames();
  return manager ? manager->GetState() : 0;
}

const TKZSaveGameIndex* TClientSaveSlots::SlotEntry(int32_t slot) {
  TSaveGameManager* manager = client_->GetSaveGames();
  // The slot is checked before it reaches the manager, so an invalid number gives null just as a
  // missing manager does.
  return manager && TSaveGameManager::IsSlotValid(slot) ? manager->GetSlotEntry(slot) : nullptr;
}

int32_t TClientSaveSlots::CurrentSlot() {
  TSaveGameManager* manager = client_->GetSaveGames();
  return manager ? manager->GetCurrentSlot() : -1;
}

void TClientSaveSlots::SelectSlot(Callback callback, int32_t slot, bool keepCurrent, void* userData) {
  if (TSaveGameManager* manager = client_->GetSaveGames()) return manager->SelectSlot(callback, slot, keepCurrent, userData);
  // Without a manager the callback runs before this call returns, so the caller must be ready for
  // it by then.
  if (callback) callback(1, userData);
}

bool TClientSaveSlots::HasCurrentGame() {
  TSaveGameManager* manager = client_->GetSaveGames();
  return manager && manager->GetCurrentGame();
}

void TClientSaveSlots::RestoreSlot(int32_t slot) {
  if (TSaveGameManager* manager = client_->GetSaveGames()) manager->RestoreSlot(slot);
}

void TClientSaveSlots::ForgetCallback(const void* userData) {
  if (TSaveGameManager* manager = client_->GetSaveGames()) manager->ForgetCallback(userData);
}

void TClientSaveSlots::LoadCurrentSlot(Callback callback, void* userData) {
  TSaveGameManager* manager = client_->GetSaveGames();
  if (!manager) {
    if (callback) callback(1, userData);
    return;
  }
  manager->SetCallback(callback, userData);
  manager->LoadSlot();
}

void TClientSaveSlots::SaveGame(TEObject* game, Callback callback, void* userData) {
  TSaveGameManager* manager = client_->GetSaveGames();
  if (!manager) {
    if (callback) callback(1, userData);
    return;
  }
  // A null game or an object of another class becomes a null record; the manager still gets the
  // request, and with it the callback.
  const auto* record = game && game->IsKindOf(TGame::kClassId) ? static_cast<const TGame*>(game) : nullptr;
  manager->SaveGameToSlot(record, callback, userData);
}

const TEStringList& TClientSaveSlots::MissingPacks() {
  // The list is returned by reference, so the empty one has to outlive the call.
  static const TEStringList kNone;
  TSaveGameManager* manager = client_->GetSaveGames();
  return manager ? manager->GetMissingPacks() : kNone;
}

void TClientSaveSlots::ShowMessageBox(const char* text, int32_t buttons, TMessageBoxWindow::AnswerCallback callback,
                                      void* userData) {
  client_->ShowMessageBox(text, buttons, callback, userData, TClient::kBoxCancellable);
}

void TClientSaveSlots::PollMessageBox() { client_->PollMessageBox(); }

void TClientSaveSlots::CloseMessageBox(const void* userData) {
  // Only the asker's own question goes.
  if (!client_->messageBox.HasCallback() || client_->messageBox.GetUserData() != userData) return;
  client_->ForgetPendingCallback(userData);
  client_->messageBox.Hide();
}

void TClientSaveSlots::PostWindowEvent(int32_t event) {
  if (event == TSaveWindow::kEventListShown) client_->AddPlayRequest(TClient::kRequestTakeInput);
  if (event == TSaveWindow::kEventListHidden) client_->AddPlayRequest(TClient::kRequestGiveInput);
}

void InstallSaveSlotHost() {
  SetSaveSlotHostLookup([](TKZClient* client) -> TSaveSlotHost* {
    // A null client or one of another type gives no host. The pointer handed out is to a member of
    // the client and dies with it.
    auto* game = dynamic_cast<TClient*>(client);
    return game ? &game->saveSlots : nullptr;
  });
}
