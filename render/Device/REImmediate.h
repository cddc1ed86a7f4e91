// Immediate drawing: vertices streamed through the device's one dynamic
// vertex ring, screen rectangles with texture-coordinate matrices, sprite
// batches, the two-pass blur between render targets, copies of a colour (and
// depth) texture into the current target and the rectangles of split-screen
// views. Everything goes through the device's own operations, so it works on
// any platform device.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/System/ETypes.h"
#include "render/Device/REHelpers.h"

class TREDevice;
class TREVertexBuffer;
struct TREBufferLock;

// The ring: 16,384 vertices of position, texture coordinates and colour.
constexpr int32_t kDynamicVertexCount = 16384;
constexpr int32_t kDynamicVertexSize = 24;

// A vertex as callers give it.
struct TREInputVertex {
  float x, y, z, u, v;
};

// A vertex in the ring's layout; the colour in engine order (red lowest) as
// callers give it.
struct TREDynamicVertex {
  float x, y, z, u, v;
  uint32_t color;
};
static_assert(sizeof(TREDynamicVertex) == kDynamicVertexSize);

// A rectangle in viewport pixels with its two texture matrices (none: the
// matrix mapping 0..1 onto the rectangle itself).
struct TRERectangleRecord {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  const TEMatrix4x4* matrix1 = nullptr;
  const TEMatrix4x4* matrix2 = nullptr;
  int32_t vertexProgram = -1;  // shader name id
  uint8_t depthTest = 0;       // the depth test for the draw while depth testing is on
};

// Screen sprites: vertices in viewport pixels (z not read) and per stage 0-3
// an optional texture rectangle in texels of that stage's texture.
struct TRESpriteBatch {
  int32_t primitiveType = 0;
  const TREInputVertex* vertices = nullptr;
  int32_t vertexCount = 0;
  int32_t primitiveCount = 0;
  const TRERectF* textureRects[4] = {};
  int32_t unused[4] = {};
  uint32_t color1 = 0;
  uint32_t color2 = 0;
};

struct TREBlurParameters {
  float size = 0.0f;
  float unused = 0.0f;
  float weightScale = 1.0f;  // of the second pass
  uint8_t horizontalOnly = 0;
};

// A colour in the hardware's order: first and third bytes exchanged.
inline uint32_t HardwareColor(uint32_t colour) {
  return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}

// Locks the next `count` vertices of a ring buffer of `capacity` vertices
// at *position (appending), or from 0 with the contents discarded when they
// no longer fit (*position becomes 0); the lock's result.
HRESULT LockRingRange(TREVertexBuffer* buffer, int32_t* position, int32_t capacity, int32_t vertexSize,
                      int32_t count, TREBufferLock* lock);

// Creates the ring into the device's dynamic vertex buffer.
HRESULT CreateDynamicVertexBuffer(TREDevice* device);
// Draws the source rectangle of the stage-0 texture into the destination
// rectangle of the viewport with the "Overlay" program; -1 without a stage-0
// texture.
HRESULT DrawTextureRect(TREDevice* device, const TRERect& destination, const TRERect& source,
                        uint8_t depthTest);
// The device textures draw themselves to the screen on (DrawToScreen); none
// at start. Not counted.
void SetOverlayDevice(TREDevice* device);
TREDevice* GetOverlayDevice();
// The whole stage-0 texture over the whole viewport.
HRESULT DrawStageTexture(TREDevice* device);
// Pixel registers 4 and 5 of one blur pass, and its texture matrix (the
// half-texel offset of the stage-0 texture).
void SetupBlurPass(TEMatrix4x4* out, TREDevice* device, float size, float weightScale, uint8_t vertical);
// The region of a view: layout 1 left and right halves, 2 top and bottom
// halves (the device's split-screen gap between them), 3 quarters; layout
// 0, any other layout or a view outside its layout the whole target.
TRERect GetSplitViewRect(const TREDevice* device, int32_t width, int32_t height, int32_t layout,
                         int32_t view);
// The view's region of the current render target becomes the viewport.
HRESULT SetSplitViewport(TREDevice* device, int32_t layout, int32_t view);
