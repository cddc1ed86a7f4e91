#include "tools/SampleSky.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kz/Core/KZResourcePack.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "render/Resources/REMeshResource.h"
#include "testsupport/SampleEffects.h"
#include "tools/SampleContent.h"
#include "tools/SampleTextures.h"

namespace sample {
namespace {

constexpr float kPi = 3.14159265f;
// Segments around the rings and the hemisphere (one more column closes the
// texture's seam).
constexpr int32_t kSegments = 32;
// The textures wrap: their first and last rows are sampled short of the
// edges so that neither bleeds into the other.
constexpr float kFirstRow = 0.02f, kLastRow = 0.98f;

struct SkyVertex {
  float x, y, z, u, v;
};

struct SkyMesh {
  std::vector<SkyVertex> vertices;
  std::vector<uint16_t> indices;
  // A grid of `columns` x `rows` vertices made of quads.
  void Grid(int32_t first, int32_t columns, int32_t rows) {
    for (int32_t r = 0; r + 1 < rows; ++r)
      for (int32_t c = 0; c + 1 < columns; ++c) {
        const auto at = [&](int32_t cc, int32_t rr) { return static_cast<uint16_t>(first + rr * columns + cc); };
        indices.insert(indices.end(), {at(c, r), at(c + 1, r), at(c, r + 1), at(c + 1, r), at(c + 1, r + 1), at(c, r + 1)});
      }
  }
};

// Position, colour (white; the far clouds' colours are written by the sky)
// and texture coordinates; faces not culled.
TERef NewMesh(const SkyMesh& made, std::vector<std::vector<uint16_t>>* indexStore) {
  TERef held;
  held.Adopt(new TREMeshResource);
  auto* mesh = held.As<TREMeshResource>();
  TREVertexFormat format;
  format.AddElement(kElementPosition);
  format.AddElement(kElementColor);
  format.AddElement(kElementTexCoord);
  mesh->vertices.SetFormat(format);
  const int32_t stride = format.GetVertexSize();
  const int32_t colourAt = format.OffsetOf(kElementColor), uvAt = format.OffsetOf(kElementTexCoord);
  uint8_t* vertex = mesh->vertices.AddVertices(static_cast<int32_t>(made.vertices.size()));
  if (!vertex || colourAt < 0 || uvAt < 0) return TERef();
  TEVector3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
  for (const SkyVertex& v : made.vertices) {
    const float position[3] = {v.x, v.y, v.z}, uv[2] = {v.u, v.v};
    const uint32_t white = 0xFFFFFFFF;
    std::memcpy(vertex, position, sizeof position);
    std::memcpy(vertex + colourAt, &white, sizeof white);
    std::memcpy(vertex + uvAt, uv, sizeof uv);
    vertex += stride;
    low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
    high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
  }
  indexStore->push_back(made.indices);
  std::vector<uint16_t>& kept = indexStore->back();
  mesh->triangles.SetExternalData(kept.data(), static_cast<int32_t>(kept.size()), TREIndexList::kFormat16);
  float box[15] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  box[9] = 0.5f * (high.x - low.x), box[10] = 0.5f * (high.y - low.y), box[11] = 0.5f * (high.z - low.z);
  box[12] = 0.5f * (high.x + low.x), box[13] = 0.5f * (high.y + low.y), box[14] = 0.5f * (high.z + low.z);
  std::memcpy(mesh->box, box, sizeof box);
  std::memcpy(mesh->boxA, box, sizeof box);
  mesh->cullFaces = 0;
  mesh->stripify = 0;
  return held;
}

// The far clouds: a unit sphere (below the horizon the horizon's colour),
// the texture twice around, its top row at the zenith.
SkyMesh Hemisphere() {
  SkyMesh mesh;
  constexpr int32_t kRings = 17;
  for (int32_t r = 0; r < kRings; ++r) {
    const float elevation = -kPi / 2.0f + kPi * static_cast<float>(r) / (kRings - 1);
    for (int32_t c = 0; c <= kSegments; ++c) {
      const float a = 2.0f * kPi * static_cast<float>(c) / kSegments;
      mesh.vertices.push_back({std::cos(elevation) * std::cos(a), std::sin(elevation), std::cos(elevation) * std::sin(a),
                               2.0f * static_cast<float>(c) / kSegments,
                               kFirstRow + (kLastRow - kFirstRow) *
                                               (1.0f - std::clamp(elevation / (kPi / 2.0f), 0.0f, 1.0f))});
    }
  }
  mesh.Grid(0, kSegments + 1, kRings);
  return mesh;
}

// A landscape ring of the radius from `low` to `high`, the texture `repeat`
// times around, its top row at the top; a skirt of its bottom row reaches
// on down so that no gap shows under it.
SkyMesh Ring(float radius, float low, float high, float repeat) {
  SkyMesh mesh;
  const float heights[3] = {high, low, -0.5f};
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c <= kSegments; ++c) {
      const float a = 2.0f * kPi * static_cast<float>(c) / kSegments;
      mesh.vertices.push_back({radius * std::cos(a), heights[r], radius * std::sin(a),
                               repeat * static_cast<float>(c) / kSegments, r == 0 ? kFirstRow : kLastRow});
    }
  mesh.Grid(0, kSegments + 1, 3);
  return mesh;
}

// The near clouds: a grid over the eye, bending down towards its rim.
SkyMesh CloudLayer() {
  SkyMesh mesh;
  constexpr int32_t kCells = 8;
  for (int32_t r = 0; r <= kCells; ++r)
    for (int32_t c = 0; c <= kCells; ++c) {
      const float x = -1.0f + 2.0f * static_cast<float>(c) / kCells, z = -1.0f + 2.0f * static_cast<float>(r) / kCells;
      mesh.vertices.push_back({x, 0.3f - 0.12f * (x * x + z * z), z, 1.5f * (x + 1.0f), 1.5f * (z + 1.0f)});
    }
  mesh.Grid(0, kCells + 1, kCells + 1);
  return mesh;
}

// An upright quad along +x at `distance`: `half` wide across z, from `low`
// to `high`, the texture's top row at the top.
SkyMesh Upright(float distance, float half, float low, float high) {
  SkyMesh mesh;
  mesh.vertices = {{distance, high, -half, 0, kFirstRow}, {distance, high, half, 1, kFirstRow},
                   {distance, low, -half, 0, kLastRow}, {distance, low, half, 1, kLastRow}};
  mesh.indices = {0, 1, 2, 1, 3, 2};
  return mesh;
}

uint8_t Mix(uint8_t a, uint8_t b, double t) {
  return static_cast<uint8_t>(std::clamp(a + (b - a) * t, 0.0, 255.0));
}

double Smooth(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// Blue from the zenith (top row) to a pale horizon, with soft clouds.
Picture HemisphereTexture() {
  constexpr int32_t kSize = 128;
  Picture noise = PerlinNoise(kSize), out(kSize, kSize);
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x) {
      const double down = static_cast<double>(y) / (kSize - 1);
      const double cloud = 0.7 * Smooth(0.5, 0.8, noise.At(x, y)[0] / 255.0) * (1.0 - down * 0.6);
      const uint8_t r = Mix(62, 176, down), g = Mix(104, 204, down), b = Mix(184, 228, down);
      out.Set(x, y, Mix(r, 244, cloud), Mix(g, 246, cloud), Mix(b, 250, cloud), 255);
    }
  return out;
}

// A ridge across the picture (tiling in x) from the noise's middle row: the
// colour below it, clear above.
Picture RidgeTexture(int32_t width, int32_t height, double top, double depth, const uint8_t colour[3]) {
  Picture noise = PerlinNoise(width), out(width, height);
  for (int32_t x = 0; x < width; ++x) {
    const double ridge = height * (top + depth * noise.At(x, width / 2)[0] / 255.0);
    for (int32_t y = 0; y < height; ++y) {
      const double shade = 0.8 + 0.2 * noise.At(x, (y * 3) % width)[0] / 255.0;
      const bool solid = y >= ridge;
      out.Set(x, y, static_cast<uint8_t>(colour[0] * shade), static_cast<uint8_t>(colour[1] * shade),
              static_cast<uint8_t>(colour[2] * shade), solid ? 255 : 0);
    }
  }
  return out;
}

Picture CloudsTexture() {
  constexpr int32_t kSize = 128;
  Picture noise = PerlinNoise(kSize), out(kSize, kSize);
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x) {
      const double cover = Smooth(0.55, 0.85, noise.At(x, y)[0] / 255.0);
      out.Set(x, y, 236, 238, 242, static_cast<uint8_t>(200.0 * cover));
    }
  return out;
}

// A tower with a crenellated top.
Picture LandmarkTexture() {
  constexpr int32_t kWidth = 32, kHeight = 64;
  Picture out(kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool shaft = x >= 11 && x < 21 && y >= 10;
      const bool crown = x >= 8 && x < 24 && y >= 4 && y < 12 && (y >= 7 || (x - 8) % 4 < 2);
      const bool solid = shaft || crown;
      out.Set(x, y, 74, 68, 64, solid ? 255 : 0);
    }
  return out;
}

// A radial picture: `shade` of the distance from the middle (0 there, 1 at
// the edge) gives the colour's strength, written into every channel and
// alpha.
template <class Shade>
Picture RadialTexture(int32_t size, const uint8_t colour[3], Shade shade) {
  Picture out(size, size);
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) {
      const double dx = (x + 0.5) / size * 2.0 - 1.0, dy = (y + 0.5) / size * 2.0 - 1.0;
      const double strength = std::clamp(shade(std::min(1.0, std::sqrt(dx * dx + dy * dy))), 0.0, 1.0);
      out.Set(x, y, static_cast<uint8_t>(colour[0] * strength), static_cast<uint8_t>(colour[1] * strength),
              static_cast<uint8_t>(colour[2] * strength), static_cast<uint8_t>(255.0 * strength));
    }
  return out;
}

// The sun: a bright disc fading over its rim into a faint halo.
Picture SunTexture() {
  const uint8_t colour[3] = {255, 246, 220};
  return RadialTexture(64, colour, [](double r) {
    const double rim = r < 0.38 ? 1.0 - (r - 0.3) / 0.08 : 0.0;
    return r < 0.3 ? 1.0 : rim + 0.35 * (1.0 - Smooth(0.3, 1.0, r));
  });
}

// The glare: a wide warm falloff with a ring.
Picture SunGlareTexture() {
  const uint8_t colour[3] = {255, 236, 200};
  return RadialTexture(64, colour, [](double r) {
    const double ring = (r - 0.7) / 0.06;
    return 1.0 - Smooth(0.0, 1.0, r) + 0.3 * std::exp(-ring * ring);
  });
}

// Waves: a tiling normal map (rgb the normal, z up in blue) of crossing
// ripples of `waves` periods across.
Picture WavesTexture(int32_t waves, double slant) {
  constexpr int32_t kSize = 64;
  Picture out(kSize, kSize);
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x) {
      const double u = 2.0 * kPi * waves * x / kSize, v = 2.0 * kPi * waves * y / kSize;
      const double nx = 0.35 * std::cos(u + slant * std::sin(v)), nz = 0.35 * std::cos(v + slant * std::sin(u));
      const double ny = std::sqrt(std::max(0.0, 1.0 - nx * nx - nz * nz));
      out.Set(x, y, static_cast<uint8_t>(127.5 + 127.0 * nx), static_cast<uint8_t>(127.5 + 127.0 * nz),
              static_cast<uint8_t>(127.5 + 127.0 * ny), 255);
    }
  return out;
}

// A ripple: one bright ring on clear.
Picture RippleTexture() {
  const uint8_t colour[3] = {255, 255, 255};
  return RadialTexture(64, colour, [](double r) {
    const double ring = (r - 0.75) / 0.12;
    return r >= 1.0 ? 0.0 : std::exp(-ring * ring);
  });
}

constexpr uint8_t kFarHills[3] = {112, 128, 156}, kNearHills[3] = {58, 84, 50};

// ---- Soil cover ----------------------------------------------------------------------

// The plants' texture: grass greens darkening to the roots in the left
// half (the blades are shaped by their meshes), a pebble's greys in the
// right.
Picture SoilCoverTexture() {
  constexpr int32_t kSize = 64;
  Picture noise = PerlinNoise(kSize), out(kSize, kSize);
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x) {
      const double n = noise.At(x, y)[0] / 255.0;
      if (x < kSize / 2) {
        const double up = 1.0 - static_cast<double>(y) / (kSize - 1);
        out.Set(x, y, Mix(40, 118, up * (0.8 + 0.4 * n)), Mix(84, 168, up), Mix(26, 52, up), 255);
      } else {
        const auto grey = static_cast<uint8_t>(118 + 70 * n);
        out.Set(x, y, grey, grey, static_cast<uint8_t>(grey - 10), 255);
      }
    }
  return out;
}

// A tuft of `blades` thin blades `height` tall around the origin, each
// leaning out from its root, the texture's greens darkening to the ground.
SkyMesh Tuft(int32_t blades, float height) {
  SkyMesh mesh;
  for (int32_t k = 0; k < blades; ++k) {
    const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(blades) + 0.4f;
    const float ca = std::cos(a), sa = std::sin(a);
    const float root = 0.03f, lean = 0.12f * (1.0f + 0.3f * static_cast<float>(k % 2));
    const auto first = static_cast<uint16_t>(mesh.vertices.size());
    // Root across the blade's bearing, tip leaning out along it.
    mesh.vertices.push_back({-sa * root, 0.0f, ca * root, 0.05f, kLastRow});
    mesh.vertices.push_back({sa * root, 0.0f, -ca * root, 0.45f, kLastRow});
    mesh.vertices.push_back({ca * lean, height * (0.8f + 0.2f * static_cast<float>(k % 3) / 2.0f), sa * lean, 0.25f,
                             kFirstRow});
    mesh.indices.insert(mesh.indices.end(), {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2)});
  }
  return mesh;
}

// A pebble: a low four-sided cap on the ground.
SkyMesh Pebble() {
  SkyMesh mesh;
  mesh.vertices = {{0.0f, 0.06f, 0.0f, 0.75f, 0.5f}, {0.09f, 0.0f, 0.0f, 0.97f, 0.5f},
                   {0.0f, 0.0f, 0.07f, 0.75f, 0.8f}, {-0.09f, 0.0f, 0.0f, 0.53f, 0.5f},
                   {0.0f, 0.0f, -0.07f, 0.75f, 0.2f}};
  mesh.indices = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1};
  return mesh;
}


// ---- Thunder -------------------------------------------------------------------------

// A bolt's shape: segments of its channels in the frame (0 to 1 across and
// down), the main channel width 1, branches thinner.
struct BoltSegment {
  double x0, y0, x1, y1, width;
};

// The bolts' own small generator: the same bolts every run.
class BoltDraws {
 public:
  explicit BoltDraws(uint32_t seed) : state_(seed) {}
  // -1 to 1.
  double Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
  }

 private:
  uint32_t state_;
};

// A channel down from (x, y) in steps of `length`, wandering across and
// drifting to the side by `drift` a step, forking into thinner branches
// (each forking `forks` - 1 times more) now and then. The frame's middle
// band holds it, well clear of the neighbouring frames of the strip.
void Channel(BoltDraws& draws, double x, double y, double drift, int32_t steps, double length, double width,
             int32_t forks, std::vector<BoltSegment>* out) {
  for (int32_t s = 0; s < steps && y < 0.95; ++s) {
    const double nx = std::clamp(x + (drift + 0.7 * draws.Next()) * length, 0.16, 0.84);
    const double ny = std::min(y + length * (0.75 + 0.25 * std::fabs(draws.Next())), 0.95);
    out->push_back({x, y, nx, ny, width});
    if (forks > 0 && ny > 0.15 && draws.Next() > 0.45) {
      const double side = draws.Next() > 0.0 ? 1.0 : -1.0;
      Channel(draws, nx, ny, side * (0.45 + 0.4 * std::fabs(draws.Next())), 4 + s % 5, length * 0.8, width * 0.55,
              forks - 1, out);
    }
    x = nx, y = ny;
  }
}

struct BoltLook {
  uint32_t seed;
  int32_t forks;
  int32_t leaderFrames;  // frames the leader takes to reach the ground
};
constexpr BoltLook kBolts[kThunderLookCount] = {{17, 2, 2}, {29, 3, 1}, {43, 3, 3}};

}  // namespace

// A forked bolt, a branching one, and for strong thunder only a long
// strike that lights the sky fully; each strip four frames across.
const ThunderLook kThunderLooks[kThunderLookCount] = {
    {"ThunderFork", 4, 8, 40, 320, 160, 0.6f, 0},
    {"ThunderBranches", 4, 6, 50, 250, 150, 0.45f, 0},
    {"ThunderStrike", 4, 16, 30, 420, 240, 1.0f, 1},
};

Picture ThunderFrame(int32_t look, int32_t frame) {
  constexpr int32_t kSize = kThunderFrameSize;
  Picture out(kSize, kSize);
  if (look < 0 || look >= kThunderLookCount || frame < 0 || frame >= kThunderLooks[look].totalFrames) return out;
  const BoltLook& bolt = kBolts[look];
  BoltDraws draws(bolt.seed);
  std::vector<BoltSegment> segments;
  Channel(draws, 0.5 + 0.15 * draws.Next(), 0.02, 0.0, 24, 0.045, 1.0, bolt.forks, &segments);
  // The leader reaches down faintly; then the stroke at full light, its
  // branches dying first, flickering out to a glow.
  double reach = 1.0, light, branchLight;
  if (frame < bolt.leaderFrames) {
    reach = 0.95 * (frame + 1) / bolt.leaderFrames;
    light = branchLight = 0.45;
  } else {
    const int32_t after = frame - bolt.leaderFrames;
    static constexpr double kFlicker[3] = {1.0, 0.55, 0.8};
    light = std::max(kFlicker[after % 3] * std::pow(0.86, after), 0.25);
    branchLight = light * std::pow(0.7, after);
  }
  // Each segment lights the pixels near it: a sharp core and a wide glow
  // (gone 20 pixels out), the strongest of the segments kept.
  const double pixel = 1.0 / kSize;
  constexpr int32_t kReach = 20;
  std::vector<double> core(static_cast<size_t>(kSize * kSize)), glow(core.size());
  for (const BoltSegment& segment : segments) {
    if (segment.y0 > reach) continue;
    const double strength = segment.width >= 1.0 ? light : branchLight;
    const double w = 1.1 * segment.width;
    const double dx = segment.x1 - segment.x0, dy = segment.y1 - segment.y0;
    const int32_t left = std::max(static_cast<int32_t>(std::min(segment.x0, segment.x1) * kSize) - kReach, 0);
    const int32_t right = std::min(static_cast<int32_t>(std::max(segment.x0, segment.x1) * kSize) + kReach, kSize - 1);
    const int32_t top = std::max(static_cast<int32_t>(std::min(segment.y0, segment.y1) * kSize) - kReach, 0);
    const int32_t bottom = std::min(static_cast<int32_t>(std::max(segment.y0, segment.y1) * kSize) + kReach, kSize - 1);
    for (int32_t py = top; py <= bottom; ++py)
      for (int32_t px = left; px <= right; ++px) {
        const double x = (px + 0.5) * pixel, y = (py + 0.5) * pixel;
        // The distance to the segment, in pixels.
        const double t = std::clamp(((x - segment.x0) * dx + (y - segment.y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        const double ex = (x - segment.x0 - t * dx) / pixel, ey = (y - segment.y0 - t * dy) / pixel;
        const double d2 = ex * ex + ey * ey;
        const size_t at = static_cast<size_t>(py * kSize + px);
        core[at] = std::max(core[at], strength * std::exp(-d2 / (w * w)));
        glow[at] = std::max(glow[at], strength * std::exp(-d2 / (36.0 * segment.width)));
      }
  }
  for (int32_t py = 0; py < kSize; ++py)
    for (int32_t px = 0; px < kSize; ++px) {
      // Out of the clouds at the top.
      const double emerge = Smooth(0.0, 0.1, (py + 0.5) * pixel);
      const auto byte = [&](double v) { return static_cast<uint8_t>(std::clamp(255.0 * v * emerge, 0.0, 255.0)); };
      const size_t at = static_cast<size_t>(py * kSize + px);
      const double c = core[at], g = glow[at];
      out.Set(px, py, byte(c + 0.55 * g), byte(c + 0.65 * g), byte(c + 0.95 * g), byte(c + 0.7 * g));
    }
  return out;
}

Picture ThunderStrip(int32_t look) {
  if (look < 0 || look >= kThunderLookCount) return Picture();
  const ThunderLook& shown = kThunderLooks[look];
  const int32_t rows = (shown.totalFrames + shown.framesWide - 1) / shown.framesWide;
  Picture strip(shown.framesWide * kThunderFrameSize, rows * kThunderFrameSize);
  for (int32_t frame = 0; frame < shown.totalFrames; ++frame) {
    Picture cell = ThunderFrame(look, frame);
    const int32_t x0 = kThunderFrameSize * (frame % shown.framesWide), y0 = kThunderFrameSize * (frame / shown.framesWide);
    for (int32_t y = 0; y < kThunderFrameSize; ++y)
      std::memcpy(strip.At(x0, y0 + y), cell.At(0, y), static_cast<size_t>(kThunderFrameSize) * 4);
  }
  return strip;
}

// Two directions of the sky where thunder flashes (angle and half width, in
// radians).
constexpr float kThunderRanges[][2] = {{0.8f, 0.35f}, {3.6f, 0.5f}};

void AddThunder(TKZTerrainSet* set, const std::string& library) {
  for (const auto& range : kThunderRanges) {
    TERef made;
    auto* item = new TKZThunderRange;
    made.Adopt(item);
    item->skyAngle = range[0];
    item->thunderRange = range[1];
    set->thunderRanges.Add(item);
  }
  const std::string thunder = "[" + std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], kEffectPackNumber)) +
                              "]" + kSoundEventNames[kThunderEventsIndex];
  for (const ThunderLook& look : kThunderLooks) {
    TERef made;
    auto* lightning = new TKZThunderLightning;
    made.Adopt(lightning);
    lightning->texture.SetTargetByName(("[" + library + "]" + look.texture).c_str());
    lightning->sound.settings.SetResourceId(SoundEventListId(kThunderEventsIndex));
    lightning->sound.settings.SetTargetName(thunder.c_str());
    lightning->frameDuration = look.frameDuration;
    lightning->framesWide = look.framesWide;
    lightning->totalFrames = look.totalFrames;
    lightning->fadeDelay = look.fadeDelay;
    lightning->fadeDuration = look.fadeDuration;
    lightning->skyLightingIntensity = look.skyLighting;
    lightning->spawnAtHighIntensity = look.strongOnly;
    set->thunderLightnings.Add(lightning);
  }
}

std::vector<SkyResource> NewSky(std::vector<std::vector<uint16_t>>* indexStore) {
  std::vector<SkyResource> sky = {
      {"SkyHemisphere", NewTexture(HemisphereTexture())},
      {"SkyHorizon", NewTexture(RidgeTexture(256, 64, 0.15, 0.5, kFarHills))},
      {"SkyClouds", NewTexture(CloudsTexture())},
      {"SkyLandscape", NewTexture(RidgeTexture(256, 64, 0.35, 0.45, kNearHills))},
      {"SkyLandmark", NewTexture(LandmarkTexture())},
      {"SkyHemisphereMesh", NewMesh(Hemisphere(), indexStore)},
      {"SkyHorizonMesh", NewMesh(Ring(1.0f, -0.05f, 0.24f, 3.0f), indexStore)},
      {"SkyCloudsMesh", NewMesh(CloudLayer(), indexStore)},
      {"SkyLandscapeMesh", NewMesh(Ring(0.9f, -0.05f, 0.16f, 4.0f), indexStore)},
      {"SkyLandmarkMesh", NewMesh(Upright(0.8f, 0.04f, 0.0f, 0.2f), indexStore)},
      {"LightningPlane", NewMesh(Upright(1.0f, 0.5f, 0.0f, 1.0f), indexStore)},
      {"SkySun", NewTexture(SunTexture())},
      {"SkySunGlare", NewTexture(SunGlareTexture())},
      {"WaterTidalWave", NewTexture(WavesTexture(1, 0.5))},
      {"WaterWaves1", NewTexture(WavesTexture(4, 1.0))},
      {"WaterWaves2", NewTexture(WavesTexture(7, 1.7))},
      {"WaterRipple", NewTexture(RippleTexture())},
      {"SoilCoverPlants", NewTexture(SoilCoverTexture())},
      {"SoilGrassShort", NewMesh(Tuft(5, 0.22f), indexStore)},
      {"SoilGrassTall", NewMesh(Tuft(7, 0.38f), indexStore)},
      {"SoilPebble", NewMesh(Pebble(), indexStore)},
  };
  for (int32_t look = 0; look < kThunderLookCount; ++look)
    sky.push_back({kThunderLooks[look].texture, NewTexture(ThunderStrip(look))});
  return sky;
}

void AddSoilCovers(TKZTerrainSet* set, const std::string& library) {
  set->textures[TKZTerrainSet::kSoilCover].SetTargetByName(("[" + library + "]SoilCoverPlants").c_str());
  // Grass (type 0) and meadow (1) grow both grasses, the meadow denser;
  // gravel (6) pebbles.
  const struct {
    int32_t type;
    uint8_t perSquareMetre, probability;
    std::vector<const char*> meshes;
  } growth[] = {{0, 2, 60, {"SoilGrassShort", "SoilGrassTall"}},
                {1, 4, 70, {"SoilGrassTall", "SoilGrassShort"}},
                {6, 2, 60, {"SoilPebble"}}};
  for (const auto& grown : growth) {
    TKZTerrainType* type = set->GetTerrainType(grown.type);
    if (!type) continue;
    type->soilCoverPerSquareMetre = grown.perSquareMetre;
    type->soilCoverProbability = grown.probability;
    for (size_t n = 0; n < grown.meshes.size(); ++n) {
      TERef made;
      auto* cover = new TKZSoilCover;
      made.Adopt(cover);
      cover->name = grown.meshes[n];
      cover->mesh.SetTargetByName(("[" + library + "]" + grown.meshes[n]).c_str());
      cover->weight = n == 0 ? 2.0f : 1.0f;
      cover->sizeMin = 0.7f;
      cover->sizeMax = 1.2f;
      cover->colorVariation = 0xFFFFFFA0u;
      type->soilCovers.Add(cover);
    }
  }
}

void LinkSky(TKZTerrainSet* set, const std::string& library) {
  const struct {
    TKZTerrainSet::Texture texture;
    TKZTerrainSet::Mesh mesh;
    const char* name;
  } layers[] = {
      {TKZTerrainSet::kFarClouds, TKZTerrainSet::kFarCloudsMesh, "SkyHemisphere"},
      {TKZTerrainSet::kFarLandscape, TKZTerrainSet::kFarLandscapeMesh, "SkyHorizon"},
      {TKZTerrainSet::kNearClouds, TKZTerrainSet::kNearCloudsMesh, "SkyClouds"},
      {TKZTerrainSet::kNearLandscape, TKZTerrainSet::kNearLandscapeMesh, "SkyLandscape"},
      {TKZTerrainSet::kLandmark, TKZTerrainSet::kLandmarkMesh, "SkyLandmark"},
  };
  for (const auto& layer : layers) {
    set->textures[layer.texture].SetTargetByName(("[" + library + "]" + layer.name).c_str());
    set->meshes[layer.mesh].SetTargetByName(("[" + library + "]" + layer.name + "Mesh").c_str());
  }
  set->textures[TKZTerrainSet::kSun].SetTargetByName(("[" + library + "]SkySun").c_str());
  set->textures[TKZTerrainSet::kSunGlare].SetTargetByName(("[" + library + "]SkySunGlare").c_str());
  set->textures[TKZTerrainSet::kTidalWave].SetTargetByName(("[" + library + "]WaterTidalWave").c_str());
  set->textures[TKZTerrainSet::kWaterWaves1].SetTargetByName(("[" + library + "]WaterWaves1").c_str());
  set->textures[TKZTerrainSet::kWaterWaves2].SetTargetByName(("[" + library + "]WaterWaves2").c_str());
  set->textures[TKZTerrainSet::kWaterRipple].SetTargetByName(("[" + library + "]WaterRipple").c_str());
}

}  // namespace sample
