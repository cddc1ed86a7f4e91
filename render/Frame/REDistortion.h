// Heat-distortion particles: small camera-facing quads that shimmer the
// scene behind them. Effects add them during a frame; late in the main pass
// the renderer copies the scene, turns every particle into two screen
// triangles (clip position, screen coordinates, corner coordinate), sorted
// by view depth (farthest first in front of the camera), and draws them in
// one call over the heat distortion map.
// Also the small helpers the renderer shares: the axis-aligned box, the
// float remainder and the aligned-matrix helpers.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"
#include "render/Device/REHelpers.h"
#include "render/Device/REVertexFormat.h"

class TRECamera;
class TREDevice;
class TRERenderer;

// 29 floats: position (word 2, the view depth after the pass, is the sort
// key), corners A to D (clip x, y, z, w; screen u, v), half width and height.
struct TREDistortionRecord {
  float words[29];
};
static_assert(sizeof(TREDistortionRecord) == 116);

class TREDistortionParticles : public TEObject {
  TE_CLASS_INFO(TREDistortionParticles, TEObject, 0x411306)

 public:
  static constexpr int32_t kVertexCount = 16384;
  static constexpr int32_t kMaxParticles = kVertexCount / 6;  // 2,730 a frame

  TREDistortionParticles();
  ~TREDistortionParticles() override;

  int32_t GetCount() const { return count_; }
  const TREDistortionRecord& GetRecord(int32_t index) const { return records_[index]; }
  // Appends a zeroed record; -1 when the array cannot grow.
  HRESULT Append(const TREDistortionRecord& record);
  void Clear() { count_ = 0; }
  // Ascending by word 2.
  void SortByDepth();

  TERef device;
  TERef vertexBuffer;
  TREVertexFormat vertexFormat;
  TERef declaration;
  float settings[9] = {};
  float corners[4][2] = {};

 private:
  TREDistortionRecord* records_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

HRESULT CreateDistortionDeviceObjects(TREDistortionParticles* particles, TREDevice* device);
HRESULT ReleaseDistortionDeviceObjects(TREDistortionParticles* particles);
void AddDistortionParticle(const float* position, TREDistortionParticles* particles, const float* size);
// Late in the main pass; always 0.
HRESULT RenderDistortionPass(TRERenderer* renderer);
HRESULT DrawDistortionParticles(TREDistortionParticles* particles, const TRECamera& camera, float seconds,
                                int32_t view);
HRESULT UploadDistortionConstants(const float* settings, TREDevice* device, float seconds);
// The four animation phases, process-wide; they keep growing.
float* DistortionPhases();

// In place, by the row-major matrix with its translation, no divide by w.
void TransformPointByMatrix(const TEMatrix4x4& matrix, TEVector3* point);
// The remainder with the sign of the dividend (fmod).
float FloatMod(float a, float b);
// The holder's matrix becomes holder x matrix.
void AlignedMatrixMultiply(TREAlignedMatrix* holder, const TEMatrix4x4& matrix);
void SetScaleMatrix(TREAlignedMatrix* holder, float x, float y, float z);
