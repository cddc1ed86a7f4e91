// A thread-safe dictionary of small typed values keyed by the CRC-32 of their
// names. The engine keeps one process-wide store through which the simulation,
// main, network and interface code share the state of the running game; the
// option stores keep each player's options in stores of their own and save
// them in the serialised form written here.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/System/EThread.h"
#include "base/System/ETypes.h"

class TEHeap;
class TEStream;
class TEString;

// One value: two 32-bit words and a type code. A text or data block lives in
// the store's heap; while an entry holds a block, `second` is its length.
struct TKZStoreValue {
  uint32_t first = 0;
  uint32_t second = 0;
  int32_t type = 0;
  uint8_t* block = nullptr;
};

class TKZPropertyStore {
 public:
  // Type codes.
  static constexpr int32_t kTypeUndeclared = 0;  // never equal to anything
  static constexpr int32_t kTypeInt = 1;         // first word, signed
  static constexpr int32_t kType64 = 2;          // first word low half, second high half
  static constexpr int32_t kTypeFloat = 3;       // first word, IEEE single
  static constexpr int32_t kTypeBool = 4;        // lowest byte of the first word
  static constexpr int32_t kTypeData = 5;        // block, length (texts keep their zero)

  // Longest block ReadFromStream accepts; longer lengths count as damage.
  static constexpr uint32_t kMaxReadBlockLength = 16u << 20;

  // Entries and blocks come from `heap` (null: the C runtime heap).
  explicit TKZPropertyStore(TEHeap* heap = nullptr);
  ~TKZPropertyStore();
  TKZPropertyStore(const TKZPropertyStore&) = delete;
  TKZPropertyStore& operator=(const TKZPropertyStore&) = delete;

  // Crc32OfString(0xFFFFFFFF, name): case-sensitive.
  static uint32_t KeyOf(const char* name);

  // Holds the store's lock across several operations of the calling thread;
  // other threads wait until the matching Unlock. Lock nests; an Unlock
  // without a Lock of the calling thread does nothing.
  void Lock();
  void Unlock();
  // True while any thread holds the lock (diagnostic).
  bool IsLockHeld() const { return lockDepth_.load(std::memory_order_relaxed) > 0; }

  // Set by the constructor and the destructor; owners may clear it.
  bool GetResetFlag() const { return resetFlag_; }
  void SetResetFlag(bool value) { resetFlag_ = value; }
  TEHeap* GetHeap() const { return heap_; }

  // Frees every block and removes every entry.
  void Clear();
  // Creates the entry when absent, frees its block, sets the type and zeroes
  // the value.
  void Declare(uint32_t key, int32_t type);
  void DeclareByName(const char* name, int32_t type) { Declare(KeyOf(name), type); }

  // Number of entries; the type of an entry, or -1 when the key is absent.
  // Neither creates anything.
  int32_t GetCount();
  int32_t GetType(uint32_t key);

  // Typed access reads and writes the words as the operation's type whatever
  // the entry was declared as. A key never declared is created untyped (words
  // 0), so reading it gives zeroes.
  void SetInt(int32_t value, uint32_t key);
  int32_t GetInt(uint32_t key);
  void SetIntByName(const char* name, int32_t value) { SetInt(value, KeyOf(name)); }
  // The float's bits in the first word.
  void SetFloat(float value, uint32_t key);
  float GetFloat(uint32_t key);
  // The lowest byte of the first word; the other bytes are left as they are.
  void SetBool(bool value, uint32_t key);
  bool GetBool(uint32_t key);
  void SetBoolByName(const char* name, bool value) { SetBool(value, KeyOf(name)); }
  // Low half in the first word, high half in the second. A block the entry
  // held is freed first, since the second word is its length.
  void Set64(uint64_t value, uint32_t key);
  uint64_t Get64(uint32_t key);

  // Stores a copy of `length` bytes; a block of the same length is reused, a
  // length below 1 (or null data) leaves the entry without a block and with
  // length 0.
  void SetData(const void* data, int32_t length, uint32_t key);
  // `size` becomes the smaller of itself and the stored length (0 without a
  // block); that many bytes are copied out.
  void GetData(void* buffer, int32_t* size, uint32_t key);
  // The second word: the stored length of a block.
  uint32_t GetLength(uint32_t key);
  // A non-empty text is stored with its terminating zero; an empty or null
  // text leaves the entry without a block.
  void SetStringByName(const char* name, const char* text);
  // At most 255 characters of the stored block, cut at its first zero; an
  // empty text when the key holds no block.
  void GetString(uint32_t key, TEString& out);

  // False when either is missing or the types differ; per type: int first
  // words, 64-bit both words, float as floats, bool lowest bytes, data equal
  // lengths and bytes (two empty blocks are equal); undeclared never.
  static bool Equals(const TKZStoreValue* a, const TKZStoreValue* b);
  // Locks b, then a; compares the entries of the name without creating them.
  static bool EqualsByName(const char* name, TKZPropertyStore& a, TKZPropertyStore& b);
  // Locks source, then destination. When the destination's value differs from
  // the source's it takes a copy (type, words, a block duplicated into the
  // destination's heap); true when it copied. A key the source lacks copies
  // nothing.
  static bool CopyEntry(TKZPropertyStore& destination, TKZPropertyStore& source, uint32_t key);
  // CopyEntry for every key of the source in key order, both stores locked
  // throughout (source first); true when any entry changed.
  static bool CopyAll(TKZPropertyStore& source, TKZPropertyStore& destination);

  // Serialised form, little-endian: entry count, then per entry in ascending
  // key order the key, the type code and the value (int and float 4 bytes,
  // 64-bit 8 bytes low word first, bool 1 byte, data a 4-byte length and the
  // bytes, other types nothing). S_OK, or E_FAIL when a write fell short.
  HRESULT WriteToStream(TEStream* stream);
  // Reads the serialised form. A value is applied only when the key already
  // exists with the same declared type (1-5); other entries are read and
  // dropped. E_FAIL at the first short read, or at a block length that the
  // rest of the stream cannot hold or that passes kMaxReadBlockLength; the
  // entries applied before it stay applied.
  HRESULT ReadFromStream(TEStream* stream);

 private:
  struct Entry {
    uint32_t key;
    TKZStoreValue value;
  };
  class OperationLock;

  // Binary search; index of the key or of the first larger key.
  int32_t LowerBound(uint32_t key) const;
  TKZStoreValue* Find(uint32_t key);
  // Finds or creates (untyped, zero) the entry; null when it cannot grow.
  TKZStoreValue* FindOrCreate(uint32_t key);
  // Frees the block of a value (in this store's heap scope) and zeroes its
  // length.
  void FreeBlock(TKZStoreValue* value);
  // A new block of `length` bytes from this store's heap; null on failure.
  uint8_t* AllocBlock(uint32_t length);
  // Replaces `target` by a copy of `source`, duplicating its block.
  void AssignValue(TKZStoreValue* target, const TKZStoreValue& source);
  void EnterOperation();
  void LeaveOperation();
  bool HoldsExplicitly() const;

  Entry* entries_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  TECriticalSection lock_;
  std::atomic<int32_t> lockDepth_{0};
  bool resetFlag_ = true;
  int holderSlot_ = -1;  // per thread: the depth of that thread's explicit Lock calls
  TEHeap* heap_ = nullptr;
};
