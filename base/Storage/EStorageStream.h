// Storage streams: the writers and readers of the tagged object archive.
//
// An archive is a tree of chunks. Each chunk is a directory of {property id,
// offset} entries followed by the values it names; readers find values by id,
// so missing values take the caller's default and unknown values are never
// looked at. Every class archives its saved fields with one routine
// (TEObject::SerializeFields / Serialize) that calls the operations below with
// a reference to each field: a writer takes the value out of the field, a
// reader puts the value into it.
//
// TEStorageStream is the virtual interface; TEWriteStorageStream writes,
// TEReadStorageStream reads and TEReadSwapStorageStream reads archives whose
// root holds the byte-swap flag. Other stream kinds (network streams) derive
// from the interface and may override any operation, the alias forms
// included.
//
// Readers never trust the data: every directory size, offset, length and count
// is bounded by the bytes the source holds, nesting is limited, and the total
// work is limited by the size of the source. A value that fails these checks
// reads as absent and marks the stream failed (GetError() == E_FAIL).
//
// A storage stream belongs to one thread from creation to destruction; its
// arrays come from that thread's heap.
#pragma once
#include <cstdint>

#include "base/Memory/EHeap.h"
#include "base/System/ETypes.h"

class TEObject;
class TEObjectList;
class TERef;
class TEStream;
class TEString;
class TEStrings;
struct TEVector2;
struct TEVector3;
struct TEQuaternion;

// Read defaults that the document being read supplies (a map or pack reader
// may carry one), by name.
class TEStorageDefaults {
 public:
  virtual ~TEStorageDefaults() = default;
  // False when the document has no default of that name.
  virtual bool GetIntDefault(const char* name, int32_t* out) = 0;
};

// Mode bits.
constexpr uint32_t kStorageModeRead = 1;
constexpr uint32_t kStorageModeWrite = 2;

// Root-chunk property id of the byte-swap flag.
constexpr int32_t kByteSwapFlagId = 5555;

// Deepest nesting of chunks, one rule for writers and readers: the root chunk
// lies at depth 0 and no chunk opens deeper than kMaxStorageChunkDepth.
//
// A writer refuses a value whose chunk would lie deeper (which also stops
// objects that hold themselves). A reader refuses the same values, and also,
// at the deepest level, every embedded object, list or explicit chunk it is
// asked to fill, present or not: writing that object again opens the chunk
// whatever the data held. Either refusal marks the reader failed; the second
// also drops the innermost object being read (its reference stays null), so
// that whatever a reader hands out can be written again.
constexpr int32_t kMaxStorageChunkDepth = 256;
// Whether a nested chunk may open inside a chunk at this depth.
inline bool CanOpenStorageChunk(int32_t depth) { return depth < kMaxStorageChunkDepth; }

// The {id, offset} entries of every open chunk (a nested chunk's entries follow
// its parent's) and the stack of enclosing chunks.
struct TEStorageChunkEntry {
  int32_t id;
  int32_t offset;  // from the first byte of the chunk's data
};

struct TEStorageChunkState {
  int32_t first;
  int32_t cursor;
  int32_t highestId;
};

class TEStorageChunkDirectory {
 public:
  TEStorageChunkDirectory() = default;
  ~TEStorageChunkDirectory() { Release(); }
  TEStorageChunkDirectory(const TEStorageChunkDirectory&) = delete;
  TEStorageChunkDirectory& operator=(const TEStorageChunkDirectory&) = delete;

  // Appends the entry and raises the highest id. False when the array cannot grow.
  bool AddEntry(int32_t id, int32_t offset) {
    if (count_ == capacity_ && !ReserveMore(1)) return false;
    AppendReserved(id, offset);
    return true;
  }
  // Appends an entry into room made by ReserveMore.
  void AppendReserved(int32_t id, int32_t offset) {
    entries_[count_++] = {id, offset};
    if (id > highestId_) highestId_ = id;
  }
  // The offset filed under id in the current chunk; false when absent. Follows
  // the cursor: values looked up in their filing order cost one comparison
  // each, and so does an id in an empty chunk or above the chunk's highest.
  // Entries are filed sorted by id, equal ids in their filing order
  // (readers sort directories filed out of order): other lookups search by
  // halves.
  bool FindEntry(int32_t id, int32_t* offset) {
    if (cursor_ >= first_ && cursor_ < count_ && entries_[cursor_].id == id) {
      *offset = entries_[cursor_++].offset;
      return true;
    }
    if (id > highestId_ || first_ >= count_) return false;
    return SearchEntry(id, offset);
  }
  // As FindEntry, without moving the cursor.
  bool PeekEntry(int32_t id, int32_t* offset) const;
  // Whether the current chunk holds id (no cursor movement).
  bool ContainsId(int32_t id) const;
  // Opens a nested chunk (its entries start at the current count). False when
  // the stack cannot grow.
  bool Enter() {
    if (stackCount_ == stackCapacity_ && !GrowStack()) return false;
    stack_[stackCount_++] = {first_, cursor_, highestId_};
    first_ = count_;
    cursor_ = count_;
    highestId_ = 0;
    return true;
  }
  // Closes the current chunk, dropping its entries. Nothing at the root.
  void Leave() {
    if (stackCount_ == 0) return;
    count_ = first_;
    const TEStorageChunkState& state = stack_[--stackCount_];
    first_ = state.first;
    cursor_ = state.cursor;
    highestId_ = state.highestId;
  }
  // Frees both arrays.
  void Release();

  int32_t GetFirst() const { return first_; }
  int32_t GetCount() const { return count_; }
  int32_t GetEntryCountOfChunk() const { return count_ - first_; }
  int32_t GetHighestId() const { return highestId_; }
  int32_t GetDepth() const { return stackCount_; }
  const TEStorageChunkEntry* GetEntries() const { return entries_; }
  // The entries of the current chunk from index `index` on, to be reordered
  // in place (a reader sorting a directory it filed out of order).
  TEStorageChunkEntry* GetEntriesFrom(int32_t index) { return entries_ + index; }
  // Drops the current chunk's entries from `count` on (a reader undoing a
  // directory it could not read completely).
  void TruncateTo(int32_t count) {
    if (count >= first_ && count < count_) count_ = count;
  }
  // Makes room for n more entries; false when n is too large or the array
  // cannot grow.
  bool ReserveMore(int32_t n) { return (n >= 0 && n <= capacity_ - count_) || GrowEntries(n); }

 private:
  // FindEntry past its commonest answers.
  bool SearchEntry(int32_t id, int32_t* offset);
  bool GrowEntries(int32_t n);
  bool GrowStack();

  int32_t first_ = 0;
  int32_t cursor_ = 0;
  int32_t highestId_ = 0;
  TEStorageChunkState* stack_ = nullptr;
  int32_t stackCount_ = 0;
  int32_t stackCapacity_ = 0;
  TEStorageChunkEntry* entries_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

class TEStorageStream {
 public:
  TEStorageStream() = default;
  TEStorageStream(const TEStorageStream&) = delete;
  TEStorageStream& operator=(const TEStorageStream&) = delete;
  // A writer completes the archive here.
  virtual ~TEStorageStream();

  // Null when the heap has no room: `new` then gives null, constructing nothing.
  static void* operator new(size_t size) noexcept { return ThreadHeapAlloc(size); }
  static void operator delete(void* block) { ThreadHeapFree(block); }

  // --- Nested chunks ---------------------------------------------------------
  // Opens an explicit nested chunk filed under id: 0, or E_FAIL (nothing
  // opened; do not call EndChunk then).
  virtual HRESULT BeginChunk(TEObject* context, int32_t id) = 0;
  // Closes the chunk of the matching successful BeginChunk (pass the same id).
  // E_FAIL when no explicit chunk is open.
  virtual HRESULT EndChunk(int32_t id) = 0;
  // The list's non-null items, each with its class id, in one nested chunk.
  // Reading appends the objects found to the list (which is expected empty).
  virtual void SerializeObjectList(TEObjectList* list, TEObject* context, int32_t id) = 0;
  // One object held by a counted reference, with its class id. Reading
  // releases what the reference held and re-creates the object through the
  // class registry (only registered class ids).
  virtual void SerializeObject(TERef& field, TEObject* context, int32_t id) = 0;
  // As SerializeObjectList / SerializeObject, but a reader creates only objects
  // whose class derives from baseClassId (IsClassDerivedFrom); others are
  // skipped like unregistered ones.
  virtual void SerializeObjectListOfKind(TEObjectList* list, uint32_t baseClassId, TEObject* context,
                                         int32_t id) = 0;
  virtual void SerializeObjectOfKind(TERef& field, uint32_t baseClassId, TEObject* context, int32_t id) = 0;
  // An existing object's own values, no class id. Null: nothing.
  virtual void SerializeEmbedded(TEObject* object, TEObject* context, int32_t id) = 0;
  // The existing non-null items of the list as embedded objects under their
  // indices.
  virtual void SerializeEmbeddedList(TEObjectList* list, TEObject* context, int32_t id) = 0;

  // --- Plain values ----------------------------------------------------------
  // An enumeration of width 1, 2 or 4 bytes, stored as 4 bytes (also when 0).
  virtual void SerializeEnum(void* field, int32_t width, int32_t id) = 0;
  virtual void SerializeEnumDefault(void* field, int32_t width, uint32_t defaultValue, int32_t id) = 0;
  virtual void SerializeByte(uint8_t& field, int32_t id) = 0;
  virtual void SerializeByteDefault(uint8_t& field, uint8_t defaultValue, int32_t id) = 0;
  // Low 32-bit word first.
  virtual void Serialize8Bytes(uint64_t& field, int32_t id) = 0;
  virtual void Serialize8BytesDefault(uint64_t& field, uint32_t defaultLow, uint32_t defaultHigh, int32_t id) = 0;
  virtual void SerializeInt(int32_t& field, int32_t id) = 0;
  virtual void SerializeIntDefault(int32_t& field, int32_t defaultValue, int32_t id) = 0;
  virtual void SerializeUInt(uint32_t& field, int32_t id) = 0;
  virtual void SerializeUIntDefault(uint32_t& field, uint32_t defaultValue, int32_t id) = 0;
  virtual void SerializeFloat(float& field, int32_t id) = 0;
  virtual void SerializeVector3(TEVector3& field, int32_t id) = 0;
  virtual void SerializeVector3Default(TEVector3& field, const TEVector3* defaultValue, int32_t id) = 0;
  virtual void SerializeVector2(TEVector2& field, int32_t id) = 0;
  virtual void SerializeVector2Default(TEVector2& field, const TEVector2* defaultValue, int32_t id) = 0;
  // Left out when it is the identity (0, 0, 0, 1), which an absent id gives.
  virtual void SerializeQuat(TEQuaternion& field, int32_t id) = 0;
  virtual void SerializeFloatDefault(float& field, float defaultValue, int32_t id) = 0;
  // One byte; a reader stores true for any non-zero byte.
  virtual void SerializeBool(bool& field, int32_t id) = 0;
  virtual void SerializeChar(char& field, int32_t id) = 0;
  virtual void SerializeBoolDefault(bool& field, bool defaultValue, int32_t id) = 0;
  // Exactly length raw bytes (the length is not stored). An absent id leaves
  // the destination alone. The byte-swapping reader converts the bytes with
  // the layout string (base/EByteOrder.h) when one is given.
  virtual void SerializeBytes(void* data, int32_t length, int32_t id, const char* layout = nullptr) = 0;
  // The whole content of a stream with its length. Writer: 0, or E_FAIL when
  // the source fell short. Reader: the result of loading the bytes into the
  // stream at its position; -1 for an absent id (stream untouched); E_FAIL
  // for a damaged value.
  virtual HRESULT SerializeBlock(TEStream* field, int32_t id) = 0;
  // An absent id empties the string and frees its buffer.
  virtual void SerializeString(TEString& field, int32_t id) = 0;
  // Texts only (values are not archived). An absent id empties the list.
  virtual void SerializeStringList(TEStrings& field, int32_t id) = 0;

  // --- Mode ------------------------------------------------------------------
  virtual uint32_t GetMode() const { return mode_; }
  // (mode AND mask) == value.
  virtual bool TestMode(uint32_t mask, uint32_t value) const { return (mode_ & mask) == value; }
  // (mode AND bits) == bits.
  virtual bool HasMode(uint32_t bits) const { return (mode_ & bits) == bits; }
  virtual bool IsByteSwapped() const { return false; }

  // --- Alias entry points (client commands file camera vectors, directions
  // and the like through them; the bounds are not used here) -----------------
  virtual void SerializeVector3Alias(TEVector3& field, int32_t id);
  virtual void SerializeVector2Alias(TEVector2& field, int32_t id);
  virtual void SerializeFloatAlias(float& field, int32_t id);
  virtual void SerializeFloatAlias2(float& field, int32_t id);
  virtual void SerializeVector3InRange(TEVector3& field, float lower, float upper, int32_t id);
  virtual void SerializeIntAlias(int32_t& field, int32_t id);
  virtual void SerializeIntInRange(int32_t& field, int32_t lower, int32_t upper, int32_t id);

  // Writer: id is already filed in the current chunk. Readers: the current
  // chunk holds id.
  virtual bool HasValue(int32_t id) = 0;

  // Readers: the bytes from the value filed under id to the end of the source
  // (0 when the id is absent); writers: 0x7FFFFFFF. A class that reads a
  // length or count before the data bounds it by this before it allocates.
  virtual int32_t GetAvailableBytes(int32_t id);

  // S_OK, or E_FAIL once the stream met damaged data (readers), a refused
  // property id or an allocation or transfer that failed (writer).
  HRESULT GetError() const { return error_; }
  bool HasFailed() const { return error_ != S_OK; }
  TEStream* GetStream() const { return stream_; }
  // For classes that find archived values inconsistent with each other.
  void SetFailed() { error_ = E_FAIL; }

  // The context object handed to the values of the current chunk; null at the
  // root. Nested operations set it to their context argument for the duration
  // of the nested chunk.
  TEObject* context = nullptr;

  // The document's read defaults; null when the stream has none.
  TEStorageDefaults* GetDefaultProvider() const { return defaults_; }
  void SetDefaultProvider(TEStorageDefaults* provider) { defaults_ = provider; }

  // Writers: the next value filed under id is taken although the chunk holds
  // one already (a class that stores two fields under one id; readers take
  // such entries in written order). Readers ignore it.
  void AllowRepeatedId(int32_t id) { repeatedId_ = id; }

 protected:
  void Fail() { error_ = E_FAIL; }

  int32_t repeatedId_ = -1;

  TEStorageDefaults* defaults_ = nullptr;  // not owned

  uint32_t mode_ = 0xFFFFF;
  TEStream* stream_ = nullptr;  // not owned
  TEStorageChunkDirectory directory_;
  HRESULT error_ = S_OK;
};

// One chunk's data while it is written: a growable block from the thread heap.
// Plain data: its owner frees it.
struct TEArchiveBuffer {
  uint8_t* data = nullptr;
  int32_t size = 0;
  int32_t capacity = 0;

  // Room for n more bytes; false when the chunk would pass 2 GiB or the block
  // cannot grow.
  bool Reserve(int32_t n) { return (n >= 0 && n <= capacity - size) || Grow(n); }
  bool Grow(int32_t n);
  bool Append(const void* bytes, int32_t n);
  void Free();
};

class TEWriteStorageStream : public TEStorageStream {
 public:
  // Files byteSwapFlag under id 5555 of the root (nothing when 0; every writer
  // of the system passes 0). Nothing reaches the target before destruction.
  explicit TEWriteStorageStream(TEStream* target, uint8_t byteSwapFlag = 0);
  // Completes the archive unless Complete did.
  ~TEWriteStorageStream() override;

  // Writes the root directory, then the root data, to the target at its
  // position (two writes). Explicit chunks still open are closed first, under
  // the ids they were opened with. S_OK, or E_FAIL when the target did not
  // take every byte or the archive could not be built. Values filed
  // afterwards are refused.
  HRESULT Complete();

  HRESULT BeginChunk(TEObject* context, int32_t id) override;
  HRESULT EndChunk(int32_t id) override;
  void SerializeObjectList(TEObjectList* list, TEObject* context, int32_t id) override;
  void SerializeObject(TERef& field, TEObject* context, int32_t id) override;
  void SerializeObjectListOfKind(TEObjectList* list, uint32_t baseClassId, TEObject* context,
                                 int32_t id) override;
  void SerializeObjectOfKind(TERef& field, uint32_t baseClassId, TEObject* context, int32_t id) override;
  void SerializeEmbedded(TEObject* object, TEObject* context, int32_t id) override;
  void SerializeEmbeddedList(TEObjectList* list, TEObject* context, int32_t id) override;
  void SerializeEnum(void* field, int32_t width, int32_t id) override;
  void SerializeEnumDefault(void* field, int32_t width, uint32_t defaultValue, int32_t id) override;
  void SerializeByte(uint8_t& field, int32_t id) override;
  void SerializeByteDefault(uint8_t& field, uint8_t defaultValue, int32_t id) override;
  void Serialize8Bytes(uint64_t& field, int32_t id) override;
  void Serialize8BytesDefault(uint64_t& field, uint32_t defaultLow, uint32_t defaultHigh, int32_t id) override;
  void SerializeInt(int32_t& field, int32_t id) override;
  void SerializeIntDefault(int32_t& field, int32_t defaultValue, int32_t id) override;
  void SerializeUInt(uint32_t& field, int32_t id) override;
  void SerializeUIntDefault(uint32_t& field, uint32_t defaultValue, int32_t id) override;
  void SerializeFloat(float& field, int32_t id) override;
  void SerializeVector3(TEVector3& field, int32_t id) override;
  void SerializeVector3Default(TEVector3& field, const TEVector3* defaultValue, int32_t id) override;
  void SerializeVector2(TEVector2& field, int32_t id) override;
  void SerializeVector2Default(TEVector2& field, const TEVector2* defaultValue, int32_t id) override;
  void SerializeQuat(TEQuaternion& field, int32_t id) override;
  void SerializeFloatDefault(float& field, float defaultValue, int32_t id) override;
  void SerializeBool(bool& field, int32_t id) override;
  void SerializeChar(char& field, int32_t id) override;
  void SerializeBoolDefault(bool& field, bool defaultValue, int32_t id) override;
  void SerializeBytes(void* data, int32_t length, int32_t id, const char* layout = nullptr) override;
  HRESULT SerializeBlock(TEStream* field, int32_t id) override;
  void SerializeString(TEString& field, int32_t id) override;
  void SerializeStringList(TEStrings& field, int32_t id) override;
  bool HasValue(int32_t id) override;

 private:
  // What a nested chunk restores when it closes.
  struct NestedState {
    TEObject* context;      // of the parent chunk
    int32_t explicitCount;  // explicit chunks open before it
  };
  struct ExplicitChunk {
    NestedState saved;
    int32_t id;     // id given to BeginChunk
    int32_t depth;  // nesting depth of the chunk's own buffer
  };

  // Refuses negative ids and ids already filed in the current chunk.
  bool CheckId(int32_t id);
  // Files a value of n bytes under id.
  void Put(int32_t id, const void* bytes, int32_t n);
  void PutWord(int32_t id, uint32_t word);
  // Opens a nested chunk with an empty buffer of its own.
  bool EnterNested(TEObject* newContext, NestedState* saved);
  // Closes explicit chunks left open inside the nested chunk, then the chunk
  // itself into its parent (class id first when not 0), filed under id.
  void LeaveNested(uint32_t classId, const NestedState& saved, int32_t id);
  void WriteObject(TERef& field, TEObject* context, int32_t id);
  TEArchiveBuffer& Current() { return buffers_[depth_]; }

  // One buffer per nesting depth, reused by sibling chunks.
  TEArchiveBuffer* buffers_ = nullptr;
  int32_t bufferCount_ = 0;
  int32_t depth_ = 0;
  ExplicitChunk* explicit_ = nullptr;
  int32_t explicitCount_ = 0;
  int32_t explicitCapacity_ = 0;
  bool completed_ = false;
};

class TEReadStorageStream : public TEStorageStream {
 public:
  // Reads the root directory at the source's position. The source's position
  // afterwards is wherever the last read ended.
  explicit TEReadStorageStream(TEStream* source);
  ~TEReadStorageStream() override;

  HRESULT BeginChunk(TEObject* context, int32_t id) override;
  HRESULT EndChunk(int32_t id) override;
  void SerializeObjectList(TEObjectList* list, TEObject* context, int32_t id) override;
  void SerializeObject(TERef& field, TEObject* context, int32_t id) override;
  void SerializeObjectListOfKind(TEObjectList* list, uint32_t baseClassId, TEObject* context,
                                 int32_t id) override;
  void SerializeObjectOfKind(TERef& field, uint32_t baseClassId, TEObject* context, int32_t id) override;
  void SerializeEmbedded(TEObject* object, TEObject* context, int32_t id) override;
  void SerializeEmbeddedList(TEObjectList* list, TEObject* context, int32_t id) override;
  void SerializeEnum(void* field, int32_t width, int32_t id) override;
  void SerializeEnumDefault(void* field, int32_t width, uint32_t defaultValue, int32_t id) override;
  void SerializeByte(uint8_t& field, int32_t id) override;
  void SerializeByteDefault(uint8_t& field, uint8_t defaultValue, int32_t id) override;
  void Serialize8Bytes(uint64_t& field, int32_t id) override;
  void Serialize8BytesDefault(uint64_t& field, uint32_t defaultLow, uint32_t defaultHigh, int32_t id) override;
  void SerializeInt(int32_t& field, int32_t id) override;
  void SerializeIntDefault(int32_t& field, int32_t defaultValue, int32_t id) override;
  void SerializeUInt(uint32_t& field, int32_t id) override;
  void SerializeUIntDefault(uint32_t& field, uint32_t defaultValue, int32_t id) override;
  void SerializeFloat(float& field, int32_t id) override;
  void SerializeVector3(TEVector3& field, int32_t id) override;
  void SerializeVector3Default(TEVector3& field, const TEVector3* defaultValue, int32_t id) override;
  void SerializeVector2(TEVector2& field, int32_t id) override;
  void SerializeVector2Default(TEVector2& field, const TEVector2* defaultValue, int32_t id) override;
  void SerializeQuat(TEQuaternion& field, int32_t id) override;
  void SerializeFloatDefault(float& field, float defaultValue, int32_t id) override;
  void SerializeBool(bool& field, int32_t id) override;
  void SerializeChar(char& field, int32_t id) override;
  void SerializeBoolDefault(bool& field, bool defaultValue, int32_t id) override;
  void SerializeBytes(void* data, int32_t length, int32_t id, const char* layout = nullptr) override;
  HRESULT SerializeBlock(TEStream* field, int32_t id) override;
  void SerializeString(TEString& field, int32_t id) override;
  void SerializeStringList(TEStrings& field, int32_t id) override;
  bool HasValue(int32_t id) override;
  int32_t GetAvailableBytes(int32_t id) override;

 protected:
  // Swapping readers convert numbers after reading them.
  bool swapping_ = false;

 private:
  // What a nested chunk restores when it is left.
  struct SavedChunk {
    int32_t dataPosition;   // of the parent chunk
    TEObject* context;      // of the parent chunk
    int32_t explicitCount;  // explicit chunks open before it
  };
  struct ExplicitChunk {
    SavedChunk saved;
    int32_t depth;  // directory depth inside the chunk
  };

  // Copies n bytes at the current chunk's data + offset; false, marking the
  // stream failed, when they lie outside the source or the work limit is spent.
  bool Fetch(int32_t offset, void* out, int32_t n);
  // The n bytes at the current chunk's data + offset: in place when the source
  // is in memory, else read into scratch. Null, marking the stream failed,
  // when they lie outside the source or the work limit is spent.
  const uint8_t* Peek(int32_t offset, int32_t n, uint8_t* scratch);
  // Looks id up and peeks n bytes (n <= 16) of its value; null when absent or
  // damaged.
  const uint8_t* PeekValue(int32_t id, int32_t n, uint8_t* scratch);
  // Looks id up and fetches n bytes of its value; false when absent or damaged.
  bool FetchValue(int32_t id, void* out, int32_t n);
  // A 32-bit number in the archive's byte order.
  bool FetchWord(int32_t id, uint32_t* word);
  // Appends the entries of the directory at the absolute position to the
  // current chunk and makes the position after it the data position. False,
  // nothing appended, when the directory does not fit the source.
  bool ReadDirectory(int64_t position);
  // Enters the nested chunk whose directory starts at the absolute position.
  // False (nothing entered) when it is damaged or nesting is too deep.
  bool EnterAt(int64_t position, TEObject* newContext, SavedChunk* saved);
  // At the deepest level, refuses a nested value that writing would open
  // whether or not the data holds it: marks the stream failed and the
  // innermost object being read for dropping. True when refused.
  bool RefuseAtDepthLimit();
  // Leaves the current chunk, closing explicit chunks left open inside it.
  void LeaveTo(const SavedChunk& saved);
  void PopExplicit();
  void ReadObject(TERef& field, uint32_t baseClassId, TEObject* context, int32_t id);
  void ReadObjectList(TEObjectList* list, uint32_t baseClassId, TEObject* context, int32_t id);
  // Moves the source's position to where the last read ended.
  void SyncSource();
  // Sets the source's position to an absolute position for stream-based reads.
  bool SeekSource(int64_t position);

  const uint8_t* view_ = nullptr;  // the source's bytes when it is in memory
  int64_t size_ = 0;               // bytes of the source
  int64_t base_ = 0;               // source position of the archive's first byte
  int32_t dataPosition_ = 0;       // source position of the current chunk's data
  int64_t lastEnd_ = -1;           // where the last read ended (-1: none)
  int64_t budget_ = 0;             // bytes the reader may still fetch
  // Set by RefuseAtDepthLimit while an object is read: that object could not
  // be written again and is dropped.
  bool nestingRefused_ = false;
  ExplicitChunk* explicit_ = nullptr;
  int32_t explicitCount_ = 0;
  int32_t explicitCapacity_ = 0;
};

// Reads archives that may be byte-swapped: when the root chunk holds a
// non-zero byte under id 5555, numbers, vectors, 8-byte values, string lengths
// and string-list counts are big-endian; directories, class ids, block lengths,
// bytes and blocks are not converted. Without the flag it reads exactly like
// TEReadStorageStream.
class TEReadSwapStorageStream : public TEReadStorageStream {
 public:
  explicit TEReadSwapStorageStream(TEStream* source);
  bool IsByteSwapped() const override { return swapping_; }
  uint8_t GetByteSwapFlag() const { return byteSwapFlag_; }

 private:
  uint8_t byteSwapFlag_ = 0;
};

// Writes "Property Double Defined (ID:<id>)" to the debug log at level 1.
void ReportDuplicateProperty(int32_t id);

// The comparisons by which values are left out.
bool IsIdentityQuat(const TEQuaternion& q);
// Any component differs (a NaN component always does).
bool Vector3Differs(const TEVector3& a, const TEVector3& b);
bool IsZeroVector3(const TEVector3& v);
