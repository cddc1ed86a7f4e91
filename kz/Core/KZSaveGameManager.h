// Save games seen from a client: the save-game manager runs one load, save,
// delete or index operation at a time through the engine core and the file
// thread and learns the outcome from the core's status messages; the save
// index describes the saves for menus; TKZGame is the engine part of every
// saved root object.
//
// A request made while another operation runs is refused at once through the
// failure hook of the operation it names, with code 3; the running operation
// and its saved copy are untouched by the refusal.
#pragma once
#include <cstdint>

#include "base/System/EDateTime.h"
#include "base/Object/EList.h"
#include "base/Text/ELocalizedString.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"
#include "kz/Core/KZClient.h"

class TKZCore;
class TKZCoreMessage;

// Build stamp of this program, written into every index entry.
constexpr int32_t kSaveBuildStamp = 803763;

// Failure codes handed to the failure hooks.
constexpr int32_t kSaveFailed = 1;     // the core reported a failure
constexpr int32_t kSaveRefused = 3;    // another operation is running
constexpr int32_t kSaveNoCurrentGame = 5;

// "dd/mm/yyyy" of a build stamp v: day v mod 400 mod 31, month (v mod 400)
// div 31 + 1, year v div 400.
TEString FormatBuildStamp(int32_t stamp);

// The engine part of the saved root object: the game's root object derives
// from it and archives these fields before its own.
class TKZGame : public TEObject {
  TE_CLASS_INFO(TKZGame, TEObject, 0x4000014)

 public:
  TKZGame() = default;
  TKZGame(const TKZGame&) = delete;
  TKZGame& operator=(const TKZGame&) = delete;

  // 10 name, 11 value, 12 version (default 1), 14 and 15 the two further
  // values, 16 content packs (embedded).
  void SerializeFields(TEStorageStream* stream) override;
  // Empties the content-pack list and appends the id of every installed
  // content pack in the content-pack manager's order.
  void CaptureContentPacks();

  int32_t version = 1;
  TEString name;
  int32_t value = 0;
  int32_t values[2] = {0, 0};
  TEIntList contentPacks;
};

// One save as the menus list it.
class TKZSaveGameIndex : public TEObject {
  TE_CLASS_INFO(TKZSaveGameIndex, TEObject, 0x4000702)

 public:
  TKZSaveGameIndex() = default;
  TKZSaveGameIndex(const TKZSaveGameIndex&) = delete;
  TKZSaveGameIndex& operator=(const TKZSaveGameIndex&) = delete;

  // 10 slot, 13 save time, 14 title, 15 game float, 16 game number, 17 build
  // stamp, 18 content-pack ids, 20 their names, 22 title text.
  void SerializeFields(TEStorageStream* stream) override;

  int32_t slotNumber = 0;
  TELocalizedString title;
  TEString titleText;
  TEDateTime saveTime;  // UTC
  float gameFloat = 0.0f;
  int32_t gameNumber = 0;
  int32_t buildStamp = 0;
  TEIntList contentPackIds;
  TEStringList contentPackNames;
};

// The entries of the save index. Only index entries are read back.
class TKZSaveGameIndexList : public TEObjectList {
  TE_CLASS_INFO(TKZSaveGameIndexList, TEObjectList, 0x4000703)

 public:
  void SerializeItems(TEStorageStream* stream) override;
  TKZSaveGameIndex* GetEntry(int32_t index) const { return static_cast<TKZSaveGameIndex*>(GetItem(index)); }
};

// Reads a save-index image into a scratch list and, when the whole image
// read, replaces the list's entries with it (empty entries dropped). 0, or
// -1 with the list unchanged.
int32_t ReadSaveIndexImage(const void* data, int32_t size, TKZSaveGameIndexList* list);

// --- Index operations ----------------------------------------------------------
// Fills the entry: title (copied) and its resolved text, slot, float, number,
// build stamp, the current UTC time and the installed content packs.
void FillIndexEntry(TKZSaveGameIndex* entry, const TELocalizedString& title, int32_t slotNumber, float gameFloat,
                    int32_t gameNumber);
// True when every content pack of the entry is installed; the display names of
// the missing ones (where the entry has them) are added to `missing`.
bool HasAllContentPacks(const TKZSaveGameIndex* entry, TEStrings* missing);
// The first entry with the slot number, or null.
TKZSaveGameIndex* FindIndexEntry(const TKZSaveGameIndexList* list, int32_t slotNumber);
// Among the entries with a save time (year not 0) and a build stamp at most
// this build's, the one saved last; the later entry on equal times.
TKZSaveGameIndex* FindNewestIndexEntry(const TKZSaveGameIndexList* list);
// Keeps the first entry of each slot number.
void RemoveDuplicateSlots(TKZSaveGameIndexList* list);
// The slot number as decimal text.
TEString GetSlotText(const TKZSaveGameIndex* entry);
// The title text read as UTF-8 when the entry has one, else a copy of the title.
void GetIndexTitle(const TKZSaveGameIndex* entry, TELocalizedString& out);

class TKZSaveGameManager : public TEObject, public IKZClientSaveGames {
  TE_CLASS_INFO(TKZSaveGameManager, TEObject, 0x4000704)

 public:
  enum Operation : int32_t {
    kIdle = 0,
    kLoadGame = 1,
    kSaveGame = 2,
    kDeleteSave = 3,
    kSaveSecondKind = 4,
    kLoadIndex = 5,
    kSaveIndex = 6,
  };

  TKZSaveGameManager() = default;
  TKZSaveGameManager(const TKZSaveGameManager&) = delete;
  TKZSaveGameManager& operator=(const TKZSaveGameManager&) = delete;

  // Completion hooks. The base versions end the operation; a game's manager
  // overrides them and calls them.
  // The current game becomes a clone of the game the core read.
  virtual void OnGameLoaded();
  virtual void OnGameLoadFailed(int32_t code);
  // The saved copy becomes the current game.
  virtual void OnGameSaved();
  // Drops the saved copy; the current game stays.
  virtual void OnGameSaveFailed(int32_t code);
  virtual void OnSaveDeleted();
  virtual void OnSaveDeleteFailed(int32_t code);
  virtual void OnSecondSaveWritten();
  virtual void OnSecondSaveFailed(int32_t code);
  virtual void OnIndexLoaded();
  virtual void OnIndexLoadFailed(int32_t code);
  virtual void OnIndexSaved();
  virtual void OnIndexSaveFailed(int32_t code);

  virtual void ClearIndex();
  // Reads save folder + name into the core's index list.
  virtual void LoadSaveIndex(const char* name);
  // Writes this manager's index list to save folder + name.
  virtual void SaveSaveIndex(const char* name);
  // Reads the save game at the full path `name`.
  virtual void LoadGame(const char* name);
  virtual void DeleteSave(const char* name);
  // Writes the game to the full path `name`. Returns 0.
  virtual int32_t SaveGame(const char* name, TEObject* game);
  // Writes the current game as a save of the second kind.
  virtual void SaveSecondKind(const char* argument);
  // Keeps the client; the save folder becomes the core's base path + "Saves\".
  virtual void Initialize(TKZClient* owner);
  // Completion statuses of the running operation (statuses of operations this
  // manager is not running are ignored).
  virtual void HandleCoreMessage(TKZCoreMessage* message) override;
  virtual void Update() {}

  // The client's view of the manager.
  void InitializeFor(TKZClient* client) override { Initialize(client); }
  void UpdateSaveGames() override { Update(); }

  // Copies the prepared entry into the index entry of the slot, creating and
  // appending one when there is none.
  void StoreIndexEntry(int32_t slotNumber);

  int32_t GetOperation() const { return operation_; }
  bool IsBusy() const { return operation_ != kIdle; }
  const TEString& GetSaveFolder() const { return saveFolder_; }
  void SetSaveFolder(const char* folder) { saveFolder_ = folder; }
  TKZClient* GetOwner() const { return owner_; }
  TKZSaveGameIndexList& GetIndex() { return index_; }
  TEObject* GetCurrentGame() const { return currentGame_.Get(); }
  TEObject* GetSavedCopy() const { return savedCopy_.Get(); }
  TKZSaveGameIndex* GetPreparedEntry() const { return static_cast<TKZSaveGameIndex*>(preparedEntry_.Get()); }
  void SetPreparedEntry(TKZSaveGameIndex* entry) { preparedEntry_ = entry; }

 protected:
  void EndOperation() { operation_ = kIdle; }
  // A new game starts without the last loaded or saved one.
  void ReleaseCurrentGame() { currentGame_.ReleaseRef(); }
  // The core the owner is bound to, else the process's core.
  TKZCore* FindCore() const;

 private:
  using FailureHook = void (TKZSaveGameManager::*)(int32_t code);
  // Reports a refusal through the hook and keeps the running operation and
  // its saved copy whatever the hook does.
  void Refuse(FailureHook hook);

  int32_t operation_ = kIdle;
  TEString saveFolder_;
  TKZClient* owner_ = nullptr;  // not counted: the client owns the manager
  TKZSaveGameIndexList index_;
  TERef preparedEntry_;
  TERef currentGame_;
  TERef savedCopy_;
};

// Registers TKZSaveGameIndex, TKZSaveGameIndexList and TKZSaveGameManager.
void RegisterSaveGameClasses();
