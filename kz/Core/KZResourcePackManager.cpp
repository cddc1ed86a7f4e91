/*
 * Reads, inflates, registers and unloads packs for the loader, keeping one item per pack that is
 * found by its handle. RequestPackFile queues a file read; the callback then parses the bytes at
 * once, keeps them for DecompressPack, or passes them on part by part to DecompressPart.
 * pendingHandle_ names the single load under way and carries its handle between threads, so the
 * next request has to wait until the last one is answered. Where both locks are needed, the core
 * lock is taken before lock_. Results go back to the main thread as messages.
 */
#include "kz/Core/KZResourcePackManager.h"

#include <cctype>
#include <mutex>
#include <new>

#include "base/Memory/EHeap.h"
#include "base/Storage/EByteOrder.h"
#include "base/Storage/ECompressor.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/System/EDebug.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/Core/KZFileThread.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/KZSimulation.h"
#include "kz/World/KZResourceManager.h"

namespace {

// Which manager serves which core (a core has at most one).
struct Attachment {
  TKZCore* core;
  TKZCResourcePackManager* manager;
};
// At most eight cores can be attached at once; a ninth gets an error line and no entry, so
// GetResourcePackManager returns null for it.
constexpr int32_t kMaxAttachments = 8;
// Guards the whole table, since lookups and attachments may come from different threads.
std::mutex g_attachLock;
Attachment g_attachments[kMaxAttachments] = {};

// A private heap for one decompression, so its large buffers leave the
// world and thread heaps unfragmented; null when none can be made.
TEDLHeap* CreatePrivateHeap(const char* name) {
  // The heap object must not be allocated from whatever heap the caller has in scope, because it
  // may outlive that scope. DestroyPrivateHeap sets the same scope for the delete.
  TEHeapScopeGuard noHeap(nullptr);
  auto* heap = new (std::nothrow) TEDLHeap;
  if (!heap) return nullptr;
  if (Failed(heap->CreateDefault())) {
    delete heap;
    return nullptr;
  }
  heap->SetName(name);
  return heap;
}

void DestroyPrivateHeap(TEDLHeap* heap) {
  if (!heap) return;
  TEHeapScopeGuard noHeap(nullptr);
  delete heap;
}

// Two strings are equal only if both end at the same place, so "Pack.rz" and "PACK.RZX" differ:
// after seven equal characters 0 meets 'X'.
bool KZResourcePackManagerEqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

template <class T>
T* AsKind(TEObject* object) {
  return object && object->IsKindOf(T::kClassId) ? static_cast<T*>(object) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------

void TKZResourcePackLoadResults::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeInt(packHandle, 20);
  stream->SerializeByte(inMemory, 22);
  stream->SerializeEmbedded(&dependencies, this, 23);
}

TKZResourcePack* TKZResourcePackManagerItem::GetPack() const {
  return static_cast<TKZResourcePack*>(pack.Get());
}

// packHandle has to be set on the item before this call, since it is handed on to the pack here.
// Null empties the item and sets packRead back to 0.
void TKZResourcePackManagerItem::SetPack(TKZResourcePack* newPack) {
  pack = newPack;
  packRead = newPack ? 1 : 0;
  if (newPack) newPack->SetPackHandle(packHandle);
}

// ---------------------------------------------------------------------------

TKZCResourcePackManager::~TKZCResourcePackManager() {
  // Comes before SetCore(nullptr), because releasing the items needs core_ for its lock and for
  // the file thread that holds their bytes.
  ReleaseAll();
  SetCore(nullptr);
}

void TKZCResourcePackManager::SetCore(TKZCore* core) {
  std::lock_guard<std::mutex> guard(g_attachLock);
  // Drops this manager's old entry and also any entry of another manager for the same core, so a
  // lookup by core has one answer. Null only detaches.
  for (Attachment& a : g_attachments)
    if (a.manager == this || (core && a.core == core)) a = Attachment{nullptr, nullptr};
  core_ = core;
  if (!core) return;
  for (Attachment& a : g_attachments) {
    if (!a.core) {
      a = Attachment{core, this};
      return;
    }
  }
  DebugWrite(kDebugError, "Resource-pack manager: too many cores");
}

TKZCResourcePackManager* GetResourcePackManager(TKZCore* core) {
  if (!core) return nullptr;
  std::lock_guard<std::mutex> guard(g_attachLock);
  for (const Attachment& a : g_attachments)
    if (a.core == core) return a.manager;
  return nullptr;
}

// Without a core the results are dropped silently. The message is created outside any scoped heap,
// because it is used on the main thread after the caller's heap may be gone.
void TKZCResourcePackManager::PostResults(int32_t code, TEObject* results) {
  if (!core_) return;
  TEHeapScopeGuard noHeap(nullptr);
  TERef held;
  auto* message = new TKZCoreMessage(code, 0, 0, results);
  held.Adopt(message);
  core_->PostMessageToMainThread(message);
}

// Like PostResults, for answers that need only a number: the loader reads the pack handle from the
// message's value.
void TKZCResourcePackManager::PostCode(int32_t code, int32_t value) {
  if (!core_) return;
  TEHeapScopeGuard noHeap(nullptr);
  TERef held;
  auto* message = new TKZCoreMessage(code, value);
  held.Adopt(message);
  core_->PostMessageToMainThread(message);
}

HRESULT TKZCResourcePackManager::RequestPackFile(TKZLoadResourcePackTCD* command) {
  if (!command || !core_) return E_FAIL;
  // Both values are stored before QueueLoad, because the callback reads them and may run before
  // QueueLoad returns. Only one set exists, so a second request during a load would replace the
  // first one's handle.
  pendingHandle_.store(command->packHandle, std::memory_order_release);
  TECompressor* compressor = FindCompressor(command->fileName.CStr());
  // 0 only for a compressed file in one piece, which needs DecompressPack later. A plain file has
  // no compressor and gets 1; a container in parts also gets 1, since its parts are inflated as
  // they arrive.
  inMemory_.store(compressor && !compressor->IsMultiPart() ? 0 : 1, std::memory_order_release);
  TKZLoadRequest request;
  request.fileName = command->fileName.CStr();
  request.requestTag = kPackFileRequestTag;
  request.callback = &FileReadThunk;
  request.userData = this;
  if (core_->GetFileThread().QueueLoad(request) < 0) {
    // Reported like a failed read, so the requester does not wait for it.
    pendingHandle_.store(-1, std::memory_order_release);
    core_->PostStatus(kCoreStatusResourcePackLoadFailed);
    return E_FAIL;
  }
  return S_OK;
}

void TKZCResourcePackManager::FileReadThunk(void* userData, TKZFileCommand* command) {
  auto* manager = static_cast<TKZCResourcePackManager*>(userData);
  if (!manager || !command) return;
  const int32_t tag = command->GetRequestTag();
  // Whole files and parts come through the same callback; commands with other tags are ignored.
  if (tag == kPackFileRequestTag || tag == kPackPartRequestTag) manager->OnPackFileRead(command);
}

void TKZCResourcePackManager::OnPackFileRead(TKZFileCommand* command) {
  if (!core_) return;
  if (command->GetStatus() != kFileStatusDone) {
    pendingHandle_.store(-1, std::memory_order_release);
    core_->PostStatus(kCoreStatusResourcePackLoadFailed);
    return;
  }
  // A part index of 0 or more belongs to a container read in parts. A whole file has a negative
  // index and goes on below.
  if (command->GetPartIndex() >= 0) {
    OnPackPartRead(command);
    return;
  }
  TEHeapScopeGuard noHeap(nullptr);
  const int32_t handle = pendingHandle_.load(std::memory_order_acquire);
  TERef held;
  auto* results = new TKZResourcePackLoadResults;
  held.Adopt(results);
  results->packHandle = handle;
  results->inMemory = inMemory_.load(std::memory_order_acquire);

  TERef itemRef;
  auto* item = new TKZResourcePackManagerItem;
  itemRef.Adopt(item);
  item->owner = this;
  item->packHandle = handle;
  item->fileName = command->GetFileName();
  // Parsed right here from the command's own buffer, so this branch takes no hold on the data. The
  // dependencies go out with the loaded message.
  if (results->inMemory) {
    TERef pack;
    {
      // Held while the header is read and the item is added; AddItem then takes lock_ inside it,
      // which keeps the lock order.
      TECriticalSectionGuard coreGuard(core_->GetCoreLock());
      TEDataReadStream stream(static_cast<const void*>(command->GetData()), command->GetSize());
      if (Succeeded(ReadPackHeader(&stream, command->GetFileName().CStr(), pack)) && pack) {
        auto* read = static_cast<TKZResourcePack*>(pack.Get());
        read->SetFilePath(command->GetFileName().CStr());
        item->SetPack(read);
        AddItem(item);
        CopyPackDependencies(read, results->dependencies);
      }
    }
    // Cleared before the outcome is posted, so the main thread can answer by storing the next
    // handle without having it overwritten.
    pendingHandle_.store(-1, std::memory_order_release);
    if (!pack) {
      DebugPrintf("Resource pack %s could not be read", kDebugError, command->GetFileName().CStr());
      core_->PostStatus(kCoreStatusResourcePackLoadFailed);
      return;
    }
  } else {
    uint8_t* data = nullptr;
    int32_t size = 0;
    // The hold keeps the compressed bytes alive after this callback, until ReleaseItemData gives
    // them back. If it fails, the item is added without data and DecompressPack reports the pack
    // as damaged.
    if (core_->GetFileThread().LockData(command->GetId(), &data, &size) == 0) {
      item->fileCommandId = command->GetId();
      item->data = data;
      item->dataSize = size;
    }
    AddItem(item);
    pendingHandle_.store(-1, std::memory_order_release);
  }
  PostResults(kCoreStatusResourcePackLoaded, results);
}

void TKZCResourcePackManager::OnPackPartRead(TKZFileCommand* command) {
  if (!core_) return;
  TKZFileThread& files = core_->GetFileThread();
  // A part that could not be read (or whose bytes cannot be held) still goes
  // to the simulation thread, with no data and no held command: behind the
  // parts already queued, it fails the chain there and drops the pack those
  // parts began, so the load always ends with a status.
  uint8_t* data = nullptr;
  int32_t size = 0;
  const bool read = command->GetStatus() == kFileStatusDone && files.LockData(command->GetId(), &data, &size) == 0;
  if (!read) {
    data = nullptr;
    size = 0;
  }
  TEHeapScopeGuard noHeap(nullptr);
  TERef ref;
  auto* part = new TKZDecompressResourcePackPartTCD;
  ref.Adopt(part);
  // The pointer travels as an integer. It stays valid because LockData holds the bytes until
  // DecompressPart gives them back.
  part->address = reinterpret_cast<uintptr_t>(data);
  part->byteCount = size;
  if (TECompressor* compressor = command->GetSharedCompressor())
    part->compressor = compressor->GetExtension();
  part->fileName = command->GetFileName();
  const int32_t index = command->GetPartIndex();
  const int32_t count = command->GetContainerHeader()[3];
  // With a count of 3, index 0 is the first part and index 2 the last. With a count of 1, index 0
  // is both, so one command begins and finishes the pack.
  part->firstPart = index == 0 ? 1 : 0;
  part->lastPart = index == count - 1 ? 1 : 0;
  part->fileCommandId = read ? command->GetId() : -1;
  if (Failed(core_->PostCommand(kCoreCommandDecompressResourcePackPart, part))) {
    // No command will reach DecompressPart to give the bytes back, so the hold ends here.
    if (read) files.ReleaseData(command->GetId());
    pendingHandle_.store(-1, std::memory_order_release);
    core_->PostStatus(kCoreStatusResourcePackLoadFailed);
  }
}

int32_t TKZCResourcePackManager::DecompressPart(TKZDecompressResourcePackPartTCD* command) {
  if (!core_ || !command) return -1;
  TKZFileThread& files = core_->GetFileThread();
  const uint8_t* data = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(command->address));
  int32_t n = data ? command->byteCount : 0;
  // The first part takes over the pending handle and the file name for the whole chain. Later
  // parts are matched against these two, so parts have to be run in the order they were read.
  if (command->firstPart) {
    partHandle_ = pendingHandle_.load(std::memory_order_acquire);
    partFileName_ = command->fileName;
  }
  // Parts of a chain that failed (or of another file) are only given back.
  const bool ours = partHandle_ != -1 && KZResourcePackManagerEqualNoCase(partFileName_.CStr(), command->fileName.CStr());
  bool ok = false;
  if (ours && data) {
    TEDLHeap* heap = CreatePrivateHeap("Decompress(part)");
    if (heap) {
      {
        // The inflated stream grows in the private heap. The inner block ends before
        // DestroyPrivateHeap, so the stream is gone before the memory under it.
        TEHeapScopeGuard heapScope(heap);
        TEMemoryStream stream;
        const int32_t inflated = InflatePackPart(data, n, &stream);
        files.FreeData(command->fileCommandId);
        if (inflated >= 0) {
          // Inflating leaves the position at the end of the data, so it goes back to the start
          // before the pack is read from it.
          stream.SetPosition(0);
          // The pack, its resources and the item outlive this call, so they must not be created in
          // the private heap that is destroyed below.
          TEHeapScopeGuard noHeap(nullptr);
          TECriticalSectionGuard coreGuard(core_->GetCoreLock());
          TECriticalSectionGuard guard(lock_);
          if (command->firstPart) {
            TERef pack;
            if (Succeeded(ReadPackHeader(&stream, command->fileName.CStr(), pack)) && pack) {
              TERef itemRef;
              auto* item = new TKZResourcePackManagerItem;
              itemRef.Adopt(item);
              item->owner = this;
              item->packHandle = partHandle_;
              item->fileName = command->fileName;
              item->SetPack(static_cast<TKZResourcePack*>(pack.Get()));
              items_.Add(item);
              ok = true;
            }
          } else {
            // A later part adds its resources to the pack that the first part began. The item must
            // match by handle and by file name, and it must already have a pack.
            const int32_t index = FindItem(partHandle_);
            TKZResourcePackManagerItem* item = index >= 0 ? GetItem(index) : nullptr;
            if (item && item->GetPack() && KZResourcePackManagerEqualNoCase(item->fileName.CStr(), command->fileName.CStr()))
              ok = Succeeded(item->GetPack()->AppendResources(&stream));
          }
        }
      }
      DestroyPrivateHeap(heap);
    }
  }
  files.ReleaseData(command->fileCommandId);

  // The bytes have been given back by now, and no status is posted: the chain these parts belong
  // to has already been answered for, or is not the current one.
  if (!ours) return -1;
  if (!ok) {
    // The pack is incomplete: drop it and report the load as failed, so the
    // requester neither waits for the remaining parts nor uses half a pack.
    DebugPrintf("Part of resource pack %s could not be decompressed", kDebugError, command->fileName.CStr());
    {
      TECriticalSectionGuard guard(lock_);
      const int32_t index = FindItem(partHandle_);
      if (index >= 0 && KZResourcePackManagerEqualNoCase(GetItem(index)->fileName.CStr(), command->fileName.CStr()))
        RemoveItemAt(index);
    }
    int32_t expected = partHandle_;
    // Clears pendingHandle_ only if it still names this chain. With partHandle_ 4 and a newer
    // request's 5 stored there, the exchange fails and 5 stays.
    pendingHandle_.compare_exchange_strong(expected, -1, std::memory_order_acq_rel);
    // With -1 here the remaining parts of the chain are no longer taken as ours, so a failure is
    // reported once and not once per part.
    partHandle_ = -1;
    core_->PostStatus(kCoreStatusResourcePackLoadFailed);
    return -1;
  }
  if (command->lastPart) {
    TEHeapScopeGuard noHeap(nullptr);
    TERef held;
    auto* results = new TKZResourcePackLoadResults;
    held.Adopt(results);
    results->packHandle = partHandle_;
    // The parts are already inflated, so the loader goes straight on to registering and sends no
    // decompress command.
    results->inMemory = 1;
    {
      TECriticalSectionGuard guard(lock_);
      const int32_t index = FindItem(partHandle_);
      if (index >= 0) CopyPackDependencies(GetItem(index)->GetPack(), results->dependencies);
    }
    PostResults(kCoreStatusResourcePackLoaded, results);
    int32_t expected = partHandle_;
    // The loaded message is already out, so the main thread may have stored the next handle by
    // now. A plain store of -1 would wipe it, and the exchange does not.
    pendingHandle_.compare_exchange_strong(expected, -1, std::memory_order_acq_rel);
    partHandle_ = -1;
  }
  return 0;
}

int32_t TKZCResourcePackManager::DecompressPack(TKZDecompressResourcePackTCD* command) {
  if (!core_ || !command) return -1;
  TEHeapScopeGuard noHeap(nullptr);
  TERef held;
  auto* results = new TKZResourcePackLoadResults;
  held.Adopt(results);
  results->packHandle = command->packHandle;
  // Starts as true and is cleared only after the header has been read, so a missing item, missing
  // bytes, no heap or a failed inflate all end in the same failure message.
  bool damaged = true;
  {
    // Held during the whole inflation so that the item and its bytes cannot be removed meanwhile.
    // Other callers that need lock_ wait that long.
    TECriticalSectionGuard guard(lock_);
    const int32_t index = FindItem(command->packHandle);
    TKZResourcePackManagerItem* item = index >= 0 ? GetItem(index) : nullptr;
    TECompressor* compressor = item ? FindCompressor(item->fileName.CStr()) : nullptr;
    if (item && item->data && compressor) {
      TEDLHeap* heap = CreatePrivateHeap("Decompress");
      if (heap) {
        uint8_t* inflated = nullptr;
        const int32_t length = InflatePackFile(heap, compressor, item->data, item->dataSize, &inflated);
        // The compressed bytes are given back whether or not inflating worked. A second command
        // for this item finds no data and fails; reading again takes an unload and a new load.
        ReleaseItemData(item);
        results->inMemory = 1;
        if (length >= 0 && inflated) {
          TERef pack;
          TEDataReadStream stream(static_cast<const void*>(inflated), length);
          if (Succeeded(ReadPackHeader(&stream, item->fileName.CStr(), pack)) && pack) {
            auto* read = static_cast<TKZResourcePack*>(pack.Get());
            item->SetPack(read);
            CopyPackDependencies(read, results->dependencies);
            damaged = false;
          }
          // Freed after the stream over it has been read and before the private heap is destroyed.
          ThreadHeapFree(inflated);
        }
        DestroyPrivateHeap(heap);
      }
    }
    if (damaged) results->inMemory = 0;
  }
  if (damaged)
    DebugPrintf("Resource pack %d is damaged and was not decompressed", kDebugError, command->packHandle);
  // Posted after lock_ has been left. The failure message carries no dependencies, and the loader
  // identifies the pack by its own decompressInFlight_.
  PostResults(damaged ? kCoreStatusResourcePackDecompressFailed : kCoreStatusResourcePackDecompressed,
              results);
  return damaged ? -1 : 0;
}

int32_t TKZCResourcePackManager::RegisterPack(TKZRegisterResourcePackTCD* command) {
  if (!core_ || !command) return -1;
  {
    TECriticalSectionGuard coreGuard(core_->GetCoreLock());
    TECriticalSectionGuard guard(lock_);
    const int32_t index = FindItem(command->packHandle);
    if (TKZResourcePack* pack = index >= 0 ? GetItem(index)->GetPack() : nullptr) {
      TEHeapScopeGuard noHeap(nullptr);
      pack->Load(core_->GetResourceManager());
    }
  }
  // Sent even when no pack has this handle, so the loader's registerPending_ empties and phase 4
  // can end.
  PostCode(kCoreStatusResourcePackRegistered, command->packHandle);
  return 0;
}

int32_t TKZCResourcePackManager::UnloadPack(TKZUnloadResourcePackTCD* command) {
  if (!core_ || !command) return -1;
  {
    TECriticalSectionGuard coreGuard(core_->GetCoreLock());
    TECriticalSectionGuard guard(lock_);
    const int32_t index = FindItem(command->packHandle);
    if (index >= 0) {
      TEHeapScopeGuard noHeap(nullptr);
      if (TKZResourcePack* pack = GetItem(index)->GetPack()) {
        // A locked pack is unlocked before its resources are unloaded. The pack's own lock bit
        // decides, not the item's locked mark.
        if (pack->GetLockBits() & 1u) pack->Unlock();
        if (TKZResourceManager* manager = pack->GetResourceManager()) pack->Unload(manager);
      }
      // Also gives back compressed bytes that were never inflated, as after a decompression that
      // found no heap.
      RemoveItemAt(index);
    }
  }
  // Sent for an unknown handle too; without the answer the loader would stay in phase 2.
  PostCode(kCoreStatusResourcePackUnloaded, command->packHandle);
  return 0;
}

void TKZCResourcePackManager::ActivatePack(int32_t handle) {
  if (!core_) return;
  TECriticalSectionGuard coreGuard(core_->GetCoreLock());
  TECriticalSectionGuard guard(lock_);
  const int32_t index = FindItem(handle);
  // An unknown handle, or an item whose pack is still compressed, is passed over without a report.
  if (TKZResourcePack* pack = index >= 0 ? GetItem(index)->GetPack() : nullptr) pack->ActivateResources();
}

void TKZCResourcePackManager::DeactivatePack(int32_t handle) {
  if (!core_) return;
  TECriticalSectionGuard coreGuard(core_->GetCoreLock());
  TECriticalSectionGuard guard(lock_);
  const int32_t index = FindItem(handle);
  if (TKZResourcePack* pack = index >= 0 ? GetItem(index)->GetPack() : nullptr) pack->DeactivateResources();
}

void TKZCResourcePackManager::LockAll() {
  // Entered by hand and not through a guard, because there may be no core and then no lock to
  // take. Every path has to reach the Leave below.
  TECriticalSection* coreLock = core_ ? &core_->GetCoreLock() : nullptr;
  if (coreLock) coreLock->Enter();
  {
    TECriticalSectionGuard guard(lock_);
    for (int32_t i = 0; i < items_.GetCount(); ++i) {
      TKZResourcePackManagerItem* item = GetItem(i);
      // Packs locked by an earlier call are skipped, so repeated runs lock each pack once. An item
      // without a pack stays unmarked and is locked by a later call.
      if (!item || item->locked) continue;
      if (TKZResourcePack* pack = item->GetPack()) {
        pack->Lock();
        item->locked = 1;
      }
    }
  }
  if (coreLock) coreLock->Leave();
}

void TKZCResourcePackManager::AddItem(TKZResourcePackManagerItem* item) {
  if (!item) return;
  TEHeapScopeGuard noHeap(nullptr);
  TECriticalSectionGuard guard(lock_);
  item->owner = this;
  items_.Add(item);
}

// Takes no lock itself: callers hold lock_ and use the index only while they do, since a removal
// shifts the items behind it.
int32_t TKZCResourcePackManager::FindItem(int32_t handle) const {
  for (int32_t i = items_.GetCount() - 1; i >= 0; --i) {
    auto* item = static_cast<TKZResourcePackManagerItem*>(items_.GetItem(i));
    if (item && item->packHandle == handle) return i;
  }
  return -1;
}

void TKZCResourcePackManager::ReleaseItemData(TKZResourcePackManagerItem* item) {
  // -1 means no bytes are held, so calling this twice for an item gives them back once.
  if (!item || item->fileCommandId == -1) return;
  if (core_) core_->GetFileThread().ReleaseData(item->fileCommandId);
  item->fileCommandId = -1;
  item->data = nullptr;
  item->dataSize = 0;
}

// Callers hold lock_. The file data is given back first, because its command number is known only
// to the item.
void TKZCResourcePackManager::RemoveItemAt(int32_t index) {
  TKZResourcePackManagerItem* item = GetItem(index);
  ReleaseItemData(item);
  TEHeapScopeGuard noHeap(nullptr);
  items_.RemoveAt(index);
}

void TKZCResourcePackManager::ReleaseAll() {
  TECriticalSection* coreLock = core_ ? &core_->GetCoreLock() : nullptr;
  if (coreLock) coreLock->Enter();
  ReleaseItems();
  if (coreLock) coreLock->Leave();
}

void TKZCResourcePackManager::ReleaseItems() {
  TECriticalSectionGuard guard(lock_);
  TEHeapScopeGuard noHeap(nullptr);
  // Three rounds in a fixed order: all packs are unlocked, then all are unloaded, and only then
  // are the items removed, so no item goes while another pack is still being unloaded.
  for (int32_t i = 0; i < items_.GetCount(); ++i) {
    TKZResourcePack* pack = GetItem(i) ? GetItem(i)->GetPack() : nullptr;
    if (pack && (pack->GetLockBits() & 1u)) pack->Unlock();
  }
  for (int32_t i = 0; i < items_.GetCount(); ++i) {
    TKZResourcePack* pack = GetItem(i) ? GetItem(i)->GetPack() : nullptr;
    if (pack && pack->GetResourceManager()) pack->Unload(pack->GetResourceManager());
  }
  // System packs go last: the others may still refer to their resources.
  for (int32_t pass = 0; pass < 2; ++pass) {
    // Walks backwards so that a removal does not shift items still to be visited.
    for (int32_t i = items_.GetCount() - 1; i >= 0; --i) {
      TKZResourcePackManagerItem* item = GetItem(i);
      // Matches in any case: "Data\System.rzx" stays through the first pass and goes in the
      // second, which removes everything left.
      const bool system = item && item->fileName.FindNoCase("\\SYSTEM.") >= 0;
      if (pass == 0 && system) continue;
      if (item) ReleaseItemData(item);
      items_.RemoveAt(i);
    }
  }
}

// ---------------------------------------------------------------------------

void ActivateLoadedPacks(TKZCore* core) {
  if (!core) return;
  TECriticalSectionGuard guard(core->GetCoreLock());
  if (TKZResourceManager* manager = core->GetResourceManager()) {
    // Gives back the use that the loader's Start added, so this must run once per opened batch;
    // the loader keeps track with batchOpen_.
    manager->ReleaseUse();
    manager->RefreshLinks();
  }
  // LockAll enters the core lock again on this thread, so that lock has to allow nested entry.
  if (TKZCResourcePackManager* packs = GetResourcePackManager(core)) packs->LockAll();
}

// Appends to out without emptying it, so callers pass a fresh list. Clones let the results travel
// to the main thread without sharing objects with the pack.
void CopyPackDependencies(TKZResourcePack* pack, TEObjectList& out) {
  if (!pack) return;
  const TKZResourcePackDependencyList& list = pack->GetDependencies();
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TERef clone;
    if (TEObject* item = list.GetItem(i); item && Succeeded(CloneObject(item, clone)) && clone)
      out.Add(clone.Get());
  }
}

bool ReadPackDependency(TEObject* dependency, const char* rootFolder, TEString& path, bool& optional) {
  path.Clear();
  optional = false;
  auto* record = AsKind<TKZResourcePackDependency>(dependency);
  if (!record) return false;
  // Set before the path is checked, so the caller learns it even when the path is refused. An
  // object of another kind returns false with an empty path and optional false.
  optional = record->optional != 0;
  if (!MakeDependencyPath(rootFolder ? rootFolder : "", record->fileName.CStr(), path)) {
    DebugPrintf("Dependency %s refused: it lies outside the resource folder", kDebugWarning,
                record->fileName.CStr());
    return false;
  }
  return true;
}

void RegisterResourcePackManagerClasses() {
  RegisterObjectClass<TKZResourcePackLoadResults>();
  RegisterObjectClass<TKZResourcePackManagerItem>();
  RegisterObjectClass<TKZCResourcePackManager>();
}
