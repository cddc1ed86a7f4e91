/*
 * Moves bytes between files, growable memory buffers and blocks the caller owns, behind one stream
 * interface. The file stream and the base class stage a copy in a temporary block, while the two
 * memory kinds hand their own storage straight to the other stream's Read or Write. Memory
 * positions are not clamped when set, so the transfers that start from one check it first. Loading
 * rewinds the destination but takes the source from where it stands, so a caller positions the
 * source beforehand. Compressed content is checked and inflated into another buffer, which then
 * replaces the old one.
 */
#include "base/Storage/EStream.h"

#include <cstring>

#include "base/Storage/EByteOrder.h"
#include "base/Storage/ECompressor.h"
#include "base/Math/EHash.h"
#include "platform/File.h"

namespace {

// A temporary block from the calling thread's heap, freed on scope exit.
class TempBlock {
 public:
  // A size of zero or less allocates nothing, so Get() gives null just as after a refused
  // allocation. The callers settle empty transfers first and can then take null as failure.
  explicit TempBlock(int32_t size) : data_(size > 0 ? static_cast<uint8_t*>(ThreadHeapAlloc(size)) : nullptr) {}
  ~TempBlock() {
    if (data_) ThreadHeapFree(data_);
  }
  // A copy would free the same block a second time.
  TempBlock(const TempBlock&) = delete;
  TempBlock& operator=(const TempBlock&) = delete;
  uint8_t* Get() const { return data_; }

 private:
  uint8_t* data_;
};

// Position + offset with 32-bit wrap-around instead of overflow.
int32_t AddWrapped(int32_t a, int32_t b) {
  // 2147483647 + 1 becomes -2147483648, a position that Readable and the writes refuse.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// For size 100, offset -4 from the end gives 96. An unknown origin counts as the beginning, and
// the result may lie outside the content.
int32_t SeekField(int32_t position, int32_t size, int32_t offset, int32_t origin) {
  if (origin == TEStream::kSeekCurrent) return AddWrapped(position, offset);
  if (origin == TEStream::kSeekEnd) return AddWrapped(size, offset);
  return offset;
}

// Bytes a read of count at position may take from content of size bytes.
int32_t Readable(int32_t position, int32_t size, int32_t count) {
  if (position < 0 || count < 0 || position >= size) return 0;
  // Subtracting cannot overflow here because 0 <= position < size, whereas position + count could.
  // At position 6 of 10 bytes, a count of 8 gives 4 and a count of 3 gives 3.
  return count < size - position ? count : size - position;
}

}  // namespace

// ---------------------------------------------------------------------------
// TEStream

void TEStream::SetPosition(int32_t position) { Seek(position, kSeekBegin); }

int32_t TEStream::SaveStream(TEStream* target) {
  if (!target) return -1;
  const int32_t saved = GetPosition();
  const int32_t size = GetSize();
  if (size <= 0) return size < 0 ? -1 : 0;
  TempBlock block(size);
  if (!block.Get()) return -1;
  Seek(0, kSeekBegin);
  const int32_t got = Read(block.Get(), size);
  // Restored before the result is looked at, so a failed read leaves the position as it was too.
  Seek(saved, kSeekBegin);
  if (got <= 0) return got < 0 ? -1 : 0;
  return target->Write(block.Get(), got);
}

int32_t TEStream::LoadStream(TEStream* source) {
  if (!source) return -1;
  const int32_t size = source->GetSize();
  if (size < 0) return -1;
  // The rewind comes before the empty check, so loading an empty source still moves this stream to
  // 0.
  Seek(0, kSeekBegin);
  if (size == 0) return 0;
  TempBlock block(size);
  if (!block.Get()) return -1;
  const int32_t got = source->Read(block.Get(), size);
  if (got <= 0) return got < 0 ? -1 : 0;
  return Write(block.Get(), got);
}

// ---------------------------------------------------------------------------
// TEFileStream

TEFileStream::~TEFileStream() { Close(); }

HRESULT TEFileStream::Open(int32_t mode, const char* path, bool sharedReading) {
  // An open handle would otherwise be overwritten and could no longer be closed.
  Close();
  const uint32_t share = sharedReading ? plat::kShareRead : plat::kShareNone;
  uint32_t access = plat::kAccessNone;
  plat::FileCreation creation = plat::FileCreation::OpenExisting;
  switch (mode) {
    case kModeCreate:
      // Create mode opens and returns here because it ignores sharedReading and reports failure as
      // E_FAIL, not -1.
      handle_ = plat::OpenFile(path, plat::kAccessReadWrite, plat::kShareNone, plat::FileCreation::CreateAlways);
      return handle_ == -1 ? E_FAIL : S_OK;
    case kModeRead: access = plat::kAccessRead; break;
    case kModeWrite: access = plat::kAccessWrite; break;
    case kModeReadWrite: access = plat::kAccessReadWrite; break;
    default: break;
  }
  handle_ = plat::OpenFile(path, access, share, creation);
  return handle_ == -1 ? -1 : S_OK;
}

HRESULT TEFileStream::Close() {
  if (handle_ == -1) return S_OK;
  const bool closed = plat::CloseFile(handle_);
  // Reset even when closing failed, so a second Close or the destructor does not close the same
  // handle again.
  handle_ = -1;
  return closed ? S_OK : E_FAIL;
}

int32_t TEFileStream::Read(void* buffer, int32_t count) {
  if (count < 0 || (count > 0 && !buffer)) return -1;
  uint32_t transferred = 0;
  if (!plat::ReadFile(handle_, buffer, static_cast<uint32_t>(count), &transferred)) return -1;
  // A short transfer is reported by the count, not by -1. ReadFromStream and WriteToStream compare
  // it with what they asked for and turn a difference into E_FAIL.
  return static_cast<int32_t>(transferred);
}

int32_t TEFileStream::Write(const void* buffer, int32_t count) {
  if (count < 0 || (count > 0 && !buffer)) return -1;
  uint32_t transferred = 0;
  if (!plat::WriteFile(handle_, buffer, static_cast<uint32_t>(count), &transferred)) return -1;
  return static_cast<int32_t>(transferred);
}

HRESULT TEFileStream::ReadFromStream(TEStream* source, int32_t count) {
  if (!source || count < 0) return E_FAIL;
  if (count == 0) return S_OK;
  TempBlock block(count);
  if (!block.Get()) return E_FAIL;
  const int32_t got = source->Read(block.Get(), count);
  // Checked before writing: when the source falls short, nothing reaches the file, though the
  // source may have advanced.
  if (got != count) return E_FAIL;
  return Write(block.Get(), count) == count ? S_OK : E_FAIL;
}

HRESULT TEFileStream::WriteToStream(TEStream* target, int32_t count) {
  if (!target || count < 0) return E_FAIL;
  if (count == 0) return S_OK;
  TempBlock block(count);
  if (!block.Get()) return E_FAIL;
  if (Read(block.Get(), count) != count) return E_FAIL;
  return target->Write(block.Get(), count) == count ? S_OK : E_FAIL;
}

int32_t TEFileStream::Seek(int32_t offset, int32_t origin) {
  const uint32_t from = (origin == kSeekCurrent || origin == kSeekEnd) ? static_cast<uint32_t>(origin) : plat::kSeekBegin;
  return static_cast<int32_t>(plat::SetFilePointer(handle_, offset, from));
}

int32_t TEFileStream::GetSize() {
  const uint32_t size = plat::GetFileSize(handle_);
  if (size == plat::kInvalidFileSize || size > 0x7FFFFFFFu) return -1;
  return static_cast<int32_t>(size);
}

int32_t TEFileStream::GetPosition() { return static_cast<int32_t>(plat::SetFilePointer(handle_, 0, plat::kSeekCurrent)); }

// ---------------------------------------------------------------------------
// TEMemoryStream

TEMemoryStream::~TEMemoryStream() { Clear(); }

void TEMemoryStream::Clear() {
  if (buffer_) ThreadHeapFree(buffer_);
  buffer_ = nullptr;
  position_ = size_ = capacity_ = 0;
}

bool TEMemoryStream::SetCapacity(int32_t n) {
  if (n < 0) return false;
  // Because of this cut, true does not promise the requested n bytes. LoadStream therefore
  // compares capacity_ again afterwards.
  if (n > kMaxCapacity) n = kMaxCapacity;
  if (n == capacity_) return true;
  if (n == 0) {
    if (buffer_) ThreadHeapFree(buffer_);
    buffer_ = nullptr;
  } else {
    // The result goes to a local first. On failure the old block is still held by buffer_, and the
    // stream stays unchanged.
    void* grown = ThreadHeapRealloc(buffer_, static_cast<size_t>(n));
    if (!grown) return false;
    buffer_ = static_cast<uint8_t*>(grown);
  }
  capacity_ = n;
  if (size_ > n) size_ = n;
  return true;
}

// Takes a 64-bit end so that callers can pass position + count unclipped. With 64 bytes of
// capacity, an end of 100 asks for 200; an end of 200,000,000 would double past the limit and asks
// for 314,572,800.
bool TEMemoryStream::Reserve(int64_t end) {
  if (end > kMaxCapacity) return false;
  if (end <= capacity_) return true;
  // Twice the end (cut to the limit by SetCapacity); fall back to the exact
  // end when the doubled block cannot be had.
  if (SetCapacity(static_cast<int32_t>(end * 2 > kMaxCapacity ? kMaxCapacity : end * 2))) return true;
  return SetCapacity(static_cast<int32_t>(end));
}

int32_t TEMemoryStream::Read(void* buffer, int32_t count) {
  const int32_t n = Readable(position_, size_, count);
  if (n == 0 || !buffer) return 0;
  std::memcpy(buffer, buffer_ + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int32_t TEMemoryStream::Write(const void* buffer, int32_t count) {
  if (position_ < 0 || count < 0 || (count > 0 && !buffer)) return 0;
  const int64_t end = static_cast<int64_t>(position_) + count;
  // The end may lie well past the old size: after Seek(10) on an empty stream, writing 4 bytes
  // makes the size 14 and leaves the first 10 bytes unset.
  if (end > size_) {
    if (!Reserve(end)) return 0;
    size_ = static_cast<int32_t>(end);
  }
  if (count > 0) std::memcpy(buffer_ + position_, buffer, static_cast<size_t>(count));
  position_ = static_cast<int32_t>(end);
  return count;
}

HRESULT TEMemoryStream::ReadFromStream(TEStream* source, int32_t count) {
  if (!source || position_ < 0 || count < 0) return E_FAIL;
  // Set before the count is tested, so even an empty transfer takes over the source's origin.
  fromFile_ = !source->IsMemoryOrigin();
  if (count == 0) return S_OK;
  const int64_t end = static_cast<int64_t>(position_) + count;
  if (end > size_) {
    if (!Reserve(end)) return E_FAIL;
    size_ = static_cast<int32_t>(end);
  }
  const int32_t got = source->Read(buffer_ + position_, count);
  if (got != count) {
    // Bytes the source did not deliver stay undefined; report the shortfall.
    if (got >= 0 && got < count) std::memset(buffer_ + position_ + got, 0, static_cast<size_t>(count - got));
    return E_FAIL;
  }
  return S_OK;
}

HRESULT TEMemoryStream::WriteToStream(TEStream* target, int32_t count) {
  if (!target) return -1;
  // A count of 0 succeeds at any position: Readable gives 0, which equals the count, and the next
  // line returns S_OK.
  if (count < 0 || Readable(position_, size_, count) != count) return count == 0 ? S_OK : E_FAIL;
  if (count == 0) return S_OK;
  return target->Write(buffer_ + position_, count) == count ? S_OK : E_FAIL;
}

int32_t TEMemoryStream::Seek(int32_t offset, int32_t origin) {
  position_ = SeekField(position_, size_, offset, origin);
  return position_;
}

int32_t TEMemoryStream::SaveStream(TEStream* target) {
  if (!target) return -1;
  if (size_ == 0) return 0;
  return target->Write(buffer_, size_);
}

int32_t TEMemoryStream::LoadStream(TEStream* source) {
  if (!source) return -1;
  position_ = 0;
  fromFile_ = !source->IsMemoryOrigin();
  const int32_t size = source->GetSize();
  if (size < 0) {
    size_ = 0;
    return -1;
  }
  // Loading grows to the exact size rather than doubling, and a buffer that is already large
  // enough is kept.
  if (capacity_ < size && !SetCapacity(size)) {
    size_ = 0;
    return -1;
  }
  if (capacity_ < size) {  // beyond kMaxCapacity
    size_ = 0;
    return -1;
  }
  const int32_t got = size > 0 ? source->Read(buffer_, size) : 0;
  // The content is what arrived, never bytes that were not delivered.
  size_ = got > 0 ? got : 0;
  return got;
}

HRESULT TEMemoryStream::LoadFile(const char* path) {
  TEFileStream file;
  const HRESULT result = file.Open(TEFileStream::kModeRead, path, true);
  if (Failed(result)) return result;
  file.SetPosition(0);
  const int32_t size = file.GetSize();
  // A short read gives a smaller count and a failure gives -1, so one comparison catches both.
  if (size < 0 || LoadStream(&file) != size) return E_FAIL;
  return result;
}

HRESULT TEMemoryStream::SaveFile(const char* path) {
  TEFileStream file;
  const HRESULT result = file.Open(TEFileStream::kModeCreate, path, false);
  if (Failed(result)) return result;
  file.SetPosition(0);
  // An empty stream saves 0 bytes, which equals size_, so the result is an empty file and success.
  if (SaveStream(&file) != size_) return E_FAIL;
  return result;
}

namespace {

// The compressed bytes of a single-stream block: without a trailer, or false
// when its trailer's CRC does not match.
bool StripCheckedTrailer(const uint8_t* data, int32_t* length) {
  // A block without a trailer passes with its length untouched. Otherwise the length is cut by the
  // trailer and the CRC runs over all that remains, size prefix included. The cut happens even on
  // a mismatch, so the length counts only after true.
  uint32_t stored = 0;
  if (!BufferHasTrailer(data, static_cast<size_t>(*length), &stored)) return true;
  *length -= kTrailerSize;
  return Crc32Buffer(kCrcStart, static_cast<size_t>(*length), data) == stored;
}

// The size prefix of a block that passed StripCheckedTrailer, refused before
// anything is allocated when no memory stream could hold it.
bool FitsMemoryStream(const uint8_t* data, int32_t length) {
  // The length test keeps the four-byte load inside the block. Comparing unsigned makes a prefix
  // of 0xFFFFFFFF a huge size, which is refused, not a negative one.
  return length >= 4 && LoadLE32(data) <= static_cast<uint32_t>(TEMemoryStream::kMaxCapacity);
}

}  // namespace

int32_t TEMemoryStream::LoadCompressed(const void* data, int32_t length, TECompressor* compressor,
                                       TEHeap* heap) {
  // The old buffer goes only after the inflation, so a block inside it stays
  // readable.
  const uint8_t* block = static_cast<const uint8_t*>(data);
  uint8_t* inflated = nullptr;
  // Stays -1 when a check refuses the block, so refusal and failed inflation share one exit.
  int32_t produced = -1;
  if (block && compressor && length >= 0 && StripCheckedTrailer(block, &length) &&
      FitsMemoryStream(block, length))
    produced = DecompressBuffer(heap, &inflated, compressor, block, length, nullptr, true);
  Clear();
  fromFile_ = false;
  if (produced < 0) return -1;
  // The stream takes over the inflated block without copying it, so capacity equals size.
  buffer_ = inflated;
  size_ = capacity_ = produced;
  return produced;
}

int32_t TEMemoryStream::DecompressInPlace(uint8_t* destination, TECompressor* compressor) {
  int32_t length = size_;
  if (!compressor || !buffer_) return -1;
  if (!StripCheckedTrailer(buffer_, &length) || !FitsMemoryStream(buffer_, length)) return -1;
  uint8_t* inflated = destination;
  const int32_t produced = DecompressBuffer(nullptr, &inflated, compressor, buffer_, length, nullptr, true);
  if (produced < 0) return -1;
  // Freed only after success: the compressed bytes being read lie in this buffer, and a failure
  // must leave the stream as it was.
  ThreadHeapFree(buffer_);
  buffer_ = inflated;
  position_ = 0;
  size_ = capacity_ = produced;
  return produced;
}

// ---------------------------------------------------------------------------
// TEDataReadStream

TEDataReadStream::TEDataReadStream(const void* data, int32_t length)
    : size_(data && length > 0 ? length : 0),
      data_(static_cast<uint8_t*>(const_cast<void*>(data))),
      length_(size_),
      writable_(false) {}

// length_ is initialized from size_, which works because size_ is declared before length_ in the
// class. Swapping the declarations would copy an unset value.
TEDataReadStream::TEDataReadStream(void* data, int32_t length)
    : size_(data && length > 0 ? length : 0), data_(static_cast<uint8_t*>(data)), length_(size_), writable_(true) {}

int32_t TEDataReadStream::Read(void* buffer, int32_t count) {
  const int32_t n = Readable(position_, size_, count);
  if (n == 0 || !buffer) return 0;
  std::memcpy(buffer, data_ + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int32_t TEDataReadStream::Write(const void* buffer, int32_t count) {
  // Unlike in the memory stream, an empty write changes nothing here, even when the position lies
  // past the size.
  if (!writable_ || position_ < 0 || count <= 0 || !buffer) return 0;
  const int64_t end = static_cast<int64_t>(position_) + count;
  // A write that does not fit is refused whole. At position 6 of an 8-byte block, 2 bytes are
  // taken and 3 are not.
  if (end > length_) return 0;
  std::memcpy(data_ + position_, buffer, static_cast<size_t>(count));
  position_ = static_cast<int32_t>(end);
  if (position_ > size_) size_ = position_;
  return count;
}

HRESULT TEDataReadStream::ReadFromStream(TEStream* source, int32_t count) {
  if (!source || position_ < 0 || count < 0) return E_FAIL;
  fromFile_ = !source->IsMemoryOrigin();
  if (count == 0) return S_OK;
  if (!writable_ || static_cast<int64_t>(position_) + count > length_) return E_FAIL;
  const int32_t got = source->Read(data_ + position_, count);
  // After a short delivery the size stays as it was, though bytes of the block may already be
  // overwritten.
  if (got != count) return E_FAIL;
  if (position_ + count > size_) size_ = position_ + count;
  return S_OK;
}

HRESULT TEDataReadStream::WriteToStream(TEStream* target, int32_t count) {
  if (!target) return -1;
  if (count < 0 || Readable(position_, size_, count) != count) return count == 0 ? S_OK : E_FAIL;
  if (count == 0) return S_OK;
  return target->Write(data_ + position_, count) == count ? S_OK : E_FAIL;
}

int32_t TEDataReadStream::Seek(int32_t offset, int32_t origin) {
  position_ = SeekField(position_, size_, offset, origin);
  return position_;
}

int32_t TEDataReadStream::SaveStream(TEStream* target) {
  if (!target) return -1;
  if (size_ == 0) return 0;
  return target->Write(data_, size_);
}

int32_t TEDataReadStream::LoadStream(TEStream* source) {
  if (!source) return -1;
  position_ = 0;
  fromFile_ = !source->IsMemoryOrigin();
  const int32_t size = source->GetSize();
  // An empty source is accepted even over a read-only block and simply empties the stream. A
  // refusal keeps the old size, but the position is already 0 and the origin flag already changed.
  if (size < 0 || size > length_ || (size > 0 && !writable_)) return -1;
  const int32_t got = size > 0 ? source->Read(data_, size) : 0;
  size_ = got > 0 ? got : 0;
  return got;
}
