// The game client's save slots as the save windows see them: its save-game
// manager's index and requests, its message box and its play requests.
#pragma once
#include <cstdint>

#include "game/Menus/FrontEnd/SaveWindows.h"

class TClient;

class TClientSaveSlots : public TSaveSlotHost {
 public:
  explicit TClientSaveSlots(TClient* client) : client_(client) {}
  int32_t IndexState() override;
  const TKZSaveGameIndex* SlotEntry(int32_t slot) override;
  int32_t CurrentSlot() override;
  void SelectSlot(Callback callback, int32_t slot, bool keepCurrent, void* userData) override;
  bool HasCurrentGame() override;
  void RestoreSlot(int32_t slot) override;
  void ForgetCallback(const void* userData) override;
  void LoadCurrentSlot(Callback callback, void* userData) override;
  void SaveGame(TEObject* game, Callback callback, void* userData) override;
  const TEStringList& MissingPacks() override;
  void ShowMessageBox(const char* text, int32_t buttons, TMessageBoxWindow::AnswerCallback callback,
                      void* userData) override;
  void PollMessageBox() override;
  void CloseMessageBox(const void* userData) override;
  void PostWindowEvent(int32_t event) override;

 private:
  TClient* client_;  // the owner
};

// The save windows find their client's slots (start-up).
void InstallSaveSlotHost();
