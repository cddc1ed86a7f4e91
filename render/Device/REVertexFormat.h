// Vertex formats and vertex lists.
//
// A vertex format is an ordered list of 32-bit element codes, each naming one
// vertex attribute and its encoding; the vertex size is the sum of the
// element sizes. An element code holds:
//   bits 0-7    usage index (texture-coordinate set, weight number)
//   bits 8-15   encoding variant (0 for the plain float form)
//   bits 16-23  semantic (meaning)
//   bits 24-25  number of components minus 1
//   bits 26-29  component type (0 float; 1, 2, 5 one byte; 4, 8 two bytes;
//               3, 6, 7 four bytes)
//   bit 30      padding
// Only the codes of ElementSize's table have a size; a format holding any
// other code has no meaningful vertex size.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/Object/EObject.h"
#include "render/Device/REDeviceResource.h"

class TEVectorList3;
struct TEVector3;

// Codes the engine names (usage index 0).
constexpr uint32_t kElementPosition = 0x02010000;
constexpr uint32_t kElementPositionW = 0x00030000;
constexpr uint32_t kElementNormal = 0x02040000;
constexpr uint32_t kElementNormalUByte = 0x06040100;
constexpr uint32_t kElementNormalSByte = 0x17040200;
constexpr uint32_t kElementNormalPacked = 0x1c040300;
constexpr uint32_t kElementTexCoord = 0x01050000;
constexpr uint32_t kElementTexCoordFraction = 0x11050100;
constexpr uint32_t kElementTexCoordHalf = 0x21050200;
constexpr uint32_t kElementColor = 0x0f060000;
constexpr uint32_t kElementColorRotated = 0x1b060000;
constexpr uint32_t kElementTangentW = 0x03090000;
constexpr uint32_t kElementTangentWSByte = 0x17090200;
constexpr uint32_t kElementTangentWUByte = 0x1b090300;
constexpr uint32_t kElementBlendWeight = 0x000a0000;
constexpr uint32_t kElementBlendWeightByte = 0x070a0100;
constexpr uint32_t kElementBlendIndex = 0x040b0000;
constexpr uint32_t kElementPadding1 = 0x40180000;

constexpr uint32_t ElementSemantic(uint32_t code) { return (code >> 16) & 0xFF; }
constexpr uint32_t ElementUsageIndex(uint32_t code) { return code & 0xFF; }
constexpr uint32_t ElementComponentType(uint32_t code) { return (code >> 26) & 0xF; }

// Size in bytes of an element code (its usage index aside); -1 for a code
// outside the table.
int32_t ElementSize(uint32_t code);
// Bytes of one component of a component type; -1 for an unknown type.
int32_t ComponentSize(uint32_t type);

class TREVertexFormat : public TEObject {
  TE_CLASS_INFO(TREVertexFormat, TEObject, 0x41000a)

 public:
  // Kinds: 0 none (the vertex size is not maintained), 1 custom, 2 position,
  // normal and texture coordinates, 3 position, its fourth component and
  // texture coordinates.
  static constexpr uint8_t kKindNone = 0;
  static constexpr uint8_t kKindCustom = 1;
  static constexpr uint8_t kKindPositionNormalTexture = 2;
  static constexpr uint8_t kKindTransformedTexture = 3;

  TREVertexFormat() = default;
  TREVertexFormat(const TREVertexFormat& other) : TEObject() { CopyFrom(other); }
  TREVertexFormat& operator=(const TREVertexFormat& other) {
    CopyFrom(other);
    return *this;
  }
  ~TREVertexFormat() override;

  // 20 kind, 21 vertex size, 22 count, 23 the codes. Reading sizes the array
  // to the count (a count the archive cannot hold reads as none) and
  // recomputes the vertex size.
  void SerializeFields(TEStorageStream* stream) override;

  // Nothing when the kind is already set. Otherwise the codes go; kinds 2
  // and 3 add their codes with the vertex size computed once. A kind above 3
  // leaves an empty custom format and answers -1.
  int32_t SetKind(int32_t kind);
  // Appends the code; the format becomes custom. Returns its index, -1 when
  // the array cannot grow.
  int32_t AddElement(uint32_t code);
  // Removes every code of the code's semantic, last to first; returns how many.
  int32_t RemoveSemantic(uint32_t code);
  // Index of the first equal code, or -1.
  int32_t IndexOf(uint32_t code) const;
  // Byte offset of the first equal code in a vertex, or -1.
  int32_t OffsetOf(uint32_t code) const;
  // The code at index, 0 out of range.
  uint32_t ElementAt(int32_t index) const;
  // Number of codes c with (c & mask) == (code & mask).
  int32_t CountMatching(uint32_t code, uint32_t mask) const;
  // The vertex size becomes the sum of the code sizes, unless the kind is 0.
  void ComputeStride();
  // Vertex sizes, counts and codes all equal (order included).
  bool Equals(const TREVertexFormat& other) const;
  using TEObject::CopyFrom;
  // Kind, vertex size and codes.
  void CopyFrom(const TREVertexFormat& other);
  // Removes every code; the vertex size stays.
  void Clear();
  // While a batch is open, changes do not recompute the vertex size.
  void BeginBatch() { ++batch_; }
  void EndBatch() {
    if (batch_ > 0) --batch_;
  }
  // The layout of one vertex for byte-order conversion: per element its
  // unit letter ('f' float, 'c' byte, 's' two bytes, 'i' four-byte integer)
  // after its number of units when above 1, e.g. "3f3f2f". Writes at most
  // size - 1 characters and a terminating zero; returns the text's length.
  int32_t GetTypeSignature(char* buffer, int32_t size) const;
  // Whether every code has a size and the vertex size is their sum.
  bool IsWellFormed() const;
  // Whether some code is outside the size table (no layout can hold it).
  bool HasUnsizedElement() const;

  int32_t GetCount() const { return count_; }
  const uint32_t* GetCodes() const { return codes_; }
  int32_t GetVertexSize() const { return vertexSize_; }
  uint8_t GetKind() const { return kind_; }

 private:
  bool Reserve(int32_t n);
  void Changed();

  int32_t count_ = 0;
  int32_t capacity_ = 0;
  uint32_t* codes_ = nullptr;
  int32_t batch_ = 0;
  int32_t vertexSize_ = 0;
  uint8_t kind_ = kKindCustom;
};

// Vertices in memory in one format. A new list owns its (empty) storage and
// has a kind-2 format.
class TREVertexList : public TEObject {
  TE_CLASS_INFO(TREVertexList, TEObject, 0x41000c)

 public:
  TREVertexList();
  TREVertexList(const TREVertexList&) = delete;
  TREVertexList& operator=(const TREVertexList&) = delete;
  ~TREVertexList() override;

  // 20 the format (embedded), 21 the vertex count, 22 the vertex bytes with
  // the format's type signature as their layout. Reading always ends with
  // owned storage; a count the archive cannot hold, or vertices of a format
  // without a size, read as an empty list and mark the stream failed.
  void SerializeFields(TEStorageStream* stream) override;

  // Copies the format and drops the vertices (count and capacity 0).
  void SetFormat(const TREVertexFormat& format);
  // Owned storage only: exactly n vertices; the count is cut to n.
  void Reserve(int32_t n);
  // Owned storage only: the other list's format and vertices.
  void CopyFrom(const TREVertexList& other);
  using TEObject::CopyFrom;
  // Uses the caller's vertices without owning them.
  void SetExternalData(void* data, int32_t count, const TREVertexFormat& format);
  // Count 0; the storage stays.
  void Empty() { count_ = 0; }
  // Appends n zeroed vertices (growing by the base library's rule); returns
  // the first, null when the storage cannot grow or is not owned.
  uint8_t* AddVertices(int32_t n);
  // Index of the vertex whose position lies nearest the point (components of
  // the point that are +infinity are ignored; the first of equal distances
  // wins); -1 without a position element or vertices.
  int32_t FindNearestVertex(const TEVector3& point) const;

  uint8_t* GetData() { return data_; }
  const uint8_t* GetData() const { return data_; }
  bool OwnsData() const { return ownsData_ != 0; }
  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  const TREVertexFormat& GetFormat() const { return format_; }
  int32_t GetStride() const { return format_.GetVertexSize(); }

 private:
  void FreeData();
  bool SetCapacity(int32_t n);

  uint8_t* data_ = nullptr;
  uint8_t ownsData_ = 1;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  TREVertexFormat format_;
};

// Appends to out every vertex of in whose position the predicate accepts;
// returns how many, -1 when in has no position element (or out's storage is
// not owned or cannot grow).
using TREVertexPredicate = bool (*)(const float* position, void* context);
int32_t CollectVertices(TREVertexList* out, const TREVertexList& in, TREVertexPredicate predicate,
                        void* context);
// Appends every vertex position of the list.
void CollectPositions(const TREVertexList& in, TEVectorList3* out);

// A run of vertices: a list's or a locked buffer's. The format's vertex size
// is the stride.
struct TREVertexSpan {
  int32_t count = 0;
  uint8_t* data = nullptr;
  const TREVertexFormat* format = nullptr;
};
TREVertexSpan SpanOf(TREVertexList& list);
TREVertexSpan SpanOf(const TREVertexList& list);

// Writes value (the code's size in bytes) into that element of every vertex;
// -1 when the format lacks the code.
int32_t FillElement(uint32_t code, const TREVertexSpan& span, const void* value);
int32_t ZeroElement(uint32_t code, const TREVertexSpan& span);
// Converts one element of every source vertex into the destination's; -1
// when the destination holds fewer vertices, a format lacks its code or the
// pair has no conversion.
int32_t ConvertElement(uint32_t destinationCode, const TREVertexSpan& destination, uint32_t sourceCode,
                       const TREVertexSpan& source);
// Converts every source element that the destination has (same semantic and
// usage index); -1 when the destination holds fewer vertices.
int32_t CopyMatchingElements(const TREVertexSpan& destination, const TREVertexSpan& source);
// Fills every destination element from the source: converted when the source
// has it, opaque white for a missing colour, zero otherwise; byte blend
// weights are completed to 255. -1 when the destination holds fewer vertices.
int32_t ConvertVertices(const TREVertexSpan& destination, const TREVertexSpan& source);

// The device object holding vertices for drawing. Locking belongs to the
// platform device's buffers.
class TREVertexBuffer : public TREDeviceResource {
  TE_CLASS_INFO(TREVertexBuffer, TREDeviceResource, 0x410010)

 public:
  // Code of the message the listener receives when the buffer goes.
  static constexpr int32_t kDestroyedCode = 0x20003;

  // Tells the listener, then leaves its device's vertex-buffer list.
  ~TREVertexBuffer() override;

  virtual HRESULT Lock(TREBufferLock* lock);
  virtual HRESULT Unlock(TREBufferLock* lock);

  TREVertexFormat format;
  TEObject* listener = nullptr;  // not counted
};
