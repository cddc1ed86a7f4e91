// The transportable's footprint mode record and progress record.
#include <gtest/gtest.h>

#include "game/Grid/TransportableRecords.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"
#include "testsupport/MakeObject.h"

namespace {

TEST(TransportableRecords, FootprintModesApplyClearAndRefuse) {
  TERef worldRef;
  worldRef.Adopt(new TKZWorld);
  auto* world = worldRef.As<TKZWorld>();
  world->GetNodeManagerObject().SetNodeSize(1024, 1024);
  world->GetNodeManagerObject().Init(128, 128);
  TKZFootPrintSessionControler session;
  session.Init(world, world->GetNodeManagerObject().GetMoveSystem());
  world->SetFootprintController(&session);
  TERef object = testsupport::Make<TKZLocalEntity>();

  TFootprintModeRecord record;
  const TEVector3 point = {10.0f, 0.0f, 10.0f};
  EXPECT_EQ(-1, record.SetFootprintMode(&point, 1, 2.0f)) << "no transportable";
  record.transportable = object.As<TKZLocalEntity>();
  EXPECT_EQ(-1, record.SetFootprintMode(&point, 1, 2.0f)) << "in no world";
  record.world = world;
  EXPECT_EQ(0, record.SetFootprintMode(&point, 0, 0.0f)) << "the same mode";
  EXPECT_EQ(0, session.sessionCount);

  ASSERT_EQ(0, record.SetFootprintMode(&point, 1, 2.0f));
  EXPECT_EQ(1, session.sessionCount);
  EXPECT_FLOAT_EQ(22.0f, record.sphere[3]);
  EXPECT_EQ(0, record.request.costlyMarks);
  EXPECT_EQ(record.transportable, record.request.entity);
  EXPECT_EQ(0, record.SetFootprintMode(&point, 1, 5.0f));
  EXPECT_EQ(1, session.sessionCount) << "the same mode does nothing";

  // Mode 2: the costly marks and the smaller sphere.
  ASSERT_EQ(0, record.SetFootprintMode(&point, 2, 5.0f));
  EXPECT_EQ(2, session.sessionCount);
  EXPECT_FLOAT_EQ(20.0f, record.sphere[3]);
  EXPECT_EQ(1, record.request.costlyMarks);

  EXPECT_EQ(-1, record.SetFootprintMode(nullptr, 1, 0.0f)) << "no point";
  EXPECT_EQ(1, record.mode) << "the new mode stays";
  EXPECT_EQ(-1, record.SetFootprintMode(&point, 9, 0.0f));
  EXPECT_EQ(0, record.SetFootprintMode(nullptr, 0, 0.0f));
  EXPECT_EQ(nullptr, record.request.entity);
  world->SetFootprintController(nullptr);
}

TEST(TransportableRecords, ProgressFraction) {
  struct Case {
    float total, remaining, expected;
  } cases[] = {{10.0f, 12.0f, 0.0f}, {10.0f, -5.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {-4.0f, 1.0f, 0.0f},
               {10.0f, 2.5f, 0.75f}};
  for (const Case& c : cases) {
    TTransportProgress progress;
    progress.total = c.total;
    progress.remaining = c.remaining;
    EXPECT_FLOAT_EQ(c.expected, progress.GetProgressFraction()) << c.total << " " << c.remaining;
  }
}

}  // namespace
