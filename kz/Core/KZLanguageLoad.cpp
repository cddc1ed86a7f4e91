#include "kz/Core/KZLanguageLoad.h"

#include <cstdint>
#include <new>
#include <utility>

#include "base/Resource/ELibrary.h"
#include "base/System/EDebug.h"
#include "base/Storage/EFileName.h"
#include "base/Storage/EStream.h"
#include "base/System/ETime.h"
#include "kz/Core/KZContentPack.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZCoreMessage.h"
#include "platform/Thread.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Takes the lock, giving up after timeoutMs (< 0: waits for ever).
bool EnterWithin(TECriticalSection& lock, int32_t timeoutMs) {
  if (lock.TryEnter()) return true;
  if (timeoutMs < 0) {
    lock.Enter();
    return true;
  }
  const uint64_t start = GetMicroseconds();
  const uint64_t limit = static_cast<uint64_t>(timeoutMs) * 1000u;
  for (;;) {
    plat::SleepMs(1);
    if (lock.TryEnter()) return true;
    if (GetMicroseconds() - start >= limit) return false;
  }
}

TEDictionaryManager* CreateCoreManager() { return new TKZDictionaryManager; }

}  // namespace

// ---------------------------------------------------------------------------
// TKZDictionaryManager.

void TKZDictionaryManager::Create(TERef& out) { TECreateObject<TKZDictionaryManager>(out); }

void TKZDictionaryManager::SetBasePath(const TEString& path) {
  TECriticalSectionGuard guard(GetLock());
  TEHeapScopeGuard heap(GetHeap());
  basePath_ = path;
}

TEString TKZDictionaryManager::GetBasePath() {
  TECriticalSectionGuard guard(GetLock());
  return basePath_;
}

TEString TKZDictionaryManager::GetSpeechFilePath(const char* key) {
  TEString relative = TEDictionaryManager::GetSpeechFilePath(key);
  if (relative.IsEmpty()) return relative;
  TEString path = GetBasePath();
  // A missing base path leaves the path relative to the current folder rather
  // than turning it into one under the drive's root.
  if (path.IsEmpty()) return relative;
  while (path.Length() > 1 && IsSeparator(path.LastChar())) path.Truncate(path.Length() - 1);
  // A base path that is only a separator keeps it: no second one is added.
  if (!IsSeparator(relative.CStr()[0]) && !IsSeparator(path.LastChar())) path.AppendChar('\\');
  path.Append(relative);
  return path;
}

TEDictionaryManager* GetCoreDictionaryManager() {
  return TEDictionaryManager::GetInstanceCreatedBy(&CreateCoreManager);
}

TEString GetLanguageBasePath(TEDictionaryManager* manager) {
  if (manager && manager->IsKindOf(TKZDictionaryManager::kClassId))
    return static_cast<TKZDictionaryManager*>(manager)->GetBasePath();
  if (TKZCore* core = GetCore()) return core->GetBasePath();
  return TEString();
}

// ---------------------------------------------------------------------------
// TKZLanguageLoadThread.

TKZLanguageLoadThread::TKZLanguageLoadThread() {
  TEHeapCreateInfo info;
  info.growthStep = kHeapGrowthStep;
  if (Succeeded(heap_.Create(info))) heap_.SetName("LanguageLoad Thread");
}

TKZLanguageLoadThread::~TKZLanguageLoadThread() {
  Stop();
  if (IsRunning()) {
    // A requester that started the thread owes it both events; set them here
    // so that a forgotten one cannot hold the destruction up. With the stop
    // flag set the run reads and parses nothing.
    startEvent_.Set();
    parseAllowedEvent_.Set();
  }
  // The run sets its finished event before it restores its heap and leaves
  // the lock: wait for the thread itself, not only for the event.
  WaitUntilFinished();
  TECriticalSectionGuard guard(lock_);
  TEHeapScopeGuard heap(ThreadHeap());
  FreeLoadedFiles();
  requestedNames_.SetCapacity(0);
}

HRESULT TKZLanguageLoadThread::RequestLoad(const TEStrings& names) {
  if (!EnterWithin(lock_, requestTimeoutMs_)) {
    DebugWrite(kDebugError, "Language load requested while an earlier load is still waiting for its events");
    return E_FAIL;
  }
  {
    TEHeapScopeGuard heap(ThreadHeap());
    requestedNames_.SetCount(0);
    AssignFrom(names, requestedNames_);
    FreeLoadedFiles();
    // Events left set by the previous run would let this one run ahead of
    // its requester.
    startEvent_.Reset();
    parseAllowedEvent_.Reset();
    filesReadEvent_.Reset();
    parsedEvent_.Reset();
    finishedEvent_.Reset();
    // A stop belongs to the run it was meant for; a new load runs normally.
    ClearStopFlag();
    if (GetPriority() != kNormalPriority) SetPriority(kNormalPriority);
    requested_.store(true, std::memory_order_release);
  }
  lock_.Leave();
  return S_OK;
}

int32_t TKZLanguageLoadThread::Run() {
  SetThreadName("LanguageLoad Thread");
  TECriticalSectionGuard guard(lock_);
  TEHeapScopeGuard heap(ThreadHeap());
  startEvent_.Wait();
  ReadLanguageFiles();
  filesReadEvent_.Set();
  parseAllowedEvent_.Wait();
  ParseLanguageFiles();
  ReleaseLanguageFiles();
  parsedEvent_.Set();
  finishedEvent_.Set();
  return 0;
}

void TKZLanguageLoadThread::SetStopFlag() {
  TEThread::SetStopFlag();
  requested_.store(false, std::memory_order_release);
  SetPriority(4);
  if (IsRunning()) finishedEvent_.Wait(kStopWaitMs);
}

TEDictionaryManager* TKZLanguageLoadThread::Dictionaries() {
  return dictionaries_ ? dictionaries_ : GetCoreDictionaryManager();
}

void TKZLanguageLoadThread::PostStatus(int32_t code) {
  TKZCoreRings* rings = rings_;
  if (!rings) {
    TKZCore* core = GetCore();
    if (core) rings = &core->GetRings();
  }
  if (!rings) DebugPrintf("Language load: status %d not posted (no engine core)", kDebugError, code);
  else rings->PostStatus(code);
}

HRESULT TKZLanguageLoadThread::ReadLanguageFiles() {
  TEStringList names;
  AssignFrom(requestedNames_, names);

  TEString languageFolder = GetLanguageBasePath(Dictionaries());
  if (!languageFolder.IsEmpty() && !IsSeparator(languageFolder.LastChar())) languageFolder.AppendChar('\\');
  languageFolder.AppendCString("Language\\");

  // Files a content pack supplies are read from its folder, after the others
  // (and in backward order among themselves).
  TKZSPContentPackManager* packs = contentPacks_ ? contentPacks_ : GetContentPackManager();
  TEStringList packFiles;
  for (int32_t i = names.GetCount() - 1; i >= 0; --i) {
    const TEString name = *names.GetItem(i);
    // Names come from map data: none may leave the language folder.
    if (!IsSafeContentFileName(name.CStr())) {
      DebugPrintf("Language file \"%s\" ignored: it names a file outside the language folder", kDebugWarning,
                  name.CStr());
      names.Delete(i);
      continue;
    }
    TEString relative("Language\\");
    relative.Append(name);
    TEString path;
    ReplaceFileExtension(path, relative.CStr(), ".8ld");
    const char* folder = packs ? packs->GetContentFolder(path.CStr()) : nullptr;
    if (folder) {
      TEString file(folder);
      file.Append(path);
      packFiles.Add(file.CStr(), 0);
      names.Delete(i);
    } else {
      TEString file = languageFolder;
      file.Append(name);
      names.SetText(i, file.CStr());
    }
  }
  names.AddStrings(packFiles);

  for (int32_t i = 0; i < names.GetCount(); ++i) {
    if (IsStopRequested()) return E_FAIL;
    TEString path;
    ReplaceFileExtension(path, names.GetItem(i)->CStr(), ".8ld");
    if (Failed(ReadLanguageFile(path))) {
      DebugPrintf("Language file \"%s\" could not be read", kDebugError, path.CStr());
      PostStatus(kCoreStatusInstallFileUnreadable);
      return E_FAIL;
    }
  }
  return S_OK;
}

HRESULT TKZLanguageLoadThread::ReadLanguageFile(const TEString& path) {
  TEHeapScopeGuard heap(ThreadHeap());
  TEFileStream file;
  if (Failed(file.Open(TEFileStream::kModeRead, path.CStr(), true))) return E_FAIL;
  const int32_t size = file.GetSize();
  if (size < 0 || size == INT32_MAX) return E_FAIL;
  auto* buffer = static_cast<uint8_t*>(ThreadHeapAlloc(static_cast<size_t>(size) + 1));
  if (!buffer) return E_FAIL;
  if (size > 0 && file.Read(buffer, size) != size) {
    ThreadHeapFree(buffer);
    return E_FAIL;
  }
  file.Close();
  buffer[size] = 0;
  if (!AppendLoadedFile(path, buffer, size + 1)) {
    ThreadHeapFree(buffer);
    return E_FAIL;
  }
  return S_OK;
}

HRESULT TKZLanguageLoadThread::ParseLanguageFiles() {
  // A stopped run leaves the manager's error collection alone.
  if (IsStopRequested()) return E_FAIL;
  TEDictionaryManager* manager = Dictionaries();
  manager->BeginErrorCollection();
  HRESULT result = S_OK;
  for (int32_t i = 0; i < loadedCount_; ++i) {
    if (IsStopRequested()) {
      result = E_FAIL;
      break;
    }
    TKZLoadedLanguageFile& file = loaded_[i];
    TEString lowered;
    LowerAsciiInto(lowered, file.name.CStr());
    if (lowered.EndsWith(".xml"))
      manager->LoadDictionaryFromMemory(reinterpret_cast<const char*>(file.buffer), file.size, false,
                                        file.name.CStr(), false);
    else if (lowered.EndsWith(".8ld"))
      manager->LoadEncipheredDictionaryFromMemory(file.buffer, file.size, file.name.CStr());
  }
  // Always end the collection, or the manager would go on queueing the
  // errors of every later load.
  TEDictionaryErrorList errors;
  manager->EndErrorCollection(errors);
  if (result == S_OK && errors.GetCount() > 0) {
    for (int32_t i = 0; i < errors.GetCount(); ++i)
      DebugPrintf("%s", kDebugError, errors.Get(i).message.CStr());
    PostStatus(kCoreStatusInstallFileUnreadable);
  }
  return result;
}

void TKZLanguageLoadThread::ReleaseLanguageFiles() {
  TECriticalSectionGuard guard(lock_);
  TEHeapScopeGuard heap(ThreadHeap());
  requested_.store(false, std::memory_order_release);
  FreeLoadedFiles();
}

bool TKZLanguageLoadThread::AppendLoadedFile(const TEString& name, uint8_t* buffer, int32_t size) {
  if (loadedCount_ == loadedCapacity_) {
    const int32_t capacity = TEGrowCapacity(loadedCapacity_);
    auto* grown = static_cast<TKZLoadedLanguageFile*>(ThreadHeapAlloc(sizeof(TKZLoadedLanguageFile) * capacity));
    if (!grown) return false;
    for (int32_t i = 0; i < loadedCount_; ++i) {
      new (&grown[i]) TKZLoadedLanguageFile(std::move(loaded_[i]));
      loaded_[i].~TKZLoadedLanguageFile();
    }
    ThreadHeapFree(loaded_);
    loaded_ = grown;
    loadedCapacity_ = capacity;
  }
  TKZLoadedLanguageFile* file = new (&loaded_[loadedCount_]) TKZLoadedLanguageFile;
  file->name = name;
  file->buffer = buffer;
  file->size = size;
  ++loadedCount_;
  return true;
}

void TKZLanguageLoadThread::FreeLoadedFiles() {
  for (int32_t i = 0; i < loadedCount_; ++i) {
    ThreadHeapFree(loaded_[i].buffer);
    loaded_[i].~TKZLoadedLanguageFile();
  }
  ThreadHeapFree(loaded_);
  loaded_ = nullptr;
  loadedCount_ = 0;
  loadedCapacity_ = 0;
}
