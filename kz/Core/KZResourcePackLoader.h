// The pack loader: a per-frame state machine on the main thread that brings
// the packs loaded through the core's resource-pack manager in line with a
// wanted list of pack names. Each run deactivates and unloads the packs no
// longer wanted, then loads, decompresses, registers and activates the wanted
// ones and the packs they depend on, and ends with status 2 (done) or 3 (done
// after a failure).
//
// Records stay sorted by size (a ".rzx" container counts 10 MiB more) and are
// searched from the largest down, so the biggest packs, and first of all the
// packs streamed in parts, are read first.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Storage/EStream.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"
#include "kz/Core/KZPackLibrary.h"

class TKZCore;
class TKZCoreMessage;
class TKZCResourcePackManager;
class TKZResourcePack;

// Called on the main thread just before the loader deactivates a pack, while
// its resources are still registered: whoever keeps plain pointers into them
// lets go here, since they are freed once the pack unloads.
using TKZPackDeactivateFn = void (*)(TKZResourcePack* pack, void* context);

class TKZResourcePackHandleList : public TEIntList {
  TE_CLASS_INFO(TKZResourcePackHandleList, TEIntList, 0x40000D1)
};

// One pack the loader knows.
class TKZResourcePackRPL : public TEObject {
  TE_CLASS_INFO(TKZResourcePackRPL, TEObject, 0x40000CC)

 public:
  TKZResourcePackRPL() = default;
  ~TKZResourcePackRPL() override = default;

  // Size in bytes, plus 0xA00000 for a ".rzx" container.
  int64_t GetSortKey() const;

  int32_t packHandle = -1;
  TEFileStream probe;
  TEString name;          // as listed; a name without ":" gets the root folder
  TEString resolvedName;  // the file read: platform variant, compressed form
  int32_t fileSize = -1;
  uint8_t active = 0;
  uint8_t registered = 0;
  uint8_t loaded = 0;
  uint8_t inMemory = 0;
  TKZResourcePackDependencyList dependencies;
  uint8_t wanted = 0;
  // Damaged-data reports of this pack in the current run.
  int32_t decompressFailures = 0;
};

class TKZResourcePackListRPL : public TEObjectList {
  TE_CLASS_INFO(TKZResourcePackListRPL, TEObjectList, 0x40000CD)
};

class TKZResourcePackLoader : public TEObject {
  TE_CLASS_INFO(TKZResourcePackLoader, TEObject, 0x40000CB)

 public:
  static constexpr int32_t kStatusIdle = 0;
  static constexpr int32_t kStatusRunning = 1;
  static constexpr int32_t kStatusDone = 2;
  static constexpr int32_t kStatusFailed = 3;

  // Flag bits.
  static constexpr uint8_t kFlagFinishWhenIdle = 0x01;  // end once nothing is left to load or decompress
  static constexpr uint8_t kFlagMayReadFiles = 0x02;    // cleared by the display while a video plays
  static constexpr uint8_t kFlagPackFailed = 0x04;
  static constexpr uint8_t kFlagStartArgument = 0x08;   // Start's flag, kept for the owner
  static constexpr uint8_t kFlagNoFurtherLoads = 0x10;  // set by the owner
  static constexpr uint8_t kFlagFreeze = 0x20;  // with 0x10: nothing unloaded, registered or activated

  // How long Step yields while a file load is in flight.
  static constexpr int32_t kLoadWaitMs = 20;
  // Damaged-data reports after which a pack is given up for the run.
  static constexpr int32_t kMaxDecompressFailures = 2;

  TKZResourcePackLoader() = default;
  // Detaches from the core.
  ~TKZResourcePackLoader() override;

  // Attaching registers the loader as a message handler of the core;
  // detaching (null) removes it and closes the resource manager's batch that
  // Start opened, when it is still open (so does the destructor); detach
  // before the core is destroyed. 0.
  int32_t SetCore(TKZCore* core);
  TKZCore* GetCore() const { return core_; }

  // Begins a run with a new wanted set (names as in the records). 0, or -1
  // when a wanted file cannot be opened (status 36 unless it lies under
  // "Expansion\"; the remaining names are not processed).
  int32_t Start(const TEStrings& names, bool flag);
  // Start with the names followed by the kept names.
  int32_t StartWithList(const TEStrings& names, bool flag);
  // One step of the run (main thread, once a frame while running).
  void Step();
  // The core's messages 28 to 33.
  virtual void HandleCoreMessage(TKZCoreMessage* message);

  int32_t GetStatus() const { return status_; }
  int32_t GetPhase() const { return phase_; }
  uint8_t GetFlags() const { return flags_; }
  void SetFlags(uint8_t bits) { flags_ = static_cast<uint8_t>(flags_ | bits); }
  void ClearFlags(uint8_t bits) { flags_ = static_cast<uint8_t>(flags_ & ~bits); }
  TEStringList& GetKeptNames() { return keptNames_; }
  int32_t GetRecordCount() const { return records_.GetCount(); }
  TKZResourcePackRPL* GetRecord(int32_t index) const {
    return static_cast<TKZResourcePackRPL*>(records_.GetItem(index));
  }
  // The record of that name (prefixed like Start's names), or null.
  TKZResourcePackRPL* FindRecord(const char* name) const;
  TKZResourcePackRPL* FindRecordByHandle(int32_t handle) const;
  int32_t GetLoadInFlight() const { return loadInFlight_; }
  int32_t GetDecompressInFlight() const { return decompressInFlight_; }
  const TKZResourcePackHandleList& GetUnloadPending() const { return unloadPending_; }
  const TKZResourcePackHandleList& GetRegisterPending() const { return registerPending_; }

  // Newly wanted dependencies (0 when none), or -1 when one cannot be opened.
  int32_t ResolveDependencies();

  // One handler (null removes it), called under the core's and the pack
  // manager's locks.
  void SetDeactivateHandler(TKZPackDeactivateFn handler, void* context) {
    deactivateHandler_ = handler;
    deactivateContext_ = context;
  }

 private:
  static void MessageThunk(TKZCoreMessage* message, void* context);
  TEString PrefixName(const char* name) const;
  // Creates, probes and appends a wanted record; -1 (reported) when its file
  // cannot be opened.
  int32_t AddRecord(const TEString& name);
  void SortRecords();
  TKZCResourcePackManager* GetManager() const;
  bool IsUnloadPending(int32_t handle) const { return unloadPending_.IndexOf(handle) >= 0; }
  TKZResourcePackRPL* FindToLoad() const;
  TKZResourcePackRPL* FindToDecompress() const;
  // Whether a wanted pack is being unloaded to be read again.
  bool IsRetryPending() const;
  void StartDecompression(TKZResourcePackRPL* record);
  void PostUnload(int32_t handle);
  void RemoveHandle(TKZResourcePackHandleList& list, int32_t handle);
  void StepLoad();
  void NotifyDeactivating(TKZCResourcePackManager* manager, int32_t handle);

  TKZCore* core_ = nullptr;
  TKZResourcePackListRPL records_;
  int32_t nextHandle_ = 0;
  TKZResourcePackHandleList unloadPending_;
  TKZResourcePackHandleList registerPending_;
  int32_t loadInFlight_ = -1;
  int32_t decompressInFlight_ = -1;
  int32_t status_ = kStatusIdle;
  int32_t phase_ = 0;
  TEStringList keptNames_;
  uint8_t flags_ = kFlagMayReadFiles;
  // Whether the resource manager's batch that Start opened is still open
  // (a second Start does not open another one).
  bool batchOpen_ = false;
  TKZPackDeactivateFn deactivateHandler_ = nullptr;
  void* deactivateContext_ = nullptr;
};

// Registers the loader's classes.
void RegisterResourcePackLoaderClasses();
// Registers every class of pack loading: the pack records and map-load
// results, the resource-pack manager's classes and the loader's.
void RegisterResourcePackLoadingClasses();
