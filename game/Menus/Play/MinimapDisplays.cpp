/*
 * Draws the game's minimap in two forms, a rectangular map that stays upright and a round compass
 * that turns. Update does the drawing: the base step works out fade, blink phase and scales,
 * BeginFrame empties the frame's records, and DrawMap draws the map, then the markers, the frame
 * and the overlay markers on top. The forms differ in their geometry and in their own marker
 * steps. The rect must be set and the textures loaded beforehand, and the base step has to come
 * first in each Update because the later steps divide by mapScale_.
 */
#include "game/Menus/Play/MinimapDisplays.h"

#include <algorithm>
#include <cmath>

#include "base/Resource/EResourceManager.h"
#include "render/Device/REDevice.h"
#include "render/Device/RERenderTarget.h"
#include "render/Device/REShaderProgram.h"
#include "render/Device/REStateRecord.h"
#include "render/Resources/REResource.h"
#include "render/Resources/RETextureResource.h"

namespace {

// The four corners of a marker quad, at these angles past its rotation, with
// texture coordinates (0, 0), (1, 0), (0, 1), (1, 1).
constexpr float kCornerAngles[4] = {5.497787f, 0.7853982f, 3.9269907f, 2.3561945f};
constexpr float kCornerUV[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
constexpr int32_t kBlendPulse = 6;  // source alpha, one
constexpr float kRingStep = 0.13962634f;  // 8 degrees

// The returned pointer is good only as long as hold keeps its reference, so callers keep hold
// alive until the texture is drawn. The old reference goes first, so that a missing resource does
// not leave the former texture in place.
TRETexture* FirstTexture(TRETextureResource* resource, TERef& hold) {
  hold.ReleaseRef();
  if (!resource || resource->GetTexture(hold) < 0) return nullptr;
  return hold.As<TRETexture>();
}

TRETexture* Held(const TERef& ref) { return ref.As<TRETexture>(); }

void LoadTexture(TEResourceManager* manager, const char* name, TERef& out) {
  out.ReleaseRef();
  // The returned pointer can be dropped because out now holds the texture; with an unknown name
  // out stays empty.
  FirstTexture(FindTextureResource(manager, name), out);
}

uint32_t PackedWhite(float alpha) {
  uint32_t packed = 0;
  PackColor({1.0f, 1.0f, 1.0f, alpha}, &packed);
  return packed;
}

// The list must not be null. An entry of another class gives null, which the marker loops skip.
TMinimapMarkerI* MarkerImageAt(const TKZImageSelection* list, int32_t index) {
  TKZImage* image = list->GetImage(index);
  return image && image->IsKindOf(TMinimapMarkerI::kClassId) ? static_cast<TMinimapMarkerI*>(image) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Marker image.

void TMinimapMarkerI::LeaveScene() { sceneBits &= static_cast<uint8_t>(~kSceneInScene); }

TMinimapMarkerR* TMinimapMarkerI::GetMarkerResource() const {
  return resource && resource->IsKindOf(TMinimapMarkerR::kClassId) ? static_cast<TMinimapMarkerR*>(resource)
                                                                    : nullptr;
}

// Hands the marker code a way to reach the state inside a marker image. The image passed in must
// not be null; one of another class gives null.
void InstallMinimapMarkerImages() {
  SetMinimapMarkerStateAccess([](TKZImage* image) -> TMinimapMarkerState* {
    return image->IsKindOf(TMinimapMarkerI::kClassId) ? &static_cast<TMinimapMarkerI*>(image)->state : nullptr;
  });
}

// ---------------------------------------------------------------------------
// Lookups.

TRETexture* FindRenderTargetTexture(TREDevice* device, const char* name) {
  if (!device || !name) return nullptr;
  // The first render target of that name wins; resources of other kinds in the same list are
  // passed over.
  for (int32_t i = 0; i < device->renderTargets.GetCount(); ++i) {
    TREDeviceResource* resource = device->renderTargets.GetResource(i);
    if (!resource || !resource->IsKindOf(TRERenderTarget::kClassId)) continue;
    auto* target = static_cast<TRERenderTarget*>(resource);
    if (target->name == name) return target->GetColorTexture();
  }
  return nullptr;
}

TRETextureResource* FindTextureResource(TEResourceManager* manager, const char* name) {
  if (!manager || !name) return nullptr;
  TEResourceSelectionList& lists = manager->GetSelectionSet();
  for (int32_t i = 0; i < lists.GetCount(); ++i) {
    TEResourceList* list = lists.GetList(i);
    if (!list || !list->IsKindOf(TRETextureResourceList::kClassId)) continue;
    // A list without the name, or with an item of another class under it, does not end the search:
    // the next texture list is tried.
    const int32_t index = list->IndexOfName(name);
    TEObject* item = index >= 0 ? list->GetItem(index) : nullptr;
    if (item && item->IsKindOf(TRETextureResource::kClassId)) return static_cast<TRETextureResource*>(item);
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Display base.

TMinimapDisplay::TMinimapDisplay() {
  // Room for 64 markers up front spares the draw loop reallocations; BeginFrame's clear keeps that
  // room.
  placed_.reserve(64);
  SetRect(0, 0, 128, 128);
}

void TMinimapDisplay::SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  rect_[0] = left;
  rect_[1] = top;
  rect_[2] = right;
  rect_[3] = bottom;
  const float width = static_cast<float>(right - left), height = static_cast<float>(bottom - top);
  // The frame reaches 5 percent beyond the map on each side. For a rect of 0, 0, 128, 128 the
  // margin is 6.4, and the casts cut towards zero, giving -6, -6, 134, 134.
  const float m = 0.05f * width, n = 0.05f * height;
  frameRect_[0] = static_cast<int32_t>(static_cast<float>(left) - m);
  frameRect_[1] = static_cast<int32_t>(static_cast<float>(top) - n);
  frameRect_[2] = static_cast<int32_t>(static_cast<float>(right) + m);
  frameRect_[3] = static_cast<int32_t>(static_cast<float>(bottom) + n);
  // An empty rect keeps a square aspect rather than dividing by zero.
  aspect_ = height != 0.0f ? width / height : 1.0f;
}

// Zero, negative and not-a-number zooms all fail the comparison and give the default, so the zoom
// never makes mapScale_ zero, by which DrawMap divides.
void TMinimapDisplay::SetZoom(float zoom) { zoom_ = zoom > 0.0f ? zoom : kDefaultZoom; }

// The angle is measured on the ground plane from the +z axis. The arc cosine knows no side, so the
// sign of x supplies it: (1, 0, 0) gives +pi/2 and (-1, 0, 0) gives -pi/2.
void TMinimapDisplay::SetRotationFromDirection(const TEVector3& direction) {
  TEVector3 flat{direction.x, 0.0f, direction.z};
  NormalizeVector3Into(flat, &flat);
  float angle = ClampedAcos(flat.z);
  if (flat.x < 0.0f) angle = -angle;
  SetRotation(angle);
}

// fadeStart_ holds the time at which the fade ends, not its start. Asking again for the state
// already set changes nothing, so a call on every frame does not hold the fade back.
void TMinimapDisplay::StartFade(FadeState state, int64_t now) {
  if (fadeState_ == state) return;
  fadeState_ = state;
  fadeStart_ = now + kFadeTime;
}

void TMinimapDisplay::Update(const TMinimapFrame&, int64_t now) {
  // The factor spreads a fade over the last 100000 time units before fadeStart_. With 25000 left a
  // fade-in stands at 0.75 and a fade-out at 0.25; earlier or later values fall outside the range
  // and are clamped below.
  if (fadeState_ == kFadingIn && fadeAlpha_ < 1.0f)
    fadeAlpha_ = 1.0f - static_cast<float>(fadeStart_ - now) * 0.00001f;
  else if (fadeState_ == kFadingOut && fadeAlpha_ > 0.0f)
    fadeAlpha_ = static_cast<float>(fadeStart_ - now) * 0.00001f;
  fadeAlpha_ = std::clamp(fadeAlpha_, 0.0f, 1.0f);
  int64_t within = now % 1000000;
  // In C++ the remainder takes the sign of now, so a negative time is lifted back into range:
  // -250000 becomes 750000 and a phase of 0.75.
  if (within < 0) within += 1000000;
  blinkPhase_ = static_cast<float>(within) * 0.000001f;
  // Sizes are relative to a display 160 pixels high: a height of 128 gives 0.8, so map and icons
  // shrink together with the rect.
  const float g = static_cast<float>(Height()) * 0.00625f;
  mapScale_ = g * zoom_;
  iconSize_ = g * iconScale_;
}

// The restricted colour is black with only the alpha set: an alpha of 0.5 gives 127 and so
// 0x7F000000. Unrestricted drawing ignores fade and opacity.
uint32_t TMinimapDisplay::GetColor(bool unrestricted) const {
  if (unrestricted) return 0xFFFFFFFFu;
  const float alpha = std::clamp(fadeAlpha_ * opacity_, 0.0f, 1.0f);
  return static_cast<uint32_t>(alpha * 255.0f) << 24;
}

TEVector2 TMinimapDisplay::WorldToScreen(float x, float z) const {
  // One world unit covers 2 * mapScale_ pixels, and centre_.y holds the world z. At a scale of 0.8
  // on a square rect, a point 10 units along x from the centre lands 16 pixels right of the
  // middle. Rotation is not applied here; the compass adds it afterwards.
  return {static_cast<float>(rect_[0] + (Width() >> 1)) + aspect_ * (x - centre_.x) * 2.0f * mapScale_,
          static_cast<float>(rect_[1] + (Height() >> 1)) + (z - centre_.y) * 2.0f * mapScale_};
}

bool TMinimapDisplay::IsMarkerShown(const TMinimapMarkerState& state, const TMinimapMarkerR* resource,
                                    const TMinimapFrame& frame) const {
  if (!state.visible) return false;
  // A quest target shows only while its own quest is the selected one. This test and the one for
  // visibility come before the fog test, so neither unrestricted drawing nor aboveFog gets round
  // them.
  if (state.quest.target && (!image_ || state.quest.id != image_->GetSelectedQuest())) return false;
  if (frame.unrestricted || (resource && resource->aboveFog)) return true;
  // Outside the world, or not a number, is never explored.
  if (!(state.x >= 0.0f && state.x < 512.0f && state.z >= 0.0f && state.z < 512.0f)) return false;
  const int32_t x = static_cast<int32_t>(state.x), z = static_cast<int32_t>(state.z);
  // An explored cell is 4 world units wide, so the range 0 to 511 maps to cells 0 to 127; x = 130
  // falls in cell 32.
  return image_ && image_->IsCellExplored(x / 4, z / 4);
}

// placed_ and mapDraws_ describe the current frame only, so this has to run before DrawMap adds to
// them.
void TMinimapDisplay::BeginFrame() {
  placed_.clear();
  mapDraws_ = 0;
}

void TMinimapDisplay::DrawQuad(const TMinimapFrame& frame, TRETexture* texture, float x, float y, float angle,
                               float size, uint32_t colour0, int32_t blend) {
  if (!frame.device || !texture) return;
  TREInputVertex quad[4];
  for (int32_t i = 0; i < 4; ++i) {
    const float a = angle + kCornerAngles[i];
    // size is the distance from the centre to a corner, not the side: a size of 10 gives a square
    // about 14.1 wide. aspect_ stretches x only.
    quad[i] = {x - std::sin(a) * size * aspect_, y - std::cos(a) * size, 0.0f, kCornerUV[i][0], kCornerUV[i][1]};
  }
  TREDevice* device = frame.device;
  device->SetTexture(0, texture);
  device->SetTexture(1, nullptr);
  device->SetTexture(2, nullptr);
  device->SetBlendMode(blend);
  device->SelectPixelShader(g_engineShaders.minimapMarkerPixel, 1);
  const TRERectF full{0.0f, 0.0f, static_cast<float>(texture->width), static_cast<float>(texture->height)};
  TRESpriteBatch batch;
  batch.primitiveType = kPrimitiveTriangleStrip;
  batch.vertices = quad;
  batch.vertexCount = 4;
  batch.primitiveCount = 2;
  // The batch points at the local quad and rect, so both must live until the draw call below.
  batch.textureRects[0] = &full;
  batch.color1 = colour0;
  batch.color2 = GetColor(frame.unrestricted);
  device->DrawScreenSprites(batch);
}

void TMinimapDisplay::DrawMarker(const TMinimapFrame& frame, const TMinimapMarkerR* resource, float x, float y,
                                 float rotation, float alpha) {
  if (!markersVisible_ || !resource) return;
  auto* marker = const_cast<TMinimapMarkerR*>(resource);
  TERef icon;
  TRETexture* texture = FirstTexture(marker->GetFixedImage(), icon);
  if (!texture) return;
  // The test is on the marker's centre, so an icon at the edge may reach past the rect.
  if (x < static_cast<float>(rect_[0]) || x > static_cast<float>(rect_[2]) || y < static_cast<float>(rect_[1]) ||
      y > static_cast<float>(rect_[3]))
    return;
  // Recorded before drawing, so placed_ lists the marker even when there is no device to draw
  // with.
  placed_.push_back({resource, x, y, rotation, alpha});
  const float v = static_cast<float>(texture->width) * resource->scale * iconSize_;
  DrawQuad(frame, texture, x, y, rotation, v, PackedWhite(alpha), kBlendAlpha);
  TERef pulseHold;
  TRETexture* pulse = FirstTexture(marker->GetPulseImage(), pulseHold);
  if (!pulse) return;
  // The pulse grows from nothing to twice the icon's scale while it fades. At phase 0.25 it has
  // half the scale factor of a steady icon and 0.75 of the marker's alpha; at phase 1 it would be
  // gone.
  const float p = static_cast<float>(pulse->width) * resource->scale * blinkPhase_ * iconSize_ * 2.0f;
  const float k = (1.0f - blinkPhase_) * alpha;
  uint32_t colour = 0;
  PackColor({k, k, k, k}, &colour);
  DrawQuad(frame, pulse, x, y, rotation, p, colour, kBlendPulse);
}

void TMinimapDisplay::DrawFrame(const TMinimapFrame& frame) {
  TRETexture* texture = Held(frameTexture_);
  if (!frame.device || !texture) return;
  const float l = static_cast<float>(frameRect_[0]), t = static_cast<float>(frameRect_[1]);
  const float r = static_cast<float>(frameRect_[2]), b = static_cast<float>(frameRect_[3]);
  const TREInputVertex quad[4] = {
      {l, t, 0.0f, 0.0f, 0.0f}, {r, t, 0.0f, 1.0f, 0.0f}, {l, b, 0.0f, 0.0f, 1.0f}, {r, b, 0.0f, 1.0f, 1.0f}};
  const TRERectF full{0.0f, 0.0f, static_cast<float>(texture->width), static_cast<float>(texture->height)};
  TREDevice* device = frame.device;
  device->SetTexture(0, texture);
  device->SetTexture(1, nullptr);
  device->SetTexture(2, nullptr);
  device->SetBlendMode(kBlendAlpha);
  device->SelectPixelShader(g_engineShaders.minimapMarkerPixel, 1);
  TRESpriteBatch batch;
  batch.primitiveType = kPrimitiveTriangleStrip;
  batch.vertices = quad;
  batch.vertexCount = 4;
  batch.primitiveCount = 2;
  batch.textureRects[0] = &full;
  batch.color1 = 0xFFFFFFFFu;
  batch.color2 = GetColor(frame.unrestricted);
  device->DrawScreenSprites(batch);
}

void TMinimapDisplay::DrawMap(const TMinimapFrame& frame, const TREInputVertex* geometry, int32_t vertexCount,
                              int32_t primitiveType, int32_t primitiveCount) {
  if (!image_) return;
  TRETexture* mapTexture = image_->GetMapTexture();
  TRETexture* mask = Held(maskTexture_);
  // Without a mask texture the rect falls back to 256 by 256, so no null pointer is read.
  const TRERectF maskRect{0.0f, 0.0f, mask ? static_cast<float>(mask->width) : 256.0f,
                          mask ? static_cast<float>(mask->height) : 256.0f};
  const TEVector2 offset = mapTexture ? image_->GetMapOffset() : TEVector2{0.0f, 0.0f};
  const float ox = offset.x / 2.0f, oz = offset.y / 2.0f;
  // The map has two texels per world unit, hence the doubled centre. With a height of 128 and a
  // scale of 0.8, h is 80, so 160 texels or 80 world units are in view, which agrees with
  // WorldToScreen. A change to one needs the same change in the other, or markers drift off the
  // map.
  const float h = static_cast<float>(Height() >> 1) / mapScale_;
  const float cx = 2.0f * (centre_.x - ox), cz = 2.0f * (centre_.y - oz);
  const TRERectF mapRect{cx - h, cz - h, cx + h, cz + h};
  // The fog has one texel for two world units, a quarter of the map's density, hence the shift by
  // 3 instead of 1. In the same example t is 20, and 40 fog texels again span 80 world units.
  const float t = static_cast<float>(Height() >> 3) / mapScale_;
  const TRERectF fogRect{centre_.x / 2.0f - t, centre_.y / 2.0f - t, centre_.x / 2.0f + t, centre_.y / 2.0f + t};
  TREDevice* device = frame.device;
  TRESpriteBatch batch;
  batch.primitiveType = primitiveType;
  batch.vertices = geometry;
  batch.vertexCount = vertexCount;
  batch.primitiveCount = primitiveCount;
  batch.textureRects[0] = &mapRect;
  batch.color1 = 0xFFFFFFFFu;
  batch.color2 = GetColor(frame.unrestricted);
  if (frame.unrestricted) {
    if (device && mapTexture) {
      device->SetTexture(0, mapTexture);
      device->SetBlendMode(kBlendAlpha);
      device->SelectPixelShader(g_engineShaders.texturePixel, 1);
      device->DrawScreenSprites(batch);
      ++mapDraws_;
    }
    DrawMarkers(frame);
    DrawOverlayMarkers(frame);
  } else {
    // Restricted drawing shows nothing at all without a map, while the unrestricted branch still
    // draws its markers.
    if (!mapTexture) return;
    if (device) {
      // Without a fog target the white texture takes its stage, with a 0 to 1 rect in place of the
      // moving window.
      TRETexture* fog = frame.fogTarget ? frame.fogTarget : Held(whiteTexture_);
      const TRERectF whole{0.0f, 0.0f, 1.0f, 1.0f};
      device->SetTexture(0, mapTexture);
      device->SetTexture(1, fog);
      device->SetTexture(2, mask);
      device->SetBlendMode(kBlendAlpha);
      device->SelectPixelShader(g_engineShaders.minimapDisplayPixel, 1);
      batch.textureRects[1] = frame.fogTarget ? &fogRect : &whole;
      batch.textureRects[2] = &maskRect;
      device->DrawScreenSprites(batch);
      ++mapDraws_;
    }
    DrawMarkers(frame);
    // The frame covers ordinary markers at the rim, while the overlay markers come after it and
    // stay visible on top.
    DrawFrame(frame);
    DrawOverlayMarkers(frame);
  }
  if (device) {
    // All three stages are emptied, so the fog target and the other textures do not stay bound for
    // later draws.
    for (int32_t stage = 0; stage < 3; ++stage) device->SetTexture(stage, nullptr);
    device->SetBlendMode(kBlendOff);
  }
}

// ---------------------------------------------------------------------------
// Fixed display.

TFixedMinimapDisplay::TFixedMinimapDisplay() = default;

void TFixedMinimapDisplay::LoadTextures(TEResourceManager* manager) {
  // Mask and white fill are the same texture here; the compass loads a mask of its own.
  LoadTexture(manager, "[SYSTEM]TX\\5", maskTexture_);
  LoadTexture(manager, "[SYSTEM]TX\\5", whiteTexture_);
  LoadTexture(manager, "[MINIMAP]TX\\22", arrowTexture_);
  InitStates();
}

// Keeps the view on a map of 1024 texels, or 512 world units; f is half the view in texels. With f
// = 80 a centre of 10 moves to 40 and one of 500 to (1024 - 80) / 2 = 472. A view larger than the
// map is aligned with texel 0.
void TFixedMinimapDisplay::ClampCenter() {
  const float f = static_cast<float>(Height() >> 1) / mapScale_;
  float* axes[2] = {&centre_.x, &centre_.y};
  for (float* centre : axes) {
    if (2.0f * f >= 1024.0f)
      *centre = f / 2.0f;
    else if (2.0f * *centre + f > 1024.0f)
      *centre = (1024.0f - f) / 2.0f;
    else if (2.0f * *centre - f < 0.0f)
      *centre = f / 2.0f;
  }
}

void TFixedMinimapDisplay::Update(const TMinimapFrame& frame, int64_t now) {
  TMinimapDisplay::Update(frame, now);
  BeginFrame();
  // Clamping needs the scale just worked out by the base step, and a rect without height has a
  // scale of zero to divide by.
  if (mapScale_ > 0.0f) ClampCenter();
  const float l = static_cast<float>(rect_[0]), t = static_cast<float>(rect_[1]);
  const float r = static_cast<float>(rect_[2]), b = static_cast<float>(rect_[3]);
  const TREInputVertex quad[6] = {{l, t, 0.0f, 0.0f, 0.0f}, {r, t, 0.0f, 1.0f, 0.0f}, {l, b, 0.0f, 0.0f, 1.0f},
                                  {r, t, 0.0f, 1.0f, 0.0f}, {r, b, 0.0f, 1.0f, 1.0f}, {l, b, 0.0f, 0.0f, 1.0f}};
  DrawMap(frame, quad, 6, kPrimitiveTriangleList, 2);
}

void TFixedMinimapDisplay::DrawMarkers(const TMinimapFrame& frame) {
  const float midX = static_cast<float>(rect_[0] + (Width() >> 1));
  const float midY = static_cast<float>(rect_[1] + (Height() >> 1));
  if (placeMarkers) {
    for (int32_t i = 0; i < placeMarkers->GetCount(); ++i) {
      const TMarkerData* place = placeMarkers->GetMarker(i);
      // Places with a negative id are not drawn, and places skip IsMarkerShown, so they appear on
      // unexplored ground too.
      if (!place || place->markerId < 0) continue;
      const TMinimapMarkerR* resource = FindMinimapMarkerById(frame.markerResources, place->markerId);
      if (!resource) continue;
      DrawMarker(frame, resource, midX + 2.0f * mapScale_ * (place->x - centre_.x),
                 midY + 2.0f * mapScale_ * (place->z - centre_.y), 0.0f, 1.0f);
    }
  }
  if (!frame.markers) return;
  // Running backwards draws the first entry last, so it lies on top where markers overlap.
  for (int32_t i = frame.markers->GetCount() - 1; i >= 0; --i) {
    TMinimapMarkerI* marker = MarkerImageAt(frame.markers, i);
    if (!marker || !IsMarkerShown(marker->state, marker->GetMarkerResource(), frame)) continue;
    // Finds the data at exactly the marker's position; the coordinates are compared without
    // tolerance. A null list finds nothing.
    const auto at = [&](const TEObjectList* list) -> TMarkerData* {
      for (int32_t k = 0; list && k < list->GetCount(); ++k) {
        auto* data = static_cast<TMarkerData*>(list->GetItem(k));
        if (data && data->x == marker->state.x && data->z == marker->state.z) return data;
      }
      return nullptr;
    };
    // A marker at a place's position gives way to it, even to a place whose negative id kept it
    // from being drawn. The place is remembered in matchedMarkers, so the marker stays hidden
    // there when placeMarkers no longer has it.
    if (TMarkerData* covered = at(placeMarkers)) {
      matchedMarkers.Add(covered);
      continue;
    }
    if (at(&matchedMarkers)) continue;
    const TEVector2 screen = WorldToScreen(marker->state.x, marker->state.z);
    DrawMarker(frame, marker->GetMarkerResource(), screen.x, screen.y, marker->state.rotation, 1.0f);
  }
}

void TFixedMinimapDisplay::DrawOverlayMarkers(const TMinimapFrame& frame) {
  if (!frame.unrestricted) return;
  TRETexture* arrow = Held(arrowTexture_);
  const TEVector3 position = frame.cameraPosition;
  const float x = static_cast<float>(rect_[0] + (Width() >> 1)) + (position.x - centre_.x) * 2.0f * mapScale_;
  const float y = static_cast<float>(rect_[1] + (Height() >> 1)) + (position.z - centre_.y) * 2.0f * mapScale_;
  if (!arrow || x < static_cast<float>(rect_[0]) || x > static_cast<float>(rect_[2]) ||
      y < static_cast<float>(rect_[1]) || y > static_cast<float>(rect_[3]))
    return;
  // The heading is found as in SetRotationFromDirection, from the camera's direction flattened to
  // the ground.
  TEVector3 flat{frame.cameraForward.x, 0.0f, frame.cameraForward.z};
  NormalizeVector3Into(flat, &flat);
  float heading = ClampedAcos(flat.z);
  if (flat.x < 0.0f) heading = -heading;
  DrawQuad(frame, arrow, x, y, heading - rotation_, static_cast<float>(arrow->width) * iconSize_, 0xFFFFFFFFu,
           kBlendAlpha);
}

// ---------------------------------------------------------------------------
// Compass.

TCompassMinimapDisplay::TCompassMinimapDisplay() { Layout(0, 0, 128, 128, 128, 1.0f); }

void TCompassMinimapDisplay::LoadTextures(TEResourceManager* manager) {
  LoadTexture(manager, "[MINIMAP]TX\\0", frameTexture_);
  LoadTexture(manager, "[MINIMAP]TX\\1", maskTexture_);
  LoadTexture(manager, "[MINIMAP]TX\\22", arrowTexture_);
  LoadTexture(manager, "[SYSTEM]TX\\5", whiteTexture_);
  InitStates();
}

void TCompassMinimapDisplay::Layout(int32_t l, int32_t t, int32_t r, int32_t b, int32_t targetHeight,
                                    float aspect) {
  const float w = static_cast<float>(r - l), h = static_cast<float>(b - t);
  // The width is derived from the height ratio and the screen's aspect to keep the compass round.
  // A full 1920 by 1080 view at 16:9 gives about 270 by 270 pixels; a view of half that height on
  // the same target gives about 135 by 135.
  const float heightRatio = targetHeight > 0 ? h / static_cast<float>(targetHeight) : 1.0f;
  const float screenAspect = aspect > 0.0f ? aspect : 1.0f;
  const int32_t left = l + static_cast<int32_t>(0.08f * w);
  const int32_t top = t + static_cast<int32_t>(0.68f * h);
  const int32_t bottom = top + static_cast<int32_t>(0.25f * h);
  const int32_t right = left + static_cast<int32_t>(0.25f * w * heightRatio / screenAspect);
  SetRect(left, top, right, bottom);
  // SetRect has to come before this, since Height() and aspect_ shape the ring.
  radius_ = static_cast<float>(Height()) / 2.0f;
  const float cx = static_cast<float>(left + right) / 2.0f, cy = static_cast<float>(top + bottom) / 2.0f;
  for (int32_t k = 0; k < kRingTriangles; ++k) {
    TREInputVertex* v = ring_ + 3 * k;
    v[0] = {cx, cy, 0.0f, 0.5f, 0.5f};
    const float a0 = static_cast<float>(k) * kRingStep, a1 = static_cast<float>(k + 1) * kRingStep;
    v[1] = {cx + std::sin(a0) * radius_ * aspect_, cy + std::cos(a0) * radius_, 0.0f, 0.0f, 0.0f};
    v[2] = {cx + std::sin(a1) * radius_ * aspect_, cy + std::cos(a1) * radius_, 0.0f, 0.0f, 0.0f};
  }
  // The rim vertices were given zero texture coordinates; this call fills them in from the new
  // positions and keeps the current rotation.
  SetRotation(rotation_);
}

// Turns the map by moving the rim's texture coordinates while the ring stays still on screen. They
// are worked out afresh from the positions, so repeated calls add up no error. At pi/2 the right
// edge, du = 0.5 and dv = 0, gets u = 0.5 and v = 0, the top of the map. Vertex 0 of each triangle
// is the centre and keeps its 0.5, 0.5.
void TCompassMinimapDisplay::SetRotation(float radians) {
  rotation_ = radians;
  const float width = static_cast<float>(Width()), height = static_cast<float>(Height());
  const float c = std::cos(-radians), s = std::sin(-radians);
  for (int32_t k = 0; k < kRingTriangles; ++k) {
    for (int32_t j = 1; j < 3; ++j) {
      TREInputVertex& v = ring_[3 * k + j];
      const float du = (width != 0.0f ? (v.x - static_cast<float>(rect_[0])) / width : 0.0f) - 0.5f;
      const float dv = (height != 0.0f ? (v.y - static_cast<float>(rect_[1])) / height : 0.0f) - 0.5f;
      v.u = c * du - s * dv + 0.5f;
      v.v = s * du + c * dv + 0.5f;
    }
  }
}

void TCompassMinimapDisplay::Update(const TMinimapFrame& frame, int64_t now) {
  TMinimapDisplay::Update(frame, now);
  BeginFrame();
  // Leaving after the base step and BeginFrame keeps fade and blink running in a cut-scene and
  // empties placed_, while nothing is drawn.
  if (frame.cinematic) return;
  DrawMap(frame, ring_, kRingVertices, kPrimitiveTriangleList, kRingTriangles);
}

// Markers turn by +rotation_ where the texture coordinates turn by the negative angle. At pi/2 a
// point above the centre moves to the right, where the ring then shows the top of the map.
TEVector2 TCompassMinimapDisplay::RotateAroundCenter(TEVector2 point) const {
  const float cx = static_cast<float>(rect_[0] + rect_[2]) / 2.0f;
  const float cy = static_cast<float>(rect_[1] + rect_[3]) / 2.0f;
  const float dx = point.x - cx, dy = point.y - cy;
  const float c = std::cos(rotation_), s = std::sin(rotation_);
  return {cx + aspect_ * (c * dx - s * dy), cy + s * dx + c * dy};
}

void TCompassMinimapDisplay::DrawMarkers(const TMinimapFrame& frame) {
  if (!frame.markers) return;
  const float cx = static_cast<float>(rect_[0] + rect_[2]) / 2.0f;
  const float cy = static_cast<float>(rect_[1] + rect_[3]) / 2.0f;
  const float r = radius_;
  for (int32_t i = frame.markers->GetCount() - 1; i >= 0; --i) {
    TMinimapMarkerI* marker = MarkerImageAt(frame.markers, i);
    const TMinimapMarkerR* resource = marker ? marker->GetMarkerResource() : nullptr;
    // Sticky markers are left to DrawOverlayMarkers, so none is drawn twice.
    if (!marker || (resource && resource->sticky) || !IsMarkerShown(marker->state, resource, frame)) continue;
    const TEVector2 p = RotateAroundCenter(WorldToScreen(marker->state.x, marker->state.z));
    const float d = (cx - p.x) / aspect_, e = cy - p.y;
    const float squared = d * d + e * e;
    // Written as a negated comparison, the test also drops a distance that is not a number.
    if (!(r * r > squared)) continue;
    float alpha = 1.0f;
    // Markers fade over the outer 35 percent of the radius. With r = 64 the fade begins at 41.6,
    // and at 52.8 the alpha is 0.95 - 11.2 / 22.4 = 0.45. It would fall below zero just inside the
    // rim, hence the max.
    if (squared > (0.65f * r) * (0.65f * r))
      alpha = std::max(0.0f, 0.95f - (std::sqrt(squared) - 0.65f * r) / (0.35f * r));
    const float rotation =
        resource && resource->fixedOrientation ? marker->state.rotation : marker->state.rotation - rotation_;
    DrawMarker(frame, resource, p.x, p.y, rotation, alpha);
  }
}

void TCompassMinimapDisplay::DrawOverlayMarkers(const TMinimapFrame& frame) {
  if (!frame.markers) return;
  const float cx = static_cast<float>(rect_[0] + rect_[2]) / 2.0f;
  const float cy = static_cast<float>(rect_[1] + rect_[3]) / 2.0f;
  const float r = radius_;
  for (int32_t i = frame.markers->GetCount() - 1; i >= 0; --i) {
    TMinimapMarkerI* marker = MarkerImageAt(frame.markers, i);
    const TMinimapMarkerR* resource = marker ? marker->GetMarkerResource() : nullptr;
    if (!marker || !resource || !resource->sticky || !IsMarkerShown(marker->state, resource, frame)) continue;
    TEVector2 p = RotateAroundCenter(WorldToScreen(marker->state.x, marker->state.z));
    TEVector2 de{(cx - p.x) / aspect_, cy - p.y};
    // A sticky marker beyond 95 percent of the radius is pulled back to that circle in its own
    // direction. With r = 64, one 100 pixels to the right on a square rect is drawn at 60.8. That
    // lies inside the rect, so DrawMarker's bounds test lets it through.
    if (de.x * de.x + de.y * de.y > (0.95f * r) * (0.95f * r)) {
      Vector2Normalize(&de);
      p = {cx - de.x * 0.95f * r * aspect_, cy - de.y * 0.95f * r};
    }
    const float rotation = resource->fixedOrientation ? marker->state.rotation : marker->state.rotation - rotation_;
    DrawMarker(frame, resource, p.x, p.y, rotation, 1.0f);
  }
}

void TCompassMinimapDisplay::Reset() { ++resets; }

void TCompassMinimapDisplay::Clear() { ++clears; }

// Sets the states up again; the textures are not loaded anew here.
void TCompassMinimapDisplay::RestoreDeviceObjects(void*) {
  ++restores;
  InitStates();
}
