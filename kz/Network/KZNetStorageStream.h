// Storage streams for the wire. Client commands describe their fields once,
// through the storage-stream interface; run against these streams the same
// description packs each value into bits instead of archive chunks.
//
// TKZNetStorageStream reduces the interface to a few primitive operations: no
// chunks (they fail), no objects, blocks or string lists (skipped), forms with
// a default forward to the plain form, vectors and quaternions go component by
// component through SerializeFloat. TKZNetBitBufferStream packs the
// primitives into a TKZNetBitBuffer:
//
//   enum 8/16/32 by size, bool 1 (its lowest bit), 8-byte 64, int 32,
//   float 32 (IEEE bits), byte 8, bytes 8 each, string: 32-bit length and at
//   most 255 characters;
//   SerializeVector3Alias: unit vector, x and y in 8 signed bits each
//     (x 127 toward zero), then the sign of z in 1 bit;
//   SerializeVector2Alias: unit vector, x in 8 bits and the sign of y;
//   SerializeFloatAlias: 0..1 as the low 8 bits of value x 255;
//   SerializeFloatAlias2: the full 32-bit float;
//   SerializeVector3InRange: each component cut to an integer, clamped and
//     sent in BitsForRange(upper, lower) bits;
//   SerializeIntAlias: a command class id as its index in the command class
//     table, in BitsForRange(count - 1, 0) bits;
//   SerializeIntInRange: value - lower in BitsForRange(upper, lower) bits,
//     not clamped.
//
// A reading stream marks itself failed (HasFailed) once a read passes the end
// of the bits, a string or byte run is longer than the bits left, or a class
// index has no entry; a writing stream once a class is not in the table.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Storage/EStorageStream.h"

class TKZNetBitBuffer;
class TKZNetCommandClassTable;
class TKZClientCommandList;

class TKZNetStorageStream : public TEStorageStream {
 public:
  // mode: kStorageModeRead or kStorageModeWrite.
  explicit TKZNetStorageStream(uint32_t mode) { mode_ = mode; }

  bool IsReading() const { return mode_ == kStorageModeRead; }

  HRESULT BeginChunk(TEObject* context, int32_t id) override;
  HRESULT EndChunk(int32_t id) override;
  void SerializeObjectList(TEObjectList* list, TEObject* context, int32_t id) override;
  void SerializeObject(TERef& field, TEObject* context, int32_t id) override;
  void SerializeObjectListOfKind(TEObjectList* list, uint32_t baseClassId, TEObject* context,
                                 int32_t id) override;
  void SerializeObjectOfKind(TERef& field, uint32_t baseClassId, TEObject* context, int32_t id) override;
  void SerializeEmbedded(TEObject* object, TEObject* context, int32_t id) override;
  void SerializeEmbeddedList(TEObjectList* list, TEObject* context, int32_t id) override;
  // Through SerializeBytes with the value's size.
  void SerializeEnum(void* field, int32_t width, int32_t id) override;
  void SerializeEnumDefault(void* field, int32_t width, uint32_t defaultValue, int32_t id) override;
  void SerializeByteDefault(uint8_t& field, uint8_t defaultValue, int32_t id) override;
  void Serialize8BytesDefault(uint64_t& field, uint32_t defaultLow, uint32_t defaultHigh, int32_t id) override;
  void SerializeIntDefault(int32_t& field, int32_t defaultValue, int32_t id) override;
  void SerializeUIntDefault(uint32_t& field, uint32_t defaultValue, int32_t id) override;
  void SerializeVector3(TEVector3& field, int32_t id) override;
  void SerializeVector3Default(TEVector3& field, const TEVector3* defaultValue, int32_t id) override;
  void SerializeVector2(TEVector2& field, int32_t id) override;
  void SerializeVector2Default(TEVector2& field, const TEVector2* defaultValue, int32_t id) override;
  void SerializeQuat(TEQuaternion& field, int32_t id) override;
  void SerializeFloatDefault(float& field, float defaultValue, int32_t id) override;
  void SerializeBoolDefault(bool& field, bool defaultValue, int32_t id) override;
  HRESULT SerializeBlock(TEStream* field, int32_t id) override;
  void SerializeStringList(TEStrings& field, int32_t id) override;
  bool HasValue(int32_t id) override;
};

class TKZNetBitBufferStream : public TKZNetStorageStream {
 public:
  // Keeps a counted reference to the buffer for its lifetime. Class indices
  // come from the process-wide command class table unless one is given.
  TKZNetBitBufferStream(TKZNetBitBuffer* buffer, uint32_t mode, const TKZNetCommandClassTable* table = nullptr);
  ~TKZNetBitBufferStream() override;

  void SerializeEnum(void* field, int32_t width, int32_t id) override;
  void SerializeByte(uint8_t& field, int32_t id) override;
  void Serialize8Bytes(uint64_t& field, int32_t id) override;
  void SerializeInt(int32_t& field, int32_t id) override;
  void SerializeUInt(uint32_t& field, int32_t id) override;
  void SerializeFloat(float& field, int32_t id) override;
  void SerializeBool(bool& field, int32_t id) override;
  void SerializeChar(char& field, int32_t id) override;
  void SerializeBytes(void* data, int32_t length, int32_t id, const char* layout = nullptr) override;
  void SerializeString(TEString& field, int32_t id) override;

  void SerializeVector3Alias(TEVector3& field, int32_t id) override;
  void SerializeVector2Alias(TEVector2& field, int32_t id) override;
  void SerializeFloatAlias(float& field, int32_t id) override;
  void SerializeFloatAlias2(float& field, int32_t id) override;
  void SerializeVector3InRange(TEVector3& field, float lower, float upper, int32_t id) override;
  void SerializeIntAlias(int32_t& field, int32_t id) override;
  void SerializeIntInRange(int32_t& field, int32_t lower, int32_t upper, int32_t id) override;

  // Reading: whole bytes left in the buffer; writing: no limit.
  int32_t GetAvailableBytes(int32_t id) override;

  TKZNetBitBuffer* GetBuffer() const { return buffer_; }

 private:
  // Writes or reads the low `bits` bits of the value (reads zero-extend and
  // mark the stream failed when they pass the end).
  void Put(uint64_t value, int32_t bits);
  uint64_t Take(int32_t bits);
  const TKZNetCommandClassTable& Table() const;

  TKZNetBitBuffer* buffer_;  // counted
  const TKZNetCommandClassTable* table_;
  int32_t classCount_;  // the table's, when the stream was made
};

// Flag bit of a client command (its `flags` byte) that marks it as one that
// travels to the peers; commands without it never leave their station.
constexpr uint8_t kNetCommandFlagNetworked = 0x1;

// Largest number of commands one list carries: its count travels in 6 bits.
constexpr int32_t kMaxNetCommandListCount = 63;

// Writes the list's count (SerializeIntInRange 0..63), then each command's
// class (SerializeIntAlias) and own fields. Every item must be a client
// command. The stream's error state after the write.
HRESULT WriteCommandList(TKZClientCommandList* list, TEStorageStream* stream);
// Reads a list written so and appends its commands to `list`. E_FAIL, logged,
// when the stream fails, a class index has no entry, its class is not
// registered or not a client command, or the class's default flags do not
// mark it networked (bit 0): only commands meant to travel are ever created
// from peer data. The list may then hold the commands read before the fault.
HRESULT ReadCommandList(TKZClientCommandList* list, TEStorageStream* stream);
