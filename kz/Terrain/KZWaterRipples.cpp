/*
 * Keeps a fixed pool of ripples and turns it into blended quads in two stages. AddRipple fills a
 * slot, Update ages the slots and rebuilds the quads, and Render draws only what the last Update
 * wrote, so a new ripple first shows after the next Update. The texture needs both a set and a
 * device, which may arrive in either order.
 */
#include "kz/Terrain/KZWaterRipples.h"

#include <algorithm>

#include "kz/Terrain/KZTerrainSet.h"
#include "kz/Terrain/KZTerrainShaders.h"
#include "render/Device/REDevice.h"
#include "render/Device/REImmediate.h"
#include "render/Device/REStateRecord.h"

void TKZWaterRipples::SetTerrainSet(TKZTerrainSet* set) {
  set_ = set;
  // With a set but no device the load waits for CreateDeviceObjects; a null set goes through at
  // once, device or not.
  if (HasDevice() || !set) LoadTexture();
}

void TKZWaterRipples::LoadTexture() { LoadSetTexture(set_, TKZTerrainSet::kWaterRipple, texture_); }

void TKZWaterRipples::ReleaseTexture() { texture_.ReleaseRef(); }

HRESULT TKZWaterRipples::CreateDeviceObjects(TREDevice* device) {
  TKZTerrainDeviceObjects::CreateDeviceObjects(device);
  LoadTexture();
  return 0;
}

void TKZWaterRipples::ReleaseDeviceObjects() {
  ReleaseTexture();
  TKZTerrainDeviceObjects::ReleaseDeviceObjects();
}

void TKZWaterRipples::AddRipple(float x, float z, float size) {
  if (liveCount_ >= kCapacity) return;
  for (Ripple& slot : slots_)
    if (slot.age == 0.0f) {
      // Age starts at 0.1 because 0 would leave the slot marked free. At 0.2 a second, the ripple
      // lives about 4.5 seconds.
      slot = {x, z, 0.1f, size};
      ++liveCount_;
      return;
    }
}

void TKZWaterRipples::Update(int64_t frameTime) {
  const float t = static_cast<float>(frameTime) * 0.000001f;
  quadCount_ = 0;
  // A copy, since liveCount_ drops inside the loop; it ends the scan once the last live slot is
  // passed.
  int32_t remaining = liveCount_;
  for (Ripple& slot : slots_) {
    if (remaining == 0) break;
    if (slot.age == 0.0f) continue;
    --remaining;
    slot.age += t * 0.2f;
    if (slot.age >= 1.0f) {
      slot = {};
      --liveCount_;
      continue;
    }
    const float half = slot.age * slot.size;
    // The fade holds at 0.8 until age 1/3, then falls linearly: 0.6 at age 0.5, 0 at age 1.
    const float fade = std::min((1.0f - slot.age) * 1.2f, 0.8f);
    // Quads are packed without gaps, so a quad's number need not match its slot's.
    Vertex* quad = &quads_[quadCount_++ * 4];
    // Corners (0, 0), (0, 1), (1, 0), (1, 1) in texture space, u along x.
    for (int32_t k = 0; k < 4; ++k) {
      // For example k = 2 gives u = 1, v = 0: the corner at x + half, z - half.
      const float u = static_cast<float>(k >> 1), v = static_cast<float>(k & 1);
      quad[k] = {slot.x + (2.0f * u - 1.0f) * half, waterHeight, slot.z + (2.0f * v - 1.0f) * half, fade, u, v};
    }
  }
}

void TKZWaterRipples::Clear() {
  for (Ripple& slot : slots_) slot = {};
  liveCount_ = 0;
  // Without this, Render would go on drawing the old quads until the next Update.
  quadCount_ = 0;
}

HRESULT TKZWaterRipples::Render() {
  TREDevice* d = GetDevice();
  if (!d || !enabled || quadCount_ == 0) return 0;
  // Each quad as two triangles of the index pattern 0, 1, 3, 0, 3, 2; the
  // fade rides in the colour's alpha.
  static constexpr int32_t kCorners[6] = {0, 1, 3, 0, 3, 2};
  TREDynamicVertex vertices[kCapacity * 6];
  int32_t n = 0;
  for (int32_t q = 0; q < quadCount_; ++q)
    for (const int32_t k : kCorners) {
      const Vertex& v = quads_[q * 4 + k];
      // The cap of 0.8 becomes alpha 204, giving the colour 0xCCFFFFFF.
      const auto alpha = static_cast<uint32_t>(std::clamp(v.fade, 0.0f, 1.0f) * 255.0f);
      vertices[n++] = {v.x, v.y, v.z, v.u, v.v, alpha << 24 | 0xFFFFFFu};
    }
  d->SelectVertexShader(g_terrainShaders.waterRipplesVertex, 1);
  d->SelectPixelShader(g_terrainShaders.waterRipplesPixel, 1);
  d->SetTexture(0, texture_.As<TRETexture>());
  d->SetBlendMode(kBlendAlpha);
  const HRESULT result = d->DrawDynamic(kPrimitiveTriangleList, vertices, n, 2 * quadCount_, 1);
  // Blending is switched off before the result is looked at, so a failed draw does not leave it
  // on.
  d->SetBlendMode(kBlendOff);
  return result < 0 ? result : 0;
}
