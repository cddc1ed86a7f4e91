// The textures a video is decoded into and drawn from: per frame buffer one
// system-memory texture per plane the video needs (the decoder writes into
// them while locked), one dynamic video-memory texture per plane that is
// drawn, a vertex buffer for the quad, and two process-wide pixel shaders
// that turn the planes (Y, Cr, Cb and an optional alpha) into RGB.
//
// Uploads copy only the rectangles the decoder reports as changed: as they
// are on the Y and alpha planes, halved on the two chroma planes.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/Video/Video.h"

namespace plat::gfx {
class Device;
class Texture;
class VertexBuffer;
class VertexDeclaration;
class PixelShader;
}  // namespace plat::gfx

struct TVideoTextureSet {
  static constexpr int32_t kBuffers = plat::video::FrameBuffersInfo::kMaxBuffers;
  static constexpr int32_t kPlanes = plat::video::kPlaneCount;

  plat::video::FrameBuffersInfo info;
  plat::gfx::Texture* system[kBuffers][kPlanes] = {};
  int32_t planeBytes[kPlanes] = {};
  plat::gfx::Texture* drawn[kPlanes] = {};
  plat::gfx::VertexBuffer* quad = nullptr;
  // The rectangles the last upload copied, per plane (tests read them).
  std::vector<plat::video::Rect> uploaded[kPlanes];
};

// The conversion constants c0-c3 (the fourth vector's w is the draw alpha).
extern const float kVideoColourConstants[16];

bool CreateVideoShaders(plat::gfx::Device* device);
void ReleaseVideoShaders();
// The shaders made so far (null while absent).
plat::gfx::PixelShader* GetVideoShader(bool withAlpha);
plat::gfx::VertexDeclaration* GetVideoDeclaration();

bool CreateFrameTextures(TVideoTextureSet* set, plat::gfx::Device* device);
void ReleaseFrameTextures(TVideoTextureSet* set);
// Before a decode: every plane texture locked, its pointer and pitch stored.
void LockFrameTextures(TVideoTextureSet* set);
// After a decode: unlocks, then copies the changed rectangles of the decoded
// frame buffer into the drawn textures.
void UploadFrameTextures(plat::gfx::Device* device, TVideoTextureSet* set, plat::video::Video* video);
// A quad at (x, y) of width x height pixels; blended when the video has an
// alpha plane or alpha is below 0.999. The device's states are put back.
void DrawFrame(TVideoTextureSet* set, plat::gfx::Device* device, int32_t width, int32_t height, int32_t x,
               int32_t y, float alpha);
