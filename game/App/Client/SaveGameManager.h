// The game's save slots: ten slot files ("slot1.vsg" ... "slot10.vsg") in the
// save folder and the index "SaveInfo.vsi" that describes them for the menus.
// Each request (select, save, load, delete) ends by calling the one pending
// completion callback once, after the index has been written where the
// request changes it.
#pragma once
#include <cstdint>

#include "base/Text/EString.h"
#include "game/Menus/Play/GameWindows.h"
#include "kz/Core/KZSaveGameManager.h"

class TGame;

// Completion codes beyond the engine's.
constexpr int32_t kSaveMissingPacks = 7;

class TSaveGameManager : public TKZSaveGameManager {
  TE_CLASS_INFO(TSaveGameManager, TKZSaveGameManager, 0x460098)

 public:
  using Callback = void (*)(int32_t code, void* userData);
  static constexpr int32_t kSlotCount = 10;
  static constexpr const char* kIndexFileName = "SaveInfo.vsi";
  static constexpr const char* kSaveMessageKey = "SYSTEM_RPK@TSAVEGAMEMANAGER@SAVE_MSG";
  static constexpr const char* kGameSavedKey = "SYSTEM_RPK@GENERIC_MENU@GAME_SAVED";
  static constexpr const char* kTowerLocationKey = "SYSTEM_RPK@GENERIC_STRINGS@TOWER";
  static constexpr float kSaveMessageSeconds = 3.0f;
  static constexpr float kGameSavedSeconds = 6.0f;

  TSaveGameManager();
  ~TSaveGameManager() override;

  // --- Completions (the engine manager's hooks) ---------------------------------
  void OnGameLoaded() override;
  void OnGameLoadFailed(int32_t code) override;
  void OnGameSaved() override;
  void OnGameSaveFailed(int32_t code) override;
  void OnSaveDeleted() override;
  void OnSaveDeleteFailed(int32_t code) override;
  // The current game written under a new slot's path.
  void OnSecondSaveWritten() override;
  void OnSecondSaveFailed(int32_t code) override;
  void OnIndexLoaded() override;
  void OnIndexLoadFailed(int32_t code) override;
  void OnIndexSaved() override;
  void OnIndexSaveFailed(int32_t code) override;

  // --- Requests ------------------------------------------------------------------
  void LoadSaveIndex(const char* name) override;
  // File names are taken in the save folder unless they hold a ":".
  void LoadGame(const char* name) override;
  void DeleteSave(const char* name) override;
  int32_t SaveGame(const char* name, TEObject* game) override;
  void Initialize(TKZClient* owner) override;

  // The index list becomes copies of the read list's entries.
  void InstallIndex(const TKZSaveGameIndexList* read);
  // Called once the index list read from the file is installed.
  virtual void OnIndexReady() {}
  // Writes the current game under the slot's file. True.
  virtual bool SaveCurrentGameToSlot(int32_t slot);
  // Ends the pending request with the code.
  virtual void FinishWithCode(int32_t code);
  virtual TKZSaveGameIndex* GetSlotEntry(int32_t slot) const;
  virtual bool HasSlotEntry(int32_t slot) const { return GetSlotEntry(slot) != nullptr; }
  // 0 until the index is first requested; then 3 while busy, 2 when idle.
  virtual int32_t GetState() const;

  // --- What the save windows call -----------------------------------------------
  // Makes the slot current. With keepCurrent and a current game, that game is
  // written to the slot and the index updated before the callback runs;
  // otherwise a given callback ends the request at once with 0 and the next
  // game starts without a current game.
  void SelectSlot(Callback callback, int32_t slot, bool keepCurrent, void* userData);
  // Saves a copy of the game into the current slot.
  void SaveGameToSlot(const TGame* game, Callback callback, void* userData);
  // Saves the game copy into the current slot.
  void SaveToSlot();
  // Loads the current slot; 7 when it has no entry or misses content packs.
  void LoadSlot();
  // Deletes the slot's file and its index entry.
  void DeleteSlot(Callback callback, int32_t slot, void* userData);
  // "slot<n+1>.vsg" for 0-9, "slot1.vsg" for any other number.
  static TEString SaveSlotFileName(int32_t slot);
  static bool IsSlotValid(int32_t slot) { return slot >= 0 && slot < kSlotCount; }
  // The save folder + name, or the name itself when it holds a ":".
  TEString FullPath(const char* name) const;

  // With content packs installed the saves live in "<folder> - Expansion\":
  // the old folder moves there when that folder does not exist yet; a
  // different folder empties the index. True when the folder changed.
  bool UseExpansionFolder();

  void SetCallback(Callback callback, void* userData) {
    callback_ = callback;
    userData_ = userData;
  }
  bool HasCallback() const { return callback_ != nullptr; }
  // Drops the pending callback when it was set with this user data (its
  // owner goes before the request ends).
  void ForgetCallback(const void* userData) {
    if (userData_ == userData) SetCallback(nullptr, nullptr);
  }
  int32_t GetCurrentSlot() const { return currentSlot_; }
  // The current slot becomes the previous one and none is current (-1).
  void ClearCurrentSlot() {
    previousSlot_ = currentSlot_;
    currentSlot_ = -1;
  }
  int32_t GetPreviousSlot() const { return previousSlot_; }
  // A save window that did not finish gives back the slot current when it
  // opened: the current slot becomes the previous one, the pending callback
  // is cleared.
  void RestoreSlot(int32_t slot) {
    previousSlot_ = currentSlot_;
    currentSlot_ = slot;
    SetCallback(nullptr, nullptr);
  }
  bool IsIndexRequested() const { return indexLoaded_; }
  TGame* GetGameCopy() const;
  TKZSaveGameIndex* GetSaveEntry() const { return static_cast<TKZSaveGameIndex*>(prepared_.Get()); }
  TSaveMessageWindow& GetSaveMessageWindow() { return saveMessage_; }
  const TEStringList& GetMissingPacks() const { return saveMessage_.missingPacks; }

 private:
  // The index entry of the slot, appended when there is none.
  TKZSaveGameIndex* SlotEntryForWrite(int32_t slot);
  // Copies the entry into a new current index entry (none for null).
  void KeepCurrentEntry(const TKZSaveGameIndex* entry);
  // Fills the prepared entry for a save into the current slot.
  void PrepareEntry(const TGame& game);
  // Removes the current slot's entry and writes the index; without an entry
  // the request ends with 0.
  void DropSlotEntry();
  // A refused request: the given callback hears the code, the pending one
  // and the running operation stay.
  static void Reject(Callback callback, void* userData, int32_t code) {
    if (callback) callback(code, userData);
  }

  int32_t previousSlot_ = -1;
  int32_t currentSlot_ = 0;
  TERef gameCopy_;   // a TGame, always present
  Callback callback_ = nullptr;
  void* userData_ = nullptr;
  bool indexLoaded_ = false;
  TERef prepared_;   // the index entry of the save in progress
  TEString deletePath_;
  TSaveMessageWindow saveMessage_;
};
