// Reads arbitrary bytes as the archive of an object that files one value of
// every kind, a child object, an object list and embedded objects. Reading
// must stay inside the input and end; the object read must archive to bytes
// that read back to the same archive; reading in place and reading through the
// stream interface must agree.
//
// Built with ARCHIVE_FUZZ_SWAP the byte-swapping reader reads the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "base/Object/EObjectList.h"
#include "base/Storage/EDataBuffer.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/System/EDateTime.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"

namespace {

// The next reference files a further object inside this one, so an input can chain leaves one
// within another and exercise nested reading.
class FuzzLeaf : public TEObject {
  TE_CLASS_INFO(FuzzLeaf, TEObject, 0x7FA301)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    stream->SerializeInt(value, 1);
    stream->SerializeString(name, 2);
    stream->SerializeObject(next, this, 3);
  }
  int32_t value = 0;
  TEString name;
  TERef next;
};

// Fields filed through a Default call start at the same value that call is given: iDefault is 5 in
// both places, fDefault 1.5, e4Default 9. Change the two together, or a fresh record no longer
// starts at its defaults.
class FuzzRecord : public TEObject {
  TE_CLASS_INFO(FuzzRecord, TEObject, 0x7FA302)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    const bool reading = stream->HasMode(kStorageModeRead);
    stream->SerializeInt(i, 1);
    stream->SerializeIntDefault(iDefault, 5, 2);
    stream->SerializeUInt(u, 3);
    stream->SerializeByte(byte, 4);
    stream->SerializeByteDefault(byteDefault, 7, 5);
    stream->Serialize8Bytes(q, 6);
    stream->SerializeFloat(f, 7);
    stream->SerializeFloatDefault(fDefault, 1.5f, 8);
    stream->SerializeVector2(v2, 9);
    stream->SerializeVector3(v3, 10);
    const TEVector3 v3Base = {1.0f, 2.0f, 3.0f};
    stream->SerializeVector3Default(v3Default, &v3Base, 11);
    stream->SerializeQuat(quat, 12);
    stream->SerializeBool(flag, 13);
    stream->SerializeChar(letter, 14);
    stream->SerializeEnum(&e1, 1, 15);
    stream->SerializeEnum(&e2, 2, 16);
    stream->SerializeEnum(&e4, 4, 17);
    stream->SerializeEnumDefault(&e4Default, 4, 9, 18);
    stream->SerializeBytes(raw, sizeof raw, 19, "if");
    if (reading) block.Clear();
    stream->SerializeBlock(&block, 20);
    stream->SerializeString(text, 21);
    stream->SerializeStringList(names, 22);
    stream->SerializeObject(child, this, 23);
    // The same list is filed twice, as objects under 24 and embedded under 28. It is emptied only
    // here, so when reading, the call for 28 meets whatever 24 left in it.
    if (reading) items.SetCount(0);
    stream->SerializeObjectList(&items, this, 24);
    stream->SerializeEmbedded(&stamp, nullptr, 25);
    // EndChunk runs only after a successful BeginChunk. The tags inside start again at 0, apart
    // from the outer numbering. When a read finds no chunk, both members go back to their
    // constructed state, so the result does not depend on what the record held before.
    if (Succeeded(stream->BeginChunk(this, 26))) {
      stream->SerializeInt(inChunk[0], 0);
      stream->SerializeObject(inChunkObject, this, 1);
      stream->EndChunk(26);
    } else if (reading) {
      inChunk[0] = 0;
      inChunkObject.ReleaseRef();
    }
    stream->SerializeEmbedded(&buffer, nullptr, 27);
    stream->SerializeEmbeddedList(&items, this, 28);
    stream->Serialize8BytesDefault(qDefault, 1, 2, 29);
    stream->SerializeBoolDefault(flagDefault, true, 30);
    // Tag 300 does not fit in one byte, unlike the others here, so a wide tag is covered too.
    stream->SerializeObjectOfKind(kindChild, FuzzLeaf::kClassId, this, 300);
  }

  int32_t i = 0;
  int32_t iDefault = 5;
  uint32_t u = 0;
  uint8_t byte = 0;
  uint8_t byteDefault = 7;
  uint64_t q = 0;
  float f = 0.0f;
  float fDefault = 1.5f;
  TEVector2 v2 = {0.0f, 0.0f};
  TEVector3 v3 = {0.0f, 0.0f, 0.0f};
  TEVector3 v3Default = {1.0f, 2.0f, 3.0f};
  TEQuaternion quat = {0.0f, 0.0f, 0.0f, 1.0f};
  bool flag = false;
  char letter = 0;
  uint8_t e1 = 0;
  uint16_t e2 = 0;
  int32_t e4 = 0;
  int32_t e4Default = 9;
  uint8_t raw[8] = {};
  TEMemoryStream block;
  TEString text;
  TEStringList names;
  TERef child;
  TEObjectList items;
  TEDateTime stamp;
  int32_t inChunk[1] = {0};
  TERef inChunkObject;
  TEDataBuffer buffer;
  // The low 32 bits are 1 and the high 32 bits are 2, the pair given as the default under tag 29.
  uint64_t qDefault = 0x200000001ull;
  bool flagDefault = true;
  TERef kindChild;
};

// The archive bytes of the object.
std::vector<uint8_t> Archive(TEObject& object) {
  // The writer lives in an inner scope and is gone before the buffer is copied. The returned
  // vector owns its bytes and outlives the stream.
  TEMemoryStream out;
  {
    TEWriteStorageStream writer(&out);
    object.Serialize(&writer);
    if (writer.HasFailed()) abort();
  }
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetSize());
}

// A stream the readers cannot read in place.
class OpaqueStream : public TEStream {
 public:
  // The bytes are borrowed, so the caller's data must outlive the stream.
  OpaqueStream(const uint8_t* data, int32_t size) : data_(data), size_(size) {}
  int32_t Read(void* buffer, int32_t count) override {
    if (count < 0 || position_ < 0 || position_ >= size_) return 0;
    // Short reads are allowed: with 10 bytes, position 8 and count 4, n is 2. Comparing with the
    // remainder avoids adding count to the position, which could overflow.
    const int32_t n = count < size_ - position_ ? count : size_ - position_;
    std::memcpy(buffer, data_ + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  HRESULT ReadFromStream(TEStream*, int32_t) override { return E_FAIL; }
  HRESULT WriteToStream(TEStream* target, int32_t count) override {
    // Unlike Read, this does not shorten the request: a count beyond the remaining bytes fails
    // before anything is written.
    if (!target || count < 0 || position_ < 0 || count > size_ - position_) return E_FAIL;
    return target->Write(data_ + position_, count) == count ? 0 : E_FAIL;
  }
  int32_t Seek(int32_t offset, int32_t origin) override {
    // The position is stored unclamped, even when negative or past the end; Read and WriteToStream
    // check it before touching the data.
    position_ = origin == kSeekEnd ? size_ + offset : origin == kSeekCurrent ? position_ + offset : offset;
    return position_;
  }
  int32_t GetSize() override { return size_; }
  int32_t GetPosition() override { return position_; }
  bool IsMemoryOrigin() override { return false; }

 private:
  const uint8_t* data_;
  int32_t size_;
  int32_t position_ = 0;
};

#ifdef ARCHIVE_FUZZ_SWAP
using FuzzReader = TEReadSwapStorageStream;
#else
using FuzzReader = TEReadStorageStream;
#endif

// A failed read is an ordinary outcome for arbitrary input, so the error is returned for
// comparison, and the object keeps what was read up to then.
HRESULT Read(TEObject& object, TEStream* source) {
  FuzzReader reader(source);
  object.Serialize(&reader);
  return reader.GetError();
}

// The result only lets a function-local static run the registrations once, before the first input
// is read.
bool Registered() {
  RegisterObjectClass<FuzzLeaf>();
  RegisterObjectClass<FuzzRecord>();
  RegisterObjectClass<TEObjectList>();
  RegisterObjectClass<TEDateTime>();
  RegisterObjectClass<TEDataBuffer>();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = Registered();
  (void)registered;
  // The limit of 1048576 bytes also keeps the cast to int32_t exact.
  if (size > 1 << 20) return 0;
  const int32_t n = static_cast<int32_t>(size);

  FuzzRecord inPlace;
  TEDataReadStream block(data, n);
  const HRESULT inPlaceResult = Read(inPlace, &block);
  const std::vector<uint8_t> first = Archive(inPlace);

  FuzzRecord streamed;
  OpaqueStream opaque(data, n);
  const HRESULT streamedResult = Read(streamed, &opaque);
  // Failed reads are compared as well: both routes must give the same error and leave records that
  // archive to equal bytes.
  if (streamedResult != inPlaceResult || Archive(streamed) != first) abort();

  // What was read archives to bytes that read back without fault to the same
  // archive.
  FuzzRecord again;
  TEDataReadStream written(first.data(), static_cast<int32_t>(first.size()));
  // The plain reader is used even in the swapping build, because these bytes come from
  // TEWriteStorageStream and not from the input.
  TEReadStorageStream reader(&written);
  again.Serialize(&reader);
  // The comparison is with the first archive, not with the input, which may be malformed and need
  // not match what the writer produces.
  if (reader.HasFailed() || Archive(again) != first) abort();
  return 0;
}
