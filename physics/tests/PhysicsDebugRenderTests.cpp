// Debug drawing of the physics worlds: which worlds keep a list, what a
// step copies into it and how the manager draws it.
#include <gtest/gtest.h>

#include "physics/PhysicsDebugRender.h"
#include "physics/tests/PhysicsTestWorld.h"
#include "render/Device/REDebugRenderer.h"

namespace {

namespace pp = plat::physics;

using PhysicsDebugRender = PhysicsTestWorld;

// Stands in for the renderer and only stores what it is handed, so a draw pass can be checked as
// plain values. Nothing clears the vectors, so each pass below gets a fresh Drawn.
struct Drawn : TREDebugRenderer {
  HRESULT DrawLine(const TEVector3& from, const TEVector3& to, uint32_t colour, uint8_t immediate) override {
    lines.push_back({from, to, colour, immediate});
    return 0;
  }
  // Only the first corner is kept, as both ends of a Line; the tests use a triangle's colour and
  // the number of triangles.
  HRESULT AddTriangle(const TEVector3& a, const TEVector3&, const TEVector3&, uint32_t colour) override {
    triangles.push_back({a, a, colour, 0});
    return 0;
  }
  struct Line {
    TEVector3 from, to;
    uint32_t colour;
    uint8_t immediate;
  };
  std::vector<Line> lines, triangles;
};

TEST_F(PhysicsDebugRender, StepsCopyTheScenesGeometryAndTheManagerDrawsIt) {
  TXDebugRenderManager* manager = PXCSystem::GetDebugRenderManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(world->GetDebugLines(), nullptr) << "made without debug drawing";
  EXPECT_EQ(manager->GetListCount(), 0u);
  // The text is matched as a prefix: "setParameter 4" also brings in parameter 43, so the list is
  // searched instead of taking its last entry.
  const std::vector<std::string> parameters = pp::RecordingLogOf(Sdk(), "setParameter 4");
  EXPECT_NE(std::find(parameters.begin(), parameters.end(), "setParameter 43 1"), parameters.end());
  EXPECT_EQ(pp::RecordingLogOf(Sdk(), "setParameter 37").back(), "setParameter 37 1");
  EXPECT_EQ(pp::RecordingLogOf(Sdk(), "setParameter 39").back(), "setParameter 39 1");
  manager->ShowActorAxes(false);
  manager->SetVisualisationScale(2.5f);
  EXPECT_EQ(pp::RecordingLogOf(Sdk(), "setParameter 37").back(), "setParameter 37 0");
  // The space after the 9 keeps out two-digit parameters that begin with 9.
  EXPECT_EQ(pp::RecordingLogOf(Sdk(), "setParameter 9 ").back(), "setParameter 9 2.5");

  auto* visual = static_cast<TXWorld*>(PXCSystem::CreateWorld());
  PhysicsWorldDesc desc;
  desc.debugDraw = 1;
  ASSERT_EQ(visual->Init(desc), 0);
  ASSERT_NE(visual->GetDebugLines(), nullptr);
  EXPECT_EQ(manager->GetListCount(), 1u);

  pp::DebugRenderable geometry;
  geometry.points.push_back({{1.0f, 2.0f, 3.0f}, 0xFF0000FFu});
  geometry.lines.push_back({{0.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, 0xFFFFFFFFu});
  geometry.triangles.push_back({{{7.0f, 0.0f, 0.0f}, {}, {}}, 0xFF00FF00u});
  // The scene is given a pointer to a local. The step of 0 copies from it and the pointer is then
  // taken back, so what Render draws later can only come from the world's own list.
  pp::SetRecordingDebugRenderable(visual->GetScene(), &geometry);
  visual->Step(0);
  pp::SetRecordingDebugRenderable(visual->GetScene(), nullptr);
  visual->Step(16667);  // nothing offered: the copy stays
  Drawn drawn;
  manager->Render(&drawn);
  // One point and one line make two lines, the point's first: (1, 2, 3) runs from y 2 to y 3 with
  // x still 1.
  ASSERT_EQ(drawn.lines.size(), 2u);
  EXPECT_FLOAT_EQ(drawn.lines[0].from.y, 2.0f);
  EXPECT_FLOAT_EQ(drawn.lines[0].to.y, 3.0f) << "a point is a line one unit up";
  EXPECT_FLOAT_EQ(drawn.lines[0].to.x, 1.0f);
  EXPECT_EQ(drawn.lines[0].colour, 0xFF0000FFu);
  EXPECT_FLOAT_EQ(drawn.lines[1].to.x, 5.0f);
  for (const Drawn::Line& line : drawn.lines) EXPECT_EQ(line.immediate, 0) << "queued with the frame's lines";
  ASSERT_EQ(drawn.triangles.size(), 1u);
  EXPECT_EQ(drawn.triangles[0].colour, 0xFF00FF00u);

  // Null and empty differ: null leaves the last copy in the list, while a renderable with nothing
  // in it replaces that copy.
  const pp::DebugRenderable empty;
  pp::SetRecordingDebugRenderable(visual->GetScene(), &empty);
  visual->Step(16667);
  Drawn none;
  manager->Render(&none);
  EXPECT_TRUE(none.lines.empty()) << "an empty renderable empties the list";
  PXCSystem::ReleaseWorld(visual);
  EXPECT_EQ(manager->GetListCount(), 0u);
}

TEST(PhysicsOnBullet, ADebugWorldCopiesItsBodiesBoxes) {
  ASSERT_EQ(PXCSystem::InitializePXC(), 0);
  TPXCWorld* world = PXCSystem::CreateWorld();
  PhysicsWorldDesc desc;
  desc.debugDraw = 1;
  ASSERT_EQ(world->Init(desc), 0);
  TPXCActor* box = world->CreateActor();
  box->AddBoxShape({2.0f, 2.0f, 2.0f}, PhysicsPose{}, "box");
  world->Step(16667);
  world->Step(16667);
  Drawn drawn;
  PXCSystem::GetDebugRenderManager()->Render(&drawn);
  // One line for each of a box's 12 edges. The sizes are full extents, so 2 gives x from -1 to 1;
  // as half extents x would reach 2 and fail the limit below.
  EXPECT_EQ(drawn.lines.size(), 12u) << "the box's bounds";
  for (const Drawn::Line& line : drawn.lines) EXPECT_LE(std::fabs(line.from.x), 1.1f);
  PXCSystem::ShutdownPXC();
}

}  // namespace
