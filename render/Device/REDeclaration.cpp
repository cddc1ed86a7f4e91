/*
 * Builds vertex declaration descriptions from element codes and manages the memory behind them and
 * behind index lists. A description grows through Reserve or SetCapacity, and both replace the
 * array pointer only after the heap call succeeded. CreateVertexDeclarationFromCodes runs its
 * codes through a format and then a description before asking the device. An index list either
 * owns its block or borrows the caller's, and ownsData_ decides whether FreeData returns the block
 * to the heap and whether Resize acts at all.
 */
#include "render/Device/REDeclaration.h"

#include <cstring>

#include "base/Memory/EHeap.h"
#include "base/Storage/EStorageStream.h"
#include "render/Device/REDevice.h"
#include "render/Device/REVertexFormat.h"

// ---------------------------------------------------------------------------
// TREVertexDeclarationDesc

bool TREVertexDeclarationDesc::Reserve(int32_t n) {
  if (n <= capacity_) return true;
  void* grown = ThreadHeapRealloc(elements_, sizeof(TREDeclarationElement) * static_cast<size_t>(n));
  if (!grown) return false;
  elements_ = static_cast<TREDeclarationElement*>(grown);
  capacity_ = n;
  return true;
}

int32_t TREVertexDeclarationDesc::AddElement(uint32_t code, int32_t offset, int32_t stream) {
  if (count_ == capacity_) {
    // Small arrays grow by 4, middle ones by 16, large ones by a quarter: capacities run 4, 8, 12,
    // 28, 44, 60, 76, 95 when elements are added one at a time from empty.
    const int32_t grown = count_ < 9    ? capacity_ + 4
                          : count_ < 65 ? capacity_ + 16
                                        : capacity_ + capacity_ / 4;
    if (!Reserve(grown)) return -1;
  }
  elements_[count_] = {code, offset, 0, stream};
  return count_++;
}

void TREVertexDeclarationDesc::FromFormat(const TREVertexFormat& format) {
  // Reset before Reserve, so a failed allocation leaves an empty description, not the old
  // elements.
  count_ = 0;
  if (!Reserve(format.GetCount())) return;
  int32_t offset = 0;
  for (int32_t i = 0; i < format.GetCount(); ++i) {
    const uint32_t code = format.ElementAt(i);
    elements_[count_++] = {code, offset, 0, 0};
    // Codes of 12, 8 and 4 bytes, for example, get the offsets 0, 12 and 20.
    offset += ElementSize(code);
  }
}

void TREVertexDeclarationDesc::CopyFrom(const TREVertexDeclarationDesc& other) {
  if (this == &other || !Reserve(other.count_)) return;
  // An empty source may have a null array, which memcpy must not be given even for zero bytes.
  if (other.count_ > 0)
    std::memcpy(elements_, other.elements_,
                sizeof(TREDeclarationElement) * static_cast<size_t>(other.count_));
  count_ = other.count_;
}

bool TREVertexDeclarationDesc::Equals(const TREVertexDeclarationDesc& other) const {
  if (count_ != other.count_) return false;
  for (int32_t i = 0; i < count_; ++i) {
    const TREDeclarationElement& a = elements_[i];
    const TREDeclarationElement& b = other.elements_[i];
    if (a.code != b.code || a.offset != b.offset || a.reserved != b.reserved || a.stream != b.stream)
      return false;
  }
  return true;
}

int32_t TREVertexDeclarationDesc::CountFloatWeights() const {
  int32_t n = 0;
  // The shift and mask drop the lowest and highest byte, so 0x010a0003 gives 0x0a00 and counts;
  // the comparison adds 1 or 0.
  for (int32_t i = 0; i < count_; ++i) n += ((elements_[i].code >> 8) & 0xFFFF) == 0x0a00;
  return n;
}

void TREVertexDeclarationDesc::SetCapacity(int32_t n) {
  if (n <= 0) {
    Free();
    return;
  }
  // Unlike Reserve, this also shrinks the block, so the count is cut afterwards to stay within it.
  void* block = ThreadHeapRealloc(elements_, sizeof(TREDeclarationElement) * static_cast<size_t>(n));
  if (!block) return;
  elements_ = static_cast<TREDeclarationElement*>(block);
  capacity_ = n;
  if (count_ > n) count_ = n;
}

void TREVertexDeclarationDesc::Free() {
  ThreadHeapFree(elements_);
  elements_ = nullptr;
  count_ = 0;
  capacity_ = 0;
}

HRESULT CreateVertexDeclarationFromCodes(TREDevice* device, TERef& out, const uint32_t* codes,
                                         int32_t count) {
  TREVertexFormat format;
  for (int32_t i = 0; i < count; ++i) format.AddElement(codes[i]);
  TREVertexDeclarationDesc description;
  description.FromFormat(format);
  return device->CreateVertexDeclaration(out, description);
}

TREVertexDeclaration::~TREVertexDeclaration() { LeaveDeviceList(&TREDevice::vertexDeclarations); }

// ---------------------------------------------------------------------------
// TREIndexList

void TREIndexList::FreeData() {
  // Borrowed memory is only forgotten. The count and the ownership flag stay as they are, for the
  // caller to set.
  if (ownsData_) ThreadHeapFree(data_);
  data_ = nullptr;
  capacity_ = 0;
}

void TREIndexList::Resize(int32_t n) {
  if (!ownsData_ || n == capacity_ || n < 0 || (format_ != kFormat16 && format_ != kFormat32)) return;
  if (n == 0) {
    FreeData();
    return;
  }
  // The format number times 2 is the index size in bytes: 300 indices of format 2 take 300 * 2 * 2
  // = 1200 bytes.
  void* block = ThreadHeapRealloc(data_, static_cast<size_t>(n) * static_cast<size_t>(format_) * 2);
  if (!block) return;
  data_ = static_cast<uint8_t*>(block);
  capacity_ = n;
}

void TREIndexList::SetExternalData(void* data, int32_t count, uint8_t format) {
  // Must run before ownsData_ is cleared, or an owned block would be taken for borrowed memory and
  // leak.
  FreeData();
  ownsData_ = 0;
  data_ = static_cast<uint8_t*>(data);
  count_ = count;
  capacity_ = count;
  format_ = format;
  indexSize_ = format * 2;
}

void TREIndexList::SerializeFields(TEStorageStream* stream) {
  stream->SerializeByte(format_, 20);
  stream->SerializeInt(count_, 21);
  if (!stream->HasMode(kStorageModeRead)) {
    stream->SerializeBytes(data_, count_ * indexSize_, 22, format_ == kFormat32 ? "i" : "s");
    return;
  }
  // Indices read from outside: the format must be known and the bytes there.
  FreeData();
  // Set only after FreeData, which has to see the old flag; otherwise it would free memory
  // borrowed from a caller.
  ownsData_ = 1;
  const int32_t n = count_;
  // The count stays 0 until the bytes have been read, so each early return below leaves an empty
  // list.
  count_ = 0;
  const bool known = format_ == kFormat16 || format_ == kFormat32;
  indexSize_ = known ? format_ * 2 : 2;
  if (!known) format_ = kFormat16;
  // The product is formed in 64 bits: 0x40000000 indices of 4 bytes would wrap to 0 in 32 bits and
  // pass the size check.
  if (!known || n < 0 || static_cast<int64_t>(n) * indexSize_ > stream->GetAvailableBytes(22)) {
    stream->SetFailed();
    return;
  }
  Resize(n);
  // Resize returns no result, so a capacity other than n is the sign that the allocation failed.
  if (n > 0 && capacity_ != n) return;
  stream->SerializeBytes(data_, n * indexSize_, 22, format_ == kFormat32 ? "i" : "s");
  if (!stream->HasFailed()) count_ = n;
}

// ---------------------------------------------------------------------------
// TREIndexBuffer

TREIndexBuffer::~TREIndexBuffer() {
  NotifyDestroyed(listener, kDestroyedCode);
  LeaveDeviceList(&TREDevice::indexBuffers);
}

HRESULT TREIndexBuffer::Lock(TREIndexBufferLock*) { return E_FAIL; }
HRESULT TREIndexBuffer::Unlock() { return E_FAIL; }
