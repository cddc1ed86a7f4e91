// The core's resource-pack manager: one item per pack file brought in through
// the file thread. The file arrives on the main thread; a compressed pack is
// inflated, registered with the resource manager and unloaded again on the
// simulation thread as core commands, each reported back to the main thread
// as a core message (28 loaded, 29 load failed, 30 registered, 31 unloaded,
// 32 decompressed, 33 decompression failed).
//
// Forms of a pack file, chosen by its name:
//   - a plain pack, or a ".rzm" container that the file thread inflates
//     whole: the bytes read are the pack ("in memory");
//   - a single-stream compressed file (".rzf"): the file thread's bytes are
//     held until command 16 checks the trailer and inflates them;
//   - a ".rzx" container, read one part per file command: each part is one
//     zlib stream (a pack data trailer after it is checked and dropped); part 0
//     inflates to the pack file, every later part to an archived resource
//     list appended to that pack (command 18).
//
// Lock order: core lock, then the manager's lock.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/System/EThread.h"
#include "base/Text/EString.h"
#include "kz/Core/KZPackLibrary.h"

class TKZCore;
class TKZFileCommand;
class TKZResourcePack;
class TKZLoadResourcePackTCD;
class TKZRegisterResourcePackTCD;
class TKZUnloadResourcePackTCD;
class TKZDecompressResourcePackTCD;
class TKZDecompressResourcePackPartTCD;

// Request tags of pack file reads: the first (or only) command, and the
// continuation commands of a ".rzx" chain.
constexpr int32_t kPackFileRequestTag = 6;
constexpr int32_t kPackPartRequestTag = 7;

// Payload of core messages 28, 32 and 33.
class TKZResourcePackLoadResults : public TEObject {
  TE_CLASS_INFO(TKZResourcePackLoadResults, TEObject, 0x40000CF)

 public:
  // 20 pack handle, 22 in-memory flag, 23 dependencies (embedded).
  void SerializeFields(TEStorageStream* stream) override;

  int32_t packHandle = -1;
  uint8_t inMemory = 0;
  TKZResourcePackDependencyList dependencies;
};

class TKZCResourcePackManager;

class TKZResourcePackManagerItem : public TEObject {
  TE_CLASS_INFO(TKZResourcePackManagerItem, TEObject, 0x40000D2)

 public:
  TKZResourcePackManagerItem() = default;
  ~TKZResourcePackManagerItem() override = default;

  TKZResourcePack* GetPack() const;
  // Points the item at the pack and the pack at the item's handle.
  void SetPack(TKZResourcePack* pack);

  TKZCResourcePackManager* owner = nullptr;
  int32_t packHandle = -1;
  TEString fileName;
  TERef pack;
  uint8_t packRead = 0;
  uint8_t locked = 0;
  // The file thread's command whose (compressed) bytes the item holds.
  int32_t fileCommandId = -1;
  uint8_t* data = nullptr;
  int32_t dataSize = 0;
};

class TKZResourcePackManagerItemList : public TEObjectList {};

class TKZCResourcePackManager : public TEObject {
  TE_CLASS_INFO(TKZCResourcePackManager, TEObject, 0x40000D0)

 public:
  TKZCResourcePackManager() = default;
  // Detaches from the core and ReleaseAll.
  ~TKZCResourcePackManager() override;

  // Makes this the core's pack manager (the core's pack commands and the
  // loaders of the core use it); null detaches. One manager per core. The
  // owner calls ReleaseAll and detaches before the core is destroyed.
  void SetCore(TKZCore* core);
  TKZCore* GetCore() const { return core_; }

  // Main thread: starts reading one pack file (request tag 6).
  HRESULT RequestPackFile(TKZLoadResourcePackTCD* command);
  // Main thread: the completion of a pack file read (tag 6 or 7).
  void OnPackFileRead(TKZFileCommand* command);
  void OnPackPartRead(TKZFileCommand* command);
  // Simulation thread (commands 18, 16, 14, 15).
  int32_t DecompressPart(TKZDecompressResourcePackPartTCD* command);
  int32_t DecompressPack(TKZDecompressResourcePackTCD* command);
  int32_t RegisterPack(TKZRegisterResourcePackTCD* command);
  int32_t UnloadPack(TKZUnloadResourcePackTCD* command);
  // Main thread.
  void ActivatePack(int32_t handle);
  void DeactivatePack(int32_t handle);
  // Locks every pack not locked yet.
  void LockAll();
  void AddItem(TKZResourcePackManagerItem* item);
  // Index of the last item with the handle, or -1 (the caller holds the lock).
  int32_t FindItem(int32_t handle) const;
  TKZResourcePackManagerItem* GetItem(int32_t index) const {
    return static_cast<TKZResourcePackManagerItem*>(items_.GetItem(index));
  }
  int32_t GetItemCount() const { return items_.GetCount(); }
  // Unlocks and unloads every pack and releases the items, the system packs
  // last. The owner calls it before the core's resource manager goes.
  void ReleaseAll();

  int32_t GetPendingHandle() const { return pendingHandle_.load(std::memory_order_acquire); }
  uint8_t GetInMemoryFlag() const { return inMemory_.load(std::memory_order_acquire); }
  TECriticalSection& GetLock() { return lock_; }

  // The file thread's completion callback of pack reads (user data: the manager).
  static void FileReadThunk(void* userData, TKZFileCommand* command);

 private:
  void PostResults(int32_t code, TEObject* results);
  void PostCode(int32_t code, int32_t value);
  // Removes the item, giving back the file thread's bytes it held.
  void RemoveItemAt(int32_t index);
  void ReleaseItems();
  void ReleaseItemData(TKZResourcePackManagerItem* item);

  TKZCore* core_ = nullptr;
  std::atomic<int32_t> pendingHandle_{-1};
  // The ".rzx" chain being decompressed (simulation thread): its handle (-1
  // once it failed or ended) and file.
  int32_t partHandle_ = -1;
  TEString partFileName_;
  std::atomic<uint8_t> inMemory_{0};
  TECriticalSection lock_;
  TKZResourcePackManagerItemList items_;
};

// The pack manager of the core, or null.
TKZCResourcePackManager* GetResourcePackManager(TKZCore* core);

// Main thread: closes the resource manager's batch (ReleaseUse), refreshes its
// links and locks every pack of the core's pack manager, under the core lock.
void ActivateLoadedPacks(TKZCore* core);

// Appends clones of the pack's dependency records to the list.
void CopyPackDependencies(TKZResourcePack* pack, TEObjectList& out);
// The path of the pack a dependency record names (the root folder followed by
// its file name) and whether the dependency is optional. False for an object
// that is no dependency record and for a file name that could leave the root
// folder.
bool ReadPackDependency(TEObject* dependency, const char* rootFolder, TEString& path, bool& optional);

// Registers the manager, item and load-result classes.
void RegisterResourcePackManagerClasses();
