/*
 * Carries decoded video planes from lockable system memory to the screen. CreateFrameTextures
 * leaves a set's system planes locked and ready for the decoder; from then on a frame passes
 * through LockFrameTextures, the decoder, UploadFrameTextures and DrawFrame, in that order. A
 * non-null pointer in info.planes is the mark that a plane is locked, and creating, locking,
 * uploading and releasing all rely on it. The shaders and the vertex declaration are globals
 * shared by the sets, so CreateVideoShaders has to have run before DrawFrame has a shader to bind.
 */
#include "game/App/Display/VideoFrames.h"

#include <cstring>

#include "platform/Graphics/GfxDevice.h"
#include "platform/Graphics/GfxExtensions.h"
#include "platform/Graphics/GfxObjects.h"

namespace gfx = plat::gfx;
using plat::video::FrameBuffersInfo;

// Each of the first three rows is dotted with (Y, Cr, Cb, 1) to give one colour channel, so its
// fourth number is an offset. With Y = 16/255 and Cr = Cb = 128/255, red is 0.073 + 0.801 - 0.871,
// about 0; with Y = 235/255 it is about 1.
const float kVideoColourConstants[16] = {
    1.164124f, 1.595795f,  0.0f,       -0.870655f,  // tor
    1.164124f, -0.813477f, -0.391449f, 0.529705f,   // tog
    1.164124f, 0.0f,       2.017822f,  -1.081669f,  // tob
    1.0f,      0.0f,       0.0f,       1.0f,        // consts (w: draw alpha)
};

namespace {

// These four are Direct3D 9 enumeration values, passed to the device as plain numbers.
constexpr uint32_t kBlendSrcAlpha = 5;
constexpr uint32_t kBlendInvSrcAlpha = 6;
constexpr uint32_t kVideoFramesCullNone = 1;
constexpr uint32_t kVideoFramesAddressClamp = 3;
// Dynamic usage is what permits the discarding lock DrawFrame takes on the quad's buffer.
constexpr uint32_t kDrawUsage = gfx::kUsageDynamic | gfx::kUsageWriteOnly;

const char kThreePlaneSource[] =
    "sampler2D y : register(s0); sampler2D cr : register(s1); sampler2D cb : register(s2);\n"
    "float4 tor : register(c0); float4 tog : register(c1); float4 tob : register(c2);\n"
    "float4 consts : register(c3);\n"
    "float4 main(float2 uv : TEXCOORD0) : COLOR {\n"
    "  float4 c = float4(tex2D(y, uv).x, tex2D(cr, uv).x, tex2D(cb, uv).x, consts.x);\n"
    "  return float4(dot(tor, c), dot(tog, c), dot(tob, c), consts.w);\n"
    "}\n";
// Same conversion, but the alpha plane in s3 is multiplied by the draw alpha, so a video with its
// own transparency can still be faded as a whole.
const char kFourPlaneSource[] =
    "sampler2D y : register(s0); sampler2D cr : register(s1); sampler2D cb : register(s2);\n"
    "sampler2D a : register(s3);\n"
    "float4 tor : register(c0); float4 tog : register(c1); float4 tob : register(c2);\n"
    "float4 consts : register(c3);\n"
    "float4 main(float2 uv : TEXCOORD0) : COLOR {\n"
    "  float4 c = float4(tex2D(y, uv).x, tex2D(cr, uv).x, tex2D(cb, uv).x, consts.x);\n"
    "  return float4(dot(tor, c), dot(tog, c), dot(tob, c), tex2D(a, uv).x * consts.w);\n"
    "}\n";

gfx::PixelShader* g_shaders[2] = {nullptr, nullptr};  // three planes, four planes
gfx::VertexDeclaration* g_declaration = nullptr;

template <class T>
void ReleaseGfx(T*& object) {
  if (object) {
    object->Release();
    object = nullptr;
  }
}

// The plane's size: Y and alpha at the video's size, the chroma planes halved.
void PlaneSize(const FrameBuffersInfo& info, int32_t plane, uint32_t* width, uint32_t* height) {
  // Plane sizes come from the video's own info rather than from halving here, so textures match
  // what the decoder will write.
  const bool chroma = plane == plat::video::kPlaneCr || plane == plat::video::kPlaneCb;
  *width = static_cast<uint32_t>(chroma ? info.chromaWidth : info.yWidth);
  *height = static_cast<uint32_t>(chroma ? info.chromaHeight : info.yHeight);
}

// Compiles and creates one shader. False only when the creation on the
// device fails; a source that does not compile leaves the shader absent.
bool MakeShader(gfx::Device* device, const char* source, gfx::PixelShader** out) {
  // A shader made earlier is kept, which makes repeated calls cheap and keeps the old reference
  // from being overwritten and leaked.
  if (*out) return true;
  gfx::Blob* code = nullptr;
  if (gfx::ext::CompileShader(source, static_cast<uint32_t>(std::strlen(source)), nullptr, nullptr, "main", "ps_2_0",
                              0, &code, nullptr, nullptr) < 0 ||
      !code)
    return true;
  // The device builds the shader from the bytecode during this call, so the blob can be released
  // straight after it, whatever the result.
  const int32_t result = device->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), out);
  code->Release();
  return result >= 0;
}

// The layout must agree with the vertex declaration in CreateFrameTextures: four position floats
// fill bytes 0 to 15, the texture coordinates start at byte 16, and a vertex is 24 bytes.
struct QuadVertex {
  float x, y, z, rhw, u, v;
};

}  // namespace

bool CreateVideoShaders(gfx::Device* device) {
  if (!device) return false;
  if (!MakeShader(device, kThreePlaneSource, &g_shaders[0]) || !MakeShader(device, kFourPlaneSource, &g_shaders[1])) {
    // If the second shader fails, the first is dropped too, so a false result leaves neither
    // behind.
    ReleaseVideoShaders();
    return false;
  }
  return true;
}

void ReleaseVideoShaders() {
  ReleaseGfx(g_shaders[0]);
  ReleaseGfx(g_shaders[1]);
}

gfx::PixelShader* GetVideoShader(bool withAlpha) { return g_shaders[withAlpha ? 1 : 0]; }
gfx::VertexDeclaration* GetVideoDeclaration() { return g_declaration; }

bool CreateFrameTextures(TVideoTextureSet* set, gfx::Device* device) {
  if (!set || !device) return false;
  // Made again whenever it is absent, since ReleaseFrameTextures drops it together with a set's
  // textures. The transformed position usage means vertices are given directly in screen pixels.
  if (!g_declaration) {
    const gfx::VertexElement elements[] = {
        {0, 0, gfx::kDeclFloat4, 0, gfx::kUsagePositionT, 0},
        {0, 16, gfx::kDeclFloat2, 0, gfx::kUsageTexCoord, 0},
        gfx::kDeclEnd,
    };
    if (device->CreateVertexDeclaration(elements, 3, &g_declaration) < 0) {
      ReleaseFrameTextures(set);
      return false;
    }
  }
  FrameBuffersInfo& info = set->info;
  bool ok = true;
  // The count reported by the video is also limited to the array size. The first failure clears
  // ok, which ends both loops and the steps after them.
  for (int32_t b = 0; ok && b < info.bufferCount && b < TVideoTextureSet::kBuffers; ++b) {
    for (int32_t p = 0; ok && p < TVideoTextureSet::kPlanes; ++p) {
      if (!info.planes[b][p].needed) continue;
      uint32_t w = 0, h = 0;
      PlaneSize(info, p, &w, &h);
      ok = device->CreateTexture(w, h, 1, 0, gfx::kFormatL8, gfx::kPoolSystemMem, &set->system[b][p]) >= 0;
      gfx::LockedRect locked;
      // The plane stays locked after this, with its pointer and pitch stored, so the decoder can
      // be given the buffers at once.
      if (ok) ok = set->system[b][p]->LockRect(0, &locked, nullptr, 0) >= 0;
      if (ok) {
        info.planes[b][p].pointer = static_cast<uint8_t*>(locked.bits);
        info.planes[b][p].pitch = locked.pitch;
        // One byte per pixel in this format, so a 640 x 480 plane counts 307200 bytes, without any
        // padding the pitch may add.
        set->planeBytes[p] = static_cast<int32_t>(w * h);
      }
    }
  }
  for (int32_t p = 0; ok && p < TVideoTextureSet::kPlanes; ++p) {
    // Buffer 0 alone decides which planes get a drawn texture; there is one drawn texture per
    // plane, not one per frame buffer.
    if (!info.planes[0][p].needed) continue;
    uint32_t w = 0, h = 0;
    PlaneSize(info, p, &w, &h);
    ok = device->CreateTexture(w, h, 1, gfx::kUsageDynamic, gfx::kFormatL8, gfx::kPoolDefault, &set->drawn[p]) >= 0;
  }
  if (ok) ok = device->CreateVertexBuffer(4 * sizeof(QuadVertex), kDrawUsage, 0, gfx::kPoolDefault, &set->quad) >= 0;
  if (!ok) {
    // Releasing copes with a half-built set: null textures are skipped and the planes locked so
    // far are unlocked first.
    ReleaseFrameTextures(set);
    return false;
  }
  return true;
}

void ReleaseFrameTextures(TVideoTextureSet* set) {
  if (!set) return;
  for (int32_t b = 0; b < TVideoTextureSet::kBuffers; ++b) {
    for (int32_t p = 0; p < TVideoTextureSet::kPlanes; ++p) {
      // Unlock only where the pointer says a lock is held, and before the texture goes away.
      // Clearing the pointer keeps a second release harmless.
      if (set->info.planes[b][p].pointer && set->system[b][p]) set->system[b][p]->UnlockRect(0);
      set->info.planes[b][p].pointer = nullptr;
      ReleaseGfx(set->system[b][p]);
    }
  }
  for (gfx::Texture*& texture : set->drawn) ReleaseGfx(texture);
  ReleaseGfx(set->quad);
  ReleaseGfx(g_declaration);
}

void LockFrameTextures(TVideoTextureSet* set) {
  if (!set) return;
  for (int32_t b = 0; b < TVideoTextureSet::kBuffers; ++b) {
    // The buffer being decoded is written; the other one is only read from.
    const uint32_t flags = b == set->info.decodingIndex ? 0u : static_cast<uint32_t>(gfx::kLockReadOnly);
    for (int32_t p = 0; p < TVideoTextureSet::kPlanes; ++p) {
      gfx::Texture* texture = set->system[b][p];
      // A plane that still has its pointer is locked already, as after CreateFrameTextures, and
      // Direct3D refuses a second lock on the same surface.
      if (!texture || set->info.planes[b][p].pointer) continue;
      gfx::LockedRect locked;
      // A failed lock leaves the pointer null, so the plane counts as unlocked for the functions
      // that follow.
      if (texture->LockRect(0, &locked, nullptr, flags) < 0) continue;
      set->info.planes[b][p].pointer = static_cast<uint8_t*>(locked.bits);
      set->info.planes[b][p].pitch = locked.pitch;
    }
  }
}

void UploadFrameTextures(gfx::Device*, TVideoTextureSet* set, plat::video::Video* video) {
  if (!set) return;
  // Here decodingIndex names the buffer to copy from; the caller sets it to the finished frame
  // before calling.
  const int32_t decoded = set->info.decodingIndex;
  for (int32_t b = 0; b < TVideoTextureSet::kBuffers; ++b) {
    for (int32_t p = 0; p < TVideoTextureSet::kPlanes; ++p) {
      // Every plane is unlocked first, even when nothing will be copied, because the read lock
      // taken on the source further down would fail on a plane still locked.
      if (set->system[b][p] && set->info.planes[b][p].pointer) set->system[b][p]->UnlockRect(0);
      set->info.planes[b][p].pointer = nullptr;
    }
  }
  for (auto& list : set->uploaded) list.clear();
  if (!video || decoded < 0 || decoded >= TVideoTextureSet::kBuffers) return;
  for (const plat::video::Rect& changed : video->ChangedRects()) {
    for (int32_t p = 0; p < TVideoTextureSet::kPlanes; ++p) {
      gfx::Texture* source = set->system[decoded][p];
      gfx::Texture* target = set->drawn[p];
      if (!source || !target) continue;
      gfx::Rect rect{changed.left, changed.top, changed.right, changed.bottom};
      // Chroma planes are half size, so a change from x 16 to 48 on the Y plane is copied from 8
      // to 24 here.
      if (p == plat::video::kPlaneCr || p == plat::video::kPlaneCb) {
        rect.left >>= 1;
        rect.top >>= 1;
        rect.right >>= 1;
        rect.bottom >>= 1;
      }
      if (rect.right <= rect.left || rect.bottom <= rect.top) continue;
      // The dirty rectangle, copied row by row from the system-memory plane.
      gfx::LockedRect from, to;
      // Locking with a rectangle returns the address of its top left pixel, so the copy counts
      // rows from 0. The two pitches can differ, hence one memcpy per row.
      if (source->LockRect(0, &from, &rect, gfx::kLockReadOnly) < 0) continue;
      if (target->LockRect(0, &to, &rect, 0) >= 0) {
        const size_t row = static_cast<size_t>(rect.right - rect.left);
        for (int32_t y = 0; y < rect.bottom - rect.top; ++y)
          std::memcpy(static_cast<uint8_t*>(to.bits) + static_cast<ptrdiff_t>(y) * to.pitch,
                      static_cast<const uint8_t*>(from.bits) + static_cast<ptrdiff_t>(y) * from.pitch, row);
        target->UnlockRect(0);
        // Recorded in the plane's own coordinates, and only once the copy has been made.
        set->uploaded[p].push_back(plat::video::Rect{rect.left, rect.top, rect.right, rect.bottom});
      }
      source->UnlockRect(0);
    }
  }
}

void DrawFrame(TVideoTextureSet* set, gfx::Device* device, int32_t width, int32_t height, int32_t x, int32_t y,
               float alpha) {
  if (!set || !device || !set->quad) return;
  // The states the draw changes, captured to be put back afterwards.
  constexpr uint32_t kStates[] = {gfx::kRsAlphaBlendEnable, gfx::kRsSrcBlend, gfx::kRsDestBlend,
                                  gfx::kRsZEnable,          gfx::kRsZWriteEnable, gfx::kRsCullMode};
  uint32_t saved[6] = {};
  for (size_t i = 0; i < 6; ++i)
    if (device->GetRenderState(kStates[i], &saved[i]) < 0) return;
  gfx::PixelShader* savedShader = device->BoundPixelShader();
  gfx::VertexDeclaration* savedDeclaration = device->Declaration();
  // The extra references keep the former shader and declaration alive while others are bound in
  // their place; both are released at the end.
  if (savedShader) savedShader->AddRef();
  if (savedDeclaration) savedDeclaration->AddRef();

  const bool withAlpha = set->drawn[plat::video::kPlaneAlpha] != nullptr;
  float constants[16];
  std::memcpy(constants, kVideoColourConstants, sizeof(constants));
  // Index 15 is the w of c3, the only constant that varies from draw to draw.
  constants[15] = alpha;
  for (int32_t p = 0; p < 3; ++p) device->SetTexture(static_cast<uint32_t>(p), set->drawn[p]);
  device->SetPixelShaderConstantF(0, constants, 4);
  // An opaque video without an alpha plane skips blending: alpha 1.0 turns it off, 0.5 turns it
  // on.
  const bool blend = withAlpha || alpha < 0.999f;
  if (withAlpha) device->SetTexture(3, set->drawn[plat::video::kPlaneAlpha]);
  device->SetPixelShader(GetVideoShader(withAlpha));
  device->SetRenderState(gfx::kRsAlphaBlendEnable, blend ? 1u : 0u);
  if (blend) {
    device->SetRenderState(gfx::kRsSrcBlend, kBlendSrcAlpha);
    device->SetRenderState(gfx::kRsDestBlend, kBlendInvSrcAlpha);
  }
  const uint32_t stages = withAlpha ? 4u : 3u;
  for (uint32_t s = 0; s < stages; ++s) {
    device->SetSamplerState(s, gfx::kSampMagFilter, gfx::kFilterLinear);
    device->SetSamplerState(s, gfx::kSampMinFilter, gfx::kFilterLinear);
    device->SetSamplerState(s, gfx::kSampAddressU, kVideoFramesAddressClamp);
    device->SetSamplerState(s, gfx::kSampAddressV, kVideoFramesAddressClamp);
    device->SetSamplerState(s, gfx::kSampAddressW, kVideoFramesAddressClamp);
  }
  device->SetRenderState(gfx::kRsZEnable, 0);
  device->SetRenderState(gfx::kRsZWriteEnable, 0);
  device->SetRenderState(gfx::kRsCullMode, kVideoFramesCullNone);
  device->SetVertexDeclaration(g_declaration);

  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const float fw = static_cast<float>(width), fh = static_cast<float>(height);
  // Strip order: top left, top right, bottom left, bottom right. The two triangles share the
  // middle pair.
  const QuadVertex quad[4] = {
      {fx, fy, 0, 1, 0, 0}, {fx + fw, fy, 0, 1, 1, 0}, {fx, fy + fh, 0, 1, 0, 1}, {fx + fw, fy + fh, 0, 1, 1, 1}};
  void* bytes = nullptr;
  if (set->quad->Lock(0, 0, &bytes, gfx::kLockDiscard) >= 0) {
    std::memcpy(bytes, quad, sizeof(quad));
    set->quad->Unlock();
    device->SetStreamSource(0, set->quad, 0, sizeof(QuadVertex));
    device->DrawPrimitive(gfx::kPrimitiveTriangleStrip, 0, 2);
    device->SetStreamSource(0, nullptr, 0, 0);
  }

  // The stages used are emptied, not given back their earlier textures, so the device holds no
  // reference to the video's textures afterwards.
  for (uint32_t s = 0; s < stages; ++s) device->SetTexture(s, nullptr);
  for (size_t i = 0; i < 6; ++i) device->SetRenderState(kStates[i], saved[i]);
  device->SetPixelShader(savedShader);
  device->SetVertexDeclaration(savedDeclaration);
  if (savedShader) savedShader->Release();
  if (savedDeclaration) savedDeclaration->Release();
}
