/*
 * Gathers heat-distortion quads and draws them in one call. AddDistortionParticle stores a
 * position and a size in the growing array of TREDistortionParticles; RenderDistortionPass copies
 * the view, selects shaders and textures and hands over to DrawDistortionParticles, which
 * completes the records in place, sorts them and writes six vertices for each one drawn.
 * CreateDistortionDeviceObjects has to come first, as it supplies the settings, the declaration
 * and the buffer. The animation phases belong to the whole process and move on with each upload. A
 * draw empties the array even when it fails.
 */
#include "render/Frame/REDistortion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Memory/EHeap.h"
#include "render/Device/REDeclaration.h"
#include "render/Device/REDevice.h"
#include "render/Device/REShaderProgram.h"
#include "render/Frame/RERenderer.h"
#include "render/Scene/RECamera.h"
#include "render/Scene/REScene.h"

namespace {

// Clip-space position (x, y, z, w), the corner's screen coordinates, the
// corner coordinate.
constexpr uint32_t kElementScreen = kElementTexCoord;
constexpr uint32_t kElementCorner = kElementTexCoord + 1;
constexpr int32_t kVertexUsage = 10;  // dynamic, write-only

// Starting phases. UploadDistortionConstants adds to them, and DistortionPhases hands out this
// very array, so a write through its pointer shows in the next upload.
float g_phases[4] = {0.5f, 0.25f, 0.5f, 0.85f};

}  // namespace

float* DistortionPhases() { return g_phases; }

// ---- Particle records ------------------------------------------------------------------

TREDistortionParticles::TREDistortionParticles() {
  // In the order A, B, C, D: top left, bottom left, top right, bottom right. The offsets in
  // DrawDistortionParticles use the same order and have to change with it.
  static const float kCorners[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
  std::memcpy(corners, kCorners, sizeof(corners));
}

TREDistortionParticles::~TREDistortionParticles() {
  ThreadHeapFree(records_);
  records_ = nullptr;
}

HRESULT TREDistortionParticles::Append(const TREDistortionRecord& record) {
  // From empty, the capacity runs 0, 4, 8, 12, 28, 44, 60, 76, 95.
  if (count_ == capacity_) {
    // Grows by 4 below 9 entries, by 16 below 65, else by a quarter.
    const int32_t grow = capacity_ < 9 ? 4 : capacity_ < 65 ? 16 : capacity_ / 4;
    void* grown = ThreadHeapRealloc(records_, static_cast<size_t>(capacity_ + grow) * sizeof(TREDistortionRecord));
    // The new pointer is held in a local, so after a failed grow records_, count_ and capacity_
    // are as they were.
    if (grown == nullptr) return -1;
    records_ = static_cast<TREDistortionRecord*>(grown);
    capacity_ += grow;
  }
  records_[count_++] = record;
  return 0;
}

void TREDistortionParticles::SortByDepth() {
  // std::sort does not keep the order of equal keys, so quads at the same depth may come out
  // either way round.
  std::sort(records_, records_ + count_,
            [](const TREDistortionRecord& a, const TREDistortionRecord& b) { return a.words[2] < b.words[2]; });
}

HRESULT CreateDistortionDeviceObjects(TREDistortionParticles* particles, TREDevice* device) {
  if (particles == nullptr || device == nullptr) return -1;
  particles->device = device;
  TREVertexFormat& format = particles->vertexFormat;
  format.Clear();
  // The draw writes eight floats a vertex in this order: clip x, y, z, w, then screen u, v, then
  // corner u, v. Layout and writing loop must match.
  for (uint32_t code : {kElementPosition, kElementPositionW, kElementScreen, kElementCorner}) format.AddElement(code);
  // UploadDistortionConstants reads these by index: 0 and 1 go to register 11 scaled by 0.006, 2
  // to 5 are phase speeds per second, 6 and 7 go to register 12 unchanged, and 8 yields register
  // 13.
  static const float kSettings[9] = {1.0f, 1.1f, 0.2f, 0.4f, 0.3f, 0.5f, 3.0f, 4.0f, 0.8f};
  std::memcpy(particles->settings, kSettings, sizeof(kSettings));
  particles->Clear();

  TREVertexDeclarationDesc description;
  description.FromFormat(format);
  HRESULT result = device->CreateVertexDeclaration(particles->declaration, description);
  if (result < 0) return result;
  TREVertexBufferRequest request;
  request.usage = kVertexUsage;
  request.format = &format;
  // 2,730 particles take 16,380 of the 16,384 vertices, so the last four stay unused.
  request.vertexCount = TREDistortionParticles::kVertexCount;
  result = device->CreateVertexBuffer(particles->vertexBuffer, request);
  return result < 0 ? result : 0;
}

// Lets go of the device objects but keeps the record array, which the destructor frees.
HRESULT ReleaseDistortionDeviceObjects(TREDistortionParticles* particles) {
  particles->declaration = nullptr;
  particles->vertexBuffer = nullptr;
  particles->device = nullptr;
  return 0;
}

// The position is in world space, since the draw takes it through the view matrix. The size is
// measured from the centre: 2 and 1 give a quad 4 wide and 2 high.
void AddDistortionParticle(const float* position, TREDistortionParticles* particles, const float* size) {
  TREDistortionRecord record = {};
  record.words[0] = position[0];
  record.words[1] = position[1];
  record.words[2] = position[2];
  record.words[27] = size[0];
  record.words[28] = size[1];
  particles->Append(record);
}

// ---- The pass ----------------------------------------------------------------------

HRESULT UploadDistortionConstants(const float* settings, TREDevice* device, float seconds) {
  // fmod cuts the step, not the sum. A speed of 0.5 over 3 seconds makes 1.5 and adds 0.5, taking
  // the last phase from 0.85 to 1.35.
  for (int32_t i = 0; i < 4; ++i) g_phases[i] += std::fmod(settings[2 + i] * seconds, 1.0f);
  // f must not be 1 or -1, where the divisor below is zero. The default 0.8 gives 1 / 0.36, about
  // 2.78.
  const float f = settings[8];
  const TEVector4 registers[4] = {
      {g_phases[0], g_phases[1], g_phases[2], g_phases[3]},
      {settings[0] * 0.006f, settings[1] * 0.006f, 0.0f, 0.0f},
      {settings[6], settings[7], 0.0f, 0.0f},
      {1.0f / (1.0f - f * f), 0.0f, 0.0f, 0.0f},
  };
  for (int32_t i = 0; i < 4; ++i) {
    const HRESULT result = device->SetPixelShaderConstants(10 + i, &registers[i], 1);
    if (result < 0) return result;
  }
  return 0;
}

// With no particles it returns 0 before the upload, so the phases stand still. Without a device or
// buffer the waiting particles are dropped and the result is -1.
HRESULT DrawDistortionParticles(TREDistortionParticles* particles, const TRECamera& camera, float seconds,
                                int32_t) {
  TREDevice* device = particles->device.As<TREDevice>();
  auto* buffer = particles->vertexBuffer.As<TREVertexBuffer>();
  if (particles->GetCount() == 0) return 0;
  if (device == nullptr || buffer == nullptr) {
    particles->Clear();
    return -1;
  }
  UploadDistortionConstants(particles->settings, device, seconds);

  TREBufferLock lock;
  HRESULT result = buffer->Lock(&lock);
  if (result >= 0) {
    const float width = static_cast<float>(device->viewport.right - device->viewport.left);
    const float height = static_cast<float>(device->viewport.bottom - device->viewport.top);
    // Half a pixel in texture coordinates, about 0.00039 at a width of 1280, added below to sample
    // at texel centres. An empty viewport gives 0 instead of a division by zero.
    const float halfTexelU = width != 0.0f ? 0.5f / width : 0.0f;
    const float halfTexelV = height != 0.0f ? 0.5f / height : 0.0f;
    const int32_t count = particles->GetCount();
    // Records are rewritten in place: view position, then the corners.
    for (int32_t i = 0; i < count; ++i) {
      auto& r = const_cast<TREDistortionRecord&>(particles->GetRecord(i));
      TEVector3 p = {r.words[0], r.words[1], r.words[2]};
      TransformPointByMatrix(camera.GetViewMatrix(), &p);
      r.words[0] = p.x;
      r.words[1] = p.y;
      r.words[2] = p.z;
      const float sx = r.words[27], sy = r.words[28];
      // The offsets are added in view space, before the projection, so the quads face the camera
      // and shrink with distance.
      const float offsets[4][2] = {{-sx, sy}, {-sx, -sy}, {sx, sy}, {sx, -sy}};  // A, B, C, D
      for (int32_t c = 0; c < 4; ++c) {
        TEVector4 clip;
        TransformVector4(camera.GetProjectionMatrix(), {p.x + offsets[c][0], p.y + offsets[c][1], p.z, 1.0f}, &clip);
        // Corner blocks start at words 3, 9, 15 and 21; the last ends at word 26, just before the
        // sizes at 27 and 28.
        float* corner = &r.words[3 + 6 * c];
        corner[0] = clip.x;
        corner[1] = clip.y;
        corner[2] = clip.z;
        corner[3] = clip.w;
        const float inverseW = clip.w != 0.0f ? 1.0f / clip.w : 0.0f;
        // Maps -1 to 1 onto 0 to 1. v is turned over because clip y points up and texture v down:
        // y equal to w gives v 0 before the half texel.
        corner[4] = 0.5f * clip.x * inverseW + 0.5f + halfTexelU;
        corner[5] = 1.0f - (0.5f * clip.y * inverseW + 0.5f) + halfTexelV;
      }
    }
    // Has to follow the loop above, as word 2 holds the view depth only from then on.
    particles->SortByDepth();
    // Past what the buffer holds, the nearest are drawn: in front of the
    // camera the view depth is negative, so they come last in the order.
    const int32_t drawn = std::min(count, TREDistortionParticles::kMaxParticles);
    float* out = reinterpret_cast<float*>(lock.data);
    static const int32_t kOrder[6] = {0, 1, 3, 2, 0, 3};  // A-B-D, C-A-D
    // With 3,000 records it starts at 270 and leaves out the 270 farthest.
    for (int32_t i = count - drawn; i < count; ++i) {
      const TREDistortionRecord& r = particles->GetRecord(i);
      for (int32_t corner : kOrder) {
        const float* source = &r.words[3 + 6 * corner];
        for (int32_t k = 0; k < 6; ++k) *out++ = source[k];
        *out++ = particles->corners[corner][0];
        *out++ = particles->corners[corner][1];
      }
    }
    buffer->Unlock(&lock);

    result = device->SetVertexBuffer(0, buffer);
    if (result >= 0) result = device->SetVertexDeclaration(particles->declaration.As<TREVertexDeclaration>());
    if (result >= 0) {
      // Both faces are drawn, and the device's own cull mode is put back afterwards.
      const int32_t cull = device->cullMode;
      device->SetCullMode(kCullNone);
      result = device->DrawPrimitives(kPrimitiveTriangleList, 0, 2 * drawn);
      device->SetCullMode(cull);
    }
  }
  // The positions are now in view space, so these records cannot go through the draw a second
  // time.
  particles->Clear();
  return result;
}

HRESULT RenderDistortionPass(TRERenderer* renderer) {
  if (!(renderer->effectFlags[1] & TRERenderer::kHeatDistortion)) return 0;
  TREDevice* device = renderer->GetDevice();
  if (device == nullptr) return 0;
  // Applied ahead of the particle test, so the recorded states reach the device even when no
  // particle is waiting.
  device->ApplyStateBlock(renderer->distortionRecord);
  if (renderer->distortion.GetCount() == 0 || renderer->camera == nullptr) return 0;
  TRERenderTarget* copy = renderer->viewCopyTarget.As<TRERenderTarget>();
  TRERenderTarget* back = device->GetBackBufferTarget();
  if (copy == nullptr) copy = back;
  device->CopyCurrentTargetToTexture(copy ? copy->GetColorTexture() : nullptr, 0, 0);
  device->SelectVertexShader(FindVertexShaderName("HeatDistortionParticle"), 1);
  device->SelectPixelShader(FindPixelShaderName("HeatDistortion"), 1);
  device->SetTexture(0, back ? back->GetColorTexture() : nullptr);
  device->SetTexture(1, renderer->GetSystemTexture(kHeatDistortionMap));
  const int64_t frameTime = renderer->scene ? renderer->scene->elapsed : 0;
  // The factor turns microseconds into seconds: 16,667 becomes about 0.0167. Without a scene the
  // time is 0 and the phases do not move.
  DrawDistortionParticles(&renderer->distortion, *renderer->camera, static_cast<float>(frameTime) * 0.000001f,
                          renderer->viewIndex);
  return 0;
}

// ---- Helpers -------------------------------------------------------------------------

void TransformPointByMatrix(const TEMatrix4x4& matrix, TEVector3* point) {
  TEVector3 out;
  TransformPoint(matrix, *point, &out);
  *point = out;
}

float FloatMod(float a, float b) { return std::fmod(a, b); }

void AlignedMatrixMultiply(TREAlignedMatrix* holder, const TEMatrix4x4& matrix) {
  // The product is written into the holder's own matrix, so the left factor is copied first;
  // otherwise entries already overwritten could be read as input.
  const TEMatrix4x4 current = holder->Get();
  MatrixMultiply(current, matrix, &holder->Get());
}

// Replaces what the holder had; to scale an existing matrix, use AlignedMatrixMultiply.
void SetScaleMatrix(TREAlignedMatrix* holder, float x, float y, float z) {
  TEMatrix4x4& m = holder->Get();
  MatrixIdentity(&m);
  m.m[0][0] = x;
  m.m[1][1] = y;
  m.m[2][2] = z;
}
