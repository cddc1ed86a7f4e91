// Flags: the hookup frame, the owner's status while fully opaque, the guard
// query, and drawing only for the owner with a wobble that never touches
// the simulation's generator.
#include <gtest/gtest.h>

#include <cmath>

#include "base/Math/ERandom.h"
#include "game/Items/ItemClasses.h"
#include "game/Items/ItemReceivers.h"
#include "render/Models/REModelResource.h"
#include "testsupport/MakeObject.h"

namespace {

// Counts the bars it is handed and keeps the latest priority; the record itself is ignored.
class CountingStatusList : public TPlayerStatusList {
 public:
  void InsertStatusBar(const StatusBarRecord&, int32_t priority) override {
    ++inserted;
    lastPriority = priority;
  }
  int32_t inserted = 0;
  int32_t lastPriority = -1;
};

// The service lambdas capture nothing and read these globals at call time, so a test changes the
// local player or the current flag by plain assignment. SetUp does not reset g_local, so a test
// that draws sets it first.
CountingStatusList* g_status = nullptr;
TEObject* g_currentFlag = nullptr;
int32_t g_local = -1;

class FlagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterItemClassTable();
    g_status = &status;
    g_currentFlag = nullptr;
    TItemPlayerServices services;
    services.statusListOf = [](TKZEntity*) -> TPlayerStatusList* { return g_status; };
    services.playerIdOf = [](TKZEntity* player) { return player ? player->id : -1; };
    services.localPlayerId = [] { return g_local; };
    // While g_currentFlag is null, any flag counts as the current one.
    services.isCurrentFlag = [](TKZEntity*, TKZEntity* flag) { return !g_currentFlag || g_currentFlag == flag; };
    SetItemPlayerServices(services);
    res.model = &model;
    // The spawn fills held, which flag() reads, so a failure has to end SetUp here.
    ASSERT_EQ(res.SpawnEntity(held), 0);
    flag()->owner = owner;
    flag()->task = task;
    owner.As<TKZEntity>()->id = 3;
  }
  // The installed lambda would otherwise hand out g_status after the fixture that holds the list
  // is gone.
  void TearDown() override { SetItemPlayerServices(TItemPlayerServices()); }
  TFlagIE* flag() { return held.As<TFlagIE>(); }

  CountingStatusList status;
  TREModelResource model;
  TFlagIR res;
  TERef held;
  TERef owner = testsupport::Make<TLocalEntity>();
  TERef task = testsupport::Make<TEObject>();
};

TEST_F(FlagTest, OnlyAFullyOpaqueFlagReportsToItsOwnerEveryUpdate) {
  flag()->opacity = 0.99f;
  flag()->Update(0, 100000);
  EXPECT_EQ(status.inserted, 0);
  flag()->opacity = 1.0f;
  // Three updates give three bars, so the report is repeated and not made once on reaching full
  // opacity.
  for (int32_t i = 0; i < 3; ++i) flag()->Update(0, 100000);
  EXPECT_EQ(status.inserted, 3);
  EXPECT_EQ(status.lastPriority, 2);
}

TEST_F(FlagTest, TheOwnersQueryIsRefusedInModeOneForAnotherCurrentFlag) {
  auto* asker = owner.As<TLocalEntity>();
  TItemInteraction record;
  ASSERT_EQ(flag()->QueryFlagInteraction(asker, 1, &record), 0);
  EXPECT_EQ(record.kind, TFlagIE::kInteractionGuard);
  TERef other = testsupport::Make<TFlagIE>();
  g_currentFlag = other.Get();
  // With another flag current, modes 1 and 2 are refused while mode 0 still passes.
  EXPECT_EQ(flag()->QueryFlagInteraction(asker, 1, &record), -1);
  EXPECT_EQ(flag()->QueryFlagInteraction(asker, 2, &record), -1);
  EXPECT_EQ(flag()->QueryFlagInteraction(asker, 0, &record), 0);

  // Mode 0 was accepted just above, so each refusal from here on comes from the one condition
  // changed.
  TERef stranger = testsupport::Make<TLocalEntity>();
  EXPECT_EQ(flag()->QueryFlagInteraction(stranger.As<TLocalEntity>(), 0, &record), -1) << "not the owner";
  flag()->task.ReleaseRef();
  EXPECT_EQ(flag()->QueryFlagInteraction(asker, 0, &record), -1) << "no task";
}

TEST(FlagResource, TheHookupMatrixIsTheFramesRigidInverseOrZero) {
  TFlagIR flag;
  TREModelResource bare;
  bare.frameSet.AddFrame(TEMatrix4x4{}, "mast", -1);
  // A stale value shows that a model without the frame clears the matrix instead of leaving it
  // alone.
  flag.hookup.m[0][0] = 5.0f;
  flag.ComputeHookup(&bare);
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(flag.hookup.m[r][c], 0.0f);
  flag.ComputeHookup(nullptr);
  EXPECT_EQ(flag.hookup.m[3][3], 0.0f);

  // A frame named "HookUp" at (1, 2, 3): its inverse moves back by it.
  TREModelResource hooked;
  TEMatrix4x4 local;
  // No rotation, so the inverse keeps the identity's 1 on the diagonal and negates the translation
  // held in row 3.
  MatrixFromQuaternionTranslation(TEQuaternion{0.0f, 0.0f, 0.0f, 1.0f}, TEVector3{1.0f, 2.0f, 3.0f}, &local);
  ASSERT_GE(hooked.frameSet.AddFrame(local, "HookUp", -1), 0);
  flag.ComputeHookup(&hooked);
  EXPECT_FLOAT_EQ(flag.hookup.m[3][0], -1.0f);
  EXPECT_FLOAT_EQ(flag.hookup.m[3][1], -2.0f);
  EXPECT_FLOAT_EQ(flag.hookup.m[3][2], -3.0f);
  EXPECT_FLOAT_EQ(flag.hookup.m[0][0], 1.0f);
}

TEST_F(FlagTest, OnlyTheOwnerSeesItAndTheWobbleStaysWithinFiveCentimetresInXAndZ) {
  flag()->wobble = 1;
  TERef view;
  flag()->CreateView(view);
  auto* flagView = view.As<TFlagIV>();
  flagView->CopyFromEntity(1, flag());
  EXPECT_EQ(flagView->ownerId, 3);
  TERef imageRef;
  flagView->CreateImage(imageRef);
  auto* image = imageRef.As<TFlagII>();
  image->resource = &res;
  flagView->ApplyToImage(0, image);
  // Placed after ApplyToImage, so these numbers are the base for the offsets below whatever the
  // apply wrote.
  image->transform.position = TEVector3{4.0f, 1.0f, -2.0f};

  g_local = 5;
  image->Render(nullptr);
  EXPECT_EQ(image->drawCount, 0) << "another player's flag";
  g_local = 3;
  image->Render(nullptr);
  EXPECT_EQ(image->drawCount, 1);

  SeedRandom(99);
  const uint32_t simulation = GetRandomState();
  bool moved = false;
  for (int32_t i = 0; i < 200; ++i) {
    image->UpdateFrame(TKZImageFrameRecord{});
    // Measured from the fixed position and not from the last frame, so an offset that added up
    // over 200 frames would break the bound. The extra 1e-6 allows for float rounding near 4.
    const float dx = image->worldMatrix.m[3][0] - 4.0f;
    const float dz = image->worldMatrix.m[3][2] + 2.0f;
    EXPECT_LE(std::fabs(dx), 0.05f + 1e-6f);
    EXPECT_LE(std::fabs(dz), 0.05f + 1e-6f);
    EXPECT_EQ(image->worldMatrix.m[3][1], 1.0f);
    moved = moved || dx != 0.0f || dz != 0.0f;
  }
  // An image that stood still would also pass the bounds, so one real offset is required.
  EXPECT_TRUE(moved);
  EXPECT_EQ(GetRandomState(), simulation) << "the simulation's generator is untouched";

  // Switching the wobble off gives back the exact position, with no offset left from the last
  // frame.
  image->wobble = 0;
  image->UpdateFrame(TKZImageFrameRecord{});
  EXPECT_EQ(image->worldMatrix.m[3][0], 4.0f);
  EXPECT_EQ(image->worldMatrix.m[3][2], -2.0f);
}

}  // namespace
