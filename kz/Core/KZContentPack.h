// Content packs: folders of extra game files (the expansions under
// "EXPANSION\", each described by its "packdata.ini"). The content-pack
// manager keeps a table of them and answers, for every part of the engine that
// opens a file under the game folder, whether an active pack supplies that file
// and where it lies.
//
// One process-wide manager exists between CreateContentPackManager and
// DestroyContentPackManager. Any thread may look paths up; the main thread
// fills the table at start-up and activates and deactivates the packs. The
// manager's lock is a leaf: nothing else is locked while it is held.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/System/EThread.h"
#include "base/System/ETypes.h"
#include "base/Text/ELocalizedString.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"
#include "base/Text/ETextFile.h"

// One registered pack.
struct TKZContentPackRecord {
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  int32_t packId = 0;
  TEString folder;  // ends with "\"
  TELocalizedString displayName;
  int32_t priority = 0;  // higher comes first in the table
  // Every file under the folder, relative to it ("Sub\Name.ext"), as listed.
  TEStringList files;
  // The keys of the pack's "packdata.ini", among them "PackAlias".
  TEKeyValueFile settings;
};

class TKZSPContentPackManager {
 public:
  TKZSPContentPackManager() = default;
  TKZSPContentPackManager(const TKZSPContentPackManager&) = delete;
  TKZSPContentPackManager& operator=(const TKZSPContentPackManager&) = delete;

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  // Hooks called for every record by ActivateAll / DeactivateAll, with the
  // lock held. They do nothing here.
  virtual void OnPackActivated(int32_t packId);
  virtual void OnPackDeactivated(int32_t packId);
  // Destroys every record (RemoveAll).
  virtual ~TKZSPContentPackManager();
  // Polled by the front end. Content cannot change while the game runs on this
  // platform: true, and *changed is left as it was.
  virtual bool CheckContentChanged(bool* changed);
  virtual bool CheckContentReady();

  // --- Filling the table ------------------------------------------------------
  // Gives a new record its id, a copy of the display name and of the settings,
  // priority 0 and an empty file list.
  static void InitRecord(TKZContentPackRecord* record, int32_t packId, const TELocalizedString& displayName,
                         const TEKeyValueFile& settings);
  // Takes the record into the table before the first record of lower priority
  // (at the end when there is none, so equal priorities keep the order of
  // registration). E_FAIL, leaving the record to the caller, when the table
  // cannot grow or the record is null.
  HRESULT InsertRecord(TKZContentPackRecord* record);
  // For each record in table order: OnPackActivated, then its id is appended to
  // the active ids. Sets the active flag.
  void ActivateAll();
  // OnPackDeactivated for each record in table order; empties the active ids
  // and clears the active flag.
  void DeactivateAll();
  // Destroys every record and empties the table.
  void RemoveAll();
  // The game folder that paths are made relative to (the core's base path);
  // a "\" is added when it does not end with one.
  void SetGameFolder(const char* folder);

  // --- Lookups (any thread) ---------------------------------------------------
  // Id of the active pack that supplies the path; 0 when none.
  int32_t GetContentPackId(const char* path);
  // Folder of the active pack that supplies the path; null when none. The text
  // lives as long as the record, which is until the manager goes.
  const char* GetContentFolder(const char* path);
  // When an active pack supplies the path: path := its folder followed by the
  // normalised path, true. Otherwise the path stays and the answer is false.
  bool ResolvePath(TEString& path);
  // The folder the stream table gives for a stream name: the folder of the
  // active pack that supplies it; null when none.
  const char* FindStreamFolder(const char* name) { return GetContentFolder(name); }
  // Folder of the first record with the id; null when none.
  const char* FolderOfId(int32_t packId);
  // First record with the id; null when none.
  TKZContentPackRecord* FindRecordById(int32_t packId);
  // Record at a table index; null outside the table.
  TKZContentPackRecord* GetRecord(int32_t index);
  int32_t RecordCount();
  // Number of active ids (read without the lock).
  int32_t ActiveCount() const { return activeCount_.load(std::memory_order_acquire); }
  bool IsActive() const { return active_.load(std::memory_order_acquire); }
  // The "PackAlias" setting of the record whose id is the active id at the
  // index: 0 with the value, E_FAIL (out unchanged) when the index is outside
  // the active ids, no record has the id or the key is absent.
  HRESULT GetPackAlias(int32_t activeIndex, TEString& out);

  // --- Path matching (the caller holds the lock) -----------------------------
  // Lower-cases the path, then strips the game folder; a path under the game
  // folder's "expansion\" also loses that and the expansion's own folder name.
  void NormalisePath(TEString& path) const;
  // Table index of the record that supplies the path: active ids in activation
  // order, records in table order, the first record with the id whose file list
  // holds the normalised path (ignoring case). -1 when none.
  int32_t FindRecordIndex(const char* path) const;

 private:
  TKZContentPackRecord** records_ = nullptr;
  int32_t recordCount_ = 0;
  int32_t recordCapacity_ = 0;
  std::atomic<bool> active_{false};
  TECriticalSection lock_;
  int32_t* activeIds_ = nullptr;
  std::atomic<int32_t> activeCount_{0};
  int32_t activeCapacity_ = 0;
  TEString gameFolder_;  // lower-cased
};

// The platform's manager; it changes none of the operations.
class TKZPCSPContentPackManager : public TKZSPContentPackManager {};

// Allocates a TKZPCSPContentPackManager from the thread's heap and makes it
// the process-wide manager; null when the allocation fails. An existing
// manager is kept and returned.
TKZSPContentPackManager* CreateContentPackManager();
// The process-wide manager, or null.
TKZSPContentPackManager* GetContentPackManager();
// Destroys the process-wide manager and clears it.
void DestroyContentPackManager();

// Registers an expansion: allocates a record, InitRecord, sets its folder (a
// "\" added when missing), lists every file under the folder (pattern "*",
// sub-folders included) into it and inserts it. E_FAIL for a null manager or
// empty folder, or when the record cannot be allocated or inserted.
HRESULT RegisterContentPack(TKZSPContentPackManager* manager, int32_t packId, const char* folder,
                            const TELocalizedString& displayName, const TEKeyValueFile& settings);
