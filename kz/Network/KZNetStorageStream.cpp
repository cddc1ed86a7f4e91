/*
 * Carries the fields of client commands through a bit buffer for the network, the same calls
 * serving for writing and reading. The base stream turns the general field calls into a few basic
 * ones and leaves out chunks, nested objects and string lists; the bit buffer stream implements
 * the basic ones and the packed forms. Nothing in the data names a field, so reader and writer
 * must make the same calls in the same order with the same ranges. The command list functions put
 * a count first, then for each command its class index and its fields. Errors stay in the stream
 * and are checked there.
 */
#include "kz/Network/KZNetStorageStream.h"

#include <cmath>
#include <cstring>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "base/System/EDebug.h"
#include "base/Text/EString.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Network/KZNetBitBuffer.h"
#include "kz/Network/KZNetCommandClassTable.h"

namespace {

// Float to integer toward zero as the processor's truncating conversion gives
// it: values outside the 32-bit range and NaN become 0x80000000.
int32_t TruncateToInt(float value) {
  // Written as a negation so that NaN, for which both comparisons are false, takes this way too.
  // The cast below would be undefined for such values.
  if (!(value >= -2147483648.0f && value < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Signed components are scaled by 127 and not 128, so that 1 and -1 both fit into a signed byte.
constexpr float kOneOver127 = 1.0f / 127.0f;
constexpr float kOneOver255 = 1.0f / 255.0f;

// The root of a unit vector's last component; never NaN, whatever the others.
float RemainingComponent(float squares) {
  // Rounding can push the squares past 1, and a byte of -128 decodes to about -1.008; the rest is
  // then negative and the component becomes 0.
  const float rest = 1.0f - squares;
  return rest > 0.0f ? std::sqrt(rest) : 0.0f;
}

}  // namespace

// ---------------------------------------------------------------------------
// TKZNetStorageStream

HRESULT TKZNetStorageStream::BeginChunk(TEObject*, int32_t) { return E_FAIL; }
HRESULT TKZNetStorageStream::EndChunk(int32_t) { return E_FAIL; }
// Object fields put no bits into the stream and are left untouched on reading, so a command cannot
// carry them this way.
void TKZNetStorageStream::SerializeObjectList(TEObjectList*, TEObject*, int32_t) {}
void TKZNetStorageStream::SerializeObject(TERef&, TEObject*, int32_t) {}
void TKZNetStorageStream::SerializeObjectListOfKind(TEObjectList*, uint32_t, TEObject*, int32_t) {}
void TKZNetStorageStream::SerializeObjectOfKind(TERef&, uint32_t, TEObject*, int32_t) {}
void TKZNetStorageStream::SerializeEmbedded(TEObject*, TEObject*, int32_t) {}
void TKZNetStorageStream::SerializeEmbeddedList(TEObjectList*, TEObject*, int32_t) {}

void TKZNetStorageStream::SerializeEnum(void* field, int32_t width, int32_t id) { SerializeBytes(field, width, id); }

// The default is ignored here and in the other variants that take one. The value is transferred
// even when it equals the default, because the data has no mark by which a reader could notice a
// field left out.
void TKZNetStorageStream::SerializeEnumDefault(void* field, int32_t width, uint32_t, int32_t id) {
  SerializeEnum(field, width, id);
}

void TKZNetStorageStream::SerializeByteDefault(uint8_t& field, uint8_t, int32_t id) { SerializeByte(field, id); }

void TKZNetStorageStream::Serialize8BytesDefault(uint64_t& field, uint32_t, uint32_t, int32_t id) {
  Serialize8Bytes(field, id);
}

void TKZNetStorageStream::SerializeIntDefault(int32_t& field, int32_t, int32_t id) { SerializeInt(field, id); }
void TKZNetStorageStream::SerializeUIntDefault(uint32_t& field, uint32_t, int32_t id) { SerializeUInt(field, id); }

// Goes through SerializeFloat for each component, so in the bit buffer stream a vector takes 96
// bits at full precision.
void TKZNetStorageStream::SerializeVector3(TEVector3& field, int32_t id) {
  SerializeFloat(field.x, id);
  SerializeFloat(field.y, id);
  SerializeFloat(field.z, id);
}

void TKZNetStorageStream::SerializeVector3Default(TEVector3& field, const TEVector3*, int32_t id) {
  SerializeVector3(field, id);
}

void TKZNetStorageStream::SerializeVector2(TEVector2& field, int32_t id) {
  SerializeFloat(field.x, id);
  SerializeFloat(field.y, id);
}

void TKZNetStorageStream::SerializeVector2Default(TEVector2& field, const TEVector2*, int32_t id) {
  SerializeVector2(field, id);
}

void TKZNetStorageStream::SerializeQuat(TEQuaternion& field, int32_t id) {
  SerializeFloat(field.x, id);
  SerializeFloat(field.y, id);
  SerializeFloat(field.z, id);
  SerializeFloat(field.w, id);
}

void TKZNetStorageStream::SerializeFloatDefault(float& field, float, int32_t id) { SerializeFloat(field, id); }
void TKZNetStorageStream::SerializeBoolDefault(bool& field, bool, int32_t id) { SerializeBool(field, id); }
// Reports success although nothing is transferred, so the caller goes on with its next field.
HRESULT TKZNetStorageStream::SerializeBlock(TEStream*, int32_t) { return S_OK; }
void TKZNetStorageStream::SerializeStringList(TEStrings&, int32_t) {}
bool TKZNetStorageStream::HasValue(int32_t) { return false; }

// ---------------------------------------------------------------------------
// TKZNetBitBufferStream

TKZNetBitBufferStream::TKZNetBitBufferStream(TKZNetBitBuffer* buffer, uint32_t mode,
                                             const TKZNetCommandClassTable* table)
    : TKZNetStorageStream(mode), buffer_(buffer), table_(table), classCount_(Table().GetCount()) {
  // The stream holds its own reference to the buffer until the destructor. The class table is not
  // counted and must outlive the stream. Without a buffer the stream starts out failed.
  if (buffer_) buffer_->AddRef();
  else Fail();
}

TKZNetBitBufferStream::~TKZNetBitBufferStream() {
  if (buffer_) buffer_->Release();
}

const TKZNetCommandClassTable& TKZNetBitBufferStream::Table() const {
  return table_ ? *table_ : TKZNetCommandClassTable::Get();
}

// Without a buffer nothing is written; the constructor has already marked the stream as failed.
void TKZNetBitBufferStream::Put(uint64_t value, int32_t bits) {
  if (buffer_) buffer_->WriteValue(value, bits);
}

uint64_t TKZNetBitBufferStream::Take(int32_t bits) {
  if (!buffer_) return 0;
  const uint64_t value = buffer_->ReadValue(bits);
  // The value is returned even after an overrun, so a field can hold meaningless data; callers
  // have to ask the stream whether it failed before they use what they read.
  if (buffer_->HasOverrun()) Fail();
  return value;
}

void TKZNetBitBufferStream::SerializeEnum(void* field, int32_t width, int32_t) {
  // Another width moves no bits in either direction, so both sides stay in step.
  if (!field || (width != 1 && width != 2 && width != 4)) return;
  if (IsReading()) {
    const uint64_t value = Take(width * 8);
    if (width == 1) *static_cast<uint8_t*>(field) = static_cast<uint8_t>(value);
    else if (width == 2) { const uint16_t v = static_cast<uint16_t>(value); std::memcpy(field, &v, 2); }
    else { const uint32_t v = static_cast<uint32_t>(value); std::memcpy(field, &v, 4); }
    return;
  }
  uint64_t value = 0;
  // The field is read at its own width and sent as a number, so its byte order in memory does not
  // matter.
  if (width == 1) value = *static_cast<const uint8_t*>(field);
  else if (width == 2) { uint16_t v; std::memcpy(&v, field, 2); value = v; }
  else { uint32_t v; std::memcpy(&v, field, 4); value = v; }
  Put(value, width * 8);
}

void TKZNetBitBufferStream::SerializeByte(uint8_t& field, int32_t) {
  if (IsReading()) field = static_cast<uint8_t>(Take(8));
  else Put(field, 8);
}

void TKZNetBitBufferStream::SerializeChar(char& field, int32_t) {
  if (IsReading()) field = static_cast<char>(Take(8));
  else Put(static_cast<uint8_t>(field), 8);
}

void TKZNetBitBufferStream::Serialize8Bytes(uint64_t& field, int32_t) {
  if (IsReading()) field = Take(64);
  else Put(field, 64);
}

void TKZNetBitBufferStream::SerializeInt(int32_t& field, int32_t) {
  if (IsReading()) field = static_cast<int32_t>(static_cast<uint32_t>(Take(32)));
  else Put(static_cast<uint32_t>(field), 32);
}

void TKZNetBitBufferStream::SerializeUInt(uint32_t& field, int32_t) {
  if (IsReading()) field = static_cast<uint32_t>(Take(32));
  else Put(field, 32);
}

void TKZNetBitBufferStream::SerializeFloat(float& field, int32_t) {
  uint32_t bits = 0;
  if (IsReading()) {
    bits = static_cast<uint32_t>(Take(32));
    std::memcpy(&field, &bits, 4);
  } else {
    // The bit pattern is copied, not converted, so NaN and negative zero arrive unchanged.
    std::memcpy(&bits, &field, 4);
    Put(bits, 32);
  }
}

void TKZNetBitBufferStream::SerializeBool(bool& field, int32_t) {
  if (IsReading()) {
    field = Take(1) != 0;
    return;
  }
  // The lowest bit of the byte that holds the flag.
  uint8_t byte = 0;
  // Copied as a byte because evaluating a bool whose memory holds something other than 0 or 1 is
  // undefined. A byte of 2 is sent as 0.
  std::memcpy(&byte, &field, 1);
  Put(byte & 1u, 1);
}

void TKZNetBitBufferStream::SerializeBytes(void* data, int32_t length, int32_t, const char*) {
  if (!data || length <= 0 || !buffer_) return;
  if (!IsReading()) {
    // Above 268435455 bytes the length in bits would overflow 32 bits.
    if (length > INT32_MAX / 8) {
      Fail();
      return;
    }
    buffer_->WriteBits(data, length * 8);
    return;
  }
  // A run longer than the bits left is damaged data: zeros, and no reading.
  if (static_cast<int64_t>(length) * 8 > buffer_->GetBitsLeft()) {
    std::memset(data, 0, static_cast<size_t>(length));
    Fail();
    return;
  }
  buffer_->ReadBits(data, length * 8);
}

void TKZNetBitBufferStream::SerializeString(TEString& field, int32_t) {
  if (!buffer_) return;
  if (!IsReading()) {
    buffer_->WriteString(field.CStr(), TKZNetBitBuffer::kMaxStringLength);
    return;
  }
  // ReadString is given no size, so the array must have exactly the size that the bit buffer
  // declares for it.
  char text[TKZNetBitBuffer::kStringBufferSize];
  buffer_->ReadString(text);
  if (buffer_->HasOverrun()) Fail();
  field.Assign(text);
}

// Packs a unit vector into 17 bits: two signed bytes and the sign of z, whose size follows from
// the unit length. For (0.6, 0, -0.8), x is sent as 76, y as 0 and the sign bit as 0; reading
// gives 76/127 = 0.598 and z = -0.801. The x and y given must lie within -1 to 1, since only the
// low byte is kept: 1.1 would become 139 and come back as -117/127.
void TKZNetBitBufferStream::SerializeVector3Alias(TEVector3& field, int32_t) {
  if (IsReading()) {
    const int8_t bx = static_cast<int8_t>(Take(8));
    const int8_t by = static_cast<int8_t>(Take(8));
    const bool positive = Take(1) != 0;
    field.x = static_cast<float>(bx) * kOneOver127;
    field.y = static_cast<float>(by) * kOneOver127;
    const float z = RemainingComponent(field.x * field.x + field.y * field.y);
    field.z = positive ? z : -z;
    return;
  }
  Put(static_cast<uint8_t>(TruncateToInt(field.x * 127.0f)), 8);
  Put(static_cast<uint8_t>(TruncateToInt(field.y * 127.0f)), 8);
  Put(field.z >= 0.0f ? 1 : 0, 1);
}

// The same packing for a unit vector in the plane, in 9 bits: x as a signed byte and the sign of
// y.
void TKZNetBitBufferStream::SerializeVector2Alias(TEVector2& field, int32_t) {
  if (IsReading()) {
    const int8_t bx = static_cast<int8_t>(Take(8));
    const bool positive = Take(1) != 0;
    field.x = static_cast<float>(bx) * kOneOver127;
    const float y = RemainingComponent(field.x * field.x);
    field.y = positive ? y : -y;
    return;
  }
  Put(static_cast<uint8_t>(TruncateToInt(field.x * 127.0f)), 8);
  Put(field.y >= 0.0f ? 1 : 0, 1);
}

// Takes a value from 0 to 1 in 8 bits. Truncation loses less than 1/255: 0.5 becomes 127 and is
// read back as about 0.498.
void TKZNetBitBufferStream::SerializeFloatAlias(float& field, int32_t) {
  if (IsReading()) field = static_cast<float>(static_cast<uint8_t>(Take(8))) * kOneOver255;
  else Put(static_cast<uint8_t>(TruncateToInt(field * 255.0f)), 8);
}

// Unlike the form above, this one keeps all 32 bits.
void TKZNetBitBufferStream::SerializeFloatAlias2(float& field, int32_t id) { SerializeFloat(field, id); }

void TKZNetBitBufferStream::SerializeVector3InRange(TEVector3& field, float lower, float upper, int32_t) {
  // The limits are truncated first, and both sides must pass the same ones, since they decide the
  // number of bits and the offset. With limits -10.5 and 10.5 the range is -10 to 10; 3.7 is cut
  // to 3, sent as 13 and read back as 3.
  const int32_t minimum = TruncateToInt(lower);
  const int32_t maximum = TruncateToInt(upper);
  const int32_t bits = TKZNetBitBuffer::BitsForRange(maximum, minimum);
  float* components[3] = {&field.x, &field.y, &field.z};
  for (float* component : components) {
    if (IsReading()) {
      const uint32_t value = static_cast<uint32_t>(Take(bits));
      *component = static_cast<float>(static_cast<int32_t>(value + static_cast<uint32_t>(minimum)));
      continue;
    }
    int32_t value = TruncateToInt(*component);
    // Held inside the range so that the offset fits into the bits. The subtraction is unsigned
    // because a wide range could overflow a signed one.
    if (value < minimum) value = minimum;
    if (value > maximum) value = maximum;
    Put(static_cast<uint32_t>(value) - static_cast<uint32_t>(minimum), bits);
  }
}

// Sends a class id as its index in the class table, which takes fewer bits. Both sides need the
// same classes in the same order, or an index would stand for different classes.
void TKZNetBitBufferStream::SerializeIntAlias(int32_t& field, int32_t) {
  const TKZNetCommandClassTable& table = Table();
  // The count taken at construction is used, so the width stays the same for the whole stream even
  // if the table grows meanwhile.
  const int32_t count = classCount_;
  const int32_t bits = TKZNetBitBuffer::BitsForRange(count - 1, 0);
  if (IsReading()) {
    const int32_t index = static_cast<int32_t>(Take(bits));
    // The bits can hold more than the last index: with 5 classes, 3 bits can also carry 5 to 7.
    // Such an index gives class id 0 and a failed stream.
    field = index < count ? static_cast<int32_t>(table.GetClassId(index)) : 0;
    if (index >= count) Fail();
    return;
  }
  const int32_t index = table.GetIndex(static_cast<uint32_t>(field));
  // Index 0 would name another class on the peer: refuse instead.
  if (index < 0) {
    Fail();
    return;
  }
  Put(static_cast<uint32_t>(index), bits);
}

void TKZNetBitBufferStream::SerializeIntInRange(int32_t& field, int32_t lower, int32_t upper, int32_t) {
  // The value is not clamped, so the caller must keep it within the limits. For limits 10 to 20,
  // 13 is sent as 3.
  const int32_t bits = TKZNetBitBuffer::BitsForRange(upper, lower);
  if (IsReading()) field = static_cast<int32_t>(static_cast<uint32_t>(Take(bits)) + static_cast<uint32_t>(lower));
  else Put(static_cast<uint32_t>(field) - static_cast<uint32_t>(lower), bits);
}

int32_t TKZNetBitBufferStream::GetAvailableBytes(int32_t id) {
  if (!IsReading() || !buffer_) return TEStorageStream::GetAvailableBytes(id);
  // Counts whole bytes only: 15 bits left give 1.
  const int64_t bytes = buffer_->GetBitsLeft() / 8;
  return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

// ---------------------------------------------------------------------------
// Command lists

HRESULT WriteCommandList(TKZClientCommandList* list, TEStorageStream* stream) {
  if (!list || !stream) return E_FAIL;
  // A copy, because the stream takes the value by reference. The list must not hold more than the
  // maximum count, which fixes the width of this number.
  int32_t count = list->GetCount();
  stream->SerializeIntInRange(count, 0, kMaxNetCommandListCount, 0);
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    TEObject* command = list->GetItem(i);
    if (!command) {
      // The count has already been written, so leaving the command out would make the reader take
      // the next bits for it. The whole stream is given up instead.
      stream->SetFailed();
      break;
    }
    int32_t classId = static_cast<int32_t>(command->GetClassId());
    stream->SerializeIntAlias(classId, 0);
    command->SerializeFields(stream);
  }
  return stream->GetError();
}

// Adds a command only after all its fields were read, so the list never holds a half-read one.
// Commands read before an error stay in the list, and a caller that gets E_FAIL has to reckon with
// them.
HRESULT ReadCommandList(TKZClientCommandList* list, TEStorageStream* stream) {
  if (!list || !stream) return E_FAIL;
  int32_t count = 0;
  stream->SerializeIntInRange(count, 0, kMaxNetCommandListCount, 0);
  for (int32_t i = 0; i < count && !stream->HasFailed(); ++i) {
    int32_t classId = 0;
    stream->SerializeIntAlias(classId, 0);
    // Tested before the class id is used, since after a failure it says nothing about the command.
    if (stream->HasFailed()) {
      DebugPrintf("Network command list: command %d has a class index without an entry", kDebugWarning, i);
      return E_FAIL;
    }
    // Holds the new object during this pass, so a command refused below is released on return.
    TERef created;
    if (Failed(CreateObjectByClassId(static_cast<uint32_t>(classId), created))) {
      DebugPrintf("Network command list: class 0x%X of command %d is not registered", kDebugWarning,
                  static_cast<uint32_t>(classId), i);
      return E_FAIL;
    }
    TKZClientCommand* command = created.As<TKZClientCommand>();
    if (!command) {
      DebugPrintf("Network command list: class 0x%X of command %d is not a client command", kDebugWarning,
                  static_cast<uint32_t>(classId), i);
      return E_FAIL;
    }
    // Tested before the fields are read, so the flag is the one the new object was created with
    // and not one taken from the data.
    if ((command->flags & kNetCommandFlagNetworked) == 0) {
      DebugPrintf("Network command list: class 0x%X of command %d is local only", kDebugWarning,
                  static_cast<uint32_t>(classId), i);
      return E_FAIL;
    }
    command->SerializeFields(stream);
    if (stream->HasFailed()) break;
    list->Add(command);
  }
  // Also catches a count that could not be read, in which case the loop above never ran.
  if (stream->HasFailed()) {
    DebugWrite(kDebugWarning, "Network command list: the fields of a command pass the end of the data");
    return E_FAIL;
  }
  return S_OK;
}
