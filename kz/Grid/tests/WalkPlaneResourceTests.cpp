// The walk-plane resource: its fields' archive with the refusals of damaged
// data, bounding spheres, slide directions, and the plane taking its fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Storage/EDataBuffer.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Grid/KZWalkPlaneResource.h"
#include "base/Text/EString.h"
#include "render/Device/REDebugRenderer.h"
#include "render/Device/REVertexFormat.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/REResourceLink.h"
#include "render/Resources/REResourceManager.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

template <class Fn>
std::vector<uint8_t> Write(Fn fill) {
  // The bytes are copied after the inner block has destroyed the writer, so anything it does at
  // its end is already in the stream.
  TEMemoryStream out;
  {
    TEWriteStorageStream writer(&out);
    fill(writer);
  }
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetSize());
}

// Returns nothing about success, so callers judge a refused or shortened archive by the state the
// object is left in.
void ReadInto(TEObject& object, const std::vector<uint8_t>& bytes) {
  TEDataReadStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
  TEReadStorageStream reader(&in);
  object.Serialize(&reader);
}

// A cell takes 8 bytes: a float height, then the flags at byte 4, so the flags of cell 9 sit at
// byte 76. Bit 0x01 marks a cell present; 0x03 marks it present and open.
void SetCell(TKZDynamicWalkPlaneField* f, int32_t cell, float height, uint8_t flags) {
  f->SetHeight(cell, height);
  f->cells[8 * cell + 4] = flags;
}

// A field as damaged data might carry it: a cells block of another length
// and a direction list of five.
class DamagedField : public TEObject {
  TE_CLASS_INFO(DamagedField, TEObject, 0x7FA201)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    TEObject::SerializeFields(stream);
    // The ids 30, 31, 32 and 35 are those of the real field, so its reader finds these values
    // where it looks for its own. The sphere, ids 33 and 34, is left out.
    stream->SerializeInt(column, 30);
    stream->SerializeInt(row, 31);
    // A whole block is 64 cells of 8 bytes, 512 in all; this one has 100.
    stream->SerializeBytes(bytes, 100, 32, "c");
    stream->SerializeEmbedded(&directions, this, 35);
  }
  int32_t column = 70;
  int32_t row = 3;
  uint8_t bytes[100];
  TEVectorList2 directions;
};

TEST(WalkPlaneResource, FieldsRoundTripAndDamagedFieldsAreRefused) {
  TKZDynamicWalkPlaneField field;
  field.column = 32;
  field.row = 31;
  SetCell(&field, 0, 1.5f, 0x03);
  SetCell(&field, 9, -2.0f, 0x01);
  ComputeBoundingSphere(&field);
  // The directions are (0, 1) because a reader fills a missing list with (1, 0). A refilled list
  // could then not pass for one that was read.
  for (int32_t i = 0; i < 64; ++i) field.directions.Add(TEVector2{0.0f, 1.0f});
  const auto bytes = Write([&](TEStorageStream& s) { field.Serialize(&s); });
  TKZDynamicWalkPlaneField back;
  ReadInto(back, bytes);
  EXPECT_EQ(32, back.column);
  EXPECT_EQ(31, back.row);
  EXPECT_EQ(0, std::memcmp(field.cells, back.cells, sizeof(field.cells)));
  EXPECT_FLOAT_EQ(field.radius, back.radius);
  EXPECT_FLOAT_EQ(field.centre.y, back.centre.y);
  ASSERT_EQ(64, back.directions.GetCount());
  EXPECT_EQ(1.0f, back.directions.GetItems()[5].y);

  // Without directions: 64 x (1, 0).
  TKZDynamicWalkPlaneField bare;
  // The direction list stays empty on the writing side; the 64 entries expected below are made
  // while reading.
  bare.column = bare.row = 1;
  TKZDynamicWalkPlaneField bareBack;
  ReadInto(bareBack, Write([&](TEStorageStream& s) { bare.Serialize(&s); }));
  ASSERT_EQ(64, bareBack.directions.GetCount());
  EXPECT_EQ(1.0f, bareBack.directions.GetItems()[63].x);

  DamagedField damaged;
  // With every byte 0x01, a reader that took the 100 bytes would show cells 0 to 11 as present,
  // the flags of cell 11 being at byte 92. The loop below would catch that.
  std::memset(damaged.bytes, 0x01, sizeof(damaged.bytes));
  for (int32_t i = 0; i < 5; ++i) damaged.directions.Add(TEVector2{0.0f, 1.0f});
  TKZDynamicWalkPlaneField refused;
  // Cell 4 is present beforehand, so the test also shows that a refused block clears the old cells
  // instead of leaving them.
  SetCell(&refused, 4, 1.0f, 0x03);  // whatever it held before
  ReadInto(refused, Write([&](TEStorageStream& s) { damaged.Serialize(&s); }));
  for (int32_t cell = 0; cell < 64; ++cell) EXPECT_FALSE(refused.IsPresent(cell)) << cell;
  EXPECT_FALSE(refused.IsPlaced()) << "column 70";
  ASSERT_EQ(64, refused.directions.GetCount());
  EXPECT_EQ(1.0f, refused.directions.GetItems()[2].x);

  // Truncated archives leave a field with no direction list or a whole one.
  for (size_t cut = 0; cut < bytes.size(); cut += 37) {
    TKZDynamicWalkPlaneField part;
    ReadInto(part, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    const int32_t n = part.directions.GetCount();
    EXPECT_TRUE(n == 0 || n == 64) << cut;
  }
}

// The stored form laid out by hand from the field table: a resource without
// a mesh link holding one field (32, 33).
testsupport::ArchiveChunk StoredResource() {
  using testsupport::ArchiveChunk;
  using testsupport::ByteFixture;
  ByteFixture cells;
  // Height follows the cell number, so cell 10 must read 2.5 and a shifted block would show. Cell
  // 9 alone has 0x01, present but not open. Float, flag byte and three zeros make up the 8 bytes
  // of a cell.
  for (int32_t cell = 0; cell < 64; ++cell)
    cells.F32(0.25f * static_cast<float>(cell)).U8(cell == 9 ? 0x01 : 0x03).Zeros(3);
  ByteFixture directions;
  // Cell 5 alone points along z, which makes a wrong index or swapped x and z visible.
  for (int32_t cell = 0; cell < 64; ++cell) directions.F32(cell == 5 ? 0.0f : 1.0f).F32(cell == 5 ? 1.0f : 0.0f);
  ArchiveChunk field;
  // The centre follows from the cells: column 32 spans 128 to 132 and row 33 spans 132 to 136,
  // giving 130 and 134, and heights 0 to 15.75 give 7.875. The radius 9.5 is larger than the 8.25
  // or so those cells would need, so reading 9.5 back shows the stored value was kept.
  field.Int(30, 32)
      .Int(31, 33)
      .Raw(32, cells)
      .Vec3(33, 130.0f, 7.875f, 134.0f)
      .Float(34, 9.5f)
      .Chunk(35, ArchiveChunk().Int(22, 64).Raw(23, directions));
  ArchiveChunk resource;
  // The list item carries its class id, from which the reader creates the field. Tests that read
  // this archive therefore register the class first.
  resource.Chunk(31, ArchiveChunk().Chunk(1, ArchiveChunk().Object(0, TKZDynamicWalkPlaneField::kClassId, field)))
      .Vec3(32, 130.0f, 7.875f, 134.0f)
      .Float(33, 9.5f);
  return resource;
}

TEST(WalkPlaneResource, StoredFormFollowsTheFieldTable) {
  RegisterObjectClass<TKZDynamicWalkPlaneField>();
  const std::vector<uint8_t> stored = StoredResource().Bytes();
  TKZDynamicWalkPlaneResource resource;
  ASSERT_TRUE(testsupport::ReadArchive(resource, stored));
  ASSERT_EQ(1, resource.fields.GetCount());
  const TKZDynamicWalkPlaneField* field = resource.fields.GetField(0);
  EXPECT_EQ(32, field->column);
  EXPECT_EQ(33, field->row);
  EXPECT_EQ(2.5f, field->Height(10));
  EXPECT_TRUE(field->IsPresent(9));
  EXPECT_EQ(0x01, field->Flags(9));
  EXPECT_EQ(0x03, field->Flags(10));
  EXPECT_EQ(7.875f, field->centre.y);
  EXPECT_EQ(9.5f, field->radius);
  ASSERT_EQ(64, field->directions.GetCount());
  EXPECT_EQ(1.0f, field->directions.GetItems()[5].y);
  EXPECT_EQ(134.0f, resource.centre.z);
  EXPECT_EQ(9.5f, resource.radius);
  // Comparing whole archives also catches a field that is added, dropped or written in another
  // order, which the value checks above would not see.
  EXPECT_EQ(stored, testsupport::WriteArchive(resource)) << "written back byte for byte";
  // The read's result is ignored because a cut may fall anywhere. What must hold is that a field
  // which reached the list has its 64 directions; unlike a field read on its own, it may not be
  // left with none.
  for (size_t cut = 0; cut < stored.size(); cut += 7) {
    TKZDynamicWalkPlaneResource part;
    testsupport::ReadArchive(part, stored.data(), cut);
    for (int32_t i = 0; i < part.fields.GetCount(); ++i)
      EXPECT_EQ(64, part.fields.GetField(i)->directions.GetCount()) << "refilled when cut short";
  }
}

TEST(WalkPlaneResource, DebugViewDrawsOpenCellsAlongTheirSlideDirections) {
  RegisterObjectClass<TKZDynamicWalkPlaneField>();
  TKZDynamicWalkPlaneResource resource;
  ASSERT_TRUE(testsupport::ReadArchive(resource, StoredResource().Bytes()));
  struct Lines : TREDebugRenderer {
    HRESULT DrawLine(const TEVector3& a, const TEVector3& b, uint32_t colour, uint8_t) override {
      // The colour tells the two kinds of line apart. For the sphere just the start points are
      // kept, one per segment.
      if (colour == 0x00FF00u) {
        sphere.push_back(a);
        return 0;
      }
      from.push_back(a);
      to.push_back(b);
      EXPECT_EQ(0x00FFFFu, colour);
      return 0;
    }
    std::vector<TEVector3> from, to, sphere;
  } lines;
  TEMatrix4x4 placement;
  MatrixFromTranslation(&placement, {10.0f, 0.0f, 0.0f});
  resource.RenderDebug(placement, &lines);
  // Lines come in cell order, so up to cell 8 the index of a line is its cell number; from there
  // on the skipped cell 9 moves them down by one.
  ASSERT_EQ(63u, lines.from.size()) << "cell 9 is present but not open";
  // Cell 5 of field (32, 33): node (261, 264), its direction (0, 1).
  EXPECT_FLOAT_EQ(10.75f, lines.from[5].x);
  // Row 33 begins at 132 and the first cell centre lies 0.25 further, so z is 132.25 - 130 = 2.25.
  // In x it is 128 + 2.75 - 130 + 10 = 10.75. The height 5 x 0.25 = 1.25 is not shifted.
  EXPECT_FLOAT_EQ(2.25f, lines.from[5].z);
  EXPECT_FLOAT_EQ(1.25f, lines.from[5].y);
  EXPECT_FLOAT_EQ(10.75f, lines.to[5].x);
  EXPECT_FLOAT_EQ(2.5f, lines.to[5].z);
  EXPECT_FLOAT_EQ(8.5f, lines.to[0].x) << "(1, 0): 0.25 m along x from 8.25";
  // The sphere: three circles whose points lie at its radius from its centre
  // less (130, 0, 130), through the placement.
  ASSERT_GT(resource.radius, 0.0f);
  // Three circles of 24 segments give 72 start points.
  ASSERT_EQ(72u, lines.sphere.size());
  // With the stored centre (130, 7.875, 134) this is (10, 7.875, 4): x and z move to the plane's
  // middle, the height stays.
  const TEVector3 c = {resource.centre.x - 130.0f + 10.0f, resource.centre.y, resource.centre.z - 130.0f};
  for (const TEVector3& p : lines.sphere) {
    const float d = std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) + (p.z - c.z) * (p.z - c.z));
    EXPECT_NEAR(resource.radius, d, 1e-3f);
  }
}

TEST(WalkPlaneResource, SpheresAndSlideDirections) {
  TKZDynamicWalkPlaneField field;
  field.column = 32;
  field.row = 32;
  ComputeBoundingSphere(&field);
  EXPECT_EQ(0.0f, field.radius) << "no present cell";
  // Without cells the centre x is 2, half of a 4 m square, and not the 130 that present cells in
  // column 32 give.
  EXPECT_EQ(2.0f, field.centre.x);
  SetCell(&field, 0, 0.0f, 0x01);   // (128.25, 0, 128.25)
  SetCell(&field, 63, 2.0f, 0x01);  // (131.75, 2, 131.75)
  // The two cells are opposite corners of the square. The centre is the middle of their box, and
  // the radius reaches a corner: sqrt(1.75² + 1² + 1.75²), about 2.67.
  ComputeBoundingSphere(&field);
  EXPECT_FLOAT_EQ(130.0f, field.centre.x);
  EXPECT_FLOAT_EQ(1.0f, field.centre.y);
  EXPECT_NEAR(std::sqrt(1.75f * 1.75f * 2.0f + 1.0f), field.radius, 1e-5f);

  // Even cells point along +x and odd ones along -x, so neighbours in a row are opposites and a
  // blend halfway between them is zero.
  for (int32_t i = 0; i < 64; ++i) field.directions.Add(TEVector2{(i & 1) ? -1.0f : 1.0f, 0.0f});
  const TEVector2 cancel = GetSlideDirection(field, 0.5f, 0.0f);  // half of +x, half of -x
  EXPECT_EQ(1.0f, cancel.x) << "cancelling directions give (1, 0)";
  EXPECT_EQ(0.0f, cancel.y);
  // Positions count in cells from the field's corner. (1, 3) is exactly cell 3 x 8 + 1 = 25, an
  // odd one, so no neighbour is mixed in.
  const TEVector2 pure = GetSlideDirection(field, 1.0f, 3.0f);
  EXPECT_EQ(-1.0f, pure.x);
  EXPECT_EQ(-1.0f, GetSlideDirection(field, 8.0f, 8.0f).x) << "clamped to cell 7";

  TKZDynamicWalkPlaneResource resource;
  TERef held;
  held.Adopt(new TKZDynamicWalkPlaneField);
  auto* f = held.As<TKZDynamicWalkPlaneField>();
  f->column = 32;
  f->row = 32;
  for (int32_t i = 0; i < 64; ++i) f->directions.Add(TEVector2{0.0f, 1.0f});
  SetCell(f, 9, 0.5f, 0x03);
  ComputeBoundingSphere(f);
  resource.fields.Add(f);
  resource.ComputeResourceSphere();
  EXPECT_FLOAT_EQ(f->radius, resource.radius);
  TEVector2 d;
  // The resource takes plane-wide cell units: column 32 begins at 32 x 8 = 256, so (260.5, 257.5)
  // is (4.5, 1.5) within the field. (10, 10) falls in column 1, row 1, where there is no field.
  ASSERT_EQ(0, resource.GetWalkPlaneSlideDirection(260.5f, 257.5f, &d));
  EXPECT_EQ(1.0f, d.y);
  EXPECT_EQ(-1, resource.GetWalkPlaneSlideDirection(10.0f, 10.0f, &d)) << "no field there";
  float h;
  // Node (257, 257) is column 1, row 1 of the field, which is cell 9, the one set above. Node
  // (256, 256) is cell 0, which was never set.
  EXPECT_EQ(0, resource.GetWalkPlaneCellHeight(257, 257, &h));
  EXPECT_EQ(0.5f, h);
  EXPECT_EQ(-1, resource.GetWalkPlaneCellHeight(256, 256, &h)) << "absent cell";
}

TEST(WalkPlaneResource, ThePlaneTakesTheResourcesFields) {
  TERef ref;
  ref.Adopt(new TKZDynamicWalkPlaneResource);
  auto* resource = ref.As<TKZDynamicWalkPlaneResource>();
  for (int32_t k = 0; k < 3; ++k) {
    TERef held;
    held.Adopt(new TKZDynamicWalkPlaneField);
    auto* f = held.As<TKZDynamicWalkPlaneField>();
    f->column = k == 2 ? 64 : 32;  // the third lies outside the plane
    f->row = 32;
    // Heights 1, 2 and 3 and the differing flags show which field the plane took: height 1 with
    // flags 0x03 can come from the first one alone.
    SetCell(f, 0, static_cast<float>(k + 1), k == 0 ? 0x03 : 0x07);
    resource->fields.Add(f);
  }
  TKZDynamicWalkPlane plane;
  plane.SetPlacement({10.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
  plane.SetResource(resource);
  EXPECT_EQ(1, plane.GetFieldCount()) << "the first of two on one square stays; one outside is left out";
  float h = 0.0f;
  ASSERT_TRUE(plane.GetNodeLocalHeight(256, 256, &h));
  EXPECT_EQ(1.0f, h);
  int32_t column, row;
  uint8_t cells[512];
  plane.GetFieldCells(0, &column, &row, cells);
  EXPECT_EQ(0x03, cells[4]);
}

// The 64 vertices of a field's square (column and row from 32), one at each
// cell centre, green, height h.
std::vector<TKZWalkPlaneVertex> Group(int32_t column, int32_t row, float h) {
  std::vector<TKZWalkPlaneVertex> group(64);
  for (int32_t cell = 0; cell < 64; ++cell) {
    TKZWalkPlaneVertex& v = group[static_cast<size_t>(cell)];
    // Mesh coordinates have the plane's middle, 130, at 0. Column 32 thus spans -2 to 2 with its
    // first cell centre at -1.75, and column 33 spans 2 to 6.
    v.position = {static_cast<float>((column - 32) * 4 - 2) + 0.25f + 0.5f * static_cast<float>(cell & 7), h,
                  static_cast<float>((row - 32) * 4 - 2) + 0.25f + 0.5f * static_cast<float>(cell >> 3)};
    v.green = 255;
  }
  return group;
}

TEST(WalkPlaneMesh, GroupsBecomeFieldsByTheirMeanAndColours) {
  TERef out;
  auto centre = Group(32, 32, 1.0f);
  ASSERT_EQ(0, BuildFieldFromMesh(0, centre.data(), 64, out, nullptr));
  EXPECT_EQ(32, out.As<TKZDynamicWalkPlaneField>()->column) << "mean x = 0";
  EXPECT_EQ(32, out.As<TKZDynamicWalkPlaneField>()->row);
  // A mean x of exactly 2 lies between two columns: halves go away from zero.
  std::vector<TKZWalkPlaneVertex> edge = Group(32, 32, 1.0f);
  // 2 / 4 = 0.5 rounds to 1, giving column 32 + 1 = 33; rounding halves to even would give 32. The
  // vertices then lie on the lower edge of that column's box, 2 to 6, and still count as inside.
  for (TKZWalkPlaneVertex& v : edge) v.position.x = 2.0f;
  ASSERT_EQ(0, BuildFieldFromMesh(0, edge.data(), 64, out, nullptr));
  EXPECT_EQ(33, out.As<TKZDynamicWalkPlaneField>()->column);

  // Magenta and red make a cell present but closed, green and black make it present and open. Blue
  // alone leaves it absent, and so does (10, 0, 5): a nearly black colour is not taken as black.
  struct Colour {
    uint8_t r, g, b;
    uint8_t flags;
  } colours[] = {{255, 0, 255, 0x01}, {255, 0, 0, 0x01}, {0, 255, 0, 0x03},
                 {0, 0, 0, 0x03},     {0, 0, 255, 0x00}, {10, 0, 5, 0x00}};
  for (const Colour& c : colours) {
    auto g = Group(32, 32, 1.0f);
    g[9].red = c.r;
    g[9].green = c.g;
    g[9].blue = c.b;
    ASSERT_EQ(0, BuildFieldFromMesh(0, g.data(), 64, out, nullptr));
    EXPECT_EQ(c.flags, out.As<TKZDynamicWalkPlaneField>()->Flags(9)) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }

  // A red cell takes its -x plain neighbour's direction, though +x is plain too.
  auto slide = Group(32, 32, 1.0f);
  // The length 2 must drop out: the direction is the vector's x and z, normalised, here (0, 1).
  slide[0].second = {0.0f, 0.0f, 2.0f};
  slide[1].red = 255;
  // The red cell has a usable vector of its own, which would give (1, 0). Expecting (0, 1) shows
  // that it is passed over for the neighbour's.
  slide[1].second = {5.0f, 0.0f, 0.0f};
  slide[2].second = {0.0f, 0.0f, -1.0f};
  ASSERT_EQ(0, BuildFieldFromMesh(0, slide.data(), 64, out, nullptr));
  const TEVector2 d = out.As<TKZDynamicWalkPlaneField>()->directions.GetItems()[1];
  EXPECT_EQ(0.0f, d.x);
  EXPECT_EQ(1.0f, d.y);
  EXPECT_EQ(1.0f, out.As<TKZDynamicWalkPlaneField>()->directions.GetItems()[5].x) << "no second vector: (1, 0)";
}

TEST(WalkPlaneMesh, RebuildKeepsTheFirstFieldOfASquareAndStopsAtABadGroup) {
  std::vector<TKZWalkPlaneVertex> mesh = Group(32, 32, 1.0f);
  const auto again = Group(32, 32, 3.0f);
  // The second group's square holds the first's vertices too: 128, not 64.
  mesh.insert(mesh.end(), again.begin(), again.end());
  TKZDynamicWalkPlaneResource resource;
  TEString message;
  EXPECT_EQ(-1, resource.RebuildFieldsFromVertices(mesh.data(), 128, &message));
  // No field at all means the first group already fails, since heights 1 and 3 both fall within
  // its height range.
  EXPECT_EQ(0, resource.fields.GetCount());
  EXPECT_NE(nullptr, std::strstr(message.CStr(), "Vertices Found: 128"));
  // Lifted just past the first gathering's height range, the second group
  // gathers the first group's vertices: two fields on one square, the first
  // one stays.
  mesh = Group(32, 32, 1.0f);
  const auto lifted = Group(32, 32, 9999.05f);
  mesh.insert(mesh.end(), lifted.begin(), lifted.end());
  // A second field on a taken square is dropped without turning the result into a failure.
  EXPECT_EQ(0, resource.RebuildFieldsFromVertices(mesh.data(), 128, nullptr));
  ASSERT_EQ(1, resource.fields.GetCount());
  EXPECT_EQ(1.0f, resource.fields.GetField(0)->Height(0));

  mesh = Group(32, 32, 1.0f);
  const auto next = Group(33, 32, 1.0f);
  mesh.insert(mesh.end(), next.begin(), next.end());
  // Index 100 is vertex 36 of the second group, moved from x = 4.25 to 50. The group's mean rises
  // from 4 to about 4.71, which still rounds to column 33, so the box stays 2 to 6 and finds 63
  // vertices.
  mesh[100].position.x = 50.0f;  // one vertex of the second group strays
  TEString box;
  EXPECT_EQ(-1, resource.RebuildFieldsFromVertices(mesh.data(), 128, &box));
  EXPECT_EQ(1, resource.fields.GetCount()) << "the field built before the bad group stays";
  EXPECT_STREQ(" Box:2,-1e+04,-2 to 6,1e+04,2 Vertices Found: 63", box.CStr());

  mesh[100].position.x = next[36].position.x;
  EXPECT_EQ(0, resource.RebuildFieldsFromVertices(mesh.data(), 128, nullptr));
  EXPECT_EQ(2, resource.fields.GetCount());
  // One flat field has a radius of sqrt(2 x 1.75²), about 2.47, so a value above 4 needs a sphere
  // around both fields.
  EXPECT_GT(resource.radius, 4.0f);
}

// The fields come from the mesh the link names: its positions, colour bytes
// (blue, green, red) and second vectors, rebuilt when the link changes.
TEST(WalkPlaneMesh, TheMeshLinkRebuildsTheFieldsFromTheMeshsVertices) {
  ASSERT_GE(InitRenderEngineModule(), 0);
  {
    // The block makes the manager, resource and link go away before the render module is shut
    // down.
    TREResourceManager manager;
    auto* mesh = new TREMeshResource;
    ASSERT_EQ(S_OK, manager.RegisterResource(mesh, "Deck", -1));
    // Registration keeps the mesh alive, so the reference from new can be given back here.
    mesh->Release();
    TREVertexFormat format;
    for (uint32_t code : {kElementPosition, kElementColor, kElementNormal}) format.AddElement(code);
    format.ComputeStride();
    mesh->vertices.SetFormat(format);
    const std::vector<TKZWalkPlaneVertex> group = Group(33, 32, 2.0f);
    uint8_t* data = mesh->vertices.AddVertices(64);
    ASSERT_NE(nullptr, data);
    const int32_t stride = mesh->vertices.GetStride();
    const int32_t colour = format.OffsetOf(kElementColor), second = format.OffsetOf(kElementNormal);
    for (int32_t i = 0; i < 64; ++i) {
      uint8_t* v = data + i * stride;
      std::memcpy(v + format.OffsetOf(kElementPosition), &group[static_cast<size_t>(i)].position, 12);
      // The bytes run blue, green, red, so offset 1 is green and offset 2 is red in the changes
      // made to cells 9 and 10 below.
      const uint8_t bgra[4] = {0, 255, 0, 255};
      std::memcpy(v + colour, bgra, 4);
      const TEVector3 slide = {0.0f, 0.0f, 1.0f};
      std::memcpy(v + second, &slide, 12);
    }
    data[9 * stride + colour + 2] = 255;  // cell 9 yellow: neither plain nor marked
    data[10 * stride + colour + 1] = 0;   // cell 10 blue and red: magenta
    data[10 * stride + colour + 0] = 255;
    data[10 * stride + colour + 2] = 255;

    TKZDynamicWalkPlaneResource resource;
    EXPECT_EQ(0, resource.RebuildFields()) << "no link: nothing to build";
    TERef linkRef;
    linkRef.Adopt(new TREMeshLink);
    auto* link = linkRef.As<TREMeshLink>();
    link->Attach(&resource, &manager, nullptr);
    // The notify target and meshLink are both set before a mesh is named, because the change
    // notification makes the resource rebuild from its link.
    link->SetNotifyTarget(&resource);
    resource.meshLink = link;
    uintptr_t word = 0;
    ASSERT_TRUE(GetObjectProperty(&resource, "Walk Planes", &word));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(link), word);
    link->SetTargetByName("Deck");  // the change notification rebuilds
    ASSERT_EQ(1, resource.fields.GetCount());
    const TKZDynamicWalkPlaneField* field = resource.fields.GetField(0);
    EXPECT_EQ(33, field->column);
    EXPECT_EQ(2.0f, field->Height(0));
    EXPECT_EQ(0x03, field->Flags(0)) << "green: present and open";
    EXPECT_EQ(0x01, field->Flags(10)) << "magenta: present and closed";
    EXPECT_EQ(1.0f, field->directions.GetItems()[0].y) << "the second vector is the slide direction";
    EXPECT_EQ(0, mesh->GetUseCount()) << "the use is given back";
    EXPECT_GT(resource.radius, 0.0f);
    // Clearing the target notifies too, and a rebuild without a mesh empties the list.
    link->SetTarget(nullptr);
    EXPECT_EQ(0, resource.fields.GetCount()) << "no mesh: the fields go";
    // Detached while the manager and the resource it was attached to still exist.
    link->Detach();
  }
  ShutdownRenderEngineModule();
}

}  // namespace
