/*
 * Drives flammable objects through catching fire, spreading it, burning and burning out in a small
 * ticked world, and checks the burn arithmetic, the archive and the draw plan on their own. The
 * world tests share one resource, so a field changed in mid-test also reaches objects already
 * added. Time moves through RunTo, and a chance is pinned by seeding the generator just before the
 * message that rolls it. The burning count and the damage calls land in file-level variables
 * through static hooks, which are set and cleared around each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Resource/EResourceManager.h"
#include "game/Objects/Objects.h"
#include "game/Objects/Props/Flammable.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/MakeObject.h"

namespace {

// Differs from a plain TLocalEntity by its class info alone, and that is enough for a fire hit
// sent by it to count.
class FakeProjectile : public TLocalEntity {
  TE_CLASS_INFO(FakeProjectile, TLocalEntity, 0x463000)
};

int32_t g_count = 0;
TKZWorld* g_countedWorld = nullptr;
// Hands out the address of the count, so the burning object itself raises and lowers it. Any world
// but the counted one gets null, and its objects burn uncounted.
int32_t* CountOf(TKZWorld* world) { return world == g_countedWorld ? &g_count : nullptr; }

int32_t g_damageTicks = 0;
float g_lastFire = 0.0f;
// Stands in for dealing the damage: it records that a burn tick came and how much fire it carried,
// and hurts nothing.
int32_t CountBurnDamage(const TKZNodeList& /*nodes*/, TKZWorld* /*world*/, TDamageEvent* event) {
  ++g_damageTicks;
  g_lastFire = event->damage.channels[kChannelFire];
  return 0;
}

// World time is in microseconds, so this is 0.1 s and RunTo(14 * kStep) ends at 1.4 s.
constexpr int64_t kStep = 100000;

// A seed whose first RandomIndex(100) is the index.
uint32_t SeedDrawing(int32_t index) {
  // Found by trial. The search has already used up the draw it looked for, so callers must pass
  // the result to SeedRandom again. 0 means that no seed in the range fits.
  for (uint32_t seed = 1; seed < 1000000; ++seed) {
    SeedRandom(seed);
    if (RandomIndex(100) == index) return seed;
  }
  return 0;
}

// A flammable resource (a model, flammability 100, 4 m fire radius, full
// spread rate, 6 s burn) in a world ticked every 0.1 s, with the burning
// count and the burn damage at test hooks.
class FireWorld : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    // Has to come before the first SeedRandom, or the tests could not fix their draws.
    if (GetRandomSlotIndex() < 0) AllocRandomSlot();  // seeds count
    RegisterObjectClasses();
    held.Adopt(new TFlammableObjectR);
    fire = held.As<TFlammableObjectR>();
    model = testsupport::Make<TREModelResource>();
    // The model is registered before ResolveLinks below, because the resource's link finds it by
    // the name "HAY".
    ASSERT_EQ(resources.RegisterResource(model.As<TEResource>(), "HAY", 2), S_OK);
    fire->modelLink.SetTargetByName("HAY");
    fire->flammability = 100;
    fire->fireRadius = 4.0f;
    fire->spreadRate = 100;
    fire->burnTime = 6.0f;
    ASSERT_EQ(resources.RegisterResource(fire, "HAYSTACK", 1), S_OK);
    ASSERT_GE(fire->ResolveLinks(), 0);
    g_count = 0;
    g_countedWorld = &world;
    g_damageTicks = 0;
    TFlammableObjectE::SetBurningCounter(&CountOf);
    TFlammableObjectE::SetNodeDamageDealer(&CountBurnDamage);
    shooter.Adopt(new FakeProjectile);
    stranger.Adopt(new TLocalEntity);
  }
  // The hooks are static and would outlive the fixture, so they are cleared here, before the base
  // teardown can make objects call them. The resource gives up its links last.
  void TearDown() override {
    TFlammableObjectE::SetBurningCounter(nullptr);
    TFlammableObjectE::SetNodeDamageDealer(nullptr);
    g_countedWorld = nullptr;
    ObjectWorldFixture::TearDown();
    fire->ReleaseLinks();
  }
  TFlammableObjectE* Add(TERef& ref, float x = 4.0f, float z = 4.0f) {
    return AddBound<TFlammableObjectE>(ref, fire, x, z);
  }
  // The end is an absolute time, not a duration. The clock is kept between calls, so an end
  // already reached runs no tick, and one between two steps is overshot to the next step.
  void RunTo(int64_t end) {
    while (now < end) {
      now += kStep;
      world.SimulateTick(now);
    }
  }
  // Notify handles the message before it returns, so a test can read the object's fields right
  // after the call without a tick.
  static void Send(TFlammableObjectE* to, TEObject* sender, int32_t code, intptr_t value = 0, intptr_t kind = 0) {
    TENotifyMessage message;
    InitNotifyMessage(&message);
    message.sender = sender;
    message.code = code;
    message.words[2] = value;
    message.words[3] = kind;
    to->Notify(&message);
  }

  // Declared ahead of the references so that it is destroyed after them.
  TEResourceManager resources;
  TERef held, model, a, b, shooter, stranger;
  // Borrowed from held, which owns the resource.
  TFlammableObjectR* fire = nullptr;
  int64_t now = 0;
};

// The factor is (256 - burning) / 30, held between 0 and 1. At 226 that is 30/30, so the ramp
// starts without a jump; 230 gives 26/30, and 256 gives 0.
TEST(FlammableFactor, OneUpTo226ThenThirtiethsOfWhatIsLeftBelow256) {
  const struct {
    int32_t burning;
    float factor;
  } kCases[] = {{0, 1.0f}, {226, 1.0f}, {227, 29 * 0.033333335f}, {230, 26 * 0.033333335f},
                {255, 0.033333335f}, {256, 0.0f}, {1000, 0.0f}, {-5, 1.0f}};
  for (const auto& c : kCases) EXPECT_FLOAT_EQ(TFlammableObjectE::BurningFactor(c.burning), c.factor) << c.burning;
}

// Converting a NaN or an out-of-range float to an integer is undefined in C++, so these inputs
// must be caught before the cast. 1.5 is exact in binary, which makes the last result exact too.
TEST(FlammableTimes, NaNIsZeroAndHugeValuesSaturate) {
  EXPECT_EQ(FireSecondsToMicros(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(FireSecondsToMicros(1e30f), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(FireSecondsToMicros(-1e30f), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(FireSecondsToMicros(1.5f), 1500000);
}

// A hit ignites when the draw is at most the flammability: with 1, the draws 0 and 1 succeed and 2
// fails. Flammability 0 is a case of its own, since a draw of 0 would otherwise pass.
TEST_F(FireWorld, FlammabilityDecidesWhetherAHitIgnites) {
  const struct {
    uint8_t flammability;
    int32_t drawn;
    bool ignites;
  } kCases[] = {{100, 99, true}, {100, 0, true}, {1, 0, true}, {1, 1, true}, {1, 2, false}, {0, 0, false}};
  for (const auto& c : kCases) {
    fire->flammability = c.flammability;
    TERef ref;
    TFlammableObjectE* hay = Add(ref);
    // Seeded after Add, so nothing drawn while the object is set up can use up the chosen number.
    SeedRandom(SeedDrawing(c.drawn));
    Send(hay, shooter.Get(), TFlammableObjectE::kMessageFireHit);
    EXPECT_EQ(hay->ignitionStage == 1, c.ignites) << int(c.flammability) << " " << c.drawn;
    // A hit from anything but a projectile or a staged spell never counts.
    TERef other;
    TFlammableObjectE* second = Add(other, 8.0f, 8.0f);
    // 0 is the luckiest draw, so in the rows with some flammability it is the sender alone that
    // keeps this object from igniting.
    SeedRandom(SeedDrawing(0));
    Send(second, stranger.Get(), TFlammableObjectE::kMessageFireHit);
    EXPECT_EQ(second->ignitionStage, 0);
  }
}

// Kind 3 is scaled by the burning factor: 60 at 230 burning gives 60 * 26 / 30 = 52, so a draw of
// 52 ignites and 53 does not. Kind 5 keeps its 60 even at 256. A chance damped to 0 still ignites
// on a draw of 0, unless spreadRequired asks for more than the chance, as in the rows with 1
// against 0 and 50 against 40.
TEST_F(FireWorld, SpreadChancesAreDampedByTheBurningCount) {
  const struct {
    int32_t burning;
    intptr_t value, kind;
    uint8_t required;
    int32_t drawn;
    int32_t chance;
    bool ignites;
  } kCases[] = {
      {230, 60, 3, 0, 52, 52, true},   {230, 60, 3, 0, 53, 52, false},  {256, 60, 3, 0, 0, 0, true},
      {256, 60, 3, 0, 1, 0, false},    {256, 60, 3, 1, 0, 0, false},    {256, 60, 5, 0, 60, 60, true},
      {0, 40, 3, 50, 0, 40, false},    {0, 100, 3, 0, 99, 100, true},
  };
  for (const auto& c : kCases) {
    g_count = c.burning;
    fire->spreadRequired = c.required;
    TERef ref;
    TFlammableObjectE* hay = Add(ref);
    SeedRandom(SeedDrawing(c.drawn));
    Send(hay, stranger.Get(), TFlammableObjectE::kMessageFireSpread, c.value, c.kind);
    EXPECT_EQ(hay->spreadChance, c.chance) << c.burning << " " << c.value;
    EXPECT_EQ(hay->ignitionStage == 1, c.ignites) << c.burning << " " << c.value << " " << c.drawn;
  }
}

// The two stand 5 m apart and the radius is 4 m. The message must be dropped before it reaches the
// life tracker, hence the check that life is unchanged as well as the ignition stage.
TEST_F(FireWorld, ASenderBeyondItsFireRadiusIsIgnoredEntirely) {
  fire->lifeTrackerEnabled = 1;
  TFlammableObjectE* near = Add(a, 4.0f, 4.0f);
  TFlammableObjectE* far = Add(b, 9.0f, 4.0f);
  near->spreadChance = 100;
  const float life = far->lifeTracker.life;
  SeedRandom(SeedDrawing(0));
  Send(far, near, TFlammableObjectE::kMessageFireSpread, 100, 3);
  EXPECT_EQ(far->ignitionStage, 0);
  EXPECT_EQ(far->lifeTracker.life, life);
  // Within the radius the sender's spread rate scales the chance.
  fire->spreadRate = 50;
  TERef ref;
  // 2 m from the sender, so the message counts: 100 at a spread rate of 50 percent gives 50, with
  // nothing burning to damp it.
  TFlammableObjectE* close = Add(ref, 6.0f, 4.0f);
  Send(close, near, TFlammableObjectE::kMessageFireSpread, 100, 3);
  EXPECT_EQ(close->spreadChance, 50);
}

// The same kill message is sent twice and the resource changes in between. The second one works,
// which shows that flammability is read at each message and not stored when the object is added.
TEST_F(FireWorld, FlammabilityZeroKeepsTheLifeTrackerDeaf) {
  fire->flammability = 0;
  fire->lifeTrackerEnabled = 1;
  TFlammableObjectE* hay = Add(a);
  TENotifyMessage kill;
  InitNotifyMessage(&kill);
  kill.sender = stranger.Get();
  kill.code = TLifeTrackerE::kMessageKill;
  hay->Notify(&kill);
  EXPECT_GT(hay->lifeTracker.life, 0.0f);
  fire->flammability = 100;
  hay->Notify(&kill);
  EXPECT_LE(hay->lifeTracker.life, 0.0f);
}

// Traces one fire from the hay to a pine 3 m away, inside the 4 m radius. The hay burns by 0.2 s
// and the pine by 1.4 s, so with a 6 s burn they are out by the checks at 8 s and 10 s.
TEST_F(FireWorld, ItBurnsDamagesSpreadsAndBurnsOut) {
  fire->ignitionTime = 1.0f;
  TFlammableObjectE* hay = Add(a, 4.0f, 4.0f);
  TFlammableObjectE* pine = Add(b, 7.0f, 4.0f);
  RunTo(kStep);
  hay->Ignite();
  RunTo(2 * kStep);
  EXPECT_EQ(hay->burnState, TFlammableObjectE::kBurning);
  EXPECT_EQ(g_count, 1);
  EXPECT_EQ(hay->spreadChance, 0);
  // Ignite left the chance at 0, because no spread message had set one. It is raised by hand here
  // so that the fire can reach the pine.
  hay->spreadChance = 100;
  RunTo(14 * kStep);
  EXPECT_EQ(pine->burnState, TFlammableObjectE::kBurning);
  EXPECT_EQ(g_count, 2);
  EXPECT_GE(g_damageTicks, 2);
  EXPECT_FLOAT_EQ(g_lastFire, 0.1f);
  RunTo(80 * kStep);
  EXPECT_EQ(hay->burnState, TFlammableObjectE::kBurnt);
  // The flag marks an object that is included in the burning count. It has to be down once the
  // object is burnt, or the count would not return to 0.
  EXPECT_EQ(hay->counted, 0);
  RunTo(100 * kStep);
  EXPECT_EQ(pine->burnState, TFlammableObjectE::kBurnt);
  EXPECT_EQ(g_count, 0);
}

// A zero burn time does not skip the burning state: the object deals damage once, leaves the count
// again and stays burnt through the remaining ticks.
TEST_F(FireWorld, BurnTimeZeroBurnsOutAfterOneDamageTick) {
  fire->burnTime = 0.0f;
  TFlammableObjectE* hay = Add(a);
  RunTo(kStep);
  hay->Ignite();
  RunTo(5 * kStep);
  EXPECT_EQ(hay->burnState, TFlammableObjectE::kBurnt);
  EXPECT_EQ(g_damageTicks, 1);
  EXPECT_EQ(g_count, 0);
}

// Burnt by 0.3 s, the hay waits out its 1 s lifespan and then fades for 0.5 s. It is therefore
// still active at 1.5 s and gone by 2.0 s.
TEST_F(FireWorld, ALifespanDespawnsTheBurntObjectAfterItsFade) {
  fire->burnTime = 0.0f;
  fire->lifespan = 1.0f;
  fire->despawnDuration = 0.5f;
  TFlammableObjectE* hay = Add(a);
  RunTo(kStep);
  hay->Ignite();
  RunTo(3 * kStep);
  ASSERT_EQ(hay->burnState, TFlammableObjectE::kBurnt);
  RunTo(15 * kStep);
  EXPECT_TRUE(hay->IsActive()) << "fading";
  RunTo(20 * kStep);
  EXPECT_FALSE(hay->IsActive()) << "despawned";
  fire->lifespan = -1.0f;
  TFlammableObjectE* kept = Add(b, 9.0f, 9.0f);
  kept->Ignite();
  RunTo(60 * kStep);
  EXPECT_EQ(kept->burnState, TFlammableObjectE::kBurnt);
  EXPECT_TRUE(kept->IsActive()) << "-1: never despawned";
}

// The count has to drop inside RemoveEntity, since an object outside the world gets no tick in
// which to burn out. The fire does not resume on return. The reference in a keeps the object alive
// in between.
TEST_F(FireWorld, DeactivatedWhileBurningItComesBackBurntAndTheCountDrops) {
  TFlammableObjectE* hay = Add(a);
  RunTo(kStep);
  hay->Ignite();
  RunTo(3 * kStep);
  ASSERT_EQ(hay->burnState, TFlammableObjectE::kBurning);
  ASSERT_EQ(g_count, 1);
  world.GetEntityManager().GetRoot().RemoveEntity(hay);
  EXPECT_EQ(g_count, 0);
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(hay), 0);
  EXPECT_EQ(hay->burnState, TFlammableObjectE::kBurnt);
}

// The settings are changed before Add because the tracker takes its starting life from them there.
// The kill comes from a sender whose fire hit would be ignored, so it is the death that ignites.
TEST_F(FireWorld, ADeadLifeTrackerSetsItAlight) {
  fire->lifeTrackerEnabled = 1;
  fire->lifeTrackerSettings.maximumLife = 60.0f;
  TFlammableObjectE* hay = Add(a);
  ASSERT_FLOAT_EQ(hay->lifeTracker.life, 60.0f);
  SeedRandom(SeedDrawing(99));
  TENotifyMessage kill;
  InitNotifyMessage(&kill);
  kill.sender = stranger.Get();
  kill.code = TLifeTrackerE::kMessageKill;
  hay->Notify(&kill);
  EXPECT_EQ(hay->ignitionStage, 1);
}

// With no counted world the hook returns null, and burning must go on without a count to write to.
TEST_F(FireWorld, TheCountBelongsToTheObjectsOwnWorld) {
  TFlammableObjectE* hay = Add(a);
  RunTo(kStep);
  g_countedWorld = nullptr;  // another world's objects burning
  hay->Ignite();
  RunTo(2 * kStep);
  EXPECT_EQ(hay->burnState, TFlammableObjectE::kBurning);
  EXPECT_EQ(g_count, 0);
}

TEST_F(FireWorld, OnlyTheIntactObjectIsATarget) {
  TFlammableObjectE* hay = Add(a);
  DamageQuery query;
  EXPECT_TRUE(hay->CanBeTargetedBy(&query));
  hay->burnState = TFlammableObjectE::kBurning;
  EXPECT_FALSE(hay->CanBeTargetedBy(&query));
  EXPECT_FALSE(hay->IsFlammable());
}

TEST_F(FireWorld, BurningClearsTheExtraOcclusionFlagWhenTheResourceSaysSo) {
  for (const uint8_t disable : {uint8_t{1}, uint8_t{0}}) {
    fire->disableOcclusionWhenBurning = disable;
    TERef ref;
    // The passes place their objects at x = 7 and x = 4, so the second does not stand on the
    // first, which is not removed.
    TFlammableObjectE* hay = Add(ref, 4.0f + 3.0f * disable, 4.0f);
    RunTo(now + kStep);
    EXPECT_EQ(hay->occlusionFlags, TFlammableObjectE::kExtraOcclusion) << "intact";
    hay->Ignite();
    RunTo(now + 2 * kStep);
    ASSERT_EQ(hay->burnState, TFlammableObjectE::kBurning);
    EXPECT_EQ(hay->occlusionFlags, disable ? 0 : TFlammableObjectE::kExtraOcclusion) << int(disable);
    // Follows the flag along the drawing path as well, from the entity to its view and from the
    // view to the image.
    TFlammableObjectV view;
    view.CopyFromEntity(1, hay);
    TFlammableObjectI image;
    view.ApplyToImage(1, &image);
    EXPECT_EQ(image.extraOcclusionVolumes, disable ? 0 : 1);
  }
}

// The first covered word is cleared from maskA and the second from maskB: 0xFF without 0x0F leaves
// 0xF0, and 0x3 without 0x1 leaves 0x2. With the nodes disabled, both masks stay as they were.
TEST_F(FireWorld, RedNodesStayOpenUnlessTheResourceEnablesThem) {
  TFlammableObjectE* hay = Add(a);
  const uint32_t covered[2] = {0x0F, 0x1};
  for (const uint8_t disabled : {uint8_t{1}, uint8_t{0}}) {
    fire->redNodesDisabled = disabled;
    TKZEntityMaskRecord record;
    record.descriptor = covered;
    record.maskA = 0xFF;
    record.maskB = 0x3;
    hay->ClearRecordMasks(nullptr, &record);
    EXPECT_EQ(record.maskA, disabled ? 0xFFu : 0xF0u);
    EXPECT_EQ(record.maskB, disabled ? 0x3u : 0x2u);
  }
}

// A character by its answer, with its own life tracker, its "Avoid Hazards"
// flag and its minion colour, which the test's hooks read.
class FireWalker : public TLocalEntity {
 public:
  bool IsCharacter() override { return true; }
  TLifeTrackerE* GetOwnLifeTracker() override { return &tracker; }
  bool avoidsHazards = true;
  bool red = false;
  TLifeTrackerE tracker;
};
// The cast yields null for any other entity, which then counts as one that does not avoid hazards.
bool FireWalkerAvoids(TKZEntity* entity) {
  auto* walker = dynamic_cast<FireWalker*>(entity);
  return walker && walker->avoidsHazards;
}
bool FireWalkerIsRed(TKZEntity* entity) {
  auto* walker = dynamic_cast<FireWalker*>(entity);
  return walker && walker->red;
}

// Fire blocks a walker that avoids hazards and merely costs the others. Each step changes one
// property and puts it back before the next, so each result has a single cause.
TEST_F(FireWorld, BurningNodesBlockHazardAvoidersButNotRedMinionsOrTheFireproof) {
  fire->flammableFootprint.mode = TOFootprintR::kModeCircle;
  fire->flammableFootprint.radius = 1.0f;
  TFlammableObjectE* hay = Add(a);
  RunTo(kStep);
  hay->Ignite();
  RunTo(2 * kStep);
  ASSERT_EQ(hay->burnState, TFlammableObjectE::kBurning);
  TKZNodeList nodes;
  ASSERT_EQ(hay->footprint.CollectNodes(&nodes, 0), 0);
  TKZMoveSystem* moves = world.GetNodeManagerObject().GetMoveSystem();
  TKZMoveNodeList cells;
  for (int32_t i = 0; i < nodes.GetCount(); ++i) {
    TKZCellRef cell;
    // A node without a move cell is skipped, so the count is checked afterwards: with an empty
    // list the lambda below would see no marks at all.
    if (moves->GetCell(nodes[i], &cell)) cells.Add(cell);
  }
  ASSERT_GT(cells.GetCount(), 0);
  TERef walkerRef = testsupport::Make<FireWalker>();
  auto* walker = walkerRef.As<FireWalker>();
  TFlammableObjectE::SetHazardAvoidance(&FireWalkerAvoids);
  TFlammableObjectE::SetRedMinionQuery(&FireWalkerIsRed);
  TKZFootPrintSessionControler session;
  session.Init(&world, moves);
  session.costlyMarks = 1;
  const auto marks = [&]() {
    TKZFootprintRequest request;
    request.entity = walker;
    hay->MarkFootprint(&session, request);
    // The marks live in the cells themselves, so they are gathered first and then wiped. Without
    // the wipe, the bits of one call would show up in the next.
    uint32_t seen = 0;
    for (int32_t i = 0; i < cells.GetCount(); ++i) seen |= *cells.cells[i].cell;
    for (int32_t i = 0; i < session.touched.GetCount(); ++i) *session.touched.cells[i].cell &= ~kCellListed;
    session.ClearFootprintNodeMarks();
    return seen & (kCellFootprintBlocked | kCellCostly);
  };
  EXPECT_EQ(marks(), static_cast<uint32_t>(kCellFootprintBlocked)) << "avoids hazards";
  walker->red = true;
  EXPECT_EQ(marks(), static_cast<uint32_t>(kCellCostly)) << "a red minion walks through fire";
  walker->red = false;
  walker->tracker.resists.values[kChannelFire] = 1.0f;
  EXPECT_EQ(marks(), static_cast<uint32_t>(kCellCostly)) << "fireproof";
  walker->tracker.resists.values[kChannelFire] = 0.0f;
  walker->avoidsHazards = false;
  EXPECT_EQ(marks(), static_cast<uint32_t>(kCellCostly)) << "ignores hazards";
  // The fixture's TearDown does not clear these two hooks. Nothing after they are set can leave
  // the test early, so this point is reached.
  TFlammableObjectE::SetHazardAvoidance(nullptr);
  TFlammableObjectE::SetRedMinionQuery(nullptr);
}

// Mode 0 tests the resource's sphere, centred at (4, 3, 4) with radius 1: the capsule at height
// 3.5 is 0.5 m away, the one at height 0 is 3 m away. Mode 1 tests the bounding sphere, where a
// radius of 0 touches nothing even at its centre. Mode 2 has no collider.
TEST_F(FireWorld, TheFireColliderIsTheResourcesSphereOrTheOwnBoundingSphere) {
  TFlammableObjectE* hay = Add(a);  // at (4, 0, 4)
  fire->colliderRadius = 1.0f;
  fire->colliderOffset = {0.0f, 3.0f, 0.0f};
  const struct {
    int32_t mode;
    float boundingRadius;
    TEVector3 at;
    bool touches;
  } kCases[] = {
      {0, 2.0f, {4.0f, 3.5f, 4.0f}, true},    // within the offset sphere
      {0, 2.0f, {4.0f, 0.0f, 4.0f}, false},   // the offset lifts the sphere away
      {1, 2.0f, {20.0f, 0.0f, 21.0f}, true},  // within the bounding sphere
      {1, 2.0f, {4.0f, 3.5f, 4.0f}, false},   // the resource's sphere is not asked
      {1, 0.0f, {20.0f, 0.0f, 20.0f}, false}, // no bounding sphere
      {2, 2.0f, {20.0f, 0.0f, 20.0f}, false},
  };
  for (const auto& c : kCases) {
    fire->colliderMode = c.mode;
    hay->boundingSphere = {{20.0f, 0.0f, 20.0f}, c.boundingRadius};
    const TRECapsule capsule = {c.at, {0.0f, 0.0f, 0.0f}, 0.1f};
    EXPECT_EQ(hay->TestFireCollider(capsule), c.touches) << c.mode << " at " << c.at.x << "," << c.at.y;
  }
}

TEST(FlammableArchive, TheColliderRadiusAndOffsetComeBack) {
  TFlammableObjectR written, read;
  written.colliderRadius = 2.5f;
  written.colliderOffset = {1.0f, 2.0f, 3.0f};
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(written)));
  EXPECT_FLOAT_EQ(read.colliderRadius, 2.5f);
  EXPECT_FLOAT_EQ(read.colliderOffset.y, 2.0f);
  EXPECT_FLOAT_EQ(read.colliderOffset.z, 3.0f);
}

// While burning, the intact model darkens to 1 - progress, and the burnt model's transition runs
// exactly 1 below the intact one's, as in 0.5 and -0.5. Once burnt without a burnt model, the
// object fades by the clock, with the stop taken as seconds: 0.2 s of 0.8 s leaves alpha 0.75, and
// at 0.8 s nothing is drawn. A stop of 0 means no fade, so it stays black.
TEST(FlammableImage, BurnDrawsTintFadeAndChangeTheModel) {
  TERef fireRef = testsupport::Make<TFlammableObjectR>();
  TFlammableObjectR& fire = *fireRef.As<TFlammableObjectR>();
  fire.burnTime = 10.0f;
  TERef burntRef = testsupport::Make<TREModelResource>();
  TREModelResource& burnt = *burntRef.As<TREModelResource>();
  constexpr int32_t I = TBurnDrawPlan::kIntactModel, B = TBurnDrawPlan::kBurntModel;
  struct Case {
    const char* name;
    int32_t state;
    uint8_t transformMesh;
    bool hasBurnt;
    float stop;
    float progress;
    uint32_t clock;
    int32_t count;
    TBurnDraw first, second;
  };
  const Case cases[] = {
      {"burning before the fade", 1, 1, true, 0.8f, 0.1f, 0, 2, {I, 0.9f, 1, 1}, {B, 1, 1, 0}},
      {"burning mid fade", 1, 1, true, 0.8f, 0.5f, 0, 2, {I, 0.5f, 1, 0.5f}, {B, 1, 1, -0.5f}},
      {"burning after the fade", 1, 1, true, 0.8f, 0.9f, 0, 2, {I, 0.1f, 1, 0}, {B, 1, 1, -1}},
      {"burning, no transform", 1, 0, true, 0.8f, 0.25f, 0, 1, {I, 0.75f, 1, 1}, {}},
      {"burning, no burnt model", 1, 1, false, 0.8f, 0.25f, 0, 1, {I, 0.75f, 1, 1}, {}},
      {"burnt, no transform: black", 2, 0, true, 0.8f, 1, 0, 1, {I, 0, 1, 1}, {}},
      {"burnt with its model", 2, 1, true, 0.8f, 1, 0, 1, {B, 1, 1, 1}, {}},
      {"burnt, no model, stop 0: black", 2, 1, false, 0.0f, 1, 5000000, 1, {I, 0, 1, 1}, {}},
      {"burnt, no model, fading by the clock", 2, 1, false, 0.8f, 1, 200000, 1, {I, 0, 0.75f, 1}, {}},
      {"burnt, no model, faded out", 2, 1, false, 0.8f, 1, 800000, 0, {}, {}},
  };
  for (const Case& c : cases) {
    fire.transformMesh = c.transformMesh;
    fire.transformFadeStop = c.stop;
    fire.burntModel = c.hasBurnt ? &burnt : nullptr;
    const TBurnDrawPlan plan = TFlammableObjectI::PlanBurnDraws(fire, c.state, c.progress, c.clock);
    ASSERT_EQ(plan.count, c.count) << c.name;
    const TBurnDraw* expected[2] = {&c.first, &c.second};
    // Only planned draws are compared, so an empty entry in the table is never read.
    for (int32_t i = 0; i < plan.count; ++i) {
      EXPECT_EQ(plan.draws[i].model, expected[i]->model) << c.name << " " << i;
      EXPECT_NEAR(plan.draws[i].colour, expected[i]->colour, 1e-5f) << c.name << " " << i;
      EXPECT_NEAR(plan.draws[i].alpha, expected[i]->alpha, 1e-5f) << c.name << " " << i;
      EXPECT_NEAR(plan.draws[i].transition, expected[i]->transition, 1e-5f) << c.name << " " << i;
    }
  }
  fire.burntModel = nullptr;
  EXPECT_EQ(TFlammableObjectI::PlanBurnDraws(fire, 0, 0.0f, 0).count, 0) << "intact draws as a custom object";
}

}  // namespace
