/*
 * Places per-draw objects and their parameter regions in two linear buffers, files pointers to
 * them in buckets, and sorts and draws a bucket at a time. An allocation links raw memory as the
 * new tail and leaves its link in the list for the TREShader constructor to pick up, so
 * construction must come before any other list call. Parameter regions lie in list order, and
 * resizing one moves those behind it, which ends matrix pointers handed out for them. Filing adds
 * references, but ResetRenderList destroys the objects whatever their counts.
 */
#include "render/Frame/RERenderList.h"

#include <cstring>
#include <new>
#include <utility>

#include "render/Device/REDevice.h"

namespace {

// Objects are placed on 16-byte boundaries so that every derived class is
// aligned whatever the sizes of the ones before it.
constexpr int32_t kObjectAlignment = 16;
constexpr std::align_val_t kAlignment = static_cast<std::align_val_t>(kObjectAlignment);

constexpr uint8_t kBoneMatrixRecord = 10;
constexpr int32_t kBoneMatrixValue = 3;
// A record starts with its type byte at 0, a 32-bit value at 4 and the size word at 8. The payload
// begins at the first 16-byte boundary at or after byte 12.
constexpr int32_t kRecordHeader = 12;
// 3 x 4 floats of 4 bytes.
constexpr int32_t kMatrixBytes = 48;
// The largest size that the low 12 bits of the size word can hold.
constexpr int32_t kMaxRecordSize = 0xFFF;

int32_t RoundUp16(int32_t n) { return (n + 15) & ~15; }

// ---- Parameter records -------------------------------------------------------

uint16_t ReadSizeWord(const uint8_t* record) {
  uint16_t word;
  std::memcpy(&word, record + 8, 2);
  return word;
}

void WriteSizeWord(uint8_t* record, int32_t size, int32_t slack) {
  // The low 12 bits take the whole record size and the top four the unused bytes at its end, so
  // size 112 with no slack gives 0x0070. Slack must stay below 16, or the cast drops its upper
  // bits.
  const uint16_t word = static_cast<uint16_t>((size & 0xFFF) | (slack << 12));
  std::memcpy(record + 8, &word, 2);
}

// Bytes from the record's start to its payload.
int32_t PayloadOffset(int32_t recordOffset) { return RoundUp16(recordOffset + kRecordHeader) - recordOffset; }

// Offset in the parameter buffer of the object's first bone-matrix record;
// -1 when it has none.
int32_t FindBoneRecord(const TREShader* shader) {
  const uint8_t* base = shader->owner->parameters;
  int32_t at = shader->parameterOffset;
  const int32_t end = shader->parameterOffset + shader->parameterUsed;
  // Steps from record to record by their sizes. The walk ends at the record count or where no
  // whole header fits before the used end of the region.
  for (int32_t i = 0; i < shader->parameterRecords && at + kRecordHeader <= end; ++i) {
    if (base[at] == kBoneMatrixRecord) return at;
    const int32_t size = ReadSizeWord(base + at) & 0xFFF;
    // A size of 0 would leave the walk standing on the same record.
    if (size <= 0) return -1;
    at += size;
  }
  return -1;
}

// Moves the parameter bytes behind the object's region and the regions of
// the objects after it by `delta` bytes; false when the buffer lacks room.
bool ShiftFollowingRegions(TREShader* shader, int32_t delta) {
  TREShaderBuffer* list = shader->owner;
  // `delta` may be negative. It is a multiple of 16, so regions behind keep their alignment and
  // PayloadOffset still finds the payloads of their records.
  const int32_t regionEnd = shader->parameterOffset + shader->parameterReserved;
  if (list->parameterUsed + delta > list->parameterCapacity) return false;
  if (shader->next != nullptr) {
    const int32_t tailBytes = list->parameterUsed - regionEnd;
    if (tailBytes > 0) std::memmove(list->parameters + regionEnd + delta, list->parameters + regionEnd, tailBytes);
    // The bytes have moved, so the offsets must follow. Matrix pointers fetched earlier for these
    // objects no longer point at their matrices.
    for (TREShader* after = shader->next; after != nullptr; after = after->next) after->parameterOffset += delta;
    list->parameterUsed += delta;
  } else {
    // Nothing lies behind the last object, so the used mark is simply the new end of its region.
    list->parameterUsed = shader->parameterOffset + shader->parameterReserved + delta;
  }
  return true;
}

// Sets the region's reservation to hold `used` bytes, rounded up to 16.
bool SetReservation(TREShader* shader, int32_t used) {
  // Only a change in the rounded size moves anything: going from 112 to 120 used bytes raises the
  // reservation to 128, and going on to 128 changes nothing.
  const int32_t reserved = RoundUp16(used);
  const int32_t delta = reserved - shader->parameterReserved;
  if (delta == 0) return true;
  if (!ShiftFollowingRegions(shader, delta)) return false;
  shader->parameterReserved = reserved;
  return true;
}

// ---- Sorting -----------------------------------------------------------------

enum class TSortOrder { kByState, kBackToFront, kFrontToBack };

uint32_t DepthBits(float depth) {
  uint32_t bits;
  // Takes the bit pattern, so the by-state order compares depths as unsigned integers. For
  // positive depths this agrees with the float order; a negative depth has the top bit set and
  // counts as larger than any positive one.
  std::memcpy(&bits, &depth, 4);
  return bits;
}

// True when a belongs before b.
bool Before(TSortOrder order, const TREShader* a, const TREShader* b) {
  switch (order) {
    case TSortOrder::kByState:
      // Higher states come first and equal states end up side by side; within one state the larger
      // depth bits lead.
      if (a->sortState != b->sortState) return a->sortState > b->sortState;
      return DepthBits(a->sortDepth) > DepthBits(b->sortDepth);
    case TSortOrder::kBackToFront:
      return a->sortDepth > b->sortDepth;
    case TSortOrder::kFrontToBack:
      return a->sortDepth < b->sortDepth;
  }
  return false;
}

// Quicksort by the middle element, in place; recursion goes into the smaller
// side so the depth stays logarithmic.
void SortEntries(TREShader** items, int32_t low, int32_t high, TSortOrder order) {
  while (low < high) {
    // Held as a pointer to the object rather than an index, so swaps do not change what the scans
    // compare with. Both scans stop at entries equal to it, which keeps them inside the range;
    // equal entries may change places.
    const TREShader* pivot = items[low + (high - low) / 2];
    int32_t i = low;
    int32_t j = high;
    while (i <= j) {
      while (Before(order, items[i], pivot)) ++i;
      while (Before(order, pivot, items[j])) --j;
      if (i <= j) {
        std::swap(items[i], items[j]);
        ++i;
        --j;
      }
    }
    // With low 0, j 2, i 4 and high 9 the call sorts 0..2 and the loop carries on with 4..9.
    if (j - low < high - i) {
      SortEntries(items, low, j, order);
      low = i;
    } else {
      SortEntries(items, i, high, order);
      high = j;
    }
  }
}

// ---- Drawing -----------------------------------------------------------------

void DrawWithChain(TREShader* shader, TRERenderer* renderer, TREDevice* device) {
  // Follows the links AddToBucket made, so linked objects draw straight after their head wherever
  // sorting put their own slots.
  for (TREShader* s = shader; s != nullptr; s = s->chained) s->Draw(renderer, device);
}

HRESULT DrawOrdinary(const TREShaderBucket& bucket, TRERenderer* renderer, TREDevice* device) {
  // Read before any entry draws, since Draw is handed the device and may change it; the
  // depth-write setting goes back after the last entry.
  const uint8_t depthWrite = device->GetDepthWriteEnable();
  const uint8_t colorWrite = device->colorWriteEnable;
  for (int32_t i = 0; i < bucket.count; ++i) {
    TREShader* entry = bucket.items[i];
    // The head of the chain draws this object, so drawing it from its own slot would draw it
    // twice.
    if (entry->flags & TREShader::kChained) continue;
    const bool prePass = (entry->flags & TREShader::kDepthPrePass) != 0;
    if (prePass) {
      // The entry and its whole chain draw twice: first with colour writes off, then again with
      // the saved setting.
      device->SetColorWriteEnable(0);
      DrawWithChain(entry, renderer, device);
      device->SetColorWriteEnable(colorWrite);
      device->SetDepthFunction(kCompareLessEqual);
    }
    DrawWithChain(entry, renderer, device);
    if (prePass) device->SetDepthFunction(kCompareLessEqual);
  }
  device->SetDepthWriteEnable(depthWrite);
  return 0;
}

}  // namespace

// ---- TREShader -------------------------------------------------------------------

TREShader::TREShader(TREShaderBuffer* list) {
  // The link waits in the list because the member initialisers would overwrite anything stored in
  // the raw memory beforehand. Comparing `this` with the tail requires TREShader to sit at the
  // very start of the derived object.
  if (list == nullptr || list->tail != this) return;
  owner = list;
  previous = list->allocatedPrevious;
  parameterOffset = list->allocatedParameterOffset;
}

void TREShader::Destroy(uint32_t flag) {
  // Unlinking comes before the destructor because it reads the object's links and offsets. It also
  // clears `owner`, so GetBoneMatrices answers null inside a derived destructor.
  if ((flag & 1) && owner != nullptr) RemoveRenderListShader(owner, this);
  this->~TREShader();
}

// ---- TREShaderBuffer -------------------------------------------------------------

TREShaderBuffer::~TREShaderBuffer() {
  // The objects live inside the buffer freed next, so their destructors must run first.
  DestroyAll();
  ::operator delete[](objects, kAlignment);
  ::operator delete[](parameters, kAlignment);
}

// Each Destroy(1) unlinks the tail and moves `tail` to the object before it, which is what carries
// the loop on. Reference counts are not consulted.
void TREShaderBuffer::DestroyAll() {
  while (tail != nullptr) tail->Destroy(1);
  head = tail = nullptr;
  objectUsed = objectCount = parameterUsed = 0;
}

HRESULT TREShaderBuffer::SetCapacities(int32_t objectBytes, int32_t parameterBytes) {
  DestroyAll();
  ::operator delete[](objects, kAlignment);
  ::operator delete[](parameters, kAlignment);
  objects = parameters = nullptr;
  objectCapacity = parameterCapacity = 0;
  // Both sizes must be positive to get any buffer. A zero leaves the list empty and counts as
  // success, a negative size as failure.
  if (objectBytes <= 0 || parameterBytes <= 0) return objectBytes < 0 || parameterBytes < 0 ? -1 : 0;
  const std::align_val_t alignment = kAlignment;
  objects = static_cast<uint8_t*>(::operator new[](static_cast<size_t>(objectBytes), alignment, std::nothrow));
  parameters = static_cast<uint8_t*>(::operator new[](static_cast<size_t>(parameterBytes), alignment, std::nothrow));
  // Both buffers or neither: a single success is given back, and deleting a null pointer does
  // nothing.
  if (objects == nullptr || parameters == nullptr) {
    ::operator delete[](objects, alignment);
    ::operator delete[](parameters, alignment);
    objects = parameters = nullptr;
    return -1;
  }
  objectCapacity = objectBytes;
  parameterCapacity = parameterBytes;
  return 0;
}

// ---- Buckets ---------------------------------------------------------------------

TREShaderBucket::~TREShaderBucket() { delete[] items; }

bool TREShaderBucket::Append(TREShader* shader) {
  if (count == capacity) {
    // From empty the capacity runs 4, 8, 12, 28, 44, 60, 76, 95.
    const int32_t grown = capacity < 9 ? capacity + 4 : capacity < 65 ? capacity + 16 : capacity + capacity / 4;
    TREShader** larger = new (std::nothrow) TREShader*[static_cast<size_t>(grown)];
    if (larger == nullptr) return false;
    // An empty bucket may still have null `items`, which memcpy must not be given.
    if (count > 0) std::memcpy(larger, items, sizeof(TREShader*) * static_cast<size_t>(count));
    delete[] items;
    items = larger;
    capacity = grown;
  }
  items[count++] = shader;
  return true;
}

// ---- The list --------------------------------------------------------------------

void* AllocateRenderListShader(TREShaderBuffer* list, int32_t size) {
  if (list == nullptr || size <= 0) return nullptr;
  // An object of 100 bytes takes 112.
  const int32_t placed = (size + kObjectAlignment - 1) & ~(kObjectAlignment - 1);
  if (list->objectCapacity - list->objectUsed < placed) return nullptr;
  // The room is checked, not set aside: the region starts empty and grows through
  // ReserveBoneMatrices.
  if (list->parameterCapacity - list->parameterUsed < TREShaderBuffer::kParameterReserve) return nullptr;
  void* memory = list->objects + list->objectUsed;
  // The object is constructed by the caller; its constructor takes up this
  // link.
  TREShader* shader = static_cast<TREShader*>(memory);
  // Until the caller constructs the object, the tail is raw memory and these two fields hold its
  // only link. Another allocation would overwrite them, and DestroyAll would call into an object
  // that does not exist yet.
  list->allocatedPrevious = list->tail;
  list->allocatedParameterOffset = list->parameterUsed;
  if (list->tail != nullptr) list->tail->next = shader;
  else list->head = shader;
  list->tail = shader;
  list->objectUsed += placed;
  ++list->objectCount;
  return memory;
}

void RemoveRenderListShader(TREShaderBuffer* list, TREShader* shader) {
  if (list == nullptr || shader == nullptr || shader->owner != list) return;
  if (shader == list->tail) {
    // Only the tail gives its bytes back. With objects at 0, 112 and 224, removing the middle one
    // leaves the mark alone; removing the last sets it to 224, and the first then takes it to 0.
    list->objectUsed = static_cast<int32_t>(reinterpret_cast<uint8_t*>(shader) - list->objects);
    list->parameterUsed = shader->parameterOffset;
    list->tail = shader->previous;
  } else if (shader->next != nullptr) {
    shader->next->previous = shader->previous;
  }
  if (shader->previous != nullptr) shader->previous->next = shader->next;
  else list->head = shader->next;
  // When objects at the front went first, the marks now stand at the start of the last one, so an
  // empty list sets them to 0 itself.
  if (list->head == nullptr) {
    list->tail = nullptr;
    list->objectUsed = 0;
    list->parameterUsed = 0;
  }
  shader->owner = nullptr;
  shader->previous = shader->next = nullptr;
  --list->objectCount;
}

void ReleaseRenderListShader(TREShader* shader) {
  if (shader != nullptr && --shader->referenceCount <= 0) shader->Destroy(1);
}

HRESULT AddToBucket(int32_t bucket, TREShader* shader, TRERenderList* list) {
  if (bucket < 0 || bucket >= kRenderBucketCount || shader == nullptr || list == nullptr) return -1;
  TREShaderBucket& target = list->buckets[bucket];
  // Only buckets 4 and 14 build chains. The walk to the chain's end lets several chained objects
  // in a row hang from one head.
  if ((bucket == 4 || bucket == 14) && (shader->flags & TREShader::kChained)) {
    if (target.count > 0) {
      // Appended at the end of the last entry's chain.
      TREShader* last = target.items[target.count - 1];
      while (last->chained != nullptr) last = last->chained;
      last->chained = shader;
    } else {
      // Nothing to chain to: filed as an entry of its own.
      shader->flags &= static_cast<uint8_t>(~TREShader::kChained);
    }
  }
  if (bucket == 0 || bucket == 2)
    shader->flags &= static_cast<uint8_t>(~(TREShader::kDepthPrePass | TREShader::kChained));
  // A chained object gets a slot as well, which holds its reference and brings it to
  // PrepareForBucket.
  if (!target.Append(shader)) return -1;
  ++shader->referenceCount;
  // The same object takes a second slot and a second reference, so both buckets share its flags
  // and sort keys.
  if (shader->flags & TREShader::kAlsoDepthPrePass) {
    if (!list->buckets[11].Append(shader)) return -1;
    ++shader->referenceCount;
  }
  return 0;
}

HRESULT DrawRenderListBucket(int32_t bucket, int32_t mode, TRERenderList* list, TRERenderer* renderer,
                             TREDevice* device) {
  if (bucket < 0 || bucket >= kRenderBucketCount || list == nullptr || device == nullptr) return -1;
  TREShaderBucket& entries = list->buckets[bucket];
  // Runs for chained entries too, and before sorting, so an object can still set its sort keys for
  // this bucket.
  for (int32_t i = 0; i < entries.count; ++i) entries.items[i]->PrepareForBucket(renderer, bucket);

  TSortOrder order = TSortOrder::kByState;
  // Modes 3, 4, 9 and 14 draw the greatest depth first. Mode 11 draws the smallest first, so
  // farther surfaces can fail the depth test; the rest group by state.
  if (mode == 3 || mode == 4 || mode == 14 || mode == 9) order = TSortOrder::kBackToFront;
  else if (mode == 11) order = TSortOrder::kFrontToBack;
  if (entries.count > 1) SortEntries(entries.items, 0, entries.count - 1, order);

  switch (mode) {
    case 0: case 1: case 2: case 3: case 4: case 14:
      return DrawOrdinary(entries, renderer, device);
    case 11: {
      const uint8_t colorWrite = device->colorWriteEnable;
      device->SetColorWriteEnable(0);
      const HRESULT result = DrawOrdinary(entries, renderer, device);
      device->SetColorWriteEnable(colorWrite);
      return result;
    }
    default:
      break;
  }
  for (int32_t i = 0; i < entries.count; ++i) {
    TREShader* entry = entries.items[i];
    HRESULT result = 0;
    switch (mode) {
      case 5: result = entry->DrawBucket5(renderer, device); break;
      case 6: result = entry->DrawShadowCaster(renderer, device, 0); break;
      case 7: result = entry->DrawShadowCaster(renderer, device, 1); break;
      case 8: case 9: result = entry->DrawBuckets8And9(renderer, device); break;
      case 10: result = entry->DrawBucket10(renderer, device); break;
      case 12: result = entry->DrawBucket12(renderer, device); break;
      case 13: result = entry->DrawBucket13(renderer, device); break;
      // An unknown mode has prepared and sorted the entries but draws nothing.
      default: return 0;
    }
    // The first failing entry ends the bucket; those after it are not drawn.
    if (result < 0) return result;
  }
  return 0;
}

void ResetRenderList(TRERenderList* list) {
  if (list == nullptr) return;
  // The slots are emptied before the objects they point to are destroyed. Storage stays for the
  // next frame.
  for (TREShaderBucket& bucket : list->buckets) bucket.count = 0;
  list->DestroyAll();
}

// ---- Bone matrices -----------------------------------------------------------------

float* GetBoneMatrices(TREShader* shader, int32_t* count) {
  if (count != nullptr) *count = 0;
  if (shader == nullptr || shader->owner == nullptr) return nullptr;
  const int32_t at = FindBoneRecord(shader);
  if (at < 0) return nullptr;
  uint8_t* record = shader->owner->parameters + at;
  const uint16_t word = ReadSizeWord(record);
  // The division also drops the padding before the payload: a record of 112 bytes without slack
  // gives (112 - 12) / 48 = 2. A record made for 0 matrices has 16 bytes at an aligned start and
  // gives 0.
  const int32_t n = ((word & 0xFFF) - (word >> 12) - kRecordHeader) / kMatrixBytes;
  if (n <= 0) return nullptr;
  if (count != nullptr) *count = n;
  return reinterpret_cast<float*>(record + PayloadOffset(at));
}

float* ReserveBoneMatrices(TREShader* shader, int32_t count) {
  if (shader == nullptr || shader->owner == nullptr || count < 0) return nullptr;
  TREShaderBuffer* list = shader->owner;
  int32_t at = FindBoneRecord(shader);
  if (at < 0) {
    at = shader->parameterOffset + shader->parameterUsed;
    // At an aligned start the payload offset is 16, so 84 matrices need 4048 bytes and fit, while
    // 85 need 4096 and are refused.
    const int32_t size = PayloadOffset(at) + count * kMatrixBytes;
    if (size > kMaxRecordSize) return nullptr;
    // Room comes before any write, or the new record would run into the next object's region.
    if (!SetReservation(shader, shader->parameterUsed + size)) return nullptr;
    uint8_t* record = list->parameters + at;
    // Clears the header and padding only; the matrices hold leftover arena bytes until the caller
    // fills them.
    std::memset(record, 0, static_cast<size_t>(PayloadOffset(at)));
    record[0] = kBoneMatrixRecord;
    std::memcpy(record + 4, &kBoneMatrixValue, 4);
    WriteSizeWord(record, size, 0);
    shader->parameterUsed += size;
    ++shader->parameterRecords;
    return reinterpret_cast<float*>(record + PayloadOffset(at));
  }
  const uint16_t word = ReadSizeWord(list->parameters + at);
  const int32_t size = word & 0xFFF;
  const int32_t needed = PayloadOffset(at) + count * kMatrixBytes;
  if (needed > kMaxRecordSize) return nullptr;
  int32_t newSize = size;
  // Sizes change in steps of 16, which keeps the records behind on the same alignment. Going from
  // 2 to 5 matrices at an aligned start needs 256 bytes against 112, so the record grows by 144;
  // going back shrinks it by 144.
  if (needed > size) newSize = size + RoundUp16(needed - size);
  else if (size - needed >= 16) newSize = size - ((size - needed) & ~15);
  if (newSize != size) {
    const int32_t regionEnd = shader->parameterOffset + shader->parameterUsed;
    const int32_t behind = regionEnd - (at + size);
    if (newSize > size) {
      // Growing widens the region first, because the object's own later records move into the
      // space this opens.
      if (!SetReservation(shader, shader->parameterUsed + newSize - size)) return nullptr;
      if (behind > 0)
        std::memmove(list->parameters + at + newSize, list->parameters + at + size, static_cast<size_t>(behind));
    } else {
      // Shrinking goes the other way round: the object's later records move down first, since
      // giving up the space lets the next regions slide over where they were.
      if (behind > 0)
        std::memmove(list->parameters + at + newSize, list->parameters + at + size, static_cast<size_t>(behind));
      SetReservation(shader, shader->parameterUsed + newSize - size);
    }
    shader->parameterUsed += newSize - size;
  }
  // Written even when the size stays the same, because the slack tells GetBoneMatrices how many
  // matrices the record holds.
  WriteSizeWord(list->parameters + at, newSize, newSize - needed);
  return reinterpret_cast<float*>(list->parameters + at + PayloadOffset(at));
}
