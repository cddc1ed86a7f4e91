/*
 * Loads, saves and searches pieces of content whose data block may stay in a library file until it
 * is needed. Serialize handles the fields and then the data, inline or in the library's data area,
 * and CanLoad later tells whether a file copy can be read. AddUse and ReleaseUse drive LoadData
 * and DiscardData; loading and saving both go through the virtual SerializeData, so a derived
 * class describes its block in one method. The flag bits make attaching, link resolving and
 * loading steps that do not repeat until they are undone.
 */
#include "base/Resource/EResource.h"

#include <strings.h>

#include <cassert>
#include <cstring>
#include <initializer_list>

#include "base/Memory/EHeap.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/ELink.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"

// ---------------------------------------------------------------------------
// Memory reports

void ResourceMemoryCounter::Add(const ResourceMemoryCounter& b) {
  // A counter has values when neither first nor second is -1. Example: {5, 6, 20} plus {-1, -1, 7}
  // gives {12, 13, 27}.
  const bool mine = HasValues();
  const bool theirs = b.HasValues();
  if (mine && theirs) {
    first += b.first;
    second += b.second;
  } else if (mine) {
    // Only this counter has values: the other's sum counts into both.
    first += b.sum;
    second += b.sum;
  } else if (theirs) {
    first = b.first;
    second = b.second;
  }
  sum += b.sum;
}

void ResourceMemoryInfo::Clear() {
  total = 0;
  for (ResourceMemoryCounter& counter : counters) counter = ResourceMemoryCounter{};
}

void ResourceMemoryInfo::Add(const ResourceMemoryInfo& b) {
  for (int32_t i = 0; i < kCounterCount; ++i) counters[i].Add(b.counters[i]);
  total += b.total;
}

// ---------------------------------------------------------------------------
// TEResource

namespace {

// Reads the data block from an archive without values, which leaves every
// class's data at its empty state.
void ReadEmptyData(TEResource* resource) {
  // The stream has no bytes, so the reading path of the resource's own class runs and finds
  // nothing to take over.
  TEDataReadStream nothing(static_cast<const void*>(nullptr), 0);
  TEReadStorageStream reader(&nothing);
  resource->SerializeData(&reader);
}

}  // namespace

TEResource::~TEResource() {
  // A link may outlive the resource it cached: cut every such cache, so the
  // link looks its target up by name again instead of using a freed object.
  while (cachingLinks_) cachingLinks_->SetCachedTarget(nullptr);
  assert(cachingLinks_ == nullptr);
}

void TEResource::SerializeFields(TEStorageStream* stream) {
  stream->SerializeString(name_, 20);
  stream->SerializeString(secondName_, 21);
  stream->SerializeIntDefault(id_, -1, 22);
  stream->SerializeByte(extraByte_, 23);
}

void TEResource::Serialize(TEStorageStream* stream) {
  if (!stream) return;
  // The library has to be known before CanLoad is asked below. One set earlier is kept, even when
  // the stream's context is another library.
  const bool reading = stream->HasMode(kStorageModeRead);
  if (reading && !library_ && stream->context && stream->context->IsKindOf(TELibrary::kClassId))
    library_ = static_cast<TELibrary*>(stream->context);

  SerializeFields(stream);

  if (!reading) {
    // Neither writing path loads the data first, so the block saved is the one in memory at this
    // moment.
    TEMemoryStream* dataWriter = library_ ? library_->GetDataWriter() : nullptr;
    if (dataWriter) {
      // The library is being saved: the data goes into its data area as an
      // archive of its own, and the directory records where.
      dataOffset_ = dataWriter->GetPosition();
      stream->SerializeInt(dataOffset_, 19);
      TEWriteStorageStream data(dataWriter);
      SerializeData(&data);
      // The data archive has its own error state; without passing it on, the directory stream
      // would report success for a block that was not written.
      if (Failed(data.Complete())) stream->SetFailed();
      return;
    }
    // The -1 goes out through a local, so dataOffset_ keeps its value. When read back it makes
    // CanLoad false, which sends the reader to the inline chunk.
    int32_t none = -1;
    stream->SerializeInt(none, 19);
    if (Succeeded(stream->BeginChunk(nullptr, 1))) {
      SerializeData(stream);
      stream->EndChunk(1);
    }
    return;
  }

  stream->SerializeInt(dataOffset_, 19);
  if (dataOffset_ < -1) dataOffset_ = -1;  // damaged: the data is not in the file
  if (CanLoad()) return;                   // read on first use
  // Without the chunk the old block must not survive, so the data is emptied rather than left as
  // it was.
  if (stream->BeginChunk(nullptr, 1) < 0) {
    ReadEmptyData(this);
    return;
  }
  SerializeData(stream);
  stream->EndChunk(1);
}

void TEResource::SetName(const char* name) { name_ = name; }

HRESULT TEResource::AttachOwner(TEObject* owner) {
  if (flags_ & kFlagAttached) return E_FAIL;
  flags_ |= kFlagAttached;
  owner_ = owner;
  return S_OK;
}

// The argument is ignored and whatever owner is set gets cleared. Callers compare GetOwner first,
// as the manager does.
HRESULT TEResource::DetachOwner(TEObject*) {
  if (!(flags_ & kFlagAttached)) return E_FAIL;
  flags_ &= ~kFlagAttached;
  owner_ = nullptr;
  return S_OK;
}

HRESULT TEResource::ResolveLinks() {
  if (flags_ & kFlagLinksResolved) return E_FAIL;
  flags_ |= kFlagLinksResolved;
  return S_OK;
}

HRESULT TEResource::ReleaseLinks() {
  if (!(flags_ & kFlagLinksResolved)) return E_FAIL;
  flags_ &= ~kFlagLinksResolved;
  return S_OK;
}

bool TEResource::CanLoad() { return library_ && library_->HasDataInFile() && dataOffset_ != -1; }

HRESULT TEResource::LoadData() {
  // After a failed load the flag is still set, so a second call returns S_OK; HasLoadFailed tells
  // whether the data is really there.
  if (flags_ & kFlagDataLoaded) return S_OK;
  flags_ |= kFlagDataLoaded;
  // With no library or no opened file the result stays E_FAIL and the block is emptied below. A
  // resource with inline data would lose it here, which is why AddUse asks CanLoad first.
  TEStream* file = library_ ? library_->OpenDataFile(dataOffset_) : nullptr;
  HRESULT result = E_FAIL;
  if (file) {
    TEReadStorageStream reader(file);
    SerializeData(&reader);
    result = reader.GetError();
  }
  if (library_ && file) library_->CloseDataFile();
  if (Failed(result)) ReadEmptyData(this);  // nothing half-read stays
  loadFailed_ = Failed(result);
  return result;
}

void TEResource::DiscardData() { flags_ &= ~kFlagDataLoaded; }

void TEResource::ExpandLinkReferences() {}

// The use counts even when loading fails, so each AddUse needs its ReleaseUse whatever the
// outcome. Going from 1 to 2 loads nothing.
int32_t TEResource::AddUse() {
  if (useCount_++ == 0 && CanLoad()) LoadData();
  return useCount_;
}

// The comparison sees the count before the decrement: 2 becomes 1 and keeps the data, 1 becomes 0
// and discards it.
int32_t TEResource::ReleaseUse() {
  if (useCount_ <= 0) return useCount_;
  if (useCount_-- == 1 && CanLoad()) DiscardData();
  return useCount_;
}

const char* TEResource::GetTypeTag() { return ""; }

ResourceMemoryInfo* TEResource::GetMemoryInfo(ResourceMemoryInfo* record) {
  if (!record) return record;
  record->Clear();
  ResourceMemoryCounter instance;
  // First and second stay -1 in this counter, so adding it to a cleared record changes just the
  // sums; the record's total stays 0.
  instance.sum = static_cast<int32_t>(GetInstanceSize());
  for (int32_t i : {1, 3, 4}) record->counters[i].Add(instance);
  return record;
}

int32_t TEResource::GetMemoryUsage() { return 0; }

// ---------------------------------------------------------------------------
// TEDataResource

TEDataResource::~TEDataResource() { ThreadHeapFree(data_); }

bool TEDataResource::SetDataSize(int32_t size) {
  if (size < 0) return false;
  if (size == dataSize_) return true;
  if (size == 0) {
    ThreadHeapFree(data_);
    data_ = nullptr;
    dataSize_ = 0;
    return true;
  }
  // The result goes into a local first, so data_ and dataSize_ still describe the old block when
  // memory runs out.
  auto* block = static_cast<uint8_t*>(ThreadHeapRealloc(data_, static_cast<size_t>(size)));
  if (!block) return false;
  data_ = block;
  dataSize_ = size;
  return true;
}

bool TEDataResource::SetData(const void* bytes, int32_t size) {
  if (size > 0 && !bytes) return false;
  if (!SetDataSize(size)) return false;
  // The source may overlap the block when the size is unchanged, as in SetData(GetData(),
  // GetDataSize()), which memmove allows.
  if (size > 0) std::memmove(data_, bytes, static_cast<size_t>(size));
  return true;
}

void TEDataResource::SerializeData(TEStorageStream* stream) {
  if (!stream->HasMode(kStorageModeRead)) {
    stream->SerializeInt(dataSize_, 30);
    stream->SerializeBytes(data_, dataSize_, 31);
    return;
  }
  int32_t size = 0;
  stream->SerializeInt(size, 30);
  // The size comes from the file: it must fit the bytes that follow.
  if (size < 0 || size > stream->GetAvailableBytes(31) || !SetDataSize(size)) {
    // A size of 0 is a valid empty block and no failure. A size of 1000 with 200 bytes left fails
    // the stream before anything is allocated.
    if (size != 0) stream->SetFailed();
    SetDataSize(0);
    return;
  }
  if (size == 0) return;
  stream->SerializeBytes(data_, size, 31);
  if (stream->HasFailed()) SetDataSize(0);
}

HRESULT TEDataResource::LoadDataFromFile(const char* path) {
  TEFileStream file;
  const HRESULT opened = file.Open(TEFileStream::kModeRead, path, true);
  if (Failed(opened)) return opened;
  const int32_t size = file.GetSize();
  if (size < 0 || !SetDataSize(size)) return E_FAIL;
  // A short read has already overwritten part of the block, so it is emptied instead of being left
  // mixed.
  if (size > 0 && file.Read(data_, size) != size) {
    SetDataSize(0);
    return E_FAIL;
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// TEResourceList

namespace {

// Texts without a buffer never match; a null text matches nothing.
bool NameMatches(const TEString& name, const char* text) {
  return text && name.GetCharacters() && strcasecmp(name.GetCharacters(), text) == 0;
}

}  // namespace

void TEResourceList::SerializeItems(TEStorageStream* stream) {
  const bool reading = stream->HasMode(kStorageModeRead);
  // Items from this index on came from the stream; the ones before it are not checked again.
  const int32_t before = count_;
  stream->SerializeObjectListOfKind(this, TEResource::kClassId, stream->context, 1);
  if (!reading) return;
  // A registration with a wrong base id could still create another kind of
  // object; the list keeps resources only.
  bool dropped = false;
  for (int32_t i = before; i < count_; ++i) {
    if (items_[i] && !AsResource(items_[i])) {
      // Clearing the slot instead of removing it keeps count_ and the indices steady during the
      // loop; RemoveNulls closes the gaps afterwards.
      SetItem(i, nullptr);
      dropped = true;
    }
  }
  if (dropped) RemoveNulls();
}

// The manager asks this both when adding to and when removing from its selection lists. An
// override whose answer changes in between would leave the resource in the list.
bool TEResourceList::Accepts(TEResource*) { return true; }

bool TEResourceList::AcceptsClass(uint32_t) { return true; }

int64_t TEResourceList::GetTotalMemory() {
  // Summed in 64 bits: three items of 1,000,000,000 each already exceed the range of int32_t.
  int64_t total = 0;
  for (int32_t i = 0; i < count_; ++i)
    if (TEResource* resource = GetResource(i)) total += resource->GetMemoryUsage();
  return total;
}

TEResource* TEResourceList::GetResource(int32_t index) const { return AsResource(GetItem(index)); }

int32_t TEResourceList::IndexOfName(const char* text) const {
  for (int32_t i = count_ - 1; i >= 0; --i) {
    TEResource* resource = GetResource(i);
    if (resource && NameMatches(resource->GetName(), text)) return i;
  }
  return -1;
}

int32_t TEResourceList::IndexOfSecondName(const char* text) const {
  for (int32_t i = count_ - 1; i >= 0; --i) {
    TEResource* resource = GetResource(i);
    if (resource && NameMatches(resource->GetSecondName(), text)) return i;
  }
  return -1;
}

int32_t TEResourceList::IndexOfSecondNameOfClass(const char* text, uint32_t classId) const {
  for (int32_t i = count_ - 1; i >= 0; --i) {
    TEResource* resource = GetResource(i);
    if (resource && resource->IsKindOf(classId) && NameMatches(resource->GetSecondName(), text)) return i;
  }
  return -1;
}

int32_t TEResourceList::CountName(const char* text) const {
  int32_t count = 0;
  for (int32_t i = 0; i < count_; ++i) {
    TEResource* resource = GetResource(i);
    if (resource && NameMatches(resource->GetName(), text)) ++count;
  }
  return count;
}
