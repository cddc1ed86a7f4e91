// Particle vertices (world and screen layouts), pies, numbers, the batch
// draw and the render item.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/System/EDebug.h"
#include "render/Device/REDevice.h"
#include "render/Device/REShaderProgram.h"
#include "render/Device/REStateRecord.h"
#include "render/Effects/REEffects.h"
#include "render/Effects/REParticles.h"
#include "render/Frame/RERenderer.h"
#include "render/Scene/RECamera.h"

namespace {

// Turns the pool's particle records into textured quads, draws them batch by batch, and builds
// pies and numbers out of the same quads. PrepareParticleVertices closes the open batch, writes
// the vertices and then publishes the batch count; QueueParticleBatches files one render item per
// published batch, and each item draws its batch by index. A record's slot fixes its place in the
// buffers: slot i owns vertices 4i to 4i + 3, which is what the quad index buffer expects. Record
// colours are swapped to vertex order when the quads are written, pie face colours already when
// the pie is added.
constexpr float kAlphaReference = 0.003937008f;  // 1/254

struct TVec {
  float x, y, z;
};
inline TVec operator+(TVec a, TVec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline TVec operator-(TVec a, TVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline TVec operator*(TVec a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline TVec Of(const TEVector3& v) { return {v.x, v.y, v.z}; }
inline TVec Of(const float* v) { return {v[0], v[1], v[2]}; }

inline void Put(TREEffectVertex* v, TVec p, uint32_t colour, float u, float t) {
  v->x = p.x;
  v->y = p.y;
  v->z = p.z;
  v->colour = colour;
  v->u = u;
  v->v = t;
}

// Screen units (0 to 1, bottom to top) to the device range after the scale.
inline TVec ToDevice(TVec p, const float* s) {
  // With scale 1 the edges 0 and 1 become -1 and 1, and 0.75 becomes 0.5. Depth is scaled but not
  // shifted.
  return {(p.x * s[0] - 0.5f) * 2.0f, (p.y * s[1] - 0.5f) * 2.0f, p.z * s[2]};
}

}  // namespace

// One bad frame is logged until Empty clears the flag, so a broken effect cannot flood the log.
// The comparison is unsigned: a negative index turns into a huge one and fails as well.
bool TREParticleSubset::FrameInTable(uint32_t frame) {
  if (frame < static_cast<uint32_t>(frameCount)) return true;
  if (!badFrameLogged) {
    badFrameLogged = 1;
    DebugWrite(3, "Particle frame outside the particle map; drawn empty");
  }
  return false;
}

// Each particle becomes its centre plus and minus two half axes. Oriented particles bring their
// own axes; the others scale the camera's side and up by their half sizes.
void TREParticleSubset::WriteParticleVertices(TREEffectVertex* out, const TRECamera* camera, const float* scale,
                                              const TREFrameRect* frames, bool screen) {
  // Screen particles span their quads along x and y and ignore the angle.
  const TVec side = screen || camera == nullptr ? TVec{1.0f, 0.0f, 0.0f} : Of(camera->GetSide());
  const TVec up = screen || camera == nullptr ? TVec{0.0f, 1.0f, 0.0f} : Of(camera->GetUp());
  // Locals, so the stores into the buffer cannot make the loop reload them.
  const TREParticleRecord* const records = particles;
  // Without a table the size is 0, so each particle takes the zeroed path and frames is not
  // dereferenced.
  const uint32_t tableSize = frames ? static_cast<uint32_t>(frameCount) : 0u;
  // The used slots lie at both ends of the array, with the free gap between them. With capacity
  // 10, frontCount 3 and backIndex 7, slots 0 to 2 and 8 to 9 are written.
  const int32_t ranges[2][2] = {{0, frontCount}, {backIndex + 1, capacity}};
  // Effects mostly give many particles one angle: the turned side and up
  // are kept for the next particle. Angle 0 uses them unturned.
  float angle = 0.0f;
  TVec turnedSide = side, turnedUp = up;
  for (const auto& range : ranges) {
    for (int32_t i = range[0]; i < range[1]; ++i) {
      const TREParticleRecord& p = records[i];
      TREEffectVertex* v = out + 4 * i;
      if (p.frame >= tableSize) {
        FrameInTable(p.frame);  // logs
        // The slot belongs to a batch range and is drawn regardless, so it must not keep stale
        // vertices. Four equal corners give triangles without area.
        std::memset(v, 0, 4 * sizeof(TREEffectVertex));
        continue;
      }
      float rx, ry, rz, ux, uy, uz;
      if (p.oriented) {
        rx = p.shape[0], ry = p.shape[1], rz = p.shape[2];
        ux = p.shape[3], uy = p.shape[4], uz = p.shape[5];
      } else {
        if (p.shape[2] != angle && !screen) {
          angle = p.shape[2];
          const float c = std::cos(angle), s = std::sin(angle);
          // A quarter turn makes side into minus up and up into side. Both are computed from the
          // unturned axes, so rounding does not build up from particle to particle.
          turnedSide = angle == 0.0f ? side : side * c - up * s;
          turnedUp = angle == 0.0f ? up : up * c + side * s;
        }
        rx = turnedSide.x * p.shape[0], ry = turnedSide.y * p.shape[0], rz = turnedSide.z * p.shape[0];
        ux = turnedUp.x * p.shape[1], uy = turnedUp.y * p.shape[1], uz = turnedUp.z * p.shape[1];
      }
      const uint32_t colour = SwapRedBlue(p.colour);
      const TREFrameRect f = frames[p.frame];
      // The l values are the centre minus the first axis, the h values the centre plus it. Corners
      // go low-down, low-up, high-down, high-up, the order the index pattern 0 1 3, 0 3 2 relies
      // on.
      const float lx = p.position[0] - rx, ly = p.position[1] - ry, lz = p.position[2] - rz;
      const float hx = p.position[0] + rx, hy = p.position[1] + ry, hz = p.position[2] + rz;
      // Everything is read before the first store: stores into the buffer
      // could otherwise alias the record.
      Put(v + 0, {lx - ux, ly - uy, lz - uz}, colour, f.uA, f.vA);
      Put(v + 1, {lx + ux, ly + uy, lz + uz}, colour, f.uA, f.vB);
      Put(v + 2, {hx - ux, hy - uy, hz - uz}, colour, f.uB, f.vA);
      Put(v + 3, {hx + ux, hy + uy, hz + uz}, colour, f.uB, f.vB);
    }
  }
  if (!screen) return;
  for (const auto& range : ranges) {
    // Runs over zeroed quads too: their four corners move to one common point and stay without
    // area.
    for (TREEffectVertex* v = out + 4 * range[0]; v < out + 4 * range[1]; ++v) {
      const TVec mapped = ToDevice({v->x, v->y, v->z}, scale);
      v->x = mapped.x;
      v->y = mapped.y;
      v->z = mapped.z;
    }
  }
}

// Builds the face as up to four triangles around the centre, one per side of the quad. The
// fraction runs along the outline a quarter per side, not by angle.
void TREParticleSubset::WritePieFace(TREEffectVertex* out, const TREPieDescription& pie, const TRECamera& camera,
                                     const TREFrameRect* frames) {
  // Clearing first means that a missing frame or a partly filled pie leaves triangles without
  // area, while the draw can still use a fixed vertex count per pie.
  std::memset(out, 0, kPieVertices * sizeof(TREEffectVertex));
  if (frames == nullptr || !FrameInTable(static_cast<uint32_t>(pie.mainFrame))) return;
  TVec r = Of(camera.GetSide()) * pie.halfWidth;
  TVec u = Of(camera.GetUp()) * pie.halfHeight;
  if (pie.angle != 0.0f) {
    // Side and up lie across the direction d, so the turn is v cos + (d x v) sin.
    const TVec d = Of(camera.GetDirection());
    const float c = std::cos(pie.angle), s = std::sin(pie.angle);
    auto turn = [&](TVec v) {
      const TVec cross = {d.y * v.z - d.z * v.y, d.z * v.x - d.x * v.z, d.x * v.y - d.y * v.x};
      return v * c + cross * s;
    };
    r = turn(r);
    u = turn(u);
  }
  const TREFrameRect& f = frames[pie.mainFrame];
  const TVec centre = Of(pie.centre);
  struct Corner {
    TVec p;
    float u, v;
  };
  // The outline starts at side minus up, goes up that edge and around, and repeats its first
  // corner so that side k runs from corner k - 1 to corner k.
  const Corner corners[5] = {{centre + r - u, f.uA, f.vA},
                             {centre + r + u, f.uA, f.vB},
                             {centre - r + u, f.uB, f.vB},
                             {centre - r - u, f.uB, f.vA},
                             {centre + r - u, f.uA, f.vA}};
  const float middleU = (f.uA + f.uB) * 0.5f, middleV = (f.vA + f.vB) * 0.5f;
  for (int32_t k = 1; k <= 4; ++k) {
    const float begin = static_cast<float>(k - 1) * 0.25f;
    // Written as a negated comparison so that a fraction that is not a number stops here too.
    if (!(pie.fraction > begin)) break;  // the rest stay degenerate
    const Corner& from = corners[k - 1];
    Corner to = corners[k];
    if (pie.fraction < static_cast<float>(k) * 0.25f) {
      // Shortens the last side. For fraction 0.6 sides 1 and 2 are full, side 3 begins at 0.5 and
      // gets t = 0.4, and side 4 is not reached.
      const float t = (pie.fraction - begin) * 4.0f;
      to = {from.p + (to.p - from.p) * t, from.u + (to.u - from.u) * t, from.v + (to.v - from.v) * t};
    }
    TREEffectVertex* v = out + 3 * (k - 1);
    Put(v + 0, centre, pie.pieColour, middleU, middleV);
    Put(v + 1, from.p, pie.pieColour, from.u, from.v);
    Put(v + 2, to.p, pie.pieColour, to.u, to.v);
  }
}

HRESULT TREParticleSubset::PrepareParticleVertices(const TRECamera* camera, const float* scale,
                                                   const TREFrameRect* frames) {
  // An open batch has no final counts yet; it must be closed before the batch count is published
  // below.
  EndParticleBatch();
  if (GetDevice() == nullptr) return 0;
  static const float kUnit[3] = {1.0f, 1.0f, 1.0f};
  if (scale == nullptr) scale = kUnit;
  if (usedCount > 0) {
    auto* buffer = vertexBuffer.As<TREVertexBuffer>();
    if (buffer == nullptr) return E_FAIL;
    TREBufferLock lock;
    const HRESULT result = buffer->Lock(&lock);
    if (result < 0) return result;
    // An orthographic camera means positions in screen units. Without a camera the world layout is
    // used, with the plain x and y axes.
    const bool screen = camera != nullptr && camera->GetProjectionKind() == TRECamera::kOrthographic;
    WriteParticleVertices(reinterpret_cast<TREEffectVertex*>(lock.data), camera, scale, frames, screen);
    buffer->Unlock(&lock);
  }
  particleVerticesCurrent = 1;
  if (pieCount > 0 && camera != nullptr) {
    for (int32_t i = 0; i < pieCount; ++i) WritePieFace(pieStaging + kPieVertices * i, pies[i], *camera, frames);
    auto* buffer = pieVertexBuffer.As<TREVertexBuffer>();
    if (buffer == nullptr) return E_FAIL;
    TREBufferLock lock;
    // Locks and copies just the pies in use, not the whole capacity.
    lock.size = kPieVertices * pieCount * static_cast<int32_t>(sizeof(TREEffectVertex));
    const HRESULT result = buffer->Lock(&lock);
    if (result < 0) return result;
    std::memcpy(lock.data, pieStaging, static_cast<size_t>(lock.size));
    buffer->Unlock(&lock);
    pieVerticesCurrent = 1;
  }
  // Published last: a failed lock returns earlier, so the new batches do not become drawable with
  // unwritten vertices.
  drawableBatchCount = batchCount;
  return 0;
}

// ---- Pies and numbers ------------------------------------------------------------------

HRESULT TREParticleSubset::AddPie(const TREPieDescription& d) {
  const TEVector3 centre = {d.centre[0], d.centre[1], d.centre[2]};
  // If a batch is already open the pie joins it and moves its emitter, and the end of this method
  // closes that batch.
  BeginParticleBatch(centre);
  // With the pie array full or absent, the billboards and the number are dropped along with the
  // face.
  if (GetDevice() != nullptr && pieCount < pieCapacity) {
    TREPieDescription& stored = pies[pieCount++];
    stored = d;
    // WritePieFace copies this colour unchanged, so it is swapped here. The billboard colours
    // below are swapped later, with the other records.
    stored.pieColour = SwapRedBlue(d.pieColour);
    // Only the stored copy changes; the main billboard below still uses the caller's frame.
    stored.mainFrame = kPieFaceFrame;
    pieVerticesCurrent = 0;

    const float half[2] = {d.halfWidth, d.halfHeight};
    if (d.layers) {
      if (d.backFrame != -1) {
        const float size[2] = {half[0] * d.backScale, half[1] * d.backScale};
        AddBillboardParticle(centre, 0, d.backFrame, size, 0.0f, d.mainColour);
      }
      // The drop is a share of the full height: half height 10 and layerDrop 0.25 lower the layer
      // by 5.
      const TEVector3 lowered = {centre.x, centre.y - 2.0f * d.halfHeight * d.layerDrop, centre.z};
      if (d.glowFrame != -1) {
        const float size[2] = {half[0] * d.glowScale, half[1] * d.glowScale};
        AddBillboardParticle(lowered, 0, d.glowFrame, size, 0.0f, d.mainColour);
      }
      if (d.innerFrame != -1) AddBillboardParticle(lowered, 0, d.innerFrame, half, 0.0f, d.innerColour);
    }
    // All layers go to the front end, so they are drawn in the order added: back, glow, inner,
    // main, then icon or number. The pie face follows after the batch's particles.
    AddBillboardParticle(centre, 0, d.mainFrame, half, 0.0f, d.mainColour);
    if (d.iconFrame != -1) {
      // Sets the three colour bytes to full and keeps the top byte, so the icon is untinted but
      // fades with the pie. An icon takes precedence over a number.
      AddBillboardParticle(centre, 0, d.iconFrame, half, 0.0f, d.mainColour | 0x00FFFFFFu);
    } else if (d.number != -1) {
      AddParticleNumber(d.number, d.pieColour | 0x00FFFFFFu, half, centre,
                        {d.numberAxis[0], d.numberAxis[1], d.numberAxis[2]});
    }
  }
  EndParticleBatch();
  return 0;
}

namespace {

// Advance of a digit in glyph units.
int32_t DigitAdvance(char c) {
  switch (c) {
    case '0': case '4': return 50;
    case '1': return 30;
    case '2': case '6': return 44;
    case '3': return 38;
    case '5': case '8': return 42;
    case '7': case '9': return 45;
    default: return 0;
  }
}

}  // namespace

// Places one billboard per character along the axis, centred on the position. Widths are in glyph
// units, 32 of which equal one half width of the unscaled quad.
HRESULT TREParticleSubset::AddParticleNumber(int32_t number, uint32_t colour, const float* halfSize,
                                             const TEVector3& position, const TEVector3& axis) {
  char text[16];
  const int32_t n = std::snprintf(text, sizeof(text), "%i", number);
  // Past four characters the four-character scale holds.
  static const float kScales[4] = {0.57f, 0.43f, 0.3f, 0.25f};
  const float s = kScales[(n < 4 ? n : 4) - 1];
  const float gap = 5.0f * s;
  float total = 0.0f;
  // The width used for centring truncates each scaled advance. For 42 the scale is 0.43 and the
  // gap 2.15, so the total is 21 + 18 + 4.3 = 43.3 and x starts at -21.65.
  for (int32_t i = 0; i < n; ++i) total += std::trunc(static_cast<float>(DigitAdvance(text[i])) * s) + gap;
  float x = -total * 0.5f;
  const float size[2] = {halfSize[0] * s, halfSize[1] * s};
  for (int32_t i = 0; i < n; ++i) {
    // x is the left edge of the glyph cell and a billboard is placed by its centre, hence the
    // added 32 scaled units. The 4 of 42 lands at (-21.65 + 13.76) / 32, about -0.25 half widths.
    const float offset = halfSize[0] * (x + 32.0f * s) / 32.0f;
    const TEVector3 at = {position.x + axis.x * offset, position.y + axis.y * offset, position.z + axis.z * offset};
    AddBillboardParticle(at, 0, kDigitFrame + (text[i] - '0'), size, 0.0f, colour);
    x += static_cast<float>(DigitAdvance(text[i])) * s + gap;
  }
  return 0;
}

// ---- Drawing -------------------------------------------------------------------------------

HRESULT TREParticleSubset::DrawParticleBatch(int32_t index, TRETexture* texture, bool interfaceFlag) {
  // An index past the published count draws nothing and is not an error, so an item that outlives
  // Empty is harmless.
  TREDevice* d = GetDevice();
  if (d == nullptr || index < 0 || index >= drawableBatchCount) return 0;
  const TREParticleBatch& batch = batches[index];
  d->FlushVertexShaderConstants();
  d->FlushPixelShaderConstants();
  d->SelectVertexShader(FindVertexShaderName(interfaceFlag ? "ParticleI" : "ParticleT"), 1);
  // Depth writing is the one state saved and put back; blend, cull and fog are set to fixed values
  // at the end.
  const uint8_t depthWrite = d->GetDepthWriteEnable();
  d->SetDepthWriteEnable(0);
  d->SetVertexDeclaration(declaration.As<TREVertexDeclaration>());
  d->SetAlphaTestEnable(1);
  d->SetAlphaReference(kAlphaReference);
  d->SetCullMode(kCullNone);
  d->SetFogMode(0);
  d->SetTexture(0, texture);
  d->SetIndexBuffer(indexBuffer.As<TREIndexBuffer>());
  d->SetVertexBuffer(0, vertexBuffer.As<TREVertexBuffer>());

  HRESULT result = 0;
  const int32_t ranges[2][3] = {{frontBlend, batch.frontStart, batch.frontCount},
                                {backBlend, batch.backStart, batch.backCount}};
  for (const auto& range : ranges) {
    const int32_t blend = range[0], start = range[1], count = range[2];
    d->SetBlendMode(blend);
    int32_t pixel = FindPixelShaderName(interfaceFlag ? "ParticleI" : "ParticleT");
    if (!interfaceFlag && blend == backBlend && FindPixelShaderName("ParticleTAdditive") >= 0)
      pixel = FindPixelShaderName("ParticleTAdditive");
    d->SelectPixelShader(pixel, 1);
    if (count <= 0) continue;
    if (blend == backBlend) {
      const TEVector4 black = {0.0f, 0.0f, 0.0f, 1.0f};
      d->SetPixelShaderConstants(5, &black, 1);
    }
    // Slots 3 and 4 (start 3, count 2) use vertices 12 to 19, indices from 18 on and four
    // triangles.
    result = d->DrawIndexedPrimitives(kPrimitiveTriangleList, 4 * start, 4 * (start + count), 6 * start, 2 * count);
    if (result < 0) break;
  }
  if (result >= 0 && batch.pieCount > 0) {
    // The loop leaves the back range's blend mode set, even when that range is empty.
    d->SetBlendMode(frontBlend);
    d->SetVertexBuffer(0, pieVertexBuffer.As<TREVertexBuffer>());
    result = d->DrawPrimitives(kPrimitiveTriangleList, kPieVertices * batch.pieStart, 4 * batch.pieCount);
  }
  // Reached after a failed draw as well, because the loop breaks instead of returning.
  d->SetDepthWriteEnable(depthWrite);
  d->SetBlendMode(kBlendOff);
  d->SetCullMode(kCullCounterClockwise);
  d->SetFogMode(1);
  return result < 0 ? result : 0;
}

// Must follow the vertex preparation, which sets the drawable count. A failure stops the loop, and
// items already filed stay filed.
HRESULT TREParticles::QueueParticleBatches(TRERenderer* queueing) {
  Note("QueueParticleBatches");
  if (queueing == nullptr) return -1;
  renderer = queueing;
  TRERenderList& list = queueing->GetRenderList();
  const TEVector3 eye = queueing->camera ? queueing->camera->GetPosition() : TEVector3{0.0f, 0.0f, 0.0f};
  for (int32_t i = 0; i < pool.drawableBatchCount; ++i) {
    const float* e = pool.batches[i].emitter;
    const float dx = e[0] - eye.x, dy = e[1] - eye.y, dz = e[2] - eye.z;
    void* memory = AllocateRenderListShader(&list, sizeof(TREParticleS));
    if (memory == nullptr) return -1;
    // The sort key is the squared distance from the eye to the emitter; it orders batches as the
    // distance would, without a root.
    auto* item = new (memory) TREParticleS(&list, i, dx * dx + dy * dy + dz * dz);
    const HRESULT result = queueing->FileShader(item, 4);
    ReleaseRenderListShader(item);
    if (result < 0) return result;
  }
  return 0;
}

// The pool and texture are looked up at draw time and the batch is found by index, so the pool
// must not be emptied between queueing and drawing.
HRESULT TREParticleS::Render(TRERenderer* renderer) {
  return renderer->CurrentParticlePool().pool.DrawParticleBatch(batchIndex, renderer->GetSystemTexture(kParticleMap),
                                                                false);
}
