/*
 * Keeps one record per pack and turns each gap between what is wanted and what has been done into
 * a command or a call to the pack manager. Start marks the wanted records and sets phase 1; Step
 * then walks the phases. Answers arrive through HandleCoreMessage, which changes the record marks
 * that Step looks at next. loadInFlight_, decompressInFlight_ and the two pending lists hold what
 * was asked and not yet answered, and phases 2 to 4 move on only when theirs are empty. Without an
 * attached core Step does nothing.
 */
#include "kz/Core/KZResourcePackLoader.h"

#include <cctype>
#include <cstring>

#include "base/Storage/EObjectCopy.h"
#include "base/System/EDebug.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/Core/KZLayerHooks.h"
#include "kz/Core/KZResourcePackItem.h"
#include "kz/Core/KZResourcePackManager.h"
#include "kz/Core/KZSimulation.h"
#include "kz/World/KZResourceManager.h"
#include "platform/Thread.h"

namespace {

// The loop stops at the end of the shorter string, so the last comparison holds only when both end
// together: "abc" and "ABCD" leave 0 against 'D' and differ. The casts keep bytes above 127 from
// reaching tolower as negative values.
bool KZResourcePackLoaderEqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

// Replaces the list's items with clones of the source's.
void CopyDependencies(TEObjectList& list, const TEObjectList& source) {
  // The clones outlast the pack: an unload leaves the list in place, so ResolveDependencies can
  // use it before the pack is read again. An entry that cannot be cloned is left out.
  list.SetCount(0);
  for (int32_t i = 0; i < source.GetCount(); ++i) {
    TERef clone;
    if (TEObject* item = source.GetItem(i); item && Succeeded(CloneObject(item, clone)) && clone)
      list.Add(clone.Get());
  }
}

// T must be a command class with a packHandle field, and number must be the command that takes a
// T.
template <class T>
void PostCommandWithHandle(TKZCore* core, int32_t number, int32_t handle) {
  TERef ref;
  TECreateObject<T>(ref);
  static_cast<T*>(ref.Get())->packHandle = handle;
  core->PostCommand(number, ref.Get());
}

}  // namespace

// Widened to 64 bits before the addition, so a size near the int32_t limit cannot overflow. A
// ".rzx" container of 3,000,000 bytes gets 13,485,760 and sorts after a plain pack of 12,000,000.
int64_t TKZResourcePackRPL::GetSortKey() const {
  return int64_t{fileSize} + (FindRZXExtension(resolvedName.CStr()) >= 0 ? 0xA00000 : 0);
}

// ---------------------------------------------------------------------------

TKZResourcePackLoader::~TKZResourcePackLoader() { SetCore(nullptr); }

int32_t TKZResourcePackLoader::SetCore(TKZCore* core) {
  if (core_ == core) return 0;
  if (core_) {
    // The batch that Start opened on this core's resource manager closes with
    // the loader, or the manager's use count would never return to 0.
    if (batchOpen_) {
      if (TKZResourceManager* manager = core_->GetResourceManager()) {
        // Start calls AddUse under the core lock, and the matching release takes the same lock.
        TECriticalSectionGuard guard(core_->GetCoreLock());
        manager->ReleaseUse();
      }
      batchOpen_ = false;
    }
    core_->RemoveMessageHandler(&MessageThunk, this);
  }
  core_ = core;
  if (core_) core_->AddMessageHandler(&MessageThunk, this);
  return 0;
}

void TKZResourcePackLoader::MessageThunk(TKZCoreMessage* message, void* context) {
  auto* loader = static_cast<TKZResourcePackLoader*>(context);
  if (loader && message && loader->core_) loader->HandleCoreMessage(message);
}

TKZCResourcePackManager* TKZResourcePackLoader::GetManager() const { return GetResourcePackManager(core_); }

// No separator is put between folder and name: "C:\Game\" and "Data\A.rz" give
// "C:\Game\Data\A.rz", so the root folder has to bring its own final backslash. Without a core or
// a resource manager the name stays as it is.
TEString TKZResourcePackLoader::PrefixName(const char* name) const {
  if (std::strchr(name, ':')) return TEString(name);
  TKZResourceManager* manager = core_ ? core_->GetResourceManager() : nullptr;
  TEString full(manager ? manager->GetRootFolder().CStr() : "");
  full.AppendCString(name);
  return full;
}

// Compares with the listed name, not with resolvedName, so callers pass the path with its root
// folder and not the platform variant. Null counts as the empty name.
TKZResourcePackRPL* TKZResourcePackLoader::FindRecord(const char* name) const {
  for (int32_t i = records_.GetCount() - 1; i >= 0; --i) {
    TKZResourcePackRPL* record = GetRecord(i);
    if (record && KZResourcePackLoaderEqualNoCase(record->name.CStr(), name ? name : "")) return record;
  }
  return nullptr;
}

TKZResourcePackRPL* TKZResourcePackLoader::FindRecordByHandle(int32_t handle) const {
  for (int32_t i = records_.GetCount() - 1; i >= 0; --i) {
    TKZResourcePackRPL* record = GetRecord(i);
    if (record && record->packHandle == handle) return record;
  }
  return nullptr;
}

// nextHandle_ advances only after the file has opened, so a missing file uses up no handle and
// leaves no record: with nextHandle_ at 4, the next pack that opens still gets 4.
int32_t TKZResourcePackLoader::AddRecord(const TEString& name) {
  TERef ref;
  TECreateObject<TKZResourcePackRPL>(ref);
  auto* record = static_cast<TKZResourcePackRPL*>(ref.Get());
  record->packHandle = nextHandle_;
  record->name = name;
  ResolvePackPath(record->resolvedName, name.CStr());
  // The file is opened only to learn that it exists and how large it is, since the size decides
  // the loading order.
  if (Failed(record->probe.Open(TEFileStream::kModeRead, record->resolvedName.CStr(), true))) {
    DebugPrintf("Resource pack %s not found", kDebugError, name.CStr());
    if (core_ && !core_->IsExpansionPath(name.CStr())) core_->PostStatus(kCoreStatusInstallFileUnreadable);
    SetFlags(kFlagPackFailed);
    return -1;
  }
  record->fileSize = record->probe.GetSize();
  record->probe.Close();
  ++nextHandle_;
  record->wanted = 1;
  records_.Add(record);
  return 0;
}

// A record moves down only past a strictly larger key: 5, 9, 7 becomes 5, 7, 9 with one swap. Both
// neighbours are used without a null test, so records_ must hold no null entries.
void TKZResourcePackLoader::SortRecords() {
  // Insertion sort: stable, and the lists are short.
  for (int32_t i = 1; i < records_.GetCount(); ++i)
    for (int32_t j = i; j > 0 && GetRecord(j - 1)->GetSortKey() > GetRecord(j)->GetSortKey(); --j)
      records_.Swap(j - 1, j);
}

// Records of earlier runs keep their loaded, registered and active marks, so a pack that is wanted
// again and still loaded is not read twice. Only the wanted marks and the failure counts start
// over.
int32_t TKZResourcePackLoader::Start(const TEStrings& names, bool flag) {
  if (flag)
    SetFlags(kFlagStartArgument);
  else
    ClearFlags(kFlagStartArgument);
  for (int32_t i = 0; i < records_.GetCount(); ++i) {
    GetRecord(i)->wanted = 0;
    GetRecord(i)->decompressFailures = 0;
  }
  ClearFlags(kFlagFinishWhenIdle);
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    const TEString* text = names.GetItem(i);
    if (!text) continue;
    const TEString name = PrefixName(text->CStr());
    // A name listed twice finds the record made at its first mention, so it gets one record and
    // one handle.
    if (TKZResourcePackRPL* record = FindRecord(name.CStr())) {
      record->wanted = 1;
    } else if (AddRecord(name) < 0) {
      return -1;
    }
  }
  ResolveDependencies();
  if (records_.GetCount() >= 2) SortRecords();
  // Cleared after resolving, so a dependency that could not be opened does not fail the run here.
  // It has no record, so StepLoad looks for it again and sets the flag anew. An owner that wants
  // kFlagNoFurtherLoads for this run has to set it after Start.
  ClearFlags(kFlagPackFailed | kFlagNoFurtherLoads);
  status_ = kStatusRunning;
  // The use added here lasts until phase 4 or a detach gives it back. batchOpen_ keeps AddUse and
  // ReleaseUse in pairs when Start is called again during a run.
  if (!(flags_ & kFlagFinishWhenIdle) && !batchOpen_ && core_) {
    if (TKZResourceManager* manager = core_->GetResourceManager()) {
      TECriticalSectionGuard guard(core_->GetCoreLock());
      manager->AddUse();
      batchOpen_ = true;
    }
  }
  phase_ = 1;
  return 0;
}

int32_t TKZResourcePackLoader::StartWithList(const TEStrings& names, bool flag) {
  TEStringList all;
  all.AddStrings(names);
  all.AddStrings(keptNames_);
  return Start(all, flag);
}

// Records added during the walk land above i while i only falls, so this pass does not visit them.
// Optional dependencies are never made wanted here.
int32_t TKZResourcePackLoader::ResolveDependencies() {
  int32_t newlyWanted = 0;
  for (int32_t i = records_.GetCount() - 1; i >= 0; --i) {
    // AddRecord changes records_ while this record's dependencies are being read, so a reference
    // holds the record meanwhile.
    TERef hold(GetRecord(i));
    auto* record = static_cast<TKZResourcePackRPL*>(hold.Get());
    if (!record || !record->wanted) continue;
    TKZResourceManager* resources = core_ ? core_->GetResourceManager() : nullptr;
    const char* root = resources ? resources->GetRootFolder().CStr() : "";
    for (int32_t d = 0; d < record->dependencies.GetCount(); ++d) {
      TEString name;
      bool optional = false;
      // Names from a pack never leave the resource folder.
      if (!ReadPackDependency(record->dependencies.GetItem(d), root, name, optional) || optional) continue;
      if (TKZResourcePackRPL* needed = FindRecord(name.CStr())) {
        if (!needed->wanted) {
          needed->wanted = 1;
          ++newlyWanted;
        }
      } else {
        if (AddRecord(name) < 0) return -1;
        ++newlyWanted;
      }
    }
  }
  // Sorting waits for the end of the walk, because swaps would carry records across i and make it
  // skip or repeat some.
  if (newlyWanted > 0 && records_.GetCount() >= 2) SortRecords();
  return newlyWanted;
}

// A failure or kFlagNoFurtherLoads stops new reads. FindToDecompress heeds only the failure, so
// packs already read can still be inflated.
TKZResourcePackRPL* TKZResourcePackLoader::FindToLoad() const {
  if (flags_ & (kFlagPackFailed | kFlagNoFurtherLoads)) return nullptr;
  for (int32_t i = records_.GetCount() - 1; i >= 0; --i) {
    TKZResourcePackRPL* r = GetRecord(i);
    // A pack whose unload is on its way is read again only once it is gone.
    if (r && r->wanted && !r->loaded && !IsUnloadPending(r->packHandle)) return r;
  }
  return nullptr;
}

TKZResourcePackRPL* TKZResourcePackLoader::FindToDecompress() const {
  if (flags_ & kFlagPackFailed) return nullptr;
  for (int32_t i = records_.GetCount() - 1; i >= 0; --i) {
    TKZResourcePackRPL* r = GetRecord(i);
    if (r && r->wanted && r->loaded && !r->inMemory && !IsUnloadPending(r->packHandle)) return r;
  }
  return nullptr;
}

void TKZResourcePackLoader::StartDecompression(TKZResourcePackRPL* record) {
  PostCommandWithHandle<TKZDecompressResourcePackTCD>(core_, kCoreCommandDecompressResourcePack,
                                                      record->packHandle);
  decompressInFlight_ = record->packHandle;
}

void TKZResourcePackLoader::PostUnload(int32_t handle) {
  PostCommandWithHandle<TKZUnloadResourcePackTCD>(core_, kCoreCommandUnloadResourcePack, handle);
  unloadPending_.Add(handle);
}

// Removes repeated entries too: taking 3 out of 3, 5, 3 leaves 5. A handle that is not listed
// changes nothing.
void TKZResourcePackLoader::RemoveHandle(TKZResourcePackHandleList& list, int32_t handle) {
  for (int32_t i = list.IndexOf(handle); i >= 0; i = list.IndexOf(handle)) list.RemoveAt(i);
}

bool TKZResourcePackLoader::IsRetryPending() const {
  if (flags_ & (kFlagPackFailed | kFlagNoFurtherLoads)) return false;
  for (int32_t i = 0; i < records_.GetCount(); ++i) {
    TKZResourcePackRPL* r = GetRecord(i);
    if (r && r->wanted && IsUnloadPending(r->packHandle)) return true;
  }
  return false;
}

void TKZResourcePackLoader::StepLoad() {
  // A load starts only when nothing is in flight, but a decompression may start beside a running
  // load. With kFlagMayReadFiles cleared the second branch still inflates packs, yet phase 3
  // cannot end until the flag is back.
  if (loadInFlight_ == -1 && decompressInFlight_ == -1 && (flags_ & kFlagMayReadFiles)) {
    ResolveDependencies();
    if (TKZResourcePackRPL* record = FindToLoad()) {
      TERef ref;
      TECreateObject<TKZLoadResourcePackTCD>(ref);
      auto* command = static_cast<TKZLoadResourcePackTCD*>(ref.Get());
      command->fileName = record->resolvedName;
      command->packHandle = record->packHandle;
      // Set before the request, because a reported failure makes HandleCoreMessage remove the
      // record that loadInFlight_ names.
      loadInFlight_ = record->packHandle;
      if (TKZCResourcePackManager* manager = GetManager()) {
        manager->RequestPackFile(command);
      } else {
        // Without a manager nothing can load: treated like a failed read.
        core_->PostStatus(kCoreStatusResourcePackLoadFailed);
      }
    } else if (TKZResourcePackRPL* packed = FindToDecompress()) {
      StartDecompression(packed);
    } else if (IsRetryPending()) {
      // A damaged pack is being unloaded to be read again: wait for it.
    } else if (flags_ & kFlagFinishWhenIdle) {
      // The run ends here in phase 3: nothing is registered or activated, and an open batch stays
      // open for a later Start to carry on.
      status_ = kStatusDone;
    } else {
      phase_ = 4;
    }
  } else if (decompressInFlight_ == -1) {
    if (TKZResourcePackRPL* packed = FindToDecompress()) StartDecompression(packed);
  }
  if (loadInFlight_ != -1) plat::SleepMs(kLoadWaitMs);
}

void TKZResourcePackLoader::NotifyDeactivating(TKZCResourcePackManager* manager, int32_t handle) {
  if (!deactivateHandler_) return;
  // The core lock comes first and the manager's second, as in ActivatePack; the opposite order
  // could deadlock. A handle whose item has no parsed pack yet calls no handler.
  TECriticalSectionGuard coreGuard(core_->GetCoreLock());
  TECriticalSectionGuard guard(manager->GetLock());
  const int32_t index = manager->FindItem(handle);
  if (TKZResourcePack* pack = index >= 0 ? manager->GetItem(index)->GetPack() : nullptr)
    deactivateHandler_(pack, deactivateContext_);
}

void TKZResourcePackLoader::Step() {
  if (status_ != kStatusRunning || !core_) return;
  // Both flags are needed: kFlagNoFurtherLoads alone still lets packs in memory be registered and
  // activated. When frozen, the searches in phases 1, 2, 4 and 5 find nothing and the phases pass
  // through.
  const bool frozen = (flags_ & kFlagNoFurtherLoads) && (flags_ & kFlagFreeze);
  TKZCResourcePackManager* manager = GetManager();
  switch (phase_) {
    case 1: {
      TKZResourcePackRPL* found = nullptr;
      // One pack is handled per step, so three packs to deactivate take three steps, and a fourth
      // moves on to phase 2.
      for (int32_t i = records_.GetCount() - 1; i >= 0 && !frozen && !found; --i) {
        TKZResourcePackRPL* r = GetRecord(i);
        if (r && r->active && !r->wanted) found = r;
      }
      if (found) {
        if (manager) {
          NotifyDeactivating(manager, found->packHandle);
          manager->DeactivatePack(found->packHandle);
        }
        found->active = 0;
      } else {
        phase_ = 2;
      }
      break;
    }
    case 2:
      for (int32_t i = 0; i < records_.GetCount() && !frozen; ++i) {
        TKZResourcePackRPL* r = GetRecord(i);
        if (r && r->loaded && !r->wanted && !IsUnloadPending(r->packHandle)) PostUnload(r->packHandle);
      }
      // Replies empty this list, so no pack is read while an unload of this phase is outstanding.
      if (unloadPending_.GetCount() == 0) {
        phase_ = 3;
        ReleaseUnusedCollisionData();
      }
      break;
    case 3:
      StepLoad();
      break;
    case 4:
      for (int32_t i = 0; i < records_.GetCount() && !frozen; ++i) {
        TKZResourcePackRPL* r = GetRecord(i);
        if (r && r->wanted && r->loaded && r->inMemory && !r->registered &&
            registerPending_.IndexOf(r->packHandle) < 0) {
          PostCommandWithHandle<TKZRegisterResourcePackTCD>(core_, kCoreCommandRegisterResourcePack,
                                                            r->packHandle);
          registerPending_.Add(r->packHandle);
        }
      }
      if (registerPending_.GetCount() == 0) {
        if (!(flags_ & kFlagFreeze) && batchOpen_) {
          ActivateLoadedPacks(core_);
          // Cleared once the use is given back; otherwise SetCore would release it a second time.
          batchOpen_ = false;
        }
        phase_ = 5;
      }
      break;
    case 5: {
      TKZResourcePackRPL* found = nullptr;
      for (int32_t i = records_.GetCount() - 1; i >= 0 && !frozen && !found; --i) {
        TKZResourcePackRPL* r = GetRecord(i);
        if (r && r->wanted && r->registered && !r->active) found = r;
      }
      if (found) {
        if (manager) manager->ActivatePack(found->packHandle);
        // A failed run still activates every registered wanted pack before it turns to phase 6.
        found->active = 1;
      } else if (flags_ & kFlagPackFailed) {
        unloadPending_.SetCount(0);
        phase_ = 6;
      } else {
        phase_ = 7;
      }
      break;
    }
    case 6:
      status_ = kStatusFailed;
      break;
    case 7:
      status_ = kStatusDone;
      break;
    default:
      break;
  }
}

void TKZResourcePackLoader::HandleCoreMessage(TKZCoreMessage* message) {
  if (!core_ || !message) return;
  auto* results = message->payload.As<TKZResourcePackLoadResults>();
  switch (message->code) {
    case kCoreStatusResourcePackLoaded:
      if (results) {
        if (TKZResourcePackRPL* record = FindRecordByHandle(results->packHandle)) {
          record->loaded = 1;
          // A 0 means the manager holds only compressed bytes. The dependencies are then still
          // empty and come with the decompressed message.
          record->inMemory = results->inMemory;
          CopyDependencies(record->dependencies, results->dependencies);
        }
      }
      loadInFlight_ = -1;
      break;
    case kCoreStatusResourcePackLoadFailed:
      core_->PostStatus(kCoreStatusInstallFileUnreadable);
      if (loadInFlight_ != -1) {
        // The record goes away entirely, so naming the pack in a later Start makes a new record
        // with a new handle.
        if (TKZResourcePackRPL* record = FindRecordByHandle(loadInFlight_)) records_.Remove(record);
      }
      SetFlags(kFlagPackFailed);
      loadInFlight_ = -1;
      break;
    case kCoreStatusResourcePackRegistered:
      if (TKZResourcePackRPL* record = FindRecordByHandle(message->value)) record->registered = 1;
      RemoveHandle(registerPending_, message->value);
      break;
    case kCoreStatusResourcePackUnloaded:
      if (TKZResourcePackRPL* record = FindRecordByHandle(message->value)) {
        record->loaded = 0;
        record->inMemory = 0;
        record->registered = 0;
      }
      RemoveHandle(unloadPending_, message->value);
      break;
    case kCoreStatusResourcePackDecompressed:
      if (results) {
        if (TKZResourcePackRPL* record = FindRecordByHandle(results->packHandle)) {
          record->inMemory = results->inMemory;
          CopyDependencies(record->dependencies, results->dependencies);
        }
      }
      decompressInFlight_ = -1;
      break;
    case kCoreStatusResourcePackDecompressFailed: {
      // The failure flag stays as it is: clearing it here would let an earlier
      // failure of another pack end the run as a success.
      TKZResourcePackRPL* record =
          decompressInFlight_ != -1 ? FindRecordByHandle(decompressInFlight_) : nullptr;
      if (record) {
        if (!core_->IsExpansionPath(record->name.CStr())) core_->PostStatus(kCoreStatusInstallFileUnreadable);
        // Until the unloaded message arrives, FindToLoad and FindToDecompress pass this pack over
        // and IsRetryPending holds phase 3. The message then clears loaded, which makes the pack
        // eligible for its second read.
        PostUnload(record->packHandle);
        // It stays wanted, so it is read once more; a second failure gives
        // it up for this run instead of reading it again forever.
        if (++record->decompressFailures >= kMaxDecompressFailures) SetFlags(kFlagPackFailed);
      } else {
        core_->PostStatus(kCoreStatusInstallFileUnreadable);
      }
      decompressInFlight_ = -1;
      break;
    }
    default:
      break;
  }
}

void RegisterResourcePackLoaderClasses() {
  RegisterObjectClass<TKZResourcePackHandleList>();
  RegisterObjectClass<TKZResourcePackRPL>();
  RegisterObjectClass<TKZResourcePackListRPL>();
  RegisterObjectClass<TKZResourcePackLoader>();
}

void RegisterResourcePackLoadingClasses() {
  RegisterResourcePackItemClasses();
  RegisterResourcePackManagerClasses();
  RegisterResourcePackLoaderClasses();
}
