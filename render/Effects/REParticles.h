// Particle systems: per-frame pools of textured quads that effects fill
// while a frame is built and the renderer draws and empties after it.
//
// A pool grows from both ends: particles added at the front are drawn with
// alpha blending, those added at the back additively, so one pool holds both
// kinds without sorting. Additions are grouped into batches; each kept batch
// becomes one render item of bucket 4, sorted by its emitter's distance. A
// particle never moves, so its four vertices sit at 4 x its slot and the
// index buffer is filled once. A full pool drops additions silently.
//
// Pies (a square wiped like a clock face) and numbers (digit particles) are
// made of particles plus, for a pie, 12 vertices of its own. Texture
// rectangles come from the particle map ("CPT" data), read once and shared.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"
#include "render/Device/REVertexFormat.h"
#include "render/Frame/RERenderList.h"

class TEDataBuffer;
class TEStream;
class TRECamera;
class TREDevice;
class TRERenderer;
class TRETexture;
class TREAlignedMatrix;
struct TREEffectTrace;

// Texture coordinates of two opposite corners of a frame; also the 16-byte
// record of the particle map.
struct TREFrameRect {
  float uA, vA, uB, vB;
};
static_assert(sizeof(TREFrameRect) == 16);

// The vertex of particles, pies, lightning and sword trails: position,
// colour (blue lowest), texture coordinates.
struct TREEffectVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(TREEffectVertex) == 24);

// Position, colour and texture-coordinate elements in that order.
void BuildEffectVertexFormat(TREVertexFormat* format);
// The declaration of that format (offsets 0, 12, 16 of stream 0).
HRESULT CreateEffectDeclaration(TREDevice* device, const TREVertexFormat& format, TERef& out);
// A buffer of 6 16-bit indices a quad, filled under one lock: corners 0, 1,
// 3 and 0, 3, 2 of quad q at vertex 4q; the device's code.
HRESULT CreateQuadIndexBuffer(TREDevice* device, int32_t quads, TERef& out);
// Red and blue exchanged: engine order (red lowest) to vertex order.
inline uint32_t SwapRedBlue(uint32_t colour) {
  return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}

// The frame table of the particle texture ("CPT": tag, 16-bit count, then
// count rectangles).
class TREParticleMapFile {
 public:
  TREParticleMapFile() = default;
  TREParticleMapFile(const TREParticleMapFile&) = delete;
  TREParticleMapFile& operator=(const TREParticleMapFile&) = delete;
  virtual ~TREParticleMapFile();

  // False, nothing changed, when the tag is not "CPT"; false with an empty
  // table when fewer rectangles arrive than the count announces.
  bool Read(TEStream* stream);
  void Clear();
  int32_t GetFrameCount() const { return frameCount_; }
  const TREFrameRect* GetFrames() const { return frames_; }

 private:
  int32_t frameCount_ = 0;
  TREFrameRect* frames_ = nullptr;
};

// The particle-map bytes the system pack hands the render engine; the first
// particle system to load its map reads them and frees them. Packs are read
// on loader threads while pools set up on others: the pack and the pools go
// through the two calls below and LoadParticleMap, each under one
// process-wide lock. The bare buffer is for set-ups while neither runs.
TEDataBuffer& PendingParticleMapData();
// Exchanges the pending bytes with the buffer's.
void SwapPendingParticleMap(TEDataBuffer& buffer);
// The pending bytes become a copy of the buffer's; none when it is empty or
// the copy cannot be allocated.
void CopyToPendingParticleMap(const TEDataBuffer& buffer);

// One pool slot.
struct TREParticleRecord {
  uint16_t frame;
  uint16_t oriented;  // 0 camera-facing, 1 spanned by two axes
  float position[3];
  // Camera-facing: half width, half height, angle (radians). Oriented: the
  // first axis, then the second (half extents).
  float shape[6];
  uint32_t colour;  // red lowest
};
static_assert(sizeof(TREParticleRecord) == 44);

// What a particle is added from: frame (low 16 bits used), position, half
// sizes, rotation angle, colour (red lowest) and the end it joins (0 front,
// 1 back).
struct TREParticleDescription {
  int32_t frame = 0;
  float position[3] = {};
  float halfWidth = 0.0f;
  float halfHeight = 0.0f;
  float angle = 0.0f;
  uint32_t colour = 0;
  int32_t end = 0;
};

// The particles of one batch at each end, its pies, and the point it sorts by.
struct TREParticleBatch {
  int32_t frontStart, backStart, frontCount, backCount, pieStart, pieCount;
  float emitter[3];
};

// A pie as added, and as stored (main frame replaced by the face's frame
// 81, pie colour in vertex order).
struct TREPieDescription {
  int32_t mainFrame;
  int32_t backFrame;   // -1 none
  int32_t innerFrame;  // -1 none
  int32_t glowFrame;   // -1 none
  uint32_t innerColour;
  float backScale;
  float layerDrop;  // glow and inner layer sit 2 x half height x this lower
  float glowScale;
  float angle;  // of the face about the camera's direction
  float centre[3];
  float halfWidth, halfHeight;
  uint32_t pieColour;
  uint32_t mainColour;
  float fraction;  // 0 to 1
  float numberAxis[3];
  int32_t iconFrame;  // -1 none
  int32_t number;     // -1 none
  uint8_t layers;     // draw the back circle, glow and inner layer
};
static_assert(sizeof(TREPieDescription) == 92);

class TREParticleSubset {
 public:
  static constexpr int32_t kBatchRecords = 750;
  static constexpr int32_t kKeptBatches = 749;  // record 749 is scratch
  static constexpr int32_t kMaxCapacity = 16384;  // 16-bit vertex numbers
  static constexpr int32_t kPieVertices = 12;
  static constexpr int32_t kPieFaceFrame = 81;
  static constexpr int32_t kDigitFrame = 56;

  TREParticleSubset();
  TREParticleSubset(const TREParticleSubset&) = delete;
  TREParticleSubset& operator=(const TREParticleSubset&) = delete;
  virtual ~TREParticleSubset();

  // Declaration, particle and pie buffers, the fixed index buffer and the
  // zeroed batch records; the device's code or E_OUTOFMEMORY. What was made
  // before a failure stays until ReleaseParticlePool.
  HRESULT Initialize(TREDevice* device, int32_t particleCapacity, int32_t pieCapacity);
  HRESULT CreateParticleBuffers();
  HRESULT CreatePieBuffers();
  // Counters to empty and device objects released; the arrays stay.
  void ReleaseParticlePool();
  // After the frame: every counter to empty, the back index to capacity - 1.
  void Empty();

  // Null when the pool has no device or is full.
  TREParticleRecord* AllocateParticle(int32_t end);
  TREParticleRecord* AddParticleRecord(const TREParticleDescription& description);
  TREParticleRecord* AddBillboardParticle(const TEVector3& position, int32_t end, int32_t frame,
                                          const float* halfSize, float angle, uint32_t colour);
  TREParticleRecord* AddOrientedParticle(const TEVector3& position, int32_t end, int32_t frame,
                                         const TEVector3& firstAxis, const TEVector3& secondAxis, uint32_t colour);
  // Axes from the rows of the Euler rotation (about x, y, z) times the half sizes.
  TREParticleRecord* AddRotatedParticle(const TEVector3& position, int32_t end, int32_t frame,
                                        const TEVector3& angles, const float* halfSize, uint32_t colour);
  // The same with the rotation followed by the world matrix.
  TREParticleRecord* AddRotatedParticleInFrame(const TEVector3& position, int32_t end, int32_t frame,
                                               const TEVector3& angles, const TEMatrix4x4& world,
                                               const float* halfSize, uint32_t colour);
  // Opens a batch unless one is open; either way the emitter point is stored.
  void BeginParticleBatch(const TEVector3& emitter);
  // Keeps the batch when it added anything and fewer than 749 are kept.
  void EndParticleBatch();
  // A pie in a batch of its own; 0.
  HRESULT AddPie(const TREPieDescription& description);
  // Digits as camera-facing front particles along the axis; 0.
  HRESULT AddParticleNumber(int32_t number, uint32_t colour, const float* halfSize, const TEVector3& position,
                            const TEVector3& axis);

  // Closes an open batch, writes the particle vertices (screen layout for
  // an orthographic camera, scaled) and the pie vertices, and makes the
  // batches drawable; the first negative device result.
  HRESULT PrepareParticleVertices(const TRECamera* camera, const float* scale, const TREFrameRect* frames);
  // One draw per non-empty end and one for the batch's pies; nothing for a
  // batch that is not drawable.
  HRESULT DrawParticleBatch(int32_t batch, TRETexture* texture, bool interfaceFlag);
  TREDevice* GetDevice() const;

  TERef declaration;
  TREVertexFormat vertexFormat;
  uint8_t particleVerticesCurrent = 0;
  uint8_t pieVerticesCurrent = 0;
  int32_t batchCount = 0;
  int32_t drawableBatchCount = 0;
  uint8_t batchOpen = 0;
  TREParticleBatch* batches = nullptr;
  TREParticleRecord* particles = nullptr;
  int32_t frontCount = 0;
  int32_t backIndex = -1;
  int32_t usedCount = 0;
  int32_t capacity = 0;
  TERef indexBuffer;
  int32_t frontBlend = 1;  // alpha blending
  int32_t backBlend = 6;   // additive
  int32_t requestedCapacity = 0;
  TERef vertexBuffer;
  int32_t pieCount = 0;
  int32_t pieCapacity = 0;
  TREPieDescription* pies = nullptr;
  int32_t requestedPieCapacity = 0;
  TREEffectVertex* pieStaging = nullptr;
  TERef pieVertexBuffer;
  int32_t frameCount = 0;  // of the frame table in use
  TERef device;
  // Set when a frame outside the table was met since the pool was emptied
  // (logged once a frame).
  uint8_t badFrameLogged = 0;

 private:
  void WriteParticleVertices(TREEffectVertex* out, const TRECamera* camera, const float* scale,
                             const TREFrameRect* frames, bool screen);
  void WritePieFace(TREEffectVertex* out, const TREPieDescription& pie, const TRECamera& camera,
                    const TREFrameRect* frames);
  bool FrameInTable(uint32_t frame);
  // A slot with its frame, kind, position and colour; null when dropped.
  TREParticleRecord* Take(int32_t end, int32_t frame, uint16_t oriented, const TEVector3& position,
                          uint32_t colour);
};

// A particle system: a pool and its frame table (its own or another
// system's).
class TREParticles : public TEObject {
  TE_CLASS_INFO(TREParticles, TEObject, 0x41130d)

 public:
  static constexpr int32_t kParticleCount = 16000;
  static constexpr int32_t kPieCount = 200;

  explicit TREParticles(TREEffectTrace* trace = nullptr) : trace_(trace) {}
  TREParticles(const TREParticles&) = delete;
  TREParticles& operator=(const TREParticles&) = delete;
  ~TREParticles() override;

  // The device, else the shared system's (E_FAIL with neither); the pool,
  // then the map. The first negative result (a missing map gives -1, which
  // callers may ignore).
  HRESULT Initialize(TREDevice* device, int32_t pieCapacity, int32_t particleCapacity, TREParticles* shared);
  // Points at the shared system's table, or reads the pending particle-map
  // data into the own table; -1 when there is none or it is not a map.
  HRESULT LoadParticleMap(TREParticles* shared);
  // Only while enabled: the frame's vertices.
  HRESULT PrepareFrame(const TRECamera* camera, const float* scale);
  // One render item per drawable batch: drawn at once or filed in bucket 4.
  HRESULT QueueParticleBatches(TRERenderer* renderer);
  // Empties the pool after the frame.
  void ResetCounters() { pool.Empty(); }
  // Pool released, device dropped.
  void Release();
  TREParticleMapFile& FrameTable() { return sharedTable ? *sharedTable : ownTable; }
  TREDevice* GetDevice() const;

  TERef device;
  uint8_t enabled = 1;
  TREParticleMapFile ownTable;
  TREParticleMapFile* sharedTable = nullptr;
  TREParticleSubset pool;
  TRERenderer* renderer = nullptr;  // the one that queued its batches last

 private:
  void Note(const char* operation);
  TREEffectTrace* trace_;
};

// The render item of one batch, sorted by its squared camera distance.
class TREParticleS : public TREShader {
 public:
  TREParticleS(TREShaderBuffer* list, int32_t index, float squaredDistance)
      : TREShader(list), distance(squaredDistance), batchIndex(index) {}

  HRESULT Draw(TRERenderer* renderer, TREDevice*) override { return Render(renderer); }
  void PrepareForBucket(TRERenderer*, int32_t) override { UpdateSortKey(); }
  virtual HRESULT Render(TRERenderer* renderer);
  void UpdateSortKey() { sortDepth = distance; }

  float distance;
  int32_t batchIndex;
};

// Small vector helpers.
float FloatTan(float angle);
float SegmentLength(const TEVector3& from, const TEVector3& to);
// By the 3 x 3 rotation part of the row-major matrix.
void RotateVector(const TEMatrix4x4& matrix, const TEVector3& vector, TEVector3* out);
void BoxMinAndSize(const TEVector3& centre, const TEVector3& halfExtent, TEVector3* minimum, TEVector3* size);
void AlignedMatrixTransformPointInPlace(const TREAlignedMatrix& holder, TEVector3* point);
