/*
 * Holds the cell data of a walk plane, builds it from mesh vertices and answers height, slide
 * direction and ray queries on it. A field is 8 x 8 cells of 0.5 m, found by column and row. A
 * rebuild reads the linked mesh into plain vertices, makes one field for each group of 64, bounds
 * each with a sphere and then unites the spheres. Field space is mesh space moved by +130 on x and
 * z, so column 32 starts at 128 there and at -2 in the mesh. The sphere of a field must be
 * recomputed when its heights or present cells change, because ray casts skip fields by it.
 */
#include "kz/Grid/KZWalkPlaneResource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "base/Text/EString.h"
#include "kz/Grid/KZHeightGrid.h"
#include "render/Device/REDebugRenderer.h"
#include "render/Device/REVertexFormat.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/REResourceLink.h"

namespace {

constexpr float kKZWalkPlaneResourceInfinity = __builtin_huge_valf();

// Leaves exactly 64 unit directions, one for each cell, so that the list can be indexed by cell.
void FillDirections(TEVectorList2* list) {
  list->SetCount(0);
  for (int32_t i = 0; i < 64; ++i) list->Add(TEVector2{1.0f, 0.0f});
}

// The smallest sphere holding both.
void UniteSpheres(TEVector3* centre, float* radius, const TEVector3& c, float r) {
  const TEVector3 d = {c.x - centre->x, c.y - centre->y, c.z - centre->z};
  const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // One sphere may already hold the other; these two exits also take every case of equal centres,
  // so dist is not zero in the division below.
  if (dist + r <= *radius) return;
  if (dist + *radius <= r) {
    *centre = c;
    *radius = r;
    return;
  }
  // The new diameter spans both far sides. Two spheres of radius 1 that are 4 apart give a radius
  // of 3, and k = (3 - 1) / 4 moves the centre halfway.
  const float grown = (dist + *radius + r) * 0.5f;
  const float k = (grown - *radius) / dist;
  *centre = {centre->x + d.x * k, centre->y + d.y * k, centre->z + d.z * k};
  *radius = grown;
}

}  // namespace

// A cell takes 8 bytes: the height in the first four and the flags in the byte after them. The
// copy avoids reading a float through a byte pointer. The cell must be 0 to 63, as nothing checks
// it here.
float TKZDynamicWalkPlaneField::Height(int32_t cell) const {
  float h;
  std::memcpy(&h, cells + 8 * cell, 4);
  return h;
}

// Writes only the four height bytes, so the cell's flags stay as they were.
void TKZDynamicWalkPlaneField::SetHeight(int32_t cell, float height) { std::memcpy(cells + 8 * cell, &height, 4); }

// Reads and writes the same members in the same order. After a read the cells are either complete
// or all zero, and there are 64 directions whatever the stream held.
void TKZDynamicWalkPlaneField::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeInt(column, 30);
  stream->SerializeInt(row, 31);
  if (stream->HasMode(kStorageModeRead)) {
    // Fetched whole or not at all: two reads over different fillers agree
    // only when the block was there with exactly 512 bytes.
    uint8_t zeros[kCellBytes] = {};
    // Bytes the stream does not fill keep 0x00 in one buffer and 0xFF in the other, so a short
    // block shows up as a difference.
    uint8_t ones[kCellBytes];
    std::memset(ones, 0xFF, sizeof(ones));
    stream->SerializeBytes(zeros, kCellBytes, 32, "fcccc");
    stream->SerializeBytes(ones, kCellBytes, 32, "fcccc");
    if (std::memcmp(zeros, ones, kCellBytes) == 0) {
      std::memcpy(cells, zeros, kCellBytes);
    } else {
      std::memset(cells, 0, kCellBytes);
      DebugPrintf("Walk-plane field (%d, %d): cells missing or not of 512 bytes; no cell present", kDebugWarning,
                  column, row);
    }
  } else {
    stream->SerializeBytes(cells, kCellBytes, 32, "fcccc");
  }
  stream->SerializeVector3(centre, 33);
  stream->SerializeFloat(radius, 34);
  stream->SerializeEmbedded(&directions, this, 35);
  if (!stream->HasMode(kStorageModeRead)) return;
  if (!IsPlaced())
    DebugPrintf("Walk-plane field (%d, %d): outside the plane's 64 x 64 fields; left out", kDebugWarning, column, row);
  // Later code indexes the directions by cell, so another count cannot stay. An empty list is
  // refilled without a warning.
  if (directions.GetCount() != 64) {
    if (directions.GetCount() != 0)
      DebugPrintf("Walk-plane field (%d, %d): %d slide directions; refilled with (1, 0)", kDebugWarning, column, row,
                  directions.GetCount());
    FillDirections(&directions);
  }
}

// Searches from the end, so of two fields with the same column and row the later one is found.
// Null entries are passed over.
TKZDynamicWalkPlaneField* TKZDynamicWalkPlaneFieldList::Find(int32_t column, int32_t row) const {
  for (int32_t i = GetCount(); i-- > 0;) {
    TKZDynamicWalkPlaneField* field = GetField(i);
    if (field && field->column == column && field->row == row) return field;
  }
  return nullptr;
}

// Centres the sphere on the middle of the field's square at half height between the lowest and
// highest present cell, then stretches it to the farthest present cell centre. A full, level field
// gets about 2.47, from 1.75 on both axes.
void ComputeBoundingSphere(TKZDynamicWalkPlaneField* field) {
  float low = kKZWalkPlaneResourceInfinity, high = -kKZWalkPlaneResourceInfinity;
  for (int32_t cell = 0; cell < 64; ++cell) {
    if (!field->IsPresent(cell)) continue;
    low = std::min(low, field->Height(cell));
    high = std::max(high, field->Height(cell));
  }
  // No cell is present. Radius 0 marks this case clearly, because no cell centre lies on the
  // field's middle: even a single present cell gives at least 0.35.
  if (low == kKZWalkPlaneResourceInfinity) {
    field->centre = {2.0f, 0.0f, 2.0f};
    field->radius = 0.0f;
    return;
  }
  field->centre = {static_cast<float>(field->column) * 4.0f + 2.0f, (low + high) * 0.5f,
                   static_cast<float>(field->row) * 4.0f + 2.0f};
  float r2 = 0.0f;
  for (int32_t cell = 0; cell < 64; ++cell) {
    if (!field->IsPresent(cell)) continue;
    const float dx = static_cast<float>(8 * field->column + (cell & 7)) * 0.5f + 0.25f - field->centre.x;
    const float dy = field->Height(cell) - field->centre.y;
    const float dz = static_cast<float>(8 * field->row + (cell >> 3)) * 0.5f + 0.25f - field->centre.z;
    r2 = std::max(r2, dx * dx + dy * dy + dz * dz);
  }
  field->radius = std::sqrt(r2);
}

// Blends the directions of four neighbouring cells and brings the result back to length 1. The
// position is in cells from the field's corner; u = 2.5 lies halfway between cells 2 and 3.
TEVector2 GetSlideDirection(const TKZDynamicWalkPlaneField& field, float u, float v) {
  // The negated tests turn away NaN as well as negative positions.
  if (field.directions.GetCount() < 64 || !(u >= 0.0f) || !(v >= 0.0f)) return {1.0f, 0.0f};
  // Limited as a float first, because converting a very large float to an integer is undefined.
  const int32_t i = std::min(static_cast<int32_t>(std::min(u, 8.0f)), 7);
  const int32_t j = std::min(static_cast<int32_t>(std::min(v, 8.0f)), 7);
  const float fu = u - static_cast<float>(i), fv = v - static_cast<float>(j);
  const TEVector2* d = field.directions.GetItems();
  // At the last row or column the cell stands in for its missing neighbour, so the blend never
  // reads from another field and gives that cell's own direction.
  const auto at = [&](int32_t a, int32_t b) { return d[std::min(a, 7) + 8 * std::min(b, 7)]; };
  const TEVector2 d00 = at(i, j), d10 = at(i + 1, j), d01 = at(i, j + 1), d11 = at(i + 1, j + 1);
  TEVector2 r = {((1 - fu) * d00.x + fu * d10.x) * (1 - fv) + ((1 - fu) * d01.x + fu * d11.x) * fv,
                 ((1 - fu) * d00.y + fu * d10.y) * (1 - fv) + ((1 - fu) * d01.y + fu * d11.y) * fv};
  const float n = std::sqrt(r.x * r.x + r.y * r.y);
  // Opposite directions can cancel out to nearly nothing, which has no direction to normalise.
  if (!(n > 1e-6f)) return {1.0f, 0.0f};
  return {r.x / n, r.y / n};
}

void TKZDynamicWalkPlaneResource::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // Without a link, this member is neither written nor read.
  if (meshLink) stream->SerializeEmbedded(meshLink.Get(), this, 30);
  stream->SerializeEmbedded(&fields, this, 31);
  stream->SerializeVector3(centre, 32);
  stream->SerializeFloat(radius, 33);
}

// Starts from the first field's sphere and widens it with each further one. The result holds all
// of them, but depends on their order and need not be the smallest possible.
void TKZDynamicWalkPlaneResource::ComputeResourceSphere() {
  bool first = true;
  for (int32_t i = 0; i < fields.GetCount(); ++i) {
    const TKZDynamicWalkPlaneField* f = fields.GetField(i);
    if (!f) continue;
    if (first) {
      centre = f->centre;
      radius = f->radius;
      first = false;
    } else {
      UniteSpheres(&centre, &radius, f->centre, f->radius);
    }
  }
}

// The shift picks the field and the low three bits the cell: x = 259, z = 8 is column 32, row 1,
// cell 3. Both also work for -1, which the ray cast asks for at the rim of column 0; that gives
// column -1, cell 7. On -1 the height is untouched.
int32_t TKZDynamicWalkPlaneResource::GetWalkPlaneCellHeight(int32_t x, int32_t z, float* height) const {
  const TKZDynamicWalkPlaneField* f = fields.Find(x >> 3, z >> 3);
  const int32_t cell = (x & 7) + 8 * (z & 7);
  if (!f || !f->IsPresent(cell)) return -1;
  *height = f->Height(cell);
  return 0;
}

int32_t TKZDynamicWalkPlaneResource::GetWalkPlaneSlideDirection(float x, float z, TEVector2* out) const {
  // Keeps the integer conversion within range and turns away NaN.
  if (!(std::fabs(x) < 1.0e6f) || !(std::fabs(z) < 1.0e6f)) return -1;
  const int32_t ix = static_cast<int32_t>(x), iz = static_cast<int32_t>(z);
  // Positions are in cells: x = 13.5 gives 13, so column 1, and the 8 taken off below leaves 5.5
  // within the field.
  const TKZDynamicWalkPlaneField* f = fields.Find(ix >> 3, iz >> 3);
  if (!f) return -1;
  *out = GetSlideDirection(*f, x - static_cast<float>(ix & ~7), z - static_cast<float>(iz & ~7));
  return 0;
}

// Tests the fields near the ray one by one and keeps the nearest hit. The scale only sets how far
// the sphere test reaches; the ray handed on is unscaled, so the caller must check the distance
// against its own limit. The outputs are written only on a hit.
bool TKZDynamicWalkPlaneResource::RayCastWalkPlaneFields(const TEVector3& o, const TEVector3& d, float scale,
                                                         int32_t* x, int32_t* z, float* distance) const {
  float best = kKZWalkPlaneResourceInfinity;
  const TEVector3 e = {d.x * scale, d.y * scale, d.z * scale};
  const float ee = e.x * e.x + e.y * e.y + e.z * e.z;
  for (int32_t i = 0; i < fields.GetCount(); ++i) {
    const TKZDynamicWalkPlaneField* f = fields.GetField(i);
    if (!f) continue;
    // The segment against the field's sphere widened by 0.5 m.
    const TEVector3 w = {f->centre.x - o.x, f->centre.y - o.y, f->centre.z - o.z};
    // A segment of zero length has no direction to project on, so its origin is tested.
    const float t = ee > 0.0f ? std::clamp((w.x * e.x + w.y * e.y + w.z * e.z) / ee, 0.0f, 1.0f) : 0.0f;
    const TEVector3 q = {o.x + e.x * t - f->centre.x, o.y + e.y * t - f->centre.y, o.z + e.z * t - f->centre.z};
    const float r = f->radius + 0.5f;
    if (q.x * q.x + q.y * q.y + q.z * q.z > r * r) continue;
    // The field's 8 x 8 cells sit in the middle of a 10 x 10 grid. The one-cell rim comes from the
    // neighbouring fields, so the surface continues across the seam.
    TKZHeightGrid grid;
    grid.column = f->column;
    grid.row = f->row;
    for (int32_t gi = 0; gi < 10; ++gi)
      for (int32_t gj = 0; gj < 10; ++gj) {
        // A rim cell maps to the nearest cell of the field itself, whose height is used when the
        // neighbour has no present cell there.
        const int32_t ii = std::clamp(gi, 1, 8) - 1, jj = std::clamp(gj, 1, 8) - 1;
        float h = f->Height(jj + 8 * ii);
        if (gi > 0 && gi < 9 && gj > 0 && gj < 9) {
          grid.blocked[gi * 10 + gj] = f->IsPresent(jj + 8 * ii) ? 0 : 1;
        } else {
          float nh;
          // For column 5, gj = 0 asks for x = 39, which is cell column 7 of field column 4.
          if (GetWalkPlaneCellHeight(8 * f->column - 1 + gj, 8 * f->row - 1 + gi, &nh) == 0) h = nh;
        }
        grid.heights[gi * 10 + gj] = h;
      }
    TKZGridRay ray{o, d, &grid};
    // Starts at the best distance so far, so a later field has to be nearer to replace the hit.
    TKZGridRayHit hit{best};
    if (!GridRayTest(ray, &hit) || !(hit.distance < best)) continue;
    best = hit.distance;
    *x = hit.column + 8 * f->column - 1;
    *z = hit.row + 8 * f->row - 1;
  }
  if (best == kKZWalkPlaneResourceInfinity) return false;
  *distance = best;
  return true;
}

// --- Building from a mesh ------------------------------------------------------------

namespace {

// To the nearest integer, halves away from zero.
int32_t RoundAway(float v) { return static_cast<int32_t>(v < 0.0f ? std::ceil(v - 0.5f) : std::floor(v + 0.5f)); }

bool HasRedOrBlue(const TKZWalkPlaneVertex& v) { return v.red != 0 || v.blue != 0; }

// Green plays no part. Full red with full blue has to be tested first, or the blue test would turn
// its 0x01 into 0x00. A vertex with neither red nor blue gets both bits.
uint8_t FlagsOfColour(const TKZWalkPlaneVertex& v) {
  if (v.red == 255 && v.blue == 255) return 0x01;
  if (v.blue != 0) return 0x00;
  return v.red == 0 ? 0x03 : 0x01;
}

}  // namespace

// Uses the group only to find out which field it covers, then collects that field's vertices from
// the whole mesh. The output is set only on success; any failure gives -1.
int32_t BuildFieldFromMesh(int32_t group, const TKZWalkPlaneVertex* vertices, int32_t count, TERef& out,
                           TEString* message) {
  // Checks that the whole group lies within the array: with 128 vertices, groups 0 and 1 pass.
  if (!vertices || group < 0 || count < 64 || group > (count - 64) / 64) return -1;
  const TKZWalkPlaneVertex* own = vertices + 64 * group;
  float sx = 0.0f, sz = 0.0f;
  for (int32_t i = 0; i < 64; ++i) {
    sx += own[i].position.x;
    sz += own[i].position.z;
  }
  const float ax = sx / 64.0f, az = sz / 64.0f;
  // Must come before the rounding, which converts to integers; NaN fails here too.
  if (!(std::fabs(ax) < 1.0e6f && std::fabs(az) < 1.0e6f)) return -1;
  // The mean position picks the field: a mean of 0 gives column 32, which spans -2 to 2 in the
  // mesh.
  const int32_t column = RoundAway((ax + 2.0f) * 0.25f - 0.5f) + 32;
  const int32_t row = RoundAway((az + 2.0f) * 0.25f - 0.5f) + 32;
  const float x0 = static_cast<float>((column - 32) * 4 - 2);
  const float z0 = static_cast<float>((row - 32) * 4 - 2);

  std::vector<const TKZWalkPlaneVertex*> found;
  // The second pass allows slightly more height and runs only when the first found fewer than 64.
  // The list is cleared each time, or vertices would count twice.
  for (float reach : {9999.0f, 9999.1f}) {
    found.clear();
    for (int32_t i = 0; i < count; ++i) {
      const TEVector3& p = vertices[i].position;
      if (p.x >= x0 && p.x <= x0 + 4.0f && p.z >= z0 && p.z <= z0 + 4.0f && p.y >= -reach && p.y <= reach)
        found.push_back(&vertices[i]);
    }
    if (found.size() >= 64) break;
  }
  // More than 64 fails as well, for example when a second layer of vertices lies above the same
  // square.
  if (found.size() != 64) {
    if (message) {
      char text[160];
      std::snprintf(text, sizeof(text), " Box:%.3g,%.3g,%.3g to %.3g,%.3g,%.3g Vertices Found: %d", x0, -9999.1f, z0,
                    x0 + 4.0f, 9999.1f, z0 + 4.0f, static_cast<int32_t>(found.size()));
      message->Append(TEString(text));
    }
    return -1;
  }
  TERef ref;
  ref.Adopt(new TKZDynamicWalkPlaneField);
  auto* field = ref.As<TKZDynamicWalkPlaneField>();
  field->column = column;
  field->row = row;
  FillDirections(&field->directions);
  const TKZWalkPlaneVertex* nearest[64];
  for (int32_t cell = 0; cell < 64; ++cell) {
    const float cx = x0 + 0.25f + 0.5f * static_cast<float>(cell & 7);
    const float cz = z0 + 0.25f + 0.5f * static_cast<float>(cell >> 3);
    const TKZWalkPlaneVertex* best = nullptr;
    float bestD = kKZWalkPlaneResourceInfinity;
    // Takes the vertex nearest to the cell's centre seen from above, whatever the vertices' order
    // in the mesh. On a tie the earlier one stays.
    for (const TKZWalkPlaneVertex* v : found) {
      const float dx = v->position.x - cx, dz = v->position.z - cz;
      if (dx * dx + dz * dz < bestD) {
        bestD = dx * dx + dz * dz;
        best = v;
      }
    }
    const float ox = best->position.x - x0, oz = best->position.z - z0;
    if (ox < -0.1f || ox >= 4.1f || oz < -0.1f || oz >= 4.1f) return -1;
    nearest[cell] = best;
    field->SetHeight(cell, best->position.y);
    field->cells[8 * cell + 4] = FlagsOfColour(*best);
    // The slide direction is the horizontal part of the vertex's second vector at length 1: (3, 1,
    // 4) gives (0.6, 0.8). With no horizontal part it falls back to (1, 0).
    const float n = std::sqrt(best->second.x * best->second.x + best->second.z * best->second.z);
    field->directions.GetItems()[cell] = n > 0.0f ? TEVector2{best->second.x / n, best->second.z / n}
                                                  : TEVector2{1.0f, 0.0f};
  }
  // Coloured cells take the direction of the first plain neighbour, in the
  // order -x, -z, +x, +z.
  TEVector2 first[64];
  for (int32_t cell = 0; cell < 64; ++cell) first[cell] = field->directions.GetItems()[cell];
  for (int32_t cell = 0; cell < 64; ++cell) {
    if (!HasRedOrBlue(*nearest[cell])) continue;
    const int32_t i = cell & 7, j = cell >> 3;
    const int32_t around[4][2] = {{i - 1, j}, {i, j - 1}, {i + 1, j}, {i, j + 1}};
    for (const auto& n : around) {
      // Needed at the edges: for cell 7 the +x neighbour would otherwise be cell 8, at the start
      // of the next row.
      if (n[0] < 0 || n[0] > 7 || n[1] < 0 || n[1] > 7) continue;
      const int32_t other = n[0] + 8 * n[1];
      // Directions are taken only from plain cells and written only to coloured ones, so they
      // spread by one cell at most. A coloured cell with no plain neighbour keeps its own.
      if (HasRedOrBlue(*nearest[other])) continue;
      field->directions.GetItems()[cell] = first[other];
      break;
    }
  }
  ComputeBoundingSphere(field);
  out = ref;
  return 0;
}

// Replaces all fields, one group of 64 at a time. A group that fails ends the loop with -1, but
// the fields built before it stay and are bounded.
int32_t TKZDynamicWalkPlaneResource::RebuildFieldsFromVertices(const TKZWalkPlaneVertex* vertices, int32_t count,
                                                               TEString* message) {
  fields.SetCount(0);
  int32_t result = 0;
  // Of 200 vertices, three groups are built; the 8 left over form no group but still count when a
  // field collects its vertices.
  for (int32_t group = 0; vertices && group < count / 64; ++group) {
    TERef built;
    if (BuildFieldFromMesh(group, vertices, count, built, message) < 0) {
      result = -1;
      break;
    }
    auto* field = built.As<TKZDynamicWalkPlaneField>();
    // A field with radius 0 has no present cell and is dropped. Two groups may also lead to the
    // same column and row, in which case the first is kept.
    if (field->radius > 0.0f && !fields.Find(field->column, field->row)) fields.Add(field);
  }
  ComputeResourceSphere();
  return result;
}

namespace {

// Holds a use of a resource's data for a scope.
class TResourceUse {
 public:
  explicit TResourceUse(TEResource* resource) : resource_(resource) { resource_->AddUse(); }
  ~TResourceUse() { resource_->ReleaseUse(); }
  // Not copyable, since a copy would release the same use a second time.
  TResourceUse(const TResourceUse&) = delete;
  TResourceUse& operator=(const TResourceUse&) = delete;

 private:
  TEResource* resource_;
};

TEVector3 ReadVector(const uint8_t* at) {
  TEVector3 v;
  // Copied bytewise because a vertex element may lie at an address not aligned for floats.
  std::memcpy(&v, at, sizeof(v));
  return v;
}

}  // namespace

// Clears the fields first, so a missing link or a target other than a mesh leaves the plane empty
// and still returns 0.
int32_t TKZDynamicWalkPlaneResource::RebuildFields(TEString* message) {
  fields.SetCount(0);
  auto* link = meshLink && meshLink->IsKindOf(TREMeshLink::kClassId) ? meshLink.As<TREMeshLink>() : nullptr;
  TEResource* target = link ? link->GetResource() : nullptr;
  if (!target || !target->IsKindOf(TREMeshResource::kClassId)) return 0;
  auto* mesh = static_cast<TREMeshResource*>(target);
  // Taken before the vertex data is read and held until the method returns.
  TResourceUse use(mesh);
  const TREVertexList& list = mesh->vertices;
  const TREVertexFormat& format = list.GetFormat();
  const int32_t stride = list.GetStride();
  const int32_t position = format.OffsetOf(kElementPosition);
  const int32_t colour = format.OffsetOf(kElementColor);
  // The normal element ends up in `second`, from which the slide directions are made.
  const int32_t second = format.OffsetOf(kElementNormal);
  const uint8_t* data = list.GetData();
  // Missing data or a zero stride gives an empty list, so the loop and the rebuild have nothing to
  // do.
  std::vector<TKZWalkPlaneVertex> vertices(static_cast<size_t>(data && stride > 0 ? list.GetCount() : 0));
  for (size_t i = 0; i < vertices.size(); ++i) {
    const uint8_t* v = data + i * static_cast<size_t>(stride);
    TKZWalkPlaneVertex& out = vertices[i];
    if (position >= 0) out.position = ReadVector(v + position);
    if (colour >= 0) {
      // The colour bytes lie in the order blue, green, red.
      out.blue = v[colour];
      out.green = v[colour + 1];
      out.red = v[colour + 2];
    }
    if (second >= 0) out.second = ReadVector(v + second);
  }
  return RebuildFieldsFromVertices(vertices.data(), static_cast<int32_t>(vertices.size()), message);
}

// Draws in mesh space, hence the 130 taken off x and z, and carries each point through the
// placement.
void TKZDynamicWalkPlaneResource::RenderDebug(const TEMatrix4x4& placement, TREDebugRenderer* renderer) const {
  if (!renderer) return;
  for (int32_t i = 0; i < fields.GetCount(); ++i) {
    const TKZDynamicWalkPlaneField* f = fields.GetField(i);
    if (!f || f->directions.GetCount() != 64) continue;
    for (int32_t cell = 0; cell < 64; ++cell) {
      // Only cells with both low bits are drawn; in a field built from a mesh those are the ones
      // without red or blue.
      if ((f->Flags(cell) & 0x03) != 0x03) continue;
      const TEVector2 d = f->directions.GetItems()[cell];
      const TEVector3 local = {static_cast<float>(8 * f->column + (cell & 7)) * 0.5f + 0.25f - 130.0f, f->Height(cell),
                               static_cast<float>(8 * f->row + (cell >> 3)) * 0.5f + 0.25f - 130.0f};
      const TEVector3 tip = {local.x + 0.25f * d.x, local.y, local.z + 0.25f * d.y};
      TEVector3 from, to;
      TransformPoint(placement, local, &from);
      TransformPoint(placement, tip, &to);
      renderer->DrawLine(from, to, 0x00FFFFu, 0);
    }
  }
  // The bounding sphere in green as three great circles.
  if (radius <= 0.0f) return;
  constexpr int32_t kSegments = 24;
  const TEVector3 c = {centre.x - 130.0f, centre.y, centre.z - 130.0f};
  for (int32_t plane = 0; plane < 3; ++plane) {
    TEVector3 previous{};
    // Runs to kSegments inclusive: 25 points make 24 lines, and the last point closes the circle.
    for (int32_t i = 0; i <= kSegments; ++i) {
      const float angle = 6.2831853f * static_cast<float>(i) / kSegments;
      const float u = radius * std::cos(angle), v = radius * std::sin(angle);
      const TEVector3 local = plane == 0   ? TEVector3{c.x + u, c.y + v, c.z}
                              : plane == 1 ? TEVector3{c.x, c.y + u, c.z + v}
                                           : TEVector3{c.x + u, c.y, c.z + v};
      TEVector3 point;
      TransformPoint(placement, local, &point);
      if (i > 0) renderer->DrawLine(previous, point, 0x00FF00u, 0);
      previous = point;
    }
  }
}

void TKZDynamicWalkPlaneResource::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  // The editor code of model and mesh links.
  constexpr uint32_t kPropertyTypeMeshLink = 0x410801;
  TEPropertyAnswer answer(request, value);
  // The link is offered as a property only when there is one.
  if (meshLink) answer.Member("Walk Planes", "", kPropertyTypeMeshLink, meshLink.Get());
}

void TKZDynamicWalkPlaneResource::Notify(TENotifyMessage* message) {
  if (!message) return;
  // Only messages sent by this resource's own link lead to a rebuild. No text is collected here,
  // so a failed rebuild leaves no message.
  if ((message->code == 0x10001 || message->code == 0x20001) && message->sender && message->sender == meshLink.Get())
    RebuildFields(nullptr);
}
