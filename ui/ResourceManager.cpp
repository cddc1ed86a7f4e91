/*
 * Draws the interface as textured quads, batching queued images and glyphs into shared vertex
 * buffers. A call is taken from a pool, filled in and appended to the queue. Flush then lays out
 * the listed atlases, has the calls write their vertices into ring buffers, draws runs that share
 * state, and puts the calls back into their pools. A second path, DrawImmediate, skips the queue
 * and draws one call straight through the device. Both paths need a device to be set first, and
 * both read texel positions from an atlas.
 */
#include "ui/ResourceManager.h"

#include <cstring>

#include "base/System/EDebug.h"
#include "render/Device/REDeclaration.h"
#include "render/Device/REDevice.h"
#include "render/Device/REDeviceResource.h"
#include "render/Device/REImmediate.h"
#include "render/Device/REShaderProgram.h"
#include "render/Resources/REImage.h"
#include "render/Resources/REResource.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/RETextureAtlas.h"

namespace {
// The stride of one vertex: 12 bytes of position, 8 of texture coordinates and 4 of colour. Flush
// multiplies it by 4 to step 96 bytes from quad to quad.
constexpr int32_t kVertexBytes = 24;

// The memory layout the GPU reads. The field order has to agree with the order in which the
// manager's constructor adds elements to format_.
struct InterfaceVertex {
  float x, y, z;
  float u, v;
  uint32_t colour;
};
// EmitQuad copies by sizeof while Flush steps by kVertexBytes. Padding or a new field would make
// the two disagree and the quads overlap, so the build stops here instead.
static_assert(sizeof(InterfaceVertex) == kVertexBytes);

// Keeps alpha and green in place and exchanges the outer colour bytes: 0xFF112233 becomes
// 0xFF332211. Applying it twice gives the input back.
uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16; }
}  // namespace

// ---------------------------------------------------------------------------
// Render calls

void TintResourceManagerRenderCall::ClipQuad(float* position, float* source, bool rotated) const {
  // Source coordinates: 0 left, 1 top, 2 right, 3 bottom; a quarter-turned
  // entry swaps the axes.
  const int32_t first = rotated ? 1 : 0, second = rotated ? 0 : 1;
  const float sx = rotated ? scaleY : scaleX, sy = rotated ? scaleX : scaleY;
  // Cutting the screen edge must also cut the texture, or the picture would be squeezed instead of
  // clipped. Unrotated at scale 2, a left edge at 90 with the clip at 100 loses 10 pixels, so the
  // source starts 10 / 2 = 5 texels later.
  if (clip[0] > 0 && clip[0] > position[0]) {
    source[first] += (clip[0] - position[0]) / sx;
    position[0] = static_cast<float>(clip[0]);
  }
  if (clip[1] > 0 && clip[1] > position[1]) {
    source[second] += (clip[1] - position[1]) / sy;
    position[1] = static_cast<float>(clip[1]);
  }
  // The right and bottom sides work in the other direction. Unrotated at scale 2, an edge at 230
  // with the clip at 200 takes (230 - 200) / 2 = 15 texels off the source's end.
  if (clip[2] > 0 && clip[2] < position[2]) {
    source[first + 2] -= (position[2] - clip[2]) / sx;
    position[2] = static_cast<float>(clip[2]);
  }
  if (clip[3] > 0 && clip[3] < position[3]) {
    source[second + 2] -= (position[3] - clip[3]) / sy;
    position[3] = static_cast<float>(clip[3]);
  }
}

// Both arrays are changed in place. DrawImmediate passes its local copies, so the x and y stored
// in the call stay as they were queued.
void TintResourceManagerRenderCall::ClipRect(int32_t* position, int32_t* source, bool rotated) const {
  const int32_t first = rotated ? 1 : 0, second = rotated ? 0 : 1;
  if (clip[0] > 0 && clip[0] > position[0]) {
    source[first] += clip[0] - position[0];
    position[0] = clip[0];
  }
  if (clip[1] > 0 && clip[1] > position[1]) {
    source[second] += clip[1] - position[1];
    position[1] = clip[1];
  }
  if (clip[2] > 0 && clip[2] < position[2]) {
    source[first + 2] -= position[2] - clip[2];
    position[2] = clip[2];
  }
  if (clip[3] > 0 && clip[3] < position[3]) {
    source[second + 2] -= position[3] - clip[3];
    position[3] = clip[3];
  }
}

// Scales canvas pixels to the screen, then maps them to clip space. The corners are written as top
// left, top right, bottom right, bottom left, which is the order the shared index buffer expects
// for its two triangles.
void TintResourceManagerRenderCall::EmitQuad(uint8_t* destination, TREDevice* device, const float* rect,
                                             const float* uv, bool rotated) const {
  // Without a device, or with an empty viewport, the size falls back to 1 so that the divisions
  // below stay defined.
  float w = 1.0f, h = 1.0f;
  if (device) {
    w = static_cast<float>(device->viewport.right - device->viewport.left);
    h = static_cast<float>(device->viewport.bottom - device->viewport.top);
  }
  if (w <= 0.0f) w = 1.0f;
  if (h <= 0.0f) h = 1.0f;
  const float xs[4] = {rect[0], rect[2], rect[2], rect[0]};
  const float ys[4] = {rect[1], rect[1], rect[3], rect[3]};
  // Along the top edge an upright entry advances u, while a rotated one advances v. Its corners
  // read (u0,v0), (u0,v1), (u1,v1), (u1,v0).
  const float us[4] = {uv[0], rotated ? uv[0] : uv[2], uv[2], rotated ? uv[2] : uv[0]};
  const float vs[4] = {uv[1], rotated ? uv[3] : uv[1], uv[3], rotated ? uv[1] : uv[3]};
  InterfaceVertex quad[4];
  for (int32_t i = 0; i < 4; ++i) {
    // In a viewport 1280 wide with a screen scale of 1, x = 320 gives 2 * 320 / 1280 - 1 = -0.5.
    // The y line is flipped because clip space grows upwards while canvas rows grow downwards.
    quad[i].x = 2.0f * (xs[i] * screenScaleX) / w - 1.0f;
    quad[i].y = 1.0f - 2.0f * (ys[i] * screenScaleY) / h;
    quad[i].z = 0.0f;
    quad[i].u = us[i];
    quad[i].v = vs[i];
    quad[i].colour = colour;
  }
  // The quad is built on the stack and copied in one go, so the locked buffer memory is written
  // once and needs no alignment for InterfaceVertex.
  std::memcpy(destination, quad, sizeof quad);
}

bool TintResourceManagerRenderCallImage::WriteVertices(uint8_t* destination, TintResourceManager* manager,
                                                       TREDevice* device) {
  TRETextureAtlas* atlas = manager ? manager->GetInterfaceAtlas() : nullptr;
  int32_t texels[4] = {0, 0, 0, 0};
  uint8_t rotated = 0;
  // The lookup comes before anything is written, so a false return leaves the destination
  // untouched and Flush can blank the slot.
  if (!atlas || !atlas->FindAtlasImage(image.CStr(), texels, &rotated)) return false;
  // A rotated entry lies on its side in the atlas, so its screen width comes from the vertical
  // texel extent and its height from the horizontal one.
  const int32_t w = rotated ? texels[3] - texels[1] : texels[2] - texels[0];
  const int32_t h = rotated ? texels[2] - texels[0] : texels[3] - texels[1];
  // The texel differences leave out one end, hence the + 1: texels 10 to 41 differ by 31 and cover
  // 32 pixels at scale 1.
  float rect[4] = {static_cast<float>(x), static_cast<float>(y), x + (w + 1) * scaleX, y + (h + 1) * scaleY};
  float source[4] = {static_cast<float>(texels[0]), static_cast<float>(texels[1]), static_cast<float>(texels[2]),
                     static_cast<float>(texels[3])};
  // Clipping has to run while the source is still in texels. After the division by the atlas size,
  // the clipped pixel amounts would no longer match its units.
  ClipQuad(rect, source, rotated != 0);
  const float aw = static_cast<float>(atlas->GetWidth() > 0 ? atlas->GetWidth() : 1);
  const float ah = static_cast<float>(atlas->GetHeight() > 0 ? atlas->GetHeight() : 1);
  // The half texel moves a coordinate from a texel's edge to its centre: texel 10 in an atlas 2048
  // wide becomes 10.5 / 2048.
  const float uv[4] = {(source[0] + 0.5f) / aw, (source[1] + 0.5f) / ah, (source[2] + 0.5f) / aw,
                       (source[3] + 0.5f) / ah};
  EmitQuad(destination, device, rect, uv, rotated != 0);
  return true;
}

bool TintResourceManagerRenderCallGlyph::WriteVertices(uint8_t* destination, TintResourceManager*,
                                                       TREDevice* device) {
  if (!atlas) return false;
  // These starting values describe an empty rectangle, since -1 - 0 + 1 = 0. If the lookup leaves
  // them alone, the quad has no area.
  int32_t texels[4] = {0, 0, -1, -1};
  uint8_t rotated = 0;
  const bool found = atlas->FindAtlasGlyph(fontSize, glyph, texels, &rotated, nullptr);
  // A missing glyph draws the atlas's placeholder, when it has one.
  if (!found && !atlas->GetPlaceholder()) return false;
  int32_t size[2] = {texels[2] - texels[0] + 1, texels[3] - texels[1] + 1};
  if (found) {
    int32_t stored[2];
    // For a glyph that was found, the size stored in the atlas replaces the one computed from the
    // texels. The texture coordinates still come from the texel rectangle.
    if (atlas->GetAtlasImageSize(fontSize, glyph, stored)) {
      size[0] = stored[0];
      size[1] = stored[1];
    }
  }
  // The size is in atlas orientation, so a rotated glyph swaps it: a stored 20 x 12 is drawn 12
  // wide and 20 high. No clipping happens here, as QueueGlyph turns the clip sides off.
  const float rect[4] = {static_cast<float>(x), static_cast<float>(y),
                         x + static_cast<float>(rotated ? size[1] : size[0]) * scaleX,
                         y + static_cast<float>(rotated ? size[0] : size[1]) * scaleY};
  const float aw = static_cast<float>(atlas->GetWidth() > 0 ? atlas->GetWidth() : 1);
  const float ah = static_cast<float>(atlas->GetHeight() > 0 ? atlas->GetHeight() : 1);
  const float uv[4] = {(texels[0] + 0.5f) / aw, (texels[1] + 0.5f) / ah, (texels[2] - 0.5f) / aw,
                       (texels[3] - 0.5f) / ah};
  EmitQuad(destination, device, rect, uv, rotated != 0);
  return true;
}

// The caller must already have bound the atlas texture to stage 0. This method chooses the shader
// and builds the texture mapping but binds no texture.
HRESULT TintResourceManagerRenderCall::DrawTexelRect(TREDevice* device, TRETextureAtlas* atlas, const int32_t* rect,
                                                     const int32_t* texels, bool rotated) const {
  const float aw = static_cast<float>(atlas->GetWidth() > 0 ? atlas->GetWidth() : 1);
  const float ah = static_cast<float>(atlas->GetHeight() > 0 ? atlas->GetHeight() : 1);
  // Unit rectangle coordinates to atlas coordinates; a quarter-turned entry
  // runs its texels down the screen's x.
  TEMatrix4x4 m;
  // The offset sits in row 3, so u = s * m[0][0] + t * m[1][0] + m[3][0], and v is built likewise
  // from column 1. In the rotated case s, the screen's x direction, therefore drives v and t
  // drives u.
  std::memset(&m, 0, sizeof(m));
  const float du = (texels[2] - texels[0]) / aw, dv = (texels[3] - texels[1]) / ah;
  if (rotated) {
    m.m[0][1] = dv;
    m.m[1][0] = du;
  } else {
    m.m[0][0] = du;
    m.m[1][1] = dv;
  }
  m.m[2][2] = 1.0f;
  m.m[3][0] = (texels[0] + 0.5f) / aw;
  m.m[3][1] = (texels[1] + 0.5f) / ah;
  m.m[3][3] = 1.0f;
  TRERectangleRecord record;
  // The casts drop the fraction: a canvas x of 101 at a screen scale of 1.5 is 151.5 and becomes
  // pixel 151.
  record.left = static_cast<int32_t>(rect[0] * screenScaleX);
  record.top = static_cast<int32_t>(rect[1] * screenScaleY);
  record.right = static_cast<int32_t>(rect[2] * screenScaleX);
  record.bottom = static_cast<int32_t>(rect[3] * screenScaleY);
  // The record points at the local matrix, so it may be used only until this method returns.
  record.matrix1 = &m;
  record.vertexProgram = g_engineShaders.overlayVertex;
  HRESULT result = device->SelectPixelShader(IsGlyph() ? g_engineShaders.interfaceTextPixel
                                                       : g_engineShaders.interfacePixel,
                                             kVariantBasic);
  if (result < 0) return result;
  return device->DrawColoredRectangle(record, colour);
}

// Returns 1 for "nothing to draw", which is not negative and so does not count as a failure for
// callers that test for results below zero.
HRESULT TintResourceManagerRenderCallImage::DrawImmediate(TREDevice* device, TintResourceManager* manager) {
  if (!manager) return 1;
  // Must come before the lookup and the draw: it binds the interface atlas to stage 0, where
  // DrawTexelRect expects it, and may bring the layout up to date first.
  HRESULT result = manager->AttachDevice(device);
  if (result < 0) return result;
  // The device is read back from the manager because a null argument means the one remembered
  // earlier.
  TREDevice* target = manager->GetDevice();
  TRETextureAtlas* atlas = manager->GetInterfaceAtlas();
  int32_t texels[4] = {0, 0, 0, 0};
  uint8_t rotated = 0;
  if (!target || !atlas || !atlas->FindAtlasImage(image.CStr(), texels, &rotated)) return 1;
  const int32_t w = rotated ? texels[3] - texels[1] : texels[2] - texels[0];
  const int32_t h = rotated ? texels[2] - texels[0] : texels[3] - texels[1];
  int32_t rect[4] = {x, y, x + static_cast<int32_t>(w * scaleX), y + static_cast<int32_t>(h * scaleY)};
  ClipRect(rect, texels, rotated != 0);
  return DrawTexelRect(target, atlas, rect, texels, rotated != 0);
}

HRESULT TintResourceManagerRenderCallGlyph::DrawImmediate(TREDevice* device, TintResourceManager* manager) {
  if (!manager || !atlas) return 1;
  // SetDevice stores whatever it is given, so a null is filtered out here to keep the current
  // device. AttachDevice is not used, as it would bind the interface atlas instead of this glyph's
  // own.
  if (device) manager->SetDevice(device);
  TREDevice* target = manager->GetDevice();
  int32_t texels[4] = {0, 0, -1, -1};
  uint8_t rotated = 0;
  const bool found = atlas->FindAtlasGlyph(fontSize, glyph, texels, &rotated, nullptr);
  if (!target || (!found && !atlas->GetPlaceholder())) return 1;
  HRESULT result = 0;
  if (!atlas->IsLayoutValid() && (result = atlas->EnsureAtlasLayout(target, false)) < 0) return result;
  TRETexture* texture = atlas->GetAtlasTexture();
  // Rebinding is skipped when stage 0 already holds the texture, which saves a device call for
  // consecutive glyphs of the same atlas.
  if (target->stages[0].texture != texture && (result = target->SetTexture(0, texture)) < 0) return result;
  int32_t size[2] = {texels[2] - texels[0] + 1, texels[3] - texels[1] + 1};
  int32_t stored[2];
  if (found && atlas->GetAtlasImageSize(fontSize, glyph, stored)) {
    size[0] = stored[0];
    size[1] = stored[1];
  }
  // The call's scale is not applied, and calls from QueueGlyph carry a scale of 1. The screen
  // scale is added later, in DrawTexelRect.
  const int32_t rect[4] = {x, y, x + (rotated ? size[1] : size[0]), y + (rotated ? size[0] : size[1])};
  return DrawTexelRect(target, atlas, rect, texels, rotated != 0);
}

// ---------------------------------------------------------------------------
// Manager

TintResourceManager::TintResourceManager() {
  // The order mirrors InterfaceVertex: position at byte 0, texture coordinates at byte 12, colour
  // at byte 20.
  format_.AddElement(kElementPosition);
  format_.AddElement(kElementTexCoord);
  format_.AddElement(kElementColor);
}

TintResourceManager::~TintResourceManager() {
  // A virtual call inside a destructor runs this class's version, so an override in a derived
  // class is not reached from here.
  ReleaseDeviceObjects();
  queue_.SetCount(0);
}

TRETextureAtlas* TintResourceManager::GetInterfaceAtlas() const { return interfaceAtlas_.As<TRETextureAtlas>(); }

// Does not add the atlas to atlases_. Initialize recognises an atlas set from outside by that and
// leaves its contents alone.
void TintResourceManager::SetInterfaceAtlas(TRETextureAtlas* atlas) { interfaceAtlas_ = atlas; }

// Adds a full set of calls to whatever the free lists already hold.
void TintResourceManager::FillPools() {
  freeGlyphs_.SetCapacity(freeGlyphs_.GetCount() + kGlyphCalls);
  for (int32_t i = 0; i < kGlyphCalls; ++i) {
    // The local reference takes over the new object and lets go at the end of the loop pass. From
    // then on the list's own reference keeps the call alive.
    TERef call;
    call.Adopt(new TintResourceManagerRenderCallGlyph);
    if (call) freeGlyphs_.Add(call.Get());
  }
  freeImages_.SetCapacity(freeImages_.GetCount() + kImageCalls);
  for (int32_t i = 0; i < kImageCalls; ++i) {
    TERef call;
    call.Adopt(new TintResourceManagerRenderCallImage);
    if (call) freeImages_.Add(call.Get());
  }
}

// There are three outcomes: take the owner's named atlas, leave an atlas set from outside as it
// is, or build one here and list it. An atlas built here is topped up with new images when
// Initialize runs again.
void TintResourceManager::Initialize(TREResourceManager* owner) {
  owner_ = owner;
  if (!interfaceAtlas_) {
    FillPools();
    TEResource* found = owner ? owner->FindResource(kAtlasName) : nullptr;
    if (found && found->IsKindOf(TRETextureAtlas::kClassId)) {
      interfaceAtlas_ = found;
      return;
    }
  } else if (atlases_.IndexOf(interfaceAtlas_.Get()) < 0) {
    // The packs' atlas: laid out when it was made.
    return;
  }
  if (!interfaceAtlas_) {
    TERef made;
    made.Adopt(new TRETextureAtlas);
    auto* atlas = made.As<TRETextureAtlas>();
    if (!atlas) return;
    atlas->width = 2048;
    atlas->height = 2048;
    interfaceAtlas_ = atlas;
    AddAtlas(atlas);
  }
  TRETextureAtlas* atlas = GetInterfaceAtlas();
  // Without an owner the new atlas stays empty. Because it is listed, a later call that has an
  // owner passes the checks above and fills it.
  if (!owner) return;
  TEResourceSelectionList& lists = owner->GetSelectionSet();
  for (int32_t l = 0; l < lists.GetCount(); ++l) {
    TEObject* list = lists.GetItem(l);
    // The kind checks here and on the items are what make the static casts valid. Null entries and
    // lists of other kinds are skipped.
    if (!list || !list->IsKindOf(TREImageList::kClassId)) continue;
    auto* images = static_cast<TREImageList*>(list);
    for (int32_t i = 0; i < images->GetCount(); ++i) {
      TEObject* item = images->GetItem(i);
      if (!item || !item->IsKindOf(TREImage::kClassId)) continue;
      auto* image = static_cast<TREImage*>(item);
      // FindAtlasImage marks a present entry used.
      if (!atlas->FindAtlasImage(image->GetName().CStr(), nullptr, nullptr)) atlas->AddAtlasImage(image);
    }
  }
}

// Needs the device to be set beforehand and returns -1 without one. The first failing step ends
// the method with that step's result.
HRESULT TintResourceManager::CreateDeviceObjects() {
  if (!device_) return -1;
  TREVertexDeclarationDesc description;
  description.FromFormat(format_);
  HRESULT result = device_->CreateVertexDeclaration(declaration_, description);
  if (result < 0) return result;
  // Emptied first, so a repeated call does not leave old buffers in front of the new ones.
  ring_.SetCount(0);
  ringSize_ = kRingSize;
  ringCursor_ = 0;
  for (int32_t i = 0; i < kRingSize; ++i) {
    TERef buffer;
    TREVertexBufferRequest request;
    request.usage = kBufferDynamic;
    request.format = &format_;
    // 1600 vertices are 400 quads of four corners. The index count matches with six indices a
    // quad, 2400 in total.
    request.vertexCount = kVerticesPerBuffer;
    if ((result = device_->CreateVertexBuffer(buffer, request)) < 0) return result;
    ring_.Add(buffer.Get());
  }
  TREIndexBufferRequest request;
  request.indexSize = 1;
  request.count = kIndexCount;
  if ((result = device_->CreateIndexBuffer(indexBuffer_, request)) < 0) return result;
  uint16_t* staging = static_cast<uint16_t*>(ThreadHeapAlloc(sizeof(uint16_t) * kIndexCount));
  // Cast to HRESULT this value is negative, so callers see a failed allocation just as they see a
  // device failure.
  if (!staging) return static_cast<HRESULT>(0x8007000E);
  // Quad 2 has base 8 and gives the triangles 8, 9, 10 and 8, 10, 11. The last quad ends at vertex
  // 4 * 399 + 3 = 1599, which fits in 16 bits.
  for (int32_t q = 0; q < kQuadsPerBuffer; ++q) {
    const uint16_t base = static_cast<uint16_t>(4 * q);
    const uint16_t six[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                             base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)};
    std::memcpy(staging + 6 * q, six, sizeof six);
  }
  auto* indices = indexBuffer_.As<TREIndexBuffer>();
  TREIndexBufferLock lock;
  result = indices->Lock(&lock);
  // Unlock follows a successful Lock even when there is no data pointer, so the buffer is not left
  // locked. Its result then becomes the method's result.
  if (result >= 0) {
    if (lock.data) std::memcpy(lock.data, staging, sizeof(uint16_t) * kIndexCount);
    result = indices->Unlock();
  }
  ThreadHeapFree(staging);
  return result < 0 ? result : 0;
}

void TintResourceManager::ReleaseDeviceObjects() {
  indexBuffer_.ReleaseRef();
  ring_.SetCount(0);
  ringSize_ = 0;
  ringCursor_ = 0;
  declaration_.ReleaseRef();
  // Runs backwards because RemoveAt moves the later entries down, and a forward loop would skip
  // one after each removal.
  for (int32_t i = atlases_.GetCount() - 1; i >= 0; --i) {
    auto* atlas = static_cast<TRETextureAtlas*>(atlases_.GetItem(i));
    if (atlas && atlas->cellMode) {
      // A font's glyph atlas stays listed and builds again on the next use.
      atlas->InvalidateAtlas();
      continue;
    }
    atlases_.RemoveAt(i);
  }
  // With no device, Flush returns at once and keeps the queue until a device is set again.
  device_ = nullptr;
  // Dropping the interface atlas makes the next Initialize search for it or build it anew.
  interfaceAtlas_.ReleaseRef();
}

bool TintResourceManager::QueueImage(const char* image, int32_t x, int32_t y, uint32_t colour, float screenScaleX,
                                     float screenScaleY, int32_t clipLeft, int32_t clipTop, int32_t clipRight,
                                     int32_t clipBottom, float scaleX, float scaleY) {
  const int32_t last = freeImages_.GetCount() - 1;
  // An empty pool is the limit on images waiting in the queue. The counter makes only the first
  // refusal print a warning, and later ones are just counted.
  if (last < 0) {
    if (droppedImages_++ == 0)
      DebugPrintf("Interface: more than %d images queued this frame; the rest are not drawn", kDebugWarning,
                  kImageCalls);
    return false;
  }
  // This reference keeps the call alive between leaving the free list and entering the queue.
  TERef hold(freeImages_.GetItem(last));
  freeImages_.RemoveAt(last);
  auto* call = hold.As<TintResourceManagerRenderCallImage>();
  queue_.Add(call);
  // A recycled call still holds the values of its last use, so the fields are written anew from
  // here on.
  call->image.Assign(image ? image : "");
  call->x = x;
  call->y = y;
  call->colour = SwapRedBlue(colour);
  call->screenScaleX = screenScaleX;
  call->screenScaleY = screenScaleY;
  call->clip[0] = clipLeft;
  call->clip[1] = clipTop;
  call->clip[2] = clipRight;
  call->clip[3] = clipBottom;
  call->scaleX = scaleX;
  call->scaleY = scaleY;
  ++queuedImages_;
  return true;
}

bool TintResourceManager::QueueGlyph(TRETextureAtlas* atlas, int32_t glyph, int32_t fontSize, int32_t x, int32_t y,
                                     uint32_t colour, float screenScaleX, float screenScaleY) {
  const int32_t last = freeGlyphs_.GetCount() - 1;
  if (last < 0) {
    if (droppedGlyphs_++ == 0)
      DebugPrintf("Interface: more than %d glyphs queued this frame; the rest are not drawn", kDebugWarning,
                  kGlyphCalls);
    return false;
  }
  TERef hold(freeGlyphs_.GetItem(last));
  freeGlyphs_.RemoveAt(last);
  auto* call = hold.As<TintResourceManagerRenderCallGlyph>();
  queue_.Add(call);
  // The call stores a bare pointer. Listing the atlas keeps it held by the manager, and lets Flush
  // lay it out before the vertices are written.
  AddAtlas(atlas);
  call->atlas = atlas;
  call->glyph = glyph;
  call->fontSize = fontSize;
  call->x = x;
  call->y = y;
  call->colour = SwapRedBlue(colour);
  call->screenScaleX = screenScaleX;
  call->screenScaleY = screenScaleY;
  for (int32_t& side : call->clip) side = -1;
  call->scaleX = 1.0f;
  call->scaleY = 1.0f;
  ++queuedGlyphs_;
  return true;
}

HRESULT TintResourceManager::AttachDevice(TREDevice* device) {
  if (device) device_ = device;
  TRETextureAtlas* atlas = GetInterfaceAtlas();
  // Having no device or no atlas counts as success: there is nothing to bind.
  if (!device_ || !atlas) return 0;
  HRESULT result = 0;
  if (atlases_.GetCount() > 0 && atlases_.GetItem(0) == atlas && (result = atlas->EnsureAtlasLayout(device_, false)) < 0)
    return result;
  TRETexture* texture = atlas->GetAtlasTexture();
  if (device_->stages[0].texture != texture) result = device_->SetTexture(0, texture);
  return result;
}

// QueueGlyph calls this for each glyph it accepts, so a null or already listed atlas has to be
// harmless.
void TintResourceManager::AddAtlas(TRETextureAtlas* atlas) {
  if (atlas && atlases_.IndexOf(atlas) < 0) atlases_.Add(atlas);
}

// Draws one run of queued calls from one buffer, taking texture, filters and shaders from the
// first call. The run must share kind and atlas and stay inside that buffer, which Flush ensures
// when it splits the queue.
HRESULT TintResourceManager::DrawBatch(int32_t first, int32_t count, TEObject* buffer) {
  auto* head = static_cast<TintResourceManagerRenderCall*>(queue_.GetItem(first));
  TRETextureAtlas* atlas =
      head->IsGlyph() ? static_cast<TintResourceManagerRenderCallGlyph*>(head)->atlas : GetInterfaceAtlas();
  if (!atlas) return 0;
  HRESULT result = 0;
  // Flush has already laid out the listed atlases. An interface atlas set from outside is not in
  // that list, so this check covers it.
  if (!atlas->IsLayoutValid() && (result = atlas->EnsureAtlasLayout(device_, false)) < 0) return result;
  TRETexture* texture = atlas->GetAtlasTexture();
  if (device_->stages[0].texture != texture && (result = device_->SetTexture(0, texture)) < 0) return result;
  if ((result = device_->SetTextureFilter(0, 1)) < 0) return result;
  if ((result = device_->SetTextureMipFilter(0, atlas->cellMode ? 0 : 2)) < 0) return result;
  int32_t pixel = g_engineShaders.interfacePixel;
  if (head->IsGlyph())
    pixel = atlas->blur > 0.0f ? g_engineShaders.interfaceTextBlurPixel : g_engineShaders.interfaceTextPixel;
  if ((result = device_->SelectPixelShader(pixel, kVariantBasic)) < 0) return result;
  if ((result = device_->SelectVertexShader(g_engineShaders.interfaceVertex, kVariantBasic)) < 0) return result;
  if ((result = device_->SetVertexBuffer(0, static_cast<TREVertexBuffer*>(buffer))) < 0) return result;
  // A queue index maps directly to a buffer slot because rounds start at multiples of 400. For
  // first = 1250 the slot is 50, so drawing starts at vertex 200 and index 300.
  const int32_t slot = first % kQuadsPerBuffer;
  // The device takes the first and the end vertex of the range the indices
  // use (not a count): a run from the middle of a buffer ends with its last
  // quad.
  result = device_->DrawIndexedPrimitives(0, slot * 4, (slot + count) * 4, slot * 6, 2 * count);
  // The buffer is unbound even when the draw failed. A draw failure takes precedence over a
  // failure to unbind.
  const HRESULT unbound = device_->SetVertexBuffer(0, nullptr);
  return result < 0 ? result : unbound;
}

HRESULT TintResourceManager::Flush(bool clearUsageMarks) {
  if (!device_) return 0;
  HRESULT result = 0;
  // Remembers the first failure and lets the work go on, so one failed device call does not keep
  // the queue from being emptied.
  const auto keep = [&result](HRESULT r) {
    if (r < 0 && result >= 0) result = r;
  };
  keep(device_->SetBlendMode(1));
  keep(device_->SetAlphaTestEnable(0));
  keep(device_->SetDepthEnable(0));
  // Layout has to come before the vertices are written, since WriteVertices turns the atlas's
  // texel positions into texture coordinates.
  for (int32_t i = 0; i < atlases_.GetCount(); ++i)
    if (auto* atlas = static_cast<TRETextureAtlas*>(atlases_.GetItem(i)))
      keep(atlas->EnsureAtlasLayout(device_, clearUsageMarks));

  const int32_t n = queue_.GetCount();
  // The ring holds 37 x 400 quads: a longer queue is drawn in rounds, so no
  // buffer is written twice before its draws are issued.
  const int32_t perRound = ringSize_ * kQuadsPerBuffer;
  // With 37 buffers a round takes 14800 calls, so 15000 queued calls need a second round of 200.
  // The test on perRound also prevents an endless loop while no ring exists. The calls are
  // recycled below even when nothing can be drawn.
  for (int32_t start = 0; start < n && perRound > 0 && indexBuffer_ && declaration_; start += perRound) {
    const int32_t end = n - start < perRound ? n : start + perRound;
    // Rounds up: 850 calls need (850 + 399) / 400 = 3 buffers.
    const int32_t buffers = (end - start + kQuadsPerBuffer - 1) / kQuadsPerBuffer;
    TEObject* taken[kRingSize] = {};
    for (int32_t b = 0; b < buffers; ++b) {
      // The cursor carries on from the previous flush, so a buffer the GPU may still be reading
      // comes round again as late as possible.
      ringCursor_ = (ringCursor_ + 1) % ringSize_;
      taken[b] = ring_.GetItem(ringCursor_);
    }
    bool written = true;
    for (int32_t b = 0; b < buffers && written; ++b) {
      auto* buffer = static_cast<TREVertexBuffer*>(taken[b]);
      TREBufferLock lock;
      const HRESULT locked = buffer ? buffer->Lock(&lock) : -1;
      if (locked < 0 || !lock.data) {
        keep(locked < 0 ? locked : -1);
        written = false;
        break;
      }
      const int32_t from = start + b * kQuadsPerBuffer;
      // The last buffer may be partly filled: with 850 calls from start 0, the third one takes
      // calls 800 to 849.
      const int32_t to = end - from < kQuadsPerBuffer ? end : from + kQuadsPerBuffer;
      for (int32_t i = from; i < to; ++i) {
        uint8_t* at = lock.data + static_cast<size_t>(i - from) * 4 * kVertexBytes;
        auto* call = static_cast<TintResourceManagerRenderCall*>(queue_.GetItem(i));
        // A call whose picture is missing leaves a collapsed, clear quad.
        if (!call->WriteVertices(at, this, device_)) std::memset(at, 0, 4 * kVertexBytes);
      }
      keep(buffer->Unlock(&lock));
    }
    if (!written) break;
    keep(device_->SetVertexDeclaration(declaration_.As<TREVertexDeclaration>()));
    keep(device_->SetIndexBuffer(indexBuffer_.As<TREIndexBuffer>()));
    // Groups neighbouring calls without reordering them, so overlapping widgets keep the order in
    // which they were queued. Two images, then a glyph of one atlas and a glyph of another, make
    // three draws.
    for (int32_t i = start; i < end;) {
      auto* head = static_cast<TintResourceManagerRenderCall*>(queue_.GetItem(i));
      const TRETextureAtlas* atlas =
          head->IsGlyph() ? static_cast<TintResourceManagerRenderCallGlyph*>(head)->atlas : nullptr;
      int32_t j = i + 1;
      // A run also ends at a buffer boundary, because DrawBatch binds a single vertex buffer.
      while (j < end && j % kQuadsPerBuffer != 0) {
        auto* next = static_cast<TintResourceManagerRenderCall*>(queue_.GetItem(j));
        if (next->IsGlyph() != head->IsGlyph()) break;
        if (head->IsGlyph() && static_cast<TintResourceManagerRenderCallGlyph*>(next)->atlas != atlas) break;
        ++j;
      }
      keep(DrawBatch(i, j - i, taken[(i - start) / kQuadsPerBuffer]));
      i = j;
    }
  }

  // Calls return to the pool of their own kind, since QueueImage and QueueGlyph each expect one
  // type in their list. The queue still refers to them until it is cleared afterwards.
  for (int32_t i = n - 1; i >= 0; --i) {
    TEObject* call = queue_.GetItem(i);
    if (static_cast<TintResourceManagerRenderCall*>(call)->IsGlyph()) freeGlyphs_.Add(call);
    else freeImages_.Add(call);
  }
  queue_.SetCount(0);
  queuedImages_ = 0;
  queuedGlyphs_ = 0;
  // Only the flush that ends a frame clears the drop counters. Clearing them in the flushes
  // between passes would repeat the warning within a frame.
  if (clearUsageMarks) {
    droppedImages_ = 0;
    droppedGlyphs_ = 0;
  }
  return result;
}
