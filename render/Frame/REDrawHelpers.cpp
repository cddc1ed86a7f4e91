/*
 * Sets up the device for a mesh part and draws it, beside small helpers for alpha modes, pixel
 * snapping and the states of screen passes. DrawMeshPart is the way in: a part with a linked part
 * goes to DrawLinkedPart, which gathers the bones and calls DrawMeshPart again, until a part
 * without a link is reached. The draw leaves its states on the device; TREScreenPassStates is what
 * puts states back, and only when Restore is called.
 */
#include "render/Frame/REDrawHelpers.h"

#include <cmath>
#include <cstring>

#include "base/System/EDebug.h"
#include "render/Device/REDevice.h"

namespace {

constexpr int32_t kMatrixFloats = 12;

HRESULT DrawLinkedPart(TREDevice* device, const TREMeshPartDraw& draw) {
  const TREMeshPart& part = *draw.part;
  // Tested before the copy because bones has room for exactly kMaxDrawBones matrices.
  if (part.boneRemapCount > kMaxDrawBones || part.boneRemapCount < 0) {
    DebugPrintf("Mesh part with %d remapped bones exceeds the %d a draw carries", 2, part.boneRemapCount,
                kMaxDrawBones);
    return -1;
  }
  float bones[kMaxDrawBones * kMatrixFloats];
  for (int32_t i = 0; i < part.boneRemapCount; ++i) {
    // Packs the bones in the linked part's own order: a remap table of 5, 2 puts matrix 5 in slot
    // 0 and matrix 2 in slot 1. An index outside the draw's bones skips the part and returns 0.
    const int32_t index = part.boneRemap[i];
    if (index < 0 || index >= draw.boneCount || draw.boneMatrices == nullptr) return 0;
    std::memcpy(bones + i * kMatrixFloats, draw.boneMatrices + index * kMatrixFloats, sizeof(float) * kMatrixFloats);
  }
  // World matrix, shaders and alpha carry over; only the part and its bones change. The bones live
  // in this stack frame, so the record is good for this call alone.
  TREMeshPartDraw linked = draw;
  linked.part = part.linked;
  linked.boneMatrices = bones;
  linked.boneCount = part.boneRemapCount;
  DrawMeshPart(device, linked);
  return 0;
}

}  // namespace

HRESULT DrawMeshPart(TREDevice* device, const TREMeshPartDraw& draw) {
  if (device == nullptr || draw.part == nullptr) return -1;
  const TREMeshPart& part = *draw.part;
  if (part.linked != nullptr) return DrawLinkedPart(device, draw);

  device->FlushVertexShaderConstants();
  VT_CHECKED(device->SetVertexDeclaration(part.declaration));
  VT_CHECKED(device->SetVertexBuffer(0, part.vertexBuffer));
  VT_CHECKED(device->SetIndexBuffer(part.indexBuffer));
  VT_CHECKED(device->SetCullMode(draw.cullMode));

  // Picks the alpha or the plain vertex shader further down. It stays true for a textureAlpha draw
  // with a texture even when alpha is 1.
  bool alphaCase = true;
  if (draw.texture != nullptr && draw.textureAlpha) {
    VT_CHECKED(device->SetTexture(0, draw.texture));
    VT_CHECKED(device->SetAlphaTestEnable(0));
    VT_CHECKED(device->SelectPixelShader(draw.texturedAlphaPixelShader, 1));
  } else if (draw.alpha < 1.0f) {
    VT_CHECKED(device->SetAlphaTestEnable(0));
    VT_CHECKED(device->SelectPixelShader(draw.pixelShader, 1));
  } else {
    alphaCase = false;
    VT_CHECKED(device->SetTexture(0, nullptr));
    VT_CHECKED(device->SetAlphaTestEnable(0));
    VT_CHECKED(device->SelectPixelShader(draw.pixelShader, 1));
  }

  TEVector4 world[3];
  std::memcpy(world, &draw.world, sizeof(world));
  VT_CHECKED(device->SetVertexShaderConstants(kWorldRegister, world, 3));
  // The registers hold matrices for column vectors, as the view-projection
  // of the device's shadow does.
  TEMatrix4x4 product;
  MatrixMultiply3x4(device->viewProjectionTransposed.Get(), &product, draw.world);
  TEVector4 rows[4];
  std::memcpy(rows, &product, sizeof(rows));
  VT_CHECKED(device->SetVertexShaderConstants(kWorldViewProjectionRegister, rows, 4));

  // For a kind other than 0, 2, 3 or 4 the vertex shader selected earlier stays in place.
  if (part.kind == 0) {
    VT_CHECKED(device->SelectVertexShader(alphaCase ? draw.rigidAlphaVertexShader : draw.rigidVertexShader, 1));
  } else if (part.kind >= 2 && part.kind <= 4) {
    VT_CHECKED(
        device->SelectVertexShader(alphaCase ? draw.skinnedAlphaVertexShader : draw.skinnedVertexShader, 1));
  }

  if (draw.alpha < 1.0f) {
    // The size of alpha goes into x and its sign into y and z: 0.5 gives 0.5, 1, -0.01 and -0.5
    // gives 0.5, -1, 0.99. From alpha 1 up the register is not written.
    const TEVector4 values = draw.alpha >= 0.0f ? TEVector4{draw.alpha, 1.0f, -0.01f, 0.0f}
                                                : TEVector4{-draw.alpha, -1.0f, 0.99f, 0.0f};
    VT_CHECKED(device->SetPixelShaderConstants(kAlphaRegister, &values, 1));
  }
  if (draw.boneMatrices != nullptr && draw.boneCount > 0) {
    // Three registers a bone: the full 60 bones fill registers 40 to 219.
    device->SetVertexShaderConstants(kBoneRegister, reinterpret_cast<const TEVector4*>(draw.boneMatrices),
                                     draw.boneCount * 3);
  }
  return device->DrawIndexedPrimitives(part.primitiveType, 0, part.vertexCount, 0, part.primitiveCount);
}

HRESULT ApplyAlphaMode(int32_t mode, TREDevice* device, TEVector4* colour, float alpha) {
  if (device == nullptr) return -1;
  if (mode == kBlendOff) {
    VT_CHECKED(device->SetBlendMode(kBlendOff));
    if (alpha < 1.0f) {
      VT_CHECKED(device->SetAlphaTestEnable(1));
      VT_CHECKED(device->SetAlphaReference(254.0f / 255.0f));
    } else {
      VT_CHECKED(device->SetAlphaTestEnable(0));
    }
    if (colour != nullptr) colour->w = 1.0f;
    return 0;
  }
  // With colour writes off, each mode but kBlendOff ends up here: blending would have no colour to
  // act on, so the alpha test alone decides which pixels count.
  if (mode == 127 || !device->colorWriteEnable) {
    device->SetAlphaReference(0.7f);
    VT_CHECKED(device->SetBlendMode(kBlendOff));
    VT_CHECKED(device->SetAlphaTestEnable(1));
    if (colour != nullptr && device->colorWriteEnable) colour->w = 1.0f;
    return 0;
  }
  // A reference of about 0.004 drops next to nothing but clear pixels. Modes not handled here
  // change nothing and return 0.
  if (mode == 1 || mode == 6) {
    VT_CHECKED(device->SetBlendMode(mode));
    device->SetAlphaTestEnable(1);
    device->SetAlphaReference(1.0f / 254.0f);
  }
  return 0;
}

void SnapToPixelCentre(const TEMatrix4x4& matrix, TEVector4* out, int32_t width, int32_t height,
                       const TEMatrix4x4& transform) {
  if (out == nullptr) return;
  const TEVector4 point = {matrix.m[0][3], matrix.m[1][3], matrix.m[2][3], 1.0f};
  TEVector4 p;
  TransformVector4(transform, point, &p);
  const float x = p.x / p.w;
  const float y = p.y / p.w;
  // Clip space is 2 wide, so a pixel is 2 / width. At width 4 that is 0.5, and x 0.3 moves to
  // 0.25.
  const float pixelWidth = 2.0f / static_cast<float>(width);
  const float pixelHeight = 2.0f / static_cast<float>(height);
  // floor, unlike a cast, rounds down below zero too: at width 4, x -0.3 lands in pixel -1 and
  // moves to -0.25.
  out->x = (std::floor(x / pixelWidth) + 0.5f) * pixelWidth;
  out->y = (std::floor(y / pixelHeight) + 0.5f) * pixelHeight;
  out->z = p.z;
  out->w = p.w;
}

// The initialisers read the four states before the body changes them, so the order matters; d must
// not be null.
TREScreenPassStates::TREScreenPassStates(TREDevice* d)
    : device(d),
      blendMode(d->blendMode),
      depthEnable(d->depthEnable),
      fogMode(d->fogMode),
      alphaTestEnable(d->alphaTestEnable) {
  d->SetBlendMode(kBlendOff);
  d->SetDepthEnable(0);
  d->SetFogMode(kFogOff);
  d->SetAlphaTestEnable(0);
}

// No destructor does this, so a pass has to call it on each way out.
void TREScreenPassStates::Restore() {
  device->SetBlendMode(blendMode);
  device->SetDepthEnable(depthEnable);
  device->SetFogMode(fogMode);
  device->SetAlphaTestEnable(alphaTestEnable);
}
