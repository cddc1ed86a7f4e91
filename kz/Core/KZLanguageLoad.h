// The engine's dictionary manager and the thread that loads a map's language
// files.
//
// TKZDictionaryManager is the base library's dictionary manager with one
// change: the spoken version of a text is looked for under the game folder.
// GetCoreDictionaryManager makes the process-wide manager one of these.
//
// TKZLanguageLoadThread reads and parses the language files of a loaded map
// without stalling the frame. One run goes through three phases, ordered
// against the requester by five manual-reset events:
//   requester: RequestLoad(names), Start(0), start event
//   thread:    reads every file whole into its own heap, then files read
//   requester: parse allowed (once the dictionaries may change)
//   thread:    parses the buffers into non-resident dictionaries, frees them,
//              then parsed and finished
// A file that cannot be read ends the reading phase and is reported to the
// main thread as status 36; parse errors are reported as one status 36.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/Memory/EHeap.h"
#include "base/Object/EObject.h"
#include "base/System/EThread.h"
#include "base/System/ETypes.h"
#include "base/Text/EDictionary.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"

class TKZCoreRings;
class TKZSPContentPackManager;

// ---------------------------------------------------------------------------
// The engine's dictionary manager.

class TKZDictionaryManager : public TEDictionaryManager {
  TE_CLASS_INFO(TKZDictionaryManager, TEDictionaryManager, 0x40000D9)

 public:
  TKZDictionaryManager() = default;
  ~TKZDictionaryManager() override = default;

  // A new manager into out, which holds the only reference.
  static void Create(TERef& out);

  // The game folder; the core's Initialize gives it its base path. Language
  // files and spoken texts are looked for under it.
  void SetBasePath(const TEString& path);
  TEString GetBasePath();

  // The base path, one "\" and "Language\<language>\<area>\<key>.mp3"; empty
  // for a key without "@". Without a base path the relative path alone.
  TEString GetSpeechFilePath(const char* key) override;

 private:
  TEString basePath_;  // under the manager's lock
};

// The process-wide dictionary manager, created as a TKZDictionaryManager when
// none exists yet (TEDictionaryManager::GetInstance, run first, makes a plain
// one: whichever accessor runs first decides). Lives until process exit.
TEDictionaryManager* GetCoreDictionaryManager();

// The game folder that language files lie under: the manager's base path when
// it is a TKZDictionaryManager, else the live core's base path, else empty.
TEString GetLanguageBasePath(TEDictionaryManager* manager);

// ---------------------------------------------------------------------------
// The language-load thread.

// One file read into memory.
struct TKZLoadedLanguageFile {
  TEString name;              // the ".8ld" path it was read from
  uint8_t* buffer = nullptr;  // from the thread's heap; a zero byte after the file
  int32_t size = 0;           // the file size + 1
};

class TKZLanguageLoadThread : public TEThread {
  TE_CLASS_INFO(TKZLanguageLoadThread, TEThread, 0x4000709)

 public:
  static constexpr int32_t kHeapGrowthStep = 0x10000;
  // How long Stop waits for the run to finish.
  static constexpr int32_t kStopWaitMs = 30;
  // How long RequestLoad waits for a run in progress to let go of the lock.
  static constexpr int32_t kDefaultRequestTimeoutMs = 10000;

  TKZLanguageLoadThread();
  // Stops the thread. A run still waiting for its start or parse-allowed event
  // is woken (with the stop flag set it reads and parses nothing) and waited
  // for; then the buffers and the requested names are freed.
  ~TKZLanguageLoadThread() override;

  // Main thread, before Start: the names of the language files to load (file
  // names under "Language\"; the extension is replaced by ".8ld"). Resets the
  // five events, clears a stop left from an earlier Stop and marks the load
  // requested. E_FAIL, nothing changed, when a run in progress keeps the lock
  // longer than the request time-out (a requester that never set its events).
  HRESULT RequestLoad(const TEStrings& names);

  // The thread body: one run (see the file comment). Returns 0.
  int32_t Run() override;

  // Sets the stop flag, clears requested, raises the thread to the highest
  // priority and waits at most kStopWaitMs for the finished event. Reading
  // ends before the next file and parsing before the next buffer; the waits
  // for the start and parse-allowed events are not left.
  void SetStopFlag() override;
  void Stop() { SetStopFlag(); }

  // --- Events (manual reset) ---------------------------------------------------
  TEThreadEvent& GetStartEvent() { return startEvent_; }
  TEThreadEvent& GetParseAllowedEvent() { return parseAllowedEvent_; }
  TEThreadEvent& GetFilesReadEvent() { return filesReadEvent_; }
  TEThreadEvent& GetParsedEvent() { return parsedEvent_; }
  TEThreadEvent& GetFinishedEvent() { return finishedEvent_; }

  bool IsRequested() const { return requested_.load(std::memory_order_acquire); }

  // --- Collaborators (set before Start; null: the process-wide ones) ----------
  // The dictionaries are loaded into this manager (null: GetCoreDictionaryManager).
  void SetDictionaryManager(TEDictionaryManager* manager) { dictionaries_ = manager; }
  // Asked which files a content pack supplies (null: GetContentPackManager).
  void SetContentPackManager(TKZSPContentPackManager* manager) { contentPacks_ = manager; }
  // Status messages go here (null: the live core's rings).
  void SetStatusRings(TKZCoreRings* rings) { rings_ = rings; }
  void SetRequestTimeout(int32_t milliseconds) { requestTimeoutMs_ = milliseconds; }

  // --- State (read while no run is in progress, or between the files-read
  // and parse-allowed events) ---------------------------------------------------
  int32_t GetLoadedFileCount() const { return loadedCount_; }
  const TKZLoadedLanguageFile& GetLoadedFile(int32_t index) const { return loaded_[index]; }
  const TEStringList& GetRequestedNames() const { return requestedNames_; }
  TEDLHeap& GetHeap() { return heap_; }
  TECriticalSection& GetLock() { return lock_; }

 protected:
  // Reads the requested files into memory: game files first, then the files
  // that content packs supply. E_FAIL after a stop or a file that cannot be
  // read (reported as status 36).
  HRESULT ReadLanguageFiles();
  // Loads every buffer into the dictionary manager. E_FAIL after a stop.
  HRESULT ParseLanguageFiles();
  // Clears requested and frees every buffer.
  void ReleaseLanguageFiles();
  // Reads one file whole and appends it to the loaded files; E_FAIL when it
  // cannot be opened or read.
  virtual HRESULT ReadLanguageFile(const TEString& path);

 private:
  TEHeap* ThreadHeap() { return heap_.IsCreated() ? &heap_ : nullptr; }
  TEDictionaryManager* Dictionaries();
  void PostStatus(int32_t code);
  bool AppendLoadedFile(const TEString& name, uint8_t* buffer, int32_t size);
  void FreeLoadedFiles();

  TEDLHeap heap_;
  TECriticalSection lock_;  // held for a whole run and by RequestLoad
  TEStringList requestedNames_;
  TEThreadEvent startEvent_;
  TEThreadEvent parseAllowedEvent_;
  TEThreadEvent filesReadEvent_;
  TEThreadEvent parsedEvent_;
  TEThreadEvent finishedEvent_;
  std::atomic<bool> requested_{false};
  TKZLoadedLanguageFile* loaded_ = nullptr;  // from the thread's heap
  int32_t loadedCount_ = 0;
  int32_t loadedCapacity_ = 0;

  TEDictionaryManager* dictionaries_ = nullptr;
  TKZSPContentPackManager* contentPacks_ = nullptr;
  TKZCoreRings* rings_ = nullptr;
  int32_t requestTimeoutMs_ = kDefaultRequestTimeoutMs;
};
