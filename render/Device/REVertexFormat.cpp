/*
 * Describes vertex layouts as ordered lists of 32-bit element codes, stores vertices in such
 * layouts and converts them from one layout to another. An element's byte offset is the sum of the
 * sizes before it, so the order of the codes is the memory layout, and the stored vertex size has
 * to follow each change of the list. Vertex lists own their bytes or borrow them from a caller,
 * and borrowed bytes are neither resized nor freed. The conversion functions work on spans, which
 * only point at a list's data and format: they locate an element in both formats, then copy or
 * re-encode it vertex by vertex.
 */
#include "render/Device/REVertexFormat.h"

#include <cstdio>
#include <cstring>

#include "base/Math/EMath.h"
#include "base/Object/EList.h"
#include "base/Storage/EStorageStream.h"
#include "render/Device/REDevice.h"
#include "render/Device/REHelpers.h"

namespace {

constexpr uint32_t kCodeMask = 0xFFFFFF00;     // the code without its usage index
// Leaves out the encoding, so 0x02040000 and 0x17040200 both reduce to 0x00040000 and count as the
// same element in two encodings.
constexpr uint32_t kMatchMask = 0x00FF00FF;    // semantic and usage index
// Leaves out the top byte, so 0x0f060000 and 0x1b060000 compare equal here and ConvertElement
// treats them as one encoding in two byte orders.
constexpr uint32_t kVariantMask = 0x00FFFF00;  // semantic and encoding variant
constexpr uint32_t kComponentTypeRotated = 6;  // 4 bytes in the rotated byte order

struct SizedCode {
  uint32_t code;
  int32_t size;
};

// The keys have a zero low byte because ElementSize clears the usage index first: 0x01050003 finds
// the 0x01050000 row and gives 8 bytes.
constexpr SizedCode kSizes[] = {
    {0x02010000, 12}, {0x00030000, 4},  {0x02040000, 12}, {0x06040100, 3},  {0x17040200, 4}, {0x1c040300, 4},
    {0x01050000, 8},  {0x11050100, 4},  {0x21050200, 4},  {0x0f060000, 4},  {0x1b060000, 4}, {0x02070000, 12},
    {0x02070100, 3},  {0x02080000, 12}, {0x02080100, 3},  {0x03090000, 16}, {0x17090200, 4}, {0x1b090300, 4},
    {0x000a0000, 4},  {0x070a0100, 1},  {0x040b0000, 1},  {0x000c0000, 4},  {0x00140000, 4}, {0x01020000, 8},
    {0x01150000, 8},  {0x020d0000, 12}, {0x02160000, 12}, {0x03170000, 16}, {0x0f1b0000, 4}, {0x1b1b0000, 4},
    {0x40180000, 1},  {0x40190000, 2},
};

// The load and store helpers go through memcpy because an element can start at any byte offset,
// for instance right after a 3-byte one, where a direct float or integer access could be
// misaligned.
uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
float LoadFloat(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}
void StoreFloat(uint8_t* p, float v) { std::memcpy(p, &v, 4); }
uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// Going through an integer keeps the low 8 bits of a negative value: -127 becomes 129, which reads
// back as -127 through int8_t. Values outside the byte range wrap and are not clamped.
uint8_t ToByte(float x) { return static_cast<uint8_t>(TruncToInt(x)); }

// Where an element lies in the span's vertices; false when the format lacks
// the code or the element does not fit inside a vertex.
bool Locate(const TREVertexSpan& span, uint32_t code, int32_t* offset, int32_t* size) {
  if (!span.format) return false;
  *offset = span.format->OffsetOf(code);
  *size = ElementSize(code);
  // The vertex size is stored apart from the codes, so the element is checked against it as well.
  // An unlisted code has size -1 and fails here.
  return *offset >= 0 && *size > 0 && *offset + *size <= span.format->GetVertexSize();
}

// Float normal (3 floats) from the two byte encodings.
void UByteNormalToFloat(const uint8_t* in, float out[3]) {
  // Maps 0 to -1 and 255 to 1; zero falls between 127 and 128, so no byte gives exactly 0.
  for (int c = 0; c < 3; ++c) out[c] = (static_cast<float>(in[c]) - 127.5f) / 127.5f;
}
void SByteNormalToFloat(const uint8_t* in, float out[3]) {
  for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(static_cast<int8_t>(in[c])) / 127.0f;
}
void FloatNormalToUByte(const float in[3], uint8_t* out) {
  // The 128 is the 127.5 centre plus a half for rounding: -1 gives 0.5 and stores 0, 0 stores 128,
  // and 1 gives 255.5 and stores 255.
  for (int c = 0; c < 3; ++c) out[c] = ToByte(in[c] * 127.5f + 128.0f);
}
void FloatNormalToSByte(const float in[3], uint8_t* out) {
  for (int c = 0; c < 3; ++c) out[c] = ToByte(in[c] * 127.0f);
  // This encoding has four bytes, and the last is set to 127, which is 1.0 on the same scale.
  out[3] = 127;
}

// One vertex of a conversion between two encodings of a semantic; false for
// a pair without a conversion.
bool ConvertOne(uint32_t source, uint32_t destination, const uint8_t* in, uint8_t* out) {
  float f[4];
  // The result depends on the two codes alone and not on the input bytes, and a refused pair
  // writes nothing to out. ConvertElement relies on this when it tests a pair with dummy data.
  switch (source & kCodeMask) {
    case 0x000a0000:
      if ((destination & kCodeMask) != 0x070a0100) return false;
      out[0] = ToByte(LoadFloat(in) * 255.0f + 0.5f);
      return true;
    case 0x01050000:
      if ((destination & kCodeMask) == 0x11050100) {
        for (int c = 0; c < 2; ++c) {
          const float v = LoadFloat(in + 4 * c);
          // Only the fraction fits in 16 bits, so the whole part is dropped: 2.25 stores 16383,
          // and 1.0 stores 0. A negative -0.25 stores 49153, which reads back as about 0.75, the
          // same place in a repeating range.
          const float whole = static_cast<float>(TruncToInt(v));
          Store16(out + 2 * c, static_cast<uint16_t>(TruncToInt((v - whole) * 65535.0f)));
        }
        return true;
      }
      if ((destination & kCodeMask) == 0x21050200) {
        for (int c = 0; c < 2; ++c) Store16(out + 2 * c, FloatToHalf(LoadFloat(in + 4 * c)));
        return true;
      }
      return false;
    case 0x02040000:
      for (int c = 0; c < 3; ++c) f[c] = LoadFloat(in + 4 * c);
      switch (destination & kCodeMask) {
        case 0x06040100:
          FloatNormalToUByte(f, out);
          return true;
        case 0x17040200:
          FloatNormalToSByte(f, out);
          return true;
        case 0x1c040300: {
          // Packs signed fields of 11, 11 and 10 bits, with x lowest. The masks cut the sign
          // extension so that a negative field can't spill into its neighbour: -1.0 in x becomes
          // -1023, stored as 1025.
          const uint32_t x = static_cast<uint32_t>(TruncToInt(f[0] * 1023.0f)) & 0x7FF;
          const uint32_t y = static_cast<uint32_t>(TruncToInt(f[1] * 1023.0f)) & 0x7FF;
          const uint32_t z = static_cast<uint32_t>(TruncToInt(f[2] * 511.0f)) & 0x3FF;
          Store32(out, x | (y << 11) | (z << 22));
          return true;
        }
        default:
          return false;
      }
    case 0x03090000:
      for (int c = 0; c < 4; ++c) f[c] = LoadFloat(in + 4 * c);
      if ((destination & kCodeMask) == 0x17090200) {
        for (int c = 0; c < 4; ++c) out[c] = ToByte(f[c] * 127.0f);
        return true;
      }
      if ((destination & kCodeMask) == 0x1b090300) {
        // Component 0 goes to the highest byte of the word and component 3 to the lowest. The
        // range -1 to 1 maps to 0 to 255, so 0.0 gives 127.5 and stores 127.
        uint32_t word = 0;
        for (int c = 0; c < 4; ++c)
          word |= static_cast<uint32_t>(ToByte((f[c] + 1.0f) * 127.5f)) << (24 - 8 * c);
        Store32(out, word);
        return true;
      }
      return false;
    case 0x06040100:
      UByteNormalToFloat(in, f);
      if ((destination & kCodeMask) == 0x02040000) {
        for (int c = 0; c < 3; ++c) StoreFloat(out + 4 * c, f[c]);
        return true;
      }
      // One byte encoding reaches the other through floats: 255 becomes 1.0 and then 127, while
      // 128 becomes about 0.004 and then 0.
      if ((destination & kCodeMask) == 0x17040200) {
        FloatNormalToSByte(f, out);
        return true;
      }
      return false;
    case 0x070a0100:
      if ((destination & kCodeMask) != 0x000a0000) return false;
      StoreFloat(out, static_cast<float>(in[0]) / 255.0f);
      return true;
    case 0x11050100:
      if ((destination & kCodeMask) != 0x01050000) return false;
      for (int c = 0; c < 2; ++c) StoreFloat(out + 4 * c, static_cast<float>(Load16(in + 2 * c)) / 65535.0f);
      return true;
    case 0x17040200:
      SByteNormalToFloat(in, f);
      if ((destination & kCodeMask) == 0x02040000) {
        for (int c = 0; c < 3; ++c) StoreFloat(out + 4 * c, f[c]);
        return true;
      }
      if ((destination & kCodeMask) == 0x06040100) {
        FloatNormalToUByte(f, out);
        return true;
      }
      return false;
    // Sources 0x1c040300, 0x17090200, 0x1b090300 and 0x21050200 end here: the cases above write
    // these encodings but do not read them back.
    default:
      return false;
  }
}

bool IsColorCode(uint32_t code) {
  const uint32_t masked = code & kCodeMask;
  return masked == kElementColor || masked == kElementColorRotated;
}

bool IsByteWeight(uint32_t code) { return (code & kCodeMask) == kElementBlendWeightByte; }

}  // namespace

// The result -1 marks a code that is not in the table; IsWellFormed and HasUnsizedElement look for
// it.
int32_t ElementSize(uint32_t code) {
  const uint32_t masked = code & kCodeMask;
  for (const SizedCode& entry : kSizes)
    if (entry.code == masked) return entry.size;
  return -1;
}

int32_t ComponentSize(uint32_t type) {
  switch (type) {
    case 0:
    case 3:
    case 6:
      return 4;
    case 1:
    case 2:
    case 5:
      return 1;
    case 4:
    case 8:
      return 2;
    default:
      return -1;
  }
}

// ---------------------------------------------------------------------------
// TREVertexFormat

TREVertexFormat::~TREVertexFormat() { ThreadHeapFree(codes_); }

bool TREVertexFormat::Reserve(int32_t n) {
  if (n <= capacity_) return true;
  // The result is stored only after the null check, so a failed growth leaves codes_ and capacity_
  // as they were.
  void* grown = ThreadHeapRealloc(codes_, sizeof(uint32_t) * static_cast<size_t>(n));
  if (!grown) return false;
  codes_ = static_cast<uint32_t*>(grown);
  capacity_ = n;
  return true;
}

void TREVertexFormat::Changed() {
  // Inside a batch the vertex size is left stale on purpose, so that a series of edits doesn't sum
  // the sizes after each one.
  if (batch_ <= 0) ComputeStride();
}

int32_t TREVertexFormat::SetKind(int32_t kind) {
  if (kind == kind_) return 0;
  Clear();
  // An unknown kind still drops the old elements and leaves an empty custom format, besides
  // returning -1.
  if (kind < 0 || kind > kKindTransformedTexture) {
    kind_ = kKindCustom;
    ComputeStride();
    return -1;
  }
  BeginBatch();
  if (kind == kKindPositionNormalTexture) {
    AddElement(kElementPosition);
    AddElement(kElementNormal);
    AddElement(kElementTexCoord);
  } else if (kind == kKindTransformedTexture) {
    AddElement(kElementPosition);
    AddElement(kElementPositionW);
    AddElement(kElementTexCoord);
  }
  EndBatch();
  // The kind is set after the elements because AddElement resets it to kKindCustom, and before
  // ComputeStride because that function looks at it.
  kind_ = static_cast<uint8_t>(kind);
  ComputeStride();
  return 0;
}

int32_t TREVertexFormat::AddElement(uint32_t code) {
  // Adding one element at a time takes the capacity from 0 through 4, 8 and 12 to 28. When growth
  // fails, the list is unchanged and -1 is returned.
  if (count_ == capacity_ && !Reserve(count_ < 9 ? capacity_ + 4 : capacity_ + 16)) return -1;
  codes_[count_] = code;
  const int32_t index = count_++;
  kind_ = kKindCustom;
  Changed();
  return index;
}

int32_t TREVertexFormat::RemoveSemantic(uint32_t code) {
  int32_t removed = 0;
  // Walks from the end so that closing a gap moves only codes already checked. Encoding and usage
  // index are ignored, so one call can remove several elements.
  for (int32_t i = count_ - 1; i >= 0; --i) {
    if (ElementSemantic(codes_[i]) != ElementSemantic(code)) continue;
    std::memmove(codes_ + i, codes_ + i + 1, sizeof(uint32_t) * static_cast<size_t>(count_ - i - 1));
    --count_;
    ++removed;
    kind_ = kKindCustom;
    Changed();
  }
  return removed;
}

int32_t TREVertexFormat::IndexOf(uint32_t code) const {
  for (int32_t i = 0; i < count_; ++i)
    if (codes_[i] == code) return i;
  return -1;
}

// The code must match in full, including encoding and usage index, and the first of several equal
// codes wins. With 0x02010000 followed by 0x02040000, the second lies at offset 12.
int32_t TREVertexFormat::OffsetOf(uint32_t code) const {
  int32_t offset = 0;
  for (int32_t i = 0; i < count_; ++i) {
    if (codes_[i] == code) return offset;
    offset += ElementSize(codes_[i]);
  }
  return -1;
}

// Zero stands for no element, and FindMatching uses the same value for no match.
uint32_t TREVertexFormat::ElementAt(int32_t index) const {
  return index >= 0 && index < count_ ? codes_[index] : 0;
}

int32_t TREVertexFormat::CountMatching(uint32_t code, uint32_t mask) const {
  int32_t n = 0;
  for (int32_t i = 0; i < count_; ++i)
    if ((codes_[i] & mask) == (code & mask)) ++n;
  return n;
}

void TREVertexFormat::ComputeStride() {
  // Without a kind the stored size is left alone, so a size read from a stream survives for such a
  // format.
  if (kind_ == kKindNone) return;
  int32_t size = 0;
  for (int32_t i = 0; i < count_; ++i) size += ElementSize(codes_[i]);
  vertexSize_ = size;
}

// The kind isn't compared: two formats are equal when size, codes and order agree, which is what a
// plain byte copy between vertices needs.
bool TREVertexFormat::Equals(const TREVertexFormat& other) const {
  if (vertexSize_ != other.vertexSize_ || count_ != other.count_) return false;
  return count_ == 0 ||
         std::memcmp(codes_, other.codes_, sizeof(uint32_t) * static_cast<size_t>(count_)) == 0;
}

void TREVertexFormat::CopyFrom(const TREVertexFormat& other) {
  if (&other == this) return;
  // If the storage can't grow, the copy is dropped as a whole and this format keeps its old codes,
  // kind and size.
  if (!Reserve(other.count_)) return;
  if (other.count_ > 0)
    std::memcpy(codes_, other.codes_, sizeof(uint32_t) * static_cast<size_t>(other.count_));
  count_ = other.count_;
  kind_ = other.kind_;
  vertexSize_ = other.vertexSize_;
}

// Keeps the array for reuse and also leaves the vertex size, so a caller that wants the size to
// follow has to call ComputeStride afterwards.
void TREVertexFormat::Clear() { count_ = 0; }

bool TREVertexFormat::IsWellFormed() const {
  int32_t size = 0;
  for (int32_t i = 0; i < count_; ++i) {
    const int32_t element = ElementSize(codes_[i]);
    if (element <= 0) return false;
    size += element;
  }
  return size == vertexSize_;
}

bool TREVertexFormat::HasUnsizedElement() const {
  for (int32_t i = 0; i < count_; ++i)
    if (ElementSize(codes_[i]) <= 0) return true;
  return false;
}

int32_t TREVertexFormat::GetTypeSignature(char* buffer, int32_t size) const {
  if (!buffer || size <= 0) return 0;
  int32_t length = 0;
  // Stops one character short of the buffer size to leave room for the terminator; text that
  // doesn't fit is cut off.
  auto put = [&](const char* text) {
    for (; *text && length < size - 1; ++text) buffer[length++] = *text;
  };
  for (int32_t i = 0; i < count_; ++i) {
    const uint32_t code = codes_[i];
    const uint32_t masked = code & kCodeMask;
    if (code == kElementPadding1) continue;
    // These byte normals are written as one 4-byte item and not as single bytes, and the padding
    // code skipped above adds nothing.
    if ((masked == kElementNormalUByte && ElementUsageIndex(code) <= 2) || code == kElementNormalSByte) {
      put("i");
      continue;
    }
    const uint32_t type = ElementComponentType(code);
    const int32_t unit = ComponentSize(type);
    const int32_t bytes = ElementSize(code);
    if (unit <= 0 || bytes <= 0) continue;
    // The count is left out when it is 1: a 12-byte element of type 0 gives "3f", and a 4-byte one
    // gives "f".
    const int32_t units = bytes / unit;
    if (units <= 0) continue;
    char item[16];
    const char letter = type == 0 ? 'f' : unit == 1 ? 'c' : unit == 2 ? 's' : 'i';
    if (units > 1)
      std::snprintf(item, sizeof(item), "%d%c", static_cast<int>(units), letter);
    else
      std::snprintf(item, sizeof(item), "%c", letter);
    put(item);
  }
  buffer[length] = '\0';
  return length;
}

void TREVertexFormat::SerializeFields(TEStorageStream* stream) {
  stream->SerializeByte(kind_, 20);
  stream->SerializeInt(vertexSize_, 21);
  if (stream->HasMode(kStorageModeRead)) {
    int32_t n = 0;
    stream->SerializeInt(n, 22);
    count_ = 0;
    // The count comes from the stream, so it is checked against the bytes the stream still has, at
    // 4 per code, before any memory is requested. The product is 64-bit so that a huge count can't
    // overflow.
    const bool fits = n > 0 && static_cast<int64_t>(n) * 4 <= stream->GetAvailableBytes(23) && Reserve(n);
    if (fits) {
      std::memset(codes_, 0, sizeof(uint32_t) * static_cast<size_t>(n));
      stream->SerializeBytes(codes_, n * 4, 23, "i");
      // The count is set only after a good read, so a failed one leaves an empty format and not a
      // list of zero codes.
      if (!stream->HasFailed()) count_ = n;
    }
    // The size read above is replaced by the sum over the codes, unless the format has no kind.
    ComputeStride();
    return;
  }
  int32_t n = count_;
  stream->SerializeInt(n, 22);
  stream->SerializeBytes(codes_, n * 4, 23, "i");
}

// ---------------------------------------------------------------------------
// TREVertexList

TREVertexList::TREVertexList() { format_.SetKind(TREVertexFormat::kKindPositionNormalTexture); }

TREVertexList::~TREVertexList() { FreeData(); }

// Returns the list to an empty, owning state but keeps the format. Borrowed data is only
// forgotten, not freed.
void TREVertexList::FreeData() {
  if (ownsData_) ThreadHeapFree(data_);
  data_ = nullptr;
  ownsData_ = 1;
  count_ = 0;
  capacity_ = 0;
}

// Does not look at ownsData_, so callers must make sure that the list owns its block before they
// resize it. Shrinking below the count drops the vertices at the end.
bool TREVertexList::SetCapacity(int32_t n) {
  const int32_t stride = GetStride();
  if (n < 0 || stride <= 0) return n == 0;
  const uint64_t bytes = static_cast<uint64_t>(n) * static_cast<uint64_t>(stride);
  // Byte sizes are later passed on as int32_t, which sets this limit: with a stride of 32, at most
  // 67108863 vertices fit.
  if (bytes > static_cast<uint64_t>(INT32_MAX)) return false;
  void* grown = ThreadHeapRealloc(data_, static_cast<size_t>(bytes));
  if (!grown && bytes != 0) return false;
  data_ = static_cast<uint8_t*>(grown);
  capacity_ = n;
  if (count_ > n) count_ = n;
  return true;
}

void TREVertexList::SetFormat(const TREVertexFormat& format) {
  if (&format != &format_) format_.CopyFrom(format);
  // The old bytes follow the old layout, so setting a format discards the vertices, even when the
  // new format equals the old one.
  FreeData();
}

void TREVertexList::Reserve(int32_t n) {
  // Sets the capacity exactly, so a smaller n shrinks the block and can cut vertices off. Borrowed
  // data is left alone.
  if (!ownsData_ || n == capacity_) return;
  SetCapacity(n);
}

void TREVertexList::CopyFrom(const TREVertexList& other) {
  if (!ownsData_ || &other == this) return;
  if (!format_.Equals(other.format_)) {
    // The capacity counts vertices of the old size, so it means nothing once the size changes and
    // the block is released. With equal sizes the block can be reused under the new format.
    if (format_.GetVertexSize() != other.format_.GetVertexSize()) {
      ThreadHeapFree(data_);
      data_ = nullptr;
      capacity_ = 0;
      count_ = 0;
    }
    format_.CopyFrom(other.format_);
  }
  const int32_t wanted = other.capacity_ > other.count_ ? other.capacity_ : other.count_;
  if (capacity_ < wanted && !SetCapacity(wanted)) return;
  count_ = other.count_;
  if (count_ > 0)
    std::memcpy(data_, other.data_, static_cast<size_t>(count_) * static_cast<size_t>(GetStride()));
}

void TREVertexList::SetExternalData(void* data, int32_t count, const TREVertexFormat& format) {
  // Has to come first: it releases the old block while ownsData_ still describes it, and it sets
  // that flag back to 1. The new memory stays the caller's and must outlive its use here.
  FreeData();
  format_.CopyFrom(format);
  data_ = static_cast<uint8_t*>(data);
  ownsData_ = 0;
  count_ = count;
  capacity_ = count;
}

// Returns the first of n zeroed vertices, or null on failure. The pointer holds only until the
// block is next resized. With n of 0 on a list without storage the result is null too.
uint8_t* TREVertexList::AddVertices(int32_t n) {
  if (!ownsData_ || n < 0 || GetStride() <= 0 || count_ > INT32_MAX - n) return nullptr;
  // Adding single vertices takes the capacity through 4, 8, 12, 28, 44, 60, 76 and 95, while
  // adding 100 to an empty list allocates exactly 100.
  if (count_ + n > capacity_) {
    // One step of the growth rule, or exactly what is needed when that is more.
    const int64_t grown = capacity_ <= 8    ? capacity_ + 4
                          : capacity_ <= 64 ? capacity_ + 16
                                            : capacity_ + capacity_ / 4;
    const int64_t wanted = grown > count_ + n ? grown : count_ + n;
    if (wanted > INT32_MAX || !SetCapacity(static_cast<int32_t>(wanted))) return nullptr;
  }
  uint8_t* first = data_ + static_cast<size_t>(count_) * static_cast<size_t>(GetStride());
  if (n > 0) std::memset(first, 0, static_cast<size_t>(n) * static_cast<size_t>(GetStride()));
  count_ += n;
  return first;
}

int32_t TREVertexList::FindNearestVertex(const TEVector3& point) const {
  const TREVertexSpan span = SpanOf(*this);
  int32_t offset = 0;
  int32_t size = 0;
  if (!Locate(span, kElementPosition, &offset, &size)) return -1;
  const float inf = __builtin_huge_valf();
  const float target[3] = {point.x, point.y, point.z};
  int32_t best = -1;
  float bestDistance = 0.0f;
  for (int32_t i = 0; i < count_; ++i) {
    const uint8_t* p = data_ + static_cast<size_t>(i) * static_cast<size_t>(GetStride()) + offset;
    float distance = 0.0f;
    for (int c = 0; c < 3; ++c) {
      // An infinite target coordinate switches its axis off: (1, inf, 2) compares x and z only. If
      // all three are infinite, every distance is 0 and the first vertex wins.
      if (target[c] == inf) continue;
      const float d = LoadFloat(p + 4 * c) - target[c];
      distance += d * d;
    }
    // Squared distances give the same order without a root, and the strict comparison keeps the
    // lower index on a tie.
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

void TREVertexList::SerializeFields(TEStorageStream* stream) {
  char layout[256];
  if (stream->HasMode(kStorageModeRead)) {
    FreeData();
    stream->SerializeEmbedded(&format_, this, 20);
    // A code without a size leaves the vertex size meaningless: no buffer
    // or conversion may be made from such a list.
    if (format_.HasUnsizedElement()) {
      format_.Clear();
      format_.ComputeStride();
      stream->SetFailed();
      return;
    }
    int32_t n = 0;
    stream->SerializeInt(n, 21);
    const int32_t stride = GetStride();
    if (n == 0) return;
    const int64_t bytes = static_cast<int64_t>(n) * stride;
    // The sign is tested first, and the size is compared with what the stream holds before memory
    // is requested, so a damaged count can't cause a huge allocation.
    if (n < 0 || stride <= 0 || bytes > stream->GetAvailableBytes(22) || !SetCapacity(n)) {
      stream->SetFailed();
      return;
    }
    std::memset(data_, 0, static_cast<size_t>(bytes));
    format_.GetTypeSignature(layout, sizeof(layout));
    stream->SerializeBytes(data_, static_cast<int32_t>(bytes), 22, layout);
    if (stream->HasFailed()) {
      FreeData();
      return;
    }
    // Set last, so that the list reports vertices only once their bytes have been read.
    count_ = n;
    return;
  }
  stream->SerializeEmbedded(&format_, this, 20);
  const uint64_t bytes = static_cast<uint64_t>(count_ > 0 ? count_ : 0) *
                         static_cast<uint64_t>(GetStride() > 0 ? GetStride() : 0);
  // A list too large for an int32_t size is written with a count of 0 and no data, which matches
  // the reader, as it stops at a zero count.
  int32_t n = bytes <= static_cast<uint64_t>(INT32_MAX) ? count_ : 0;
  stream->SerializeInt(n, 21);
  format_.GetTypeSignature(layout, sizeof(layout));
  if (n > 0) stream->SerializeBytes(data_, static_cast<int32_t>(bytes), 22, layout);
}

int32_t CollectVertices(TREVertexList* out, const TREVertexList& in, TREVertexPredicate predicate,
                        void* context) {
  const TREVertexSpan span = SpanOf(in);
  int32_t offset = 0;
  int32_t size = 0;
  if (!Locate(span, kElementPosition, &offset, &size)) return -1;
  const int32_t inStride = in.GetStride();
  const int32_t outStride = out->GetStride();
  // Vertices are copied as raw bytes without conversion, so both formats should begin with the
  // same elements. Bytes beyond the shorter stride stay zero from AddVertices.
  const int32_t copied = inStride < outStride ? inStride : outStride;
  int32_t added = 0;
  for (int32_t i = 0; i < in.GetCount(); ++i) {
    const uint8_t* vertex = in.GetData() + static_cast<size_t>(i) * static_cast<size_t>(inStride);
    float position[3];
    std::memcpy(position, vertex + offset, sizeof(position));
    if (!predicate(position, context)) continue;
    uint8_t* target = out->AddVertices(1);
    // Vertices appended before the failure stay in out. It must be a different list from in, whose
    // count and data are read again on each pass.
    if (!target) return -1;
    if (copied > 0) std::memcpy(target, vertex, static_cast<size_t>(copied));
    ++added;
  }
  return added;
}

void CollectPositions(const TREVertexList& in, TEVectorList3* out) {
  const TREVertexSpan span = SpanOf(in);
  int32_t offset = 0;
  int32_t size = 0;
  if (!Locate(span, kElementPosition, &offset, &size)) return;
  for (int32_t i = 0; i < in.GetCount(); ++i) {
    TEVector3 p;
    std::memcpy(&p, in.GetData() + static_cast<size_t>(i) * static_cast<size_t>(in.GetStride()) + offset,
                sizeof(p));
    out->Add(p);
  }
}

// ---------------------------------------------------------------------------
// Vertex spans

TREVertexSpan SpanOf(TREVertexList& list) { return {list.GetCount(), list.GetData(), &list.GetFormat()}; }

// The span type has only a mutable data pointer, hence the cast; a span made here is meant to be
// read from.
TREVertexSpan SpanOf(const TREVertexList& list) {
  return {list.GetCount(), const_cast<uint8_t*>(list.GetData()), &list.GetFormat()};
}

// The value must supply as many bytes as the element's size. It is written to all vertices of the
// span, and -1 means the format lacks a usable element.
int32_t FillElement(uint32_t code, const TREVertexSpan& span, const void* value) {
  int32_t offset = 0;
  int32_t size = 0;
  if (!Locate(span, code, &offset, &size)) return -1;
  const int32_t stride = span.format->GetVertexSize();
  for (int32_t i = 0; i < span.count; ++i)
    std::memcpy(span.data + static_cast<size_t>(i) * static_cast<size_t>(stride) + offset, value,
                static_cast<size_t>(size));
  return 0;
}

int32_t ZeroElement(uint32_t code, const TREVertexSpan& span) {
  // Sixteen bytes cover the largest size in the table.
  static const uint8_t kZeros[16] = {};
  return FillElement(code, span, kZeros);
}

int32_t ConvertElement(uint32_t destinationCode, const TREVertexSpan& destination, uint32_t sourceCode,
                       const TREVertexSpan& source) {
  if (destination.count < source.count) return -1;
  int32_t outOffset = 0, outSize = 0, inOffset = 0, inSize = 0;
  if (!Locate(destination, destinationCode, &outOffset, &outSize) ||
      !Locate(source, sourceCode, &inOffset, &inSize))
    return -1;
  const size_t outStride = static_cast<size_t>(destination.format->GetVertexSize());
  const size_t inStride = static_cast<size_t>(source.format->GetVertexSize());
  if ((destinationCode & kVariantMask) == (sourceCode & kVariantMask)) {
    const bool rotateLeft = ElementComponentType(destinationCode) == kComponentTypeRotated &&
                            ElementComponentType(sourceCode) != kComponentTypeRotated;
    const bool rotateRight = ElementComponentType(sourceCode) == kComponentTypeRotated &&
                             ElementComponentType(destinationCode) != kComponentTypeRotated;
    const int32_t size = inSize < outSize ? inSize : outSize;
    for (int32_t i = 0; i < source.count; ++i) {
      const uint8_t* in = source.data + i * inStride + inOffset;
      uint8_t* out = destination.data + i * outStride + outOffset;
      // Only 4-byte elements change byte order. Rotating left turns 0x11223344 into 0x22334411,
      // and rotating right turns it back.
      if (size == 4 && (rotateLeft || rotateRight)) {
        const uint32_t v = Load32(in);
        Store32(out, rotateLeft ? (v << 8) | (v >> 24) : (v >> 8) | (v << 24));
      } else {
        // The move variant allows source and destination to be the same element.
        std::memmove(out, in, static_cast<size_t>(size));
      }
    }
    return 0;
  }
  if (ElementSemantic(destinationCode) != ElementSemantic(sourceCode)) return -1;
  // A trial run on dummy data rejects an unsupported pair before the destination is touched, so
  // the loop below needs no check.
  uint8_t probe[16] = {};
  uint8_t scratch[16] = {};
  if (!ConvertOne(sourceCode, destinationCode, probe, scratch)) return -1;
  for (int32_t i = 0; i < source.count; ++i)
    ConvertOne(sourceCode, destinationCode, source.data + i * inStride + inOffset,
               destination.data + i * outStride + outOffset);
  return 0;
}

namespace {

// Equal formats mean identical vertex bytes, so one block move replaces the work per element. It
// covers source.count vertices, which the callers have checked against the destination.
bool BlockCopy(const TREVertexSpan& destination, const TREVertexSpan& source) {
  if (!destination.format->Equals(*source.format)) return false;
  const size_t bytes =
      static_cast<size_t>(source.count) * static_cast<size_t>(source.format->GetVertexSize());
  if (bytes > 0) std::memmove(destination.data, source.data, bytes);
  return true;
}

// The source element of the destination code's semantic and usage index, or 0.
uint32_t FindMatching(const TREVertexFormat& format, uint32_t code) {
  for (int32_t i = 0; i < format.GetCount(); ++i)
    if ((format.ElementAt(i) & kMatchMask) == (code & kMatchMask)) return format.ElementAt(i);
  return 0;
}

}  // namespace

// Destination elements with no counterpart in the source keep their contents, whereas
// ConvertVertices fills them.
int32_t CopyMatchingElements(const TREVertexSpan& destination, const TREVertexSpan& source) {
  if (!destination.format || !source.format || destination.count < source.count) return -1;
  if (BlockCopy(destination, source)) return 0;
  for (int32_t i = 0; i < source.format->GetCount(); ++i) {
    const uint32_t code = source.format->ElementAt(i);
    const uint32_t match = FindMatching(*destination.format, code);
    if (match != 0) ConvertElement(match, destination, code, source);
  }
  return 0;
}

int32_t ConvertVertices(const TREVertexSpan& destination, const TREVertexSpan& source) {
  if (!destination.format || !source.format || destination.count < source.count) return -1;
  if (BlockCopy(destination, source)) return 0;
  const TREVertexFormat& out = *destination.format;
  const TREVertexFormat& in = *source.format;
  int32_t highestWeight = -1;
  for (int32_t i = 0; i < out.GetCount(); ++i) {
    const uint32_t code = out.ElementAt(i);
    const int32_t found = [&] {
      for (int32_t j = 0; j < in.GetCount(); ++j)
        if ((in.ElementAt(j) & kMatchMask) == (code & kMatchMask)) return j;
      return -1;
    }();
    if (found < 0) {
      // A missing colour becomes white with all bits set, which reads the same in either byte
      // order; other missing elements become zero.
      const uint32_t white = 0xFFFFFFFF;
      if (IsColorCode(code))
        FillElement(code, destination, &white);
      else
        ZeroElement(code, destination);
      continue;
    }
    const uint32_t sourceCode = in.ElementAt(found);
    ConvertElement(code, destination, sourceCode, source);
    if (IsByteWeight(code) && IsByteWeight(sourceCode) &&
        static_cast<int32_t>(ElementUsageIndex(code)) > highestWeight)
      highestWeight = static_cast<int32_t>(ElementUsageIndex(code));
  }
  // Index 3 is the last weight, so after it there is none to complete; -1 means that no byte
  // weight was matched on both sides.
  if (highestWeight < 0 || highestWeight >= 3) return 0;

  // Completes the byte weights: the next one takes what the source weights
  // leave of 255, the ones above it none.
  const size_t outStride = static_cast<size_t>(out.GetVertexSize());
  const size_t inStride = static_cast<size_t>(in.GetVertexSize());
  const uint32_t weightCode = kElementBlendWeightByte;
  for (int32_t v = 0; v < source.count; ++v) {
    float sum = 0.0f;
    // With source weights 100 and 80 the sum is about 0.706, so weight 2 receives about 75 and
    // weight 3 receives 0. A weight that the source lacks adds nothing.
    for (int32_t u = 0; u <= highestWeight; ++u) {
      const int32_t offset = in.OffsetOf(weightCode | static_cast<uint32_t>(u));
      if (offset >= 0 && static_cast<size_t>(offset) < inStride)
        sum += static_cast<float>(source.data[v * inStride + offset]) * (1.0f / 255.0f);
    }
    for (int32_t u = highestWeight + 1; u <= 3; ++u) {
      const int32_t offset = out.OffsetOf(weightCode | static_cast<uint32_t>(u));
      if (offset < 0 || static_cast<size_t>(offset) >= outStride) continue;
      destination.data[v * outStride + offset] = u == highestWeight + 1 ? ToByte(255.0f * (1.0f - sum)) : 0;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// TREVertexBuffer

TREVertexBuffer::~TREVertexBuffer() {
  // The listener hears of the destruction before the buffer leaves the device's list.
  NotifyDestroyed(listener, kDestroyedCode);
  LeaveDeviceList(&TREDevice::vertexBuffers);
}

// Lock and Unlock refuse with E_FAIL and leave the argument untouched, so a caller has to check
// the result before using it.
HRESULT TREVertexBuffer::Lock(TREBufferLock*) { return E_FAIL; }
HRESULT TREVertexBuffer::Unlock(TREBufferLock*) { return E_FAIL; }
