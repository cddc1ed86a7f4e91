// Drawing helpers the per-draw objects share: one mesh part with its shaders
// and constants, the alpha-mode setting and the snapping of a point to the
// centre of its pixel.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "base/System/ETypes.h"

class TREDevice;
class TREIndexBuffer;
class TRETexture;
class TREVertexBuffer;
class TREVertexDeclaration;

// Returns a negative result of the call from the enclosing function.
#define VT_CHECKED(call)              \
  do {                                \
    const HRESULT result_ = (call);   \
    if (result_ < 0) return result_;  \
  } while (0)

// The states a screen pass switches off (blend mode, depth test, fog mode,
// alpha test), saved so the pass can put them back.
struct TREScreenPassStates {
  // Saves the four and switches blending, depth test, fog and alpha test off.
  explicit TREScreenPassStates(TREDevice* device);
  void Restore();

  TREDevice* device;
  int32_t blendMode;
  uint8_t depthEnable;
  int32_t fogMode;
  uint8_t alphaTestEnable;
};

// A skinned draw carries at most this many bone matrices.
constexpr int32_t kMaxDrawBones = 60;

// What a mesh part gives its draw.
struct TREMeshPart {
  TREIndexBuffer* indexBuffer = nullptr;
  TREVertexBuffer* vertexBuffer = nullptr;
  int32_t vertexCount = 0;  // the vertex buffer's
  TREVertexDeclaration* declaration = nullptr;
  // The frame set's bone remap table: for each bone of the linked part, the
  // index of its matrix in the draw's bones.
  const int32_t* boneRemap = nullptr;
  int32_t boneRemapCount = 0;
  const TREMeshPart* linked = nullptr;
  int32_t kind = 0;  // 0 rigid; 2, 3 and 4 skinned
  int32_t primitiveType = 0;
  int32_t primitiveCount = 0;
};

// The draw record a per-draw object fills for DrawMeshPart.
struct TREMeshPartDraw {
  const TREMeshPart* part = nullptr;
  TRETexture* texture = nullptr;
  TEMatrix3x4 world = {};
  const float* boneMatrices = nullptr;  // 3 x 4 floats each
  int32_t boneCount = 0;
  int32_t rigidVertexShader = -1;
  int32_t skinnedVertexShader = -1;
  int32_t rigidAlphaVertexShader = -1;
  int32_t skinnedAlphaVertexShader = -1;
  int32_t pixelShader = -1;
  int32_t texturedAlphaPixelShader = -1;
  int32_t cullMode = 0;
  int32_t unused = 0;
  uint8_t textureAlpha = 0;
  float alpha = 1.0f;
};

// Vertex registers of the world matrix, the world-view-projection and the
// bones; the pixel register of the alpha values.
constexpr int32_t kWorldRegister = 16;
constexpr int32_t kWorldViewProjectionRegister = 30;
constexpr int32_t kBoneRegister = 40;
constexpr int32_t kAlphaRegister = 10;

// Draws one mesh part; 0 or the first negative device result. A part whose
// linked part's remap table is longer than kMaxDrawBones is refused (-1).
HRESULT DrawMeshPart(TREDevice* device, const TREMeshPartDraw& draw);

// Blend mode, alpha test and reference for an engine blend code; sets the
// colour's fourth component where the mode asks. 0 or the first negative
// result looked at.
HRESULT ApplyAlphaMode(int32_t mode, TREDevice* device, TEVector4* colour, float alpha);

// The translation of `matrix` (elements 3, 7 and 11) through `transform`,
// x and y divided by w and moved to the centre of their pixel on a target of
// width x height pixels; z and w as transformed.
void SnapToPixelCentre(const TEMatrix4x4& matrix, TEVector4* out, int32_t width, int32_t height,
                       const TEMatrix4x4& transform);
