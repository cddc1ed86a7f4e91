// OBJ collision files on small text fixtures: the line rules, box
// recognition, cooking, and the store's operations over the engine's files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "physics/ObjCollision.h"
#include "physics/PhysicsMemory.h"
#include "physics/tests/PhysicsTestWorld.h"
#include "render/Device/REDebugRenderer.h"
#include "testsupport/TempGameFolder.h"

namespace {

namespace pp = plat::physics;

using ObjCollision = PhysicsTestWorld;

// A cube of side 2 centred on (1, 2, 3), moved `dx` along x: its eight
// corners as "v" lines.
std::string CubeVertices(float dx = 0.0f) {
  std::string text;
  for (int i = 0; i < 8; ++i) {
    const float x = (i & 1) ? 2.0f : 0.0f, y = (i & 2) ? 3.0f : 1.0f, z = (i & 4) ? 4.0f : 2.0f;
    text += "v " + std::to_string(x + dx) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
  }
  return text;
}
// Its six faces as quads (1-based corner numbers), outward.
const char* const kCubeQuads =
    "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
// The same faces as twelve triangles, with texture and normal entries.
const char* const kCubeTriangles =
    "f 1/1/1 3/1/1 4/1/1\nf 1/1/1 4/1/1 2/1/1\nf 5/2 6/2 8/2\nf 5/2 8/2 7/2\nf 1 2 6\nf 1 6 5\n"
    "f 3 7 8\nf 3 8 4\nf 1 5 7\nf 1 7 3\nf 2 4 8\nf 2 8 6\n";

ObjFile Parse(const std::string& text) {
  ObjFile file;
  file.name = "fixture.obj";
  ParseObjText(text.data(), text.size(), &file);
  RecognizeObjBoxes(&file);
  CookObjGroups(&file);
  return file;
}

const ObjGroup* Group(const ObjFile& file, const std::string& name) {
  for (const auto& group : file.groups)
    if (group->name == name) return group.get();
  return nullptr;
}

TEST_F(ObjCollision, CubesOfQuadsOrTrianglesAreBoxesWithTheirCentreAndHalfExtents) {
  for (const std::string& text : {"g Quads\n" + CubeVertices() + kCubeQuads,
                                  CubeVertices() + "g Tris\n" + kCubeTriangles,
                                  // Its bottom face again over copies 0.09 away: still eight corners.
                                  CubeVertices() + CubeVertices(0.09f) + "g Near\n" + kCubeQuads +
                                      "f 9 11 12 10\n" + kCubeTriangles}) {
    const ObjFile file = Parse(text);
    ASSERT_EQ(file.groups.size(), 2u) << text;
    EXPECT_EQ(file.groups[0]->name, "default");
    const ObjGroup& cube = *file.groups[1];
    ASSERT_NE(cube.box, nullptr) << cube.name;
    EXPECT_EQ(cube.mesh, nullptr);
    EXPECT_FLOAT_EQ(cube.box->centre.x, 1.0f);
    EXPECT_FLOAT_EQ(cube.box->centre.y, 2.0f);
    EXPECT_FLOAT_EQ(cube.box->centre.z, 3.0f);
    for (float extent : cube.box->extents) EXPECT_FLOAT_EQ(extent, 1.0f) << cube.name;
    EXPECT_FLOAT_EQ(cube.bounds.minimum_.z, 2.0f);
    EXPECT_FLOAT_EQ(cube.bounds.maximum_.z, 4.0f);
  }
}

TEST_F(ObjCollision, FiveDirectionsOrNineCornersAreCookedAsHulls) {
  // A wedge: five face directions, six corners.
  const std::string wedge =
      "v 0 0 0\nv 2 0 0\nv 0 0 2\nv 2 0 2\nv 0 2 0\nv 2 2 0\ng Wedge\n"
      "f 1 2 4 3\nf 1 5 6 2\nf 1 3 5\nf 2 6 4\nf 3 4 6 5\n";
  // A cube with one corner split off by more than 0.1: nine corners.
  const std::string split = CubeVertices() + "v 2.5 3 4\ng Split\n" + kCubeQuads + "f 7 8 9\n";
  const ObjFile file = Parse(wedge);
  const ObjGroup* group = Group(file, "Wedge");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->box, nullptr);
  ASSERT_NE(group->mesh, nullptr);
  EXPECT_EQ(group->mesh->GetPoints().size(), 6u);
  EXPECT_FLOAT_EQ(group->bounds.maximum_.y, 2.0f);
  const ObjFile nine = Parse(split);
  ASSERT_NE(Group(nine, "Split"), nullptr);
  EXPECT_NE(Group(nine, "Split")->mesh, nullptr);
  EXPECT_EQ(GetRegisteredConvexMeshCount(), 2) << "cooked meshes are held";

  // Cooking refused (a flat group has too few points for a hull: three):
  // a box from the bounds.
  const ObjFile flat = Parse("v 0 0 0\nv 4 0 0\nv 0 0 2\ng Flat\nf 1 2 3\n");
  const ObjGroup* plate = Group(flat, "Flat");
  ASSERT_NE(plate->box, nullptr);
  EXPECT_FLOAT_EQ(plate->box->centre.x, 2.0f);
  EXPECT_FLOAT_EQ(plate->box->extents[2], 1.0f);
  EXPECT_FLOAT_EQ(plate->box->extents[1], 0.0f);
  // Axis-aligned, as the bounds are.
  const TEVector3 identity[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(plate->box->axes[i].x, identity[i].x) << i;
    EXPECT_EQ(plate->box->axes[i].y, identity[i].y) << i;
    EXPECT_EQ(plate->box->axes[i].z, identity[i].z) << i;
  }

  // Corners all within the merge distance are one point: the bounds and the
  // box sit on it.
  const ObjFile speck = Parse("v 5 6 7\nv 5.05 6 7\nv 5 6.05 7\ng Speck\nf 1 2 3\n");
  const ObjGroup* dot = Group(speck, "Speck");
  ASSERT_NE(dot, nullptr);
  ASSERT_NE(dot->box, nullptr);
  EXPECT_FLOAT_EQ(dot->bounds.minimum_.x, 5.0f);
  EXPECT_FLOAT_EQ(dot->bounds.maximum_.x, 5.0f);
  EXPECT_FLOAT_EQ(dot->bounds.maximum_.y, 6.0f);
  EXPECT_FLOAT_EQ(dot->box->centre.z, 7.0f);
}

TEST_F(ObjCollision, LineRules) {
  struct Case {
    const char* text;
    size_t vertices;
    std::vector<std::array<int32_t, 3>> defaultTriangles;
  };
  const Case cases[] = {
      {"v 1 2\nv  1 2 3\nv 1 2 3 4\n", 0, {}},                                 // 3 words, an empty word, 5 words
      {"v 1 2 3\r\nv 4 5 6\r\nv 7 8 9\r\nv 1 1 1", 4, {}},                      // CR dropped, last line unended
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1/1/1 2/2/2 3/3/3 4/4/4\n", 4, {{0, 1, 2}, {0, 2, 3}}},
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 0/0 1/1 2/2\nf 1 2 4\nf 1 2\nf x 2 3\nf 1 2 3\n", 3, {{0, 1, 2}}},
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 2 0\nv 0 3 0\nv 0 4 0\nv 0 5 0\nf 1 2 3 4 5 6 7 8\n", 8,
       {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 6}, {0, 6, 7}}},  // past six entries: still fanned
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 99999999999999999999\nf -1 2 3\n   \n\t\nvt 1 2\n", 3, {}},
  };
  for (const Case& c : cases) {
    const ObjFile file = Parse(c.text);
    EXPECT_EQ(file.vertices.size(), c.vertices) << c.text;
    ASSERT_FALSE(file.groups.empty());
    EXPECT_EQ(file.groups[0]->name, "default");
    EXPECT_EQ(file.groups[0]->triangles, c.defaultTriangles) << c.text;
  }
  const ObjFile named = Parse(CubeVertices() + "f 1 2 3\ng\ng Big  Piece 01\nf 1 2 3\ng default\nf 4 5 6\n");
  ASSERT_EQ(named.groups.size(), 2u);
  EXPECT_EQ(named.groups[1]->name, "Big  Piece 01") << "the words after the first, an empty one kept";
  EXPECT_EQ(named.groups[0]->triangles.size(), 2u) << "\"g default\" returns to the first group";
}

// A line drawer that keeps the lines.
struct LineRecorder : TREDebugRenderer {
  HRESULT DrawLine(const TEVector3& from, const TEVector3& to, uint32_t colour, uint8_t) override {
    lines.push_back({from, to, colour});
    return 0;
  }
  struct Line {
    TEVector3 from, to;
    uint32_t colour;
  };
  std::vector<Line> lines;
};

TEST_F(ObjCollision, TheStoreServesGroupsByNameAndPrefix) {
  testsupport::TempGameFolder folder;
  const std::string wedge = "f 1 2 4 3\nf 1 5 6 2\nf 1 3 5\nf 2 6 4\nf 3 4 6 5\n";
  folder.MakeFile("Packs/Wall/wall.obj",
                  CubeVertices() + "v 0 0 0\nv 2 0 0\nv 0 0 2\nv 2 0 2\nv 0 2 0\nv 2 2 0\n" + "g Piece01\n" +
                      kCubeQuads + "g Piece02\nf 9 10 12 11\nf 9 13 14 10\nf 9 11 13\nf 10 14 12\nf 11 12 14 13\n" +
                      "g BigPiece\n" + kCubeTriangles + "g Empty\n");
  TXObjDataStore* store = GetObjDataStore();
  ASSERT_NE(store, nullptr);
  const std::string name = "PACKS\\wall\\WALL.OBJ";  // any case, backslashes
  EXPECT_EQ(store->LoadFile("Packs\\Wall\\missing.obj", false), E_FAIL);
  TPXCActor* actor = world->CreateActor();
  TREAABBox bounds;
  EXPECT_EQ(store->AddGroupShapesByPrefix(name.c_str(), "Piece", actor, &bounds), 0);
  const NewActorDescription* d = static_cast<TXActor*>(actor)->GetDescription();
  ASSERT_EQ(d->body.shapes.size(), 2u) << "Piece01 and Piece02, not BigPiece";
  EXPECT_EQ(d->body.shapes[0].type, pp::ShapeType::kBox);
  EXPECT_EQ(d->body.shapes[1].type, pp::ShapeType::kConvex);
  EXPECT_STREQ(d->body.shapes[1].name, "Piece02");
  EXPECT_FLOAT_EQ(bounds.minimum_.y, 0.0f);
  EXPECT_FLOAT_EQ(bounds.maximum_.z, 4.0f);
  EXPECT_EQ(store->AddGroupShapesByPrefix(name.c_str(), "piece", actor, &bounds), E_FAIL) << "byte for byte";
  EXPECT_EQ(store->AddGroupShape(name.c_str(), "Empty", actor), 0) << "found, though it has no shape";
  EXPECT_EQ(store->AddGroupShape(name.c_str(), "Nothing", actor), E_FAIL);
  EXPECT_EQ(store->GetGroupBounds(name.c_str(), "BigPiece", &bounds), 0);
  EXPECT_FLOAT_EQ(bounds.minimum_.x, 0.0f);
  EXPECT_FLOAT_EQ(bounds.maximum_.y, 3.0f);
  // From here on the loaded copy serves: the file gone from disk changes nothing.
  ASSERT_EQ(std::remove(folder.Host("Packs/Wall/wall.obj").c_str()), 0);
  LineRecorder lines;
  EXPECT_EQ(store->DrawGroupEdges(name.c_str(), "Big", &lines), 0);
  ASSERT_EQ(lines.lines.size(), 36u);
  EXPECT_EQ(lines.lines[0].colour, 0xFFFF00FFu);
  EXPECT_EQ(store->DrawGroupEdges(name.c_str(), "Small", &lines), E_FAIL);
  EXPECT_EQ(store->GetFileCount(), 1);

  // One sleeping dynamic actor per group with a shape.
  PhysicsPose pose;
  pose.position = {0.0f, 30.0f, 0.0f};
  EXPECT_EQ(store->CreateActorsFromFile(name.c_str(), world, pose, 2.0f, 5), 0);
  world->Step(0);
  EXPECT_EQ(pp::RecordingLogOf(Sdk(), "putToSleep").size(), 3u);
  EXPECT_EQ(world->GetActorManager()->GetSimulated().size(), 3u);

  // The last world going empties the store.
  PXCSystem::ReleaseWorld(world);
  world = nullptr;
  EXPECT_EQ(store->GetFileCount(), 0);
}

// The size is checked before anything is allocated or read.
TEST_F(ObjCollision, FilesOf0x7FFFFFFFBytesOrMoreAreRefusedUnread) {
  testsupport::TempGameFolder folder;
  folder.MakeFile("Packs/Huge/huge.obj", "v 0 0 0\n");
  ASSERT_EQ(truncate(folder.Host("Packs/Huge/huge.obj").c_str(), 0x7FFFFFFF), 0);  // sparse
  EXPECT_EQ(GetObjDataStore()->LoadFile("Packs\\Huge\\huge.obj", false), E_FAIL);
  EXPECT_EQ(GetObjDataStore()->GetFileCount(), 0);
}

TEST(ObjCollisionPaths, PackDataNamesStayInsideThePacksFolder) {
  EXPECT_EQ(ResolveObjPath("Packs\\Wall", "wall.obj"), "Packs\\Wall\\wall.obj");
  EXPECT_EQ(ResolveObjPath("Packs\\Wall\\", "sub/wall.obj"), "Packs\\Wall\\sub/wall.obj");
  for (const char* refused : {"", "\\wall.obj", "/etc/passwd", "C:\\wall.obj", "..\\wall.obj", "a/../../wall.obj",
                              "a\\.."})
    EXPECT_EQ(ResolveObjPath("Packs\\Wall", refused), "") << refused;
  EXPECT_EQ(ResolveObjPath("Packs", "..a/b...obj"), "Packs\\..a/b...obj");
}

}  // namespace
