/*
 * Keeps typed values in one array sorted by 32-bit key, so lookups are binary searches and inserts
 * shift the tail. Public operations take a re-entrant lock, while Lock and Unlock let a thread
 * hold it across several calls, tracked by a per-thread depth. Declare gives an entry its type;
 * the typed setters and getters leave that type alone and work on the raw words or the block,
 * creating the entry if needed. The type decides how values are compared and streamed. Blocks and
 * the array come from the store's own heap, and each block belongs to one entry.
 */
#include "kz/Core/KZPropertyStore.h"

#include <cstring>

#include "base/Storage/EByteOrder.h"
#include "base/Math/EHash.h"
#include "base/Memory/EHeap.h"
#include "base/Storage/EStream.h"
#include "base/Text/EString.h"
#include "platform/Tls.h"

// Takes the store's lock for one operation unless the calling thread already
// holds it through Lock.
class TKZPropertyStore::OperationLock {
 public:
  // The decision is made once and kept in entered_, so the destructor leaves the lock exactly when
  // this constructor entered it.
  explicit OperationLock(TKZPropertyStore& store) : store_(store), entered_(!store.HoldsExplicitly()) {
    if (entered_) store_.EnterOperation();
  }
  ~OperationLock() {
    if (entered_) store_.LeaveOperation();
  }
  OperationLock(const OperationLock&) = delete;
  OperationLock& operator=(const OperationLock&) = delete;

 private:
  TKZPropertyStore& store_;
  bool entered_;
};

TKZPropertyStore::TKZPropertyStore(TEHeap* heap) : heap_(heap) {
  // Without a free slot every operation simply takes the (re-entrant) lock.
  holderSlot_ = plat::TlsAlloc();
  plat::TlsSetValue(holderSlot_, nullptr);
}

TKZPropertyStore::~TKZPropertyStore() {
  resetFlag_ = true;
  // Clear frees only the values' blocks and keeps the array, so the array is freed separately
  // afterwards. The thread slot goes last because Clear still asks it whether this thread holds
  // the lock.
  Clear();
  {
    TEHeapScopeGuard scope(heap_);
    ThreadHeapFree(entries_);
  }
  entries_ = nullptr;
  capacity_ = 0;
  if (holderSlot_ >= 0) plat::TlsFree(holderSlot_);
}

// Only the checksum is stored, not the name, so a value set by name can also be reached with this
// key, and names with equal checksums share one entry.
uint32_t TKZPropertyStore::KeyOf(const char* name) { return Crc32OfString(0xFFFFFFFFu, name); }

// ---------------------------------------------------------------------------
// Locking

bool TKZPropertyStore::HoldsExplicitly() const { return plat::TlsGetValue(holderSlot_) != nullptr; }

void TKZPropertyStore::EnterOperation() {
  lock_.Enter();
  lockDepth_.fetch_add(1, std::memory_order_relaxed);
}

void TKZPropertyStore::LeaveOperation() {
  // Counted down before the lock is left, so the count changes only while this thread is inside
  // the lock.
  lockDepth_.fetch_sub(1, std::memory_order_relaxed);
  lock_.Leave();
}

// The thread's slot holds its nesting depth, stored as a pointer-sized number. After two calls it
// is 2, and one Unlock brings it to 1, so operations on this thread still skip the lock until the
// second Unlock.
void TKZPropertyStore::Lock() {
  EnterOperation();
  const auto depth = reinterpret_cast<uintptr_t>(plat::TlsGetValue(holderSlot_));
  plat::TlsSetValue(holderSlot_, reinterpret_cast<void*>(depth + 1));
}

void TKZPropertyStore::Unlock() {
  if (holderSlot_ >= 0) {
    const auto depth = reinterpret_cast<uintptr_t>(plat::TlsGetValue(holderSlot_));
    // With a slot, an Unlock without a matching Lock on this thread changes nothing.
    if (depth == 0) return;  // this thread does not hold the lock
    plat::TlsSetValue(holderSlot_, reinterpret_cast<void*>(depth - 1));
  }
  LeaveOperation();
}

// ---------------------------------------------------------------------------
// Entries

int32_t TKZPropertyStore::LowerBound(uint32_t key) const {
  int32_t lo = 0;
  int32_t hi = count_;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (entries_[mid].key < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

TKZStoreValue* TKZPropertyStore::Find(uint32_t key) {
  const int32_t i = LowerBound(key);
  // LowerBound may return count_, so the range test must come before the entry is read. The
  // pointer is good only until the next insert, which may move the array or shift its entries.
  return i < count_ && entries_[i].key == key ? &entries_[i].value : nullptr;
}

// Null only when the array cannot grow. Callers must hold the lock while they use the result.
TKZStoreValue* TKZPropertyStore::FindOrCreate(uint32_t key) {
  const int32_t i = LowerBound(key);
  if (i < count_ && entries_[i].key == key) return &entries_[i].value;
  if (count_ == capacity_) {
    const int32_t capacity = TEGrowCapacity(capacity_);
    TEHeapScopeGuard scope(heap_);
    void* grown = ThreadHeapRealloc(entries_, sizeof(Entry) * static_cast<size_t>(capacity));
    // entries_ and capacity_ change only after the larger array is there, so a failed growth
    // leaves the existing entries usable.
    if (!grown) return nullptr;
    entries_ = static_cast<Entry*>(grown);
    capacity_ = capacity;
  }
  // Opens a gap at the sorted position: inserting 30 into 10, 20, 40 gives i = 2 and moves one
  // entry. Entries are moved as raw bytes here and by the reallocation, so their fields must bear
  // that without constructors running.
  std::memmove(static_cast<void*>(entries_ + i + 1), entries_ + i, sizeof(Entry) * static_cast<size_t>(count_ - i));
  // The gap still holds the bytes of the entry that moved up, block pointer included. Overwriting
  // it with a fresh value keeps that block with a single owner.
  entries_[i] = Entry{key, TKZStoreValue{}};
  ++count_;
  return &entries_[i].value;
}

// second is reset only along with a block. Without one it may be the upper half of a 64-bit value
// and is left as it is.
void TKZPropertyStore::FreeBlock(TKZStoreValue* value) {
  if (value->block) {
    TEHeapScopeGuard scope(heap_);
    ThreadHeapFree(value->block);
    value->block = nullptr;
    value->second = 0;
  }
}

uint8_t* TKZPropertyStore::AllocBlock(uint32_t length) {
  TEHeapScopeGuard scope(heap_);
  return static_cast<uint8_t*>(ThreadHeapAlloc(length));
}

// The target's block is freed before the source is read, so the two must be different values. The
// copy gets a block of its own from this store's heap, and the stores never share one.
void TKZPropertyStore::AssignValue(TKZStoreValue* target, const TKZStoreValue& source) {
  FreeBlock(target);
  target->first = source.first;
  target->second = source.second;
  target->type = source.type;
  if (source.block && source.second > 0) {
    target->block = AllocBlock(source.second);
    if (target->block)
      std::memcpy(target->block, source.block, source.second);
    else
      target->second = 0;  // out of memory: an empty block rather than a dangling length
  }
}

void TKZPropertyStore::Clear() {
  OperationLock guard(*this);
  for (int32_t i = 0; i < count_; ++i) FreeBlock(&entries_[i].value);
  // The array and its capacity stay for later inserts; declared types are gone with the entries.
  count_ = 0;
}

void TKZPropertyStore::Declare(uint32_t key, int32_t type) {
  OperationLock guard(*this);
  TKZStoreValue* value = FindOrCreate(key);
  if (!value) return;
  // Declaring an existing key again discards its value, so its block has to be freed before the
  // entry is overwritten.
  FreeBlock(value);
  *value = TKZStoreValue{};
  value->type = type;
}

int32_t TKZPropertyStore::GetCount() {
  OperationLock guard(*this);
  return count_;
}

// Uses Find, so asking for the type of an absent key adds no entry, unlike the typed getters.
int32_t TKZPropertyStore::GetType(uint32_t key) {
  OperationLock guard(*this);
  const TKZStoreValue* value = Find(key);
  return value ? value->type : -1;
}

// ---------------------------------------------------------------------------
// Typed access

void TKZPropertyStore::SetInt(int32_t value, uint32_t key) {
  OperationLock guard(*this);
  // The type is not touched: a value set under a key that was never declared can be read back, but
  // WriteToStream writes only its key and type.
  if (TKZStoreValue* v = FindOrCreate(key)) v->first = static_cast<uint32_t>(value);
}

int32_t TKZPropertyStore::GetInt(uint32_t key) {
  OperationLock guard(*this);
  // Reading an absent key adds an entry with a default value, so a getter can raise the count and
  // move other entries.
  const TKZStoreValue* v = FindOrCreate(key);
  return v ? static_cast<int32_t>(v->first) : 0;
}

void TKZPropertyStore::SetFloat(float value, uint32_t key) {
  uint32_t bits;
  // The float's bit pattern is kept in the integer word, not a converted number: 1.0f is stored as
  // 0x3F800000.
  std::memcpy(&bits, &value, sizeof bits);
  OperationLock guard(*this);
  if (TKZStoreValue* v = FindOrCreate(key)) v->first = bits;
}

float TKZPropertyStore::GetFloat(uint32_t key) {
  OperationLock guard(*this);
  const TKZStoreValue* v = FindOrCreate(key);
  const uint32_t bits = v ? v->first : 0;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void TKZPropertyStore::SetBool(bool value, uint32_t key) {
  OperationLock guard(*this);
  // Only the low byte is the bool; the upper 24 bits keep what they held. GetBool, Equals and
  // WriteToStream likewise look at the low byte alone.
  if (TKZStoreValue* v = FindOrCreate(key)) v->first = (v->first & ~0xFFu) | (value ? 1u : 0u);
}

bool TKZPropertyStore::GetBool(uint32_t key) {
  OperationLock guard(*this);
  const TKZStoreValue* v = FindOrCreate(key);
  return v && (v->first & 0xFFu) != 0;
}

void TKZPropertyStore::Set64(uint64_t value, uint32_t key) {
  OperationLock guard(*this);
  TKZStoreValue* v = FindOrCreate(key);
  if (!v) return;
  // second doubles as the block length, so a block must go before the upper half is stored there.
  // The value 0x0000000100000002 gives first = 2 and second = 1.
  FreeBlock(v);
  v->first = static_cast<uint32_t>(value);
  v->second = static_cast<uint32_t>(value >> 32);
}

uint64_t TKZPropertyStore::Get64(uint32_t key) {
  OperationLock guard(*this);
  const TKZStoreValue* v = FindOrCreate(key);
  return v ? (static_cast<uint64_t>(v->second) << 32) | v->first : 0;
}

void TKZPropertyStore::SetData(const void* data, int32_t length, uint32_t key) {
  OperationLock guard(*this);
  TKZStoreValue* v = FindOrCreate(key);
  if (!v) return;
  const uint32_t n = length > 0 && data ? static_cast<uint32_t>(length) : 0;
  // A block of the same length is overwritten in place; any other length gets a new block. If that
  // allocation fails, the old data is already gone and the entry is left empty.
  if (!v->block || v->second != n) {
    FreeBlock(v);
    v->second = 0;
    if (n > 0) {
      v->block = AllocBlock(n);
      if (!v->block) return;
    }
  }
  v->second = n;
  if (n > 0) std::memcpy(v->block, data, n);
}

// size goes in as the buffer's capacity and comes out as the bytes copied, the smaller of capacity
// and stored length. A null buffer or an absent block gives 0.
void TKZPropertyStore::GetData(void* buffer, int32_t* size, uint32_t key) {
  if (!size) return;
  OperationLock guard(*this);
  const TKZStoreValue* v = FindOrCreate(key);
  const uint32_t stored = v && v->block ? v->second : 0;
  uint32_t n = *size > 0 ? static_cast<uint32_t>(*size) : 0;
  if (n > stored) n = stored;
  if (!buffer) n = 0;
  if (n > 0) std::memcpy(buffer, v->block, n);
  *size = static_cast<int32_t>(n);
}

uint32_t TKZPropertyStore::GetLength(uint32_t key) {
  OperationLock guard(*this);
  const TKZStoreValue* v = FindOrCreate(key);
  return v ? v->second : 0;
}

void TKZPropertyStore::SetStringByName(const char* name, const char* text) {
  const size_t length = text ? std::strlen(text) : 0;
  const uint32_t key = KeyOf(name);
  // Null and empty texts are stored as no block at all. Otherwise the ending zero is stored too,
  // so "abc" takes 4 bytes; the upper limit keeps length + 1 within int32_t.
  if (length == 0 || length >= static_cast<size_t>(INT32_MAX))
    SetData(nullptr, 0, key);
  else
    SetData(text, static_cast<int32_t>(length + 1), key);
}

void TKZPropertyStore::GetString(uint32_t key, TEString& out) {
  // At most 255 bytes, so that the buffer always keeps room for the zero: a
  // longer stored text comes back cut, never unterminated.
  char buffer[256];
  int32_t size = static_cast<int32_t>(sizeof buffer) - 1;
  GetData(buffer, &size, key);
  if (size > 0) {
    // A stored "abc" arrives as 4 bytes with its own zero, and this one lands behind it at index
    // 4. For a 300-character text it lands at index 255 and ends the cut text.
    buffer[size] = 0;
    out.Assign(buffer);
  } else {
    out.Clear();
  }
}

// ---------------------------------------------------------------------------
// Comparing and copying

bool TKZPropertyStore::Equals(const TKZStoreValue* a, const TKZStoreValue* b) {
  if (!a || !b || a->type != b->type) return false;
  switch (a->type) {
    case kTypeInt:
      return a->first == b->first;
    case kType64:
      return a->first == b->first && a->second == b->second;
    case kTypeFloat: {
      float x;
      float y;
      std::memcpy(&x, &a->first, sizeof x);
      std::memcpy(&y, &b->first, sizeof y);
      // Compared as numbers, not bits: 0.0 equals -0.0, and a NaN differs even from itself, so
      // CopyEntry copies a NaN again each time and reports a change.
      return x == y;
    }
    case kTypeBool:
      return (a->first & 0xFFu) == (b->first & 0xFFu);
    case kTypeData: {
      const uint32_t na = a->block ? a->second : 0;
      const uint32_t nb = b->block ? b->second : 0;
      return na == nb && (na == 0 || std::memcmp(a->block, b->block, na) == 0);
    }
    default:
      return false;
  }
}

bool TKZPropertyStore::EqualsByName(const char* name, TKZPropertyStore& a, TKZPropertyStore& b) {
  const uint32_t key = KeyOf(name);
  OperationLock lockB(b);
  OperationLock lockA(a);
  // Find adds nothing, so comparing leaves both stores as they were. A key absent from either
  // store, or from both, gives false.
  return Equals(a.Find(key), b.Find(key));
}

// True only when the destination's value was replaced. The type is copied with the value, so the
// destination need not have declared the key.
bool TKZPropertyStore::CopyEntry(TKZPropertyStore& destination, TKZPropertyStore& source, uint32_t key) {
  if (&destination == &source) return false;  // a value is never copied onto itself
  OperationLock lockSource(source);
  OperationLock lockDestination(destination);
  const TKZStoreValue* from = source.Find(key);
  if (!from) return false;
  TKZStoreValue* to = destination.FindOrCreate(key);
  if (!to || Equals(to, from)) return false;
  destination.AssignValue(to, *from);
  return true;
}

bool TKZPropertyStore::CopyAll(TKZPropertyStore& source, TKZPropertyStore& destination) {
  if (&destination == &source) return false;
  // Both locks are held for the whole loop, so no other thread can shift the source's entries
  // between steps. The locks CopyEntry asks for are then found to be held already. Keys that only
  // the destination has are kept.
  source.Lock();
  destination.Lock();
  bool changed = false;
  for (int32_t i = 0; i < source.count_; ++i)
    if (CopyEntry(destination, source, source.entries_[i].key)) changed = true;
  destination.Unlock();
  source.Unlock();
  return changed;
}

// ---------------------------------------------------------------------------
// Serialised form

namespace {

bool KZPropertyStoreWriteWord(TEStream* stream, uint32_t word) {
  uint8_t bytes[4];
  // The byte order is fixed as little-endian, so the stream does not depend on the machine:
  // 0x01020304 is written as 04 03 02 01.
  StoreLE32(bytes, word);
  return stream->Write(bytes, 4) == 4;
}

bool KZPropertyStoreReadWord(TEStream* stream, uint32_t* word) {
  uint8_t bytes[4];
  if (stream->Read(bytes, 4) != 4) return false;
  *word = LoadLE32(bytes);
  return true;
}

}  // namespace

// Writes the count, then per entry its key, its type and a value whose size follows from the type.
// A store with a single bool takes 4 + 4 + 4 + 1 = 13 bytes. ReadFromStream must be changed in
// step with this layout.
HRESULT TKZPropertyStore::WriteToStream(TEStream* stream) {
  if (!stream) return E_FAIL;
  OperationLock guard(*this);
  bool ok = KZPropertyStoreWriteWord(stream, static_cast<uint32_t>(count_));
  for (int32_t i = 0; ok && i < count_; ++i) {
    const TKZStoreValue& v = entries_[i].value;
    ok = KZPropertyStoreWriteWord(stream, entries_[i].key) && KZPropertyStoreWriteWord(stream, static_cast<uint32_t>(v.type));
    if (!ok) break;
    switch (v.type) {
      case kTypeInt:
      case kTypeFloat:
        ok = KZPropertyStoreWriteWord(stream, v.first);
        break;
      case kType64:
        ok = KZPropertyStoreWriteWord(stream, v.first) && KZPropertyStoreWriteWord(stream, v.second);
        break;
      case kTypeBool: {
        const uint8_t byte = static_cast<uint8_t>(v.first & 0xFFu);
        ok = stream->Write(&byte, 1) == 1;
        break;
      }
      case kTypeData: {
        const uint32_t n = v.block ? v.second : 0;
        ok = KZPropertyStoreWriteWord(stream, n) && (n == 0 || stream->Write(v.block, static_cast<int32_t>(n)) ==
                                                    static_cast<int32_t>(n));
        break;
      }
      default:
        break;
    }
  }
  return ok ? S_OK : E_FAIL;
}

// Merges into the existing entries instead of clearing them first. On a failure, the entries read
// before it have already been applied.
HRESULT TKZPropertyStore::ReadFromStream(TEStream* stream) {
  if (!stream) return E_FAIL;
  OperationLock guard(*this);
  uint32_t count = 0;
  if (!KZPropertyStoreReadWord(stream, &count)) return E_FAIL;
  // Every entry takes at least 8 bytes, so the loop ends at the stream's end
  // whatever the count claims.
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t key = 0;
    uint32_t typeWord = 0;
    if (!KZPropertyStoreReadWord(stream, &key) || !KZPropertyStoreReadWord(stream, &typeWord)) return E_FAIL;
    TKZStoreValue read;
    read.type = static_cast<int32_t>(typeWord);
    switch (read.type) {
      case kTypeInt:
      case kTypeFloat:
        if (!KZPropertyStoreReadWord(stream, &read.first)) return E_FAIL;
        break;
      case kType64:
        if (!KZPropertyStoreReadWord(stream, &read.first) || !KZPropertyStoreReadWord(stream, &read.second)) return E_FAIL;
        break;
      case kTypeBool: {
        uint8_t byte = 0;
        if (stream->Read(&byte, 1) != 1) return E_FAIL;
        read.first = byte;
        break;
      }
      case kTypeData: {
        uint32_t length = 0;
        if (!KZPropertyStoreReadWord(stream, &length)) return E_FAIL;
        if (length > kMaxReadBlockLength) return E_FAIL;
        const int32_t size = stream->GetSize();
        const int32_t position = stream->GetPosition();
        // Tested before allocating, so a damaged length cannot claim more than is left: with size
        // 100 and position 90, a length of 11 fails. A negative size or position skips this test,
        // and the short read below catches the shortage instead.
        if (size >= 0 && position >= 0 && (position > size || length > static_cast<uint32_t>(size - position)))
          return E_FAIL;  // the rest of the stream cannot hold the block
        if (length > 0) {
          read.block = AllocBlock(length);
          if (!read.block) return E_FAIL;
          read.second = length;
          if (stream->Read(read.block, static_cast<int32_t>(length)) != static_cast<int32_t>(length)) {
            FreeBlock(&read);
            return E_FAIL;
          }
        }
        break;
      }
      default:
        break;  // undeclared and unknown types carry no value
    }
    TKZStoreValue* target = Find(key);
    // Only a key already present with the same type takes the value, so keys must be declared
    // before reading. Other entries are still read in full, to keep the stream in step, and then
    // dropped.
    if (target && target->type == read.type && read.type >= kTypeInt && read.type <= kTypeData) {
      FreeBlock(target);
      *target = read;  // takes the block over
    } else {
      // Nobody took the block over, so it is freed here.
      FreeBlock(&read);
    }
  }
  return S_OK;
}
