// The render list: every draw of a frame is first recorded as a per-draw
// shader object (a class derived from TREShader) placed in a linear arena,
// and filed into one or more of fifteen numbered buckets. The renderer draws
// the buckets pass by pass; the list sorts each bucket and calls the
// matching operation of every entry, then is emptied as a whole.
//
// Objects and their parameter records (bone matrices) come from two arenas
// sized once; undoing the newest allocation moves the marks back, so a frame
// allocates nothing on the heap once the arenas and bucket arrays have grown.
// Main thread only.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

class TREDevice;
class TRERenderer;
class TREShaderBuffer;

constexpr int32_t kRenderBucketCount = 15;
constexpr int32_t kNoRenderBucket = 15;

// A per-draw object. The creator constructs it in place on the memory that
// AllocateRenderListShader answers, passing the list (the constructor takes
// up the link the allocation made, a reference count of 1, no flags and no
// chained object), sets the flags it wants, fills it, files it and then
// releases its reference (ReleaseRenderListShader):
//   void* memory = AllocateRenderListShader(list, sizeof(TMyShader));
//   if (memory == nullptr) return -1;
//   auto* shader = new (memory) TMyShader(list);
class TREShader {
 public:
  // Flags.
  static constexpr uint8_t kAlsoDepthPrePass = 0x1;  // also drawn in bucket 11
  static constexpr uint8_t kDepthPrePass = 0x2;      // drawn after a depth-only draw
  static constexpr uint8_t kChained = 0x4;           // drawn through the entry before it

  // Takes up the link of the allocation just made at this address; linked to
  // nothing when `list` is null or did not just allocate here.
  explicit TREShader(TREShaderBuffer* list);
  TREShader(const TREShader&) = delete;
  TREShader& operator=(const TREShader&) = delete;

  virtual HRESULT DrawShadowCaster(TRERenderer*, TREDevice*, int32_t /*map*/) { return 0; }
  virtual HRESULT DrawBuckets8And9(TRERenderer*, TREDevice*) { return 0; }
  virtual HRESULT DrawBucket10(TRERenderer*, TREDevice*) { return 0; }
  virtual HRESULT Draw(TRERenderer*, TREDevice*) { return 0; }
  virtual HRESULT DrawBucket5(TRERenderer*, TREDevice*) { return 0; }
  virtual HRESULT DrawBucket12(TRERenderer*, TREDevice*) { return 0; }
  virtual HRESULT DrawBucket13(TRERenderer*, TREDevice*) { return 0; }
  virtual HRESULT Unused() { return -1; }
  // Runs the derived destructor; with bit 0 of the flag first unlinks the
  // object from its owner. The memory belongs to the owner's arena.
  void Destroy(uint32_t flag);
  virtual void PrepareForBucket(TRERenderer*, int32_t /*bucket*/) {}
  // Asked when an object is filed for bucket 0: true and false move it to
  // bucket 1, true and true to bucket 2.
  virtual bool WritesExtraOutput() { return true; }
  virtual bool WritesSecondExtraOutput() { return false; }

  int32_t referenceCount = 1;
  TREShaderBuffer* owner = nullptr;
  TREShader* previous = nullptr;
  TREShader* next = nullptr;
  // The object's region in the owner's parameter buffer.
  int32_t parameterOffset = 0;
  int32_t parameterRecords = 0;
  int32_t parameterUsed = 0;
  int32_t parameterReserved = 0;  // a multiple of 16
  uint8_t flags = 0;
  TREShader* chained = nullptr;
  float sortDepth = 0.0f;
  uint32_t sortState = 0;

 protected:
  virtual ~TREShader() = default;
};

// The arena part of a render list.
class TREShaderBuffer : public TEObject {
  TE_CLASS_INFO(TREShaderBuffer, TEObject, 0x410600)

 public:
  // Parameter room that must be left for an allocation to succeed.
  static constexpr int32_t kParameterReserve = 16384;

  TREShaderBuffer() = default;
  TREShaderBuffer(const TREShaderBuffer&) = delete;
  TREShaderBuffer& operator=(const TREShaderBuffer&) = delete;
  // Destroys every remaining object and frees both buffers.
  ~TREShaderBuffer() override;

  // Sizes both buffers, destroying every object first; -1 (both buffers
  // empty) when the memory cannot be had.
  HRESULT SetCapacities(int32_t objectBytes, int32_t parameterBytes);
  // Destroys every object from the tail back to the head and sets the marks
  // to 0.
  void DestroyAll();

  TREShader* head = nullptr;
  TREShader* tail = nullptr;
  uint8_t* objects = nullptr;
  int32_t objectUsed = 0;
  int32_t objectCount = 0;
  int32_t objectCapacity = 0;
  uint8_t* parameters = nullptr;
  int32_t parameterUsed = 0;
  int32_t parameterCapacity = 0;
  // The link of the newest allocation until its object is constructed.
  TREShader* allocatedPrevious = nullptr;
  int32_t allocatedParameterOffset = 0;
};

// A growable array of object pointers; it keeps its storage when emptied.
struct TREShaderBucket {
  TREShaderBucket() = default;
  TREShaderBucket(const TREShaderBucket&) = delete;
  TREShaderBucket& operator=(const TREShaderBucket&) = delete;
  ~TREShaderBucket();
  // Grows by 4 entries below 9, by 16 below 65, else by a quarter; false
  // when no memory.
  bool Append(TREShader* shader);

  TREShader** items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};

class TRERenderList : public TREShaderBuffer {
 public:
  TREShaderBucket buckets[kRenderBucketCount];
  // The renderer whose list this is (not counted); what materials queue
  // their draws through.
  TRERenderer* renderer = nullptr;
};

// Room for `size` bytes at the object buffer's used mark, linked as the new
// tail with an empty parameter region; null when the object buffer lacks the
// room or fewer than 16,384 parameter bytes are left.
void* AllocateRenderListShader(TREShaderBuffer* list, int32_t size);
// Unlinks the object; undoing the newest allocation moves both used marks
// back to where it began.
void RemoveRenderListShader(TREShaderBuffer* list, TREShader* shader);
// Drops one reference; the last one destroys the object.
void ReleaseRenderListShader(TREShader* shader);

// Files the object into a bucket (and bucket 11 with flag 0x1); -1 for a
// bucket outside 0..14 or when a bucket array cannot grow.
HRESULT AddToBucket(int32_t bucket, TREShader* shader, TRERenderList* list);
// Sorts and draws one bucket in the given mode; 0 or the first negative
// result of the bucket's operation.
HRESULT DrawRenderListBucket(int32_t bucket, int32_t mode, TRERenderList* list, TRERenderer* renderer,
                             TREDevice* device);
// Empties the buckets and destroys every object.
void ResetRenderList(TRERenderList* list);

// The object's bone matrices (3 x 4 floats each) and their number; null and
// 0 when it has none.
float* GetBoneMatrices(TREShader* shader, int32_t* count);
// Room for `count` matrices in the object's bone-matrix record, made or
// resized; null when the parameter buffer lacks the room or the record would
// not fit its 12-bit size.
float* ReserveBoneMatrices(TREShader* shader, int32_t count);
