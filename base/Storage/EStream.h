// Byte streams: the abstract TEStream, a file stream, a growable memory stream
// and a read stream over a block the caller owns.
//
// Positions, sizes and counts are signed 32-bit. Streams are not TEObjects and
// have no reference count; each belongs to one thread at a time. Heap-allocated
// streams and every temporary block come from the calling thread's heap.
#pragma once
#include <cstdint>

#include "base/Memory/EHeap.h"
#include "base/System/ETypes.h"

class TECompressor;

class TEStream {
 public:
  // Seek origins.
  static constexpr int32_t kSeekBegin = 0;
  static constexpr int32_t kSeekCurrent = 1;
  static constexpr int32_t kSeekEnd = 2;

  TEStream() = default;
  TEStream(const TEStream&) = delete;
  TEStream& operator=(const TEStream&) = delete;
  virtual ~TEStream() = default;

  // Null when the heap has no room: `new` then gives null, constructing nothing.
  static void* operator new(size_t size) noexcept { return ThreadHeapAlloc(size); }
  static void operator delete(void* block) { ThreadHeapFree(block); }

  // Bytes transferred; the failure value depends on the stream kind.
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  // Copies count bytes from the source's current position into this stream.
  // 0, or E_FAIL for a null source or a transfer that fell short.
  virtual HRESULT ReadFromStream(TEStream* source, int32_t count) = 0;
  // Copies count bytes from this stream's current position into the target.
  // 0; a null target gives E_FAIL (file stream) or -1 (memory streams).
  virtual HRESULT WriteToStream(TEStream* target, int32_t count) = 0;
  // Returns the new position (-1 when the file stream fails).
  virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
  virtual int32_t GetSize() = 0;
  virtual int32_t GetPosition() = 0;
  // Seek(position, kSeekBegin).
  virtual void SetPosition(int32_t position);
  // Writes the whole content into the target, keeping this stream's position.
  // The bytes written; -1 for a null target.
  virtual int32_t SaveStream(TEStream* target);
  // Replaces the content by the rest of the source (its GetSize bytes from its
  // current position), written from position 0. The byte count; -1 for a null
  // source.
  virtual int32_t LoadStream(TEStream* source);
  // True when the content was made in memory rather than read from a file.
  virtual bool IsMemoryOrigin() = 0;
};

// A file of the engine's file system (platform/File.h), 32-bit positions.
class TEFileStream : public TEStream {
 public:
  // Open modes.
  static constexpr int32_t kModeCreate = 0;     // read/write, create or truncate, no sharing
  static constexpr int32_t kModeRead = 1;       // read an existing file
  static constexpr int32_t kModeWrite = 2;      // write an existing file
  static constexpr int32_t kModeReadWrite = 3;  // read and write an existing file

  TEFileStream() = default;
  ~TEFileStream() override;

  // 0 on success; E_FAIL for mode 0 and -1 for the other modes on failure.
  // Modes 1-3 (and any other, which opens without access) share reading with
  // other opens when sharedReading is set. An open file is closed first.
  HRESULT Open(int32_t mode, const char* path, bool sharedReading);
  // 0; E_FAIL when the host reported an error on closing (what was written may
  // be lost). The file is closed in either case; closing no file gives 0.
  HRESULT Close();
  bool IsOpen() const { return handle_ != -1; }
  int32_t GetHandle() const { return handle_; }

  // -1 on failure (also for a negative count).
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  HRESULT ReadFromStream(TEStream* source, int32_t count) override;
  HRESULT WriteToStream(TEStream* target, int32_t count) override;
  // Origins other than 0-2 count as 0. -1 on failure.
  int32_t Seek(int32_t offset, int32_t origin) override;
  // -1 on failure and for a file of 2 GiB or more, which 32 bits cannot tell.
  int32_t GetSize() override;
  int32_t GetPosition() override;
  bool IsMemoryOrigin() override { return false; }

 private:
  int32_t handle_ = -1;
};

// A growable in-memory stream holding at most kMaxCapacity bytes.
class TEMemoryStream : public TEStream {
 public:
  static constexpr int32_t kMaxCapacity = 0x12C00000;  // 314,572,800 bytes

  TEMemoryStream() = default;
  ~TEMemoryStream() override;

  // Reallocates the buffer to n bytes (cut to kMaxCapacity; 0 frees it) and
  // cuts the size to n. False, nothing changed, for a negative n or when the
  // allocation fails.
  bool SetCapacity(int32_t n);
  int32_t GetCapacity() const { return capacity_; }
  uint8_t* GetBuffer() { return buffer_; }
  const uint8_t* GetBuffer() const { return buffer_; }

  // 0 for a negative position or count, or when nothing remains.
  int32_t Read(void* buffer, int32_t count) override;
  // Grows to twice the needed end when full; the size becomes the end even for
  // an empty write, and the bytes between an old size and a later position are
  // undefined. 0 for a negative position or count, or a write that would pass
  // kMaxCapacity.
  int32_t Write(const void* buffer, int32_t count) override;
  // Grows to hold position + count; the position does not move.
  HRESULT ReadFromStream(TEStream* source, int32_t count) override;
  // The position does not move. E_FAIL, nothing written, when fewer than count
  // bytes follow the position; -1 for a null target.
  HRESULT WriteToStream(TEStream* target, int32_t count) override;
  // Not clamped: a position outside the content makes Read return 0.
  int32_t Seek(int32_t offset, int32_t origin) override;
  int32_t GetSize() override { return size_; }
  int32_t GetPosition() override { return position_; }
  void SetPosition(int32_t position) override { position_ = position; }
  // Write(buffer, size) on the target; returns what the target took.
  int32_t SaveStream(TEStream* target) override;
  // Position 0, content = what the source's Read delivers (at most its size).
  int32_t LoadStream(TEStream* source) override;
  bool IsMemoryOrigin() override { return !fromFile_; }

  // Whole file in (mode 1, shared reading) / out (mode 0). The result of the
  // open, or E_FAIL when not every byte was transferred.
  HRESULT LoadFile(const char* path);
  HRESULT SaveFile(const char* path);

  // Empties the stream and frees its buffer.
  void Clear();

  // Replaces the content by the inflated form of a block in the single-stream
  // compressed form (4-byte uncompressed size, the compressed bytes, and a pack
  // data trailer when one is present, whose CRC is checked and which is left
  // out). The buffer comes from heap (the thread's heap when null); position 0,
  // the origin flag cleared, size and capacity the inflated size, which is
  // returned. -1, the stream left empty, when the block is damaged or inflates
  // to more than kMaxCapacity.
  int32_t LoadCompressed(const void* data, int32_t length, TECompressor* compressor, TEHeap* heap);
  // Takes the stream's own content as such a block and replaces it by its
  // inflated form: into destination, which must be a thread-heap block of at
  // least the uncompressed size and which the stream then owns, or a new block
  // from the thread's heap when null. Position 0, size and capacity the
  // inflated size, which is returned. -1, the stream unchanged and destination
  // still the caller's, when the content is damaged.
  int32_t DecompressInPlace(uint8_t* destination, TECompressor* compressor);

 private:
  // Makes room for `end` bytes (growing to twice end); false when it cannot.
  bool Reserve(int64_t end);

  bool fromFile_ = false;  // content came from a stream that was not in memory
  int32_t position_ = 0;
  int32_t size_ = 0;
  int32_t capacity_ = 0;
  uint8_t* buffer_ = nullptr;
};

// A stream over a block the caller owns, typically built on the stack to read
// objects out of memory. It never grows: reads stop at the size, writes and
// loads stop at the block's length. A stream over a const block refuses writes.
class TEDataReadStream : public TEStream {
 public:
  TEDataReadStream(const void* data, int32_t length);
  TEDataReadStream(void* data, int32_t length);

  int32_t Read(void* buffer, int32_t count) override;
  // 0 for a negative position or count, a read-only block, or a write that
  // would pass the block's length. Raises the size when it writes past it.
  int32_t Write(const void* buffer, int32_t count) override;
  // Reads into the block at the position (which does not move); E_FAIL when
  // the block cannot hold them or the source delivered fewer.
  HRESULT ReadFromStream(TEStream* source, int32_t count) override;
  HRESULT WriteToStream(TEStream* target, int32_t count) override;
  int32_t Seek(int32_t offset, int32_t origin) override;
  int32_t GetSize() override { return size_; }
  int32_t GetPosition() override { return position_; }
  void SetPosition(int32_t position) override { position_ = position; }
  int32_t SaveStream(TEStream* target) override;
  // Position 0; the whole source into the block; -1 when it does not fit.
  int32_t LoadStream(TEStream* source) override;
  bool IsMemoryOrigin() override { return !fromFile_; }

  const uint8_t* GetData() const { return data_; }

 private:
  bool fromFile_ = false;
  int32_t position_ = 0;
  int32_t size_ = 0;
  uint8_t* data_ = nullptr;
  int32_t length_ = 0;  // bytes of the block
  bool writable_ = false;
};
