// Explosives and their footprint: the stored fields with the footprint's
// reading rule, lighting (direct, chain, carried, proximity), detonation and
// the nodes a bomb occupies, in a world with plain terrain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Resource/EResourceManager.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Entity/Scene/AmbientEffectRequest.h"
#include "game/Items/ItemClasses.h"
#include "kz/World/KZWorldClock.h"
#include "render/Models/REColliderResource.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/MakeObject.h"

using testsupport::ArchiveChunk;
using namespace locomotiontest;

namespace {

// One command posted by an entity. The payload is copied into the vector, so a test can decode it
// after the posting call has returned.
struct Sent {
  TKZEntity* entity;
  int32_t command;
  std::vector<uint8_t> data;
};
std::vector<Sent> g_explosiveSent;
// Takes the place of the postEntityCommand hook while a world test runs, so commands end up in
// g_explosiveSent and go no further. A null data pointer gives an empty payload whatever size
// says.
int32_t Record(TKZEntity* entity, int32_t command, const void* data, int32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  g_explosiveSent.push_back({entity, command, std::vector<uint8_t>(bytes, bytes + (data ? size : 0))});
  return 0;
}
// Counts over all entities, not per bomb: a test with two bombs that each light once sees 2.
int32_t Sends(int32_t command) {
  int32_t n = 0;
  for (const Sent& s : g_explosiveSent) n += s.command == command ? 1 : 0;
  return n;
}

// One blast as handed to the area damage dealer. The attacker is a bare pointer, so a test
// comparing it has to hold its own reference to that object.
struct AreaHit {
  TRESphere sphere;
  TDamageValues damage;
  TEObject* attacker;
};
std::vector<AreaHit> g_hits;
// Only records the blast and hurts nobody. Tests that need a blast to reach other entities install
// a dealer of their own.
int32_t RecordArea(TKZWorld*, const TRESphere* sphere, TDamageEvent* event) {
  g_hits.push_back({*sphere, event->damage, event->source.Get()});
  return 0;
}

// Entities that meet a sphere with their bounding sphere (no models here).
class Walker : public TCharacterE {
 public:
  // Touching spheres count as a hit. Walker is a character and Crate is not, which is the
  // difference the charactersOnly tests rely on.
  bool ModelsIntersectSphere(const TRESphere& sphere) override {
    return Distance3(sphere.centre, boundingSphere.centre) <= sphere.radius + boundingSphere.radius;
  }
};
class Crate : public TLocalEntity {
 public:
  bool ModelsIntersectSphere(const TRESphere& sphere) override {
    return Distance3(sphere.centre, boundingSphere.centre) <= sphere.radius + boundingSphere.radius;
  }
};

// Every entity of the world's root.
std::vector<TKZEntity*> RootEntities(TKZWorld* world) {
  // The pointers are collected before the caller acts on them, so handling one entity can't
  // disturb the walk over the buckets. The list holds no references and is only good while the
  // entities live.
  std::vector<TKZEntity*> out;
  TKZEntityManagerRoot& root = world->GetEntityManager().GetRoot();
  for (int32_t b = 0; b < 256; ++b) {
    const TKZEntityList& bucket = root.GetBucket(b);
    for (int32_t i = 0; i < bucket.GetCount(); ++i) out.push_back(static_cast<TKZEntity*>(bucket.GetItem(i)));
  }
  return out;
}

// A damage dealer resource that makes a plain custom object.
// A dealer with a model of its own, as custom objects need one to bind.
class DealerOR : public TCustomOR {
 public:
  DealerOR() { model = &dealerModel; }
  // dealerModel is destroyed before the base class destructor runs, so the pointer to it is
  // cleared here, while the member still exists.
  ~DealerOR() override { model = nullptr; }
  HRESULT CreateEntity(TERef& out) override { return CreateItemObject<TCustomOE>(out); }
  TREModelResource dealerModel;
};

TEST(ExplosiveResource, OlderDataReadsAPointFootprintAndSettersKeepTheirMinimums) {
  // Field 60 holds mode 1 with radius 3: without 61 it reads as a circle of 0.
  const ArchiveChunk footprint = ArchiveChunk().Float(31, 3.0f).UInt(35, 1);
  TExplosiveIR older;
  ASSERT_TRUE(testsupport::ReadArchive(older, ArchiveChunk().Chunk(60, footprint).Bytes()));
  EXPECT_EQ(older.footprint.mode, TOFootprintR::kModeCircle);
  EXPECT_EQ(older.footprint.radius, 0.0f);
  EXPECT_EQ(older.footprintVersion, 1);
  TExplosiveIR newer;
  // The same chunk 60 with byte 61 set to 1 is taken as written, so mode 1 and radius 3 survive.
  ASSERT_TRUE(testsupport::ReadArchive(newer, ArchiveChunk().Chunk(60, footprint).Byte(61, 1).Bytes()));
  EXPECT_EQ(newer.footprint.mode, TOFootprintR::kModeLinkedCollider);
  EXPECT_EQ(newer.footprint.radius, 3.0f);

  TExplosiveIR res;
  // Only fields 40, 54 and 57 are present. The chain variation of 0.7 and charactersOnly of 1
  // checked below are therefore defaults that a load leaves alone.
  ASSERT_TRUE(testsupport::ReadArchive(res, ArchiveChunk().Float(40, 2.0f).UInt(54, 1).Float(57, 0.5f).Bytes()));
  EXPECT_EQ(res.fuseTime, 2.0f);
  EXPECT_EQ(res.triggerType, kTriggerProximity);
  EXPECT_EQ(res.proximityCheckDelay, 0.5f);
  EXPECT_EQ(res.chainVariation, 0.7f);
  EXPECT_EQ(res.charactersOnly, 1);
  TERef anyone = testsupport::Make<Crate>();
  EXPECT_TRUE(res.proximityFilter.Accepts(anyone.As<TKZEntity>())) << "the default filter accepts everyone";

  struct Rule {
    const char* name;
    float given;
    float* field;
    float stored;
  };
  // Goes through the property setters, which raise low values to a minimum: 0.1 becomes 0.5, -2
  // becomes 0, and a delay of 0 becomes 0.1. The fuse time is the exception and keeps its -1.
  for (const Rule& r : {Rule{"Damage Dealer TTL (seconds)", 0.1f, &res.damageDealerTtl, 0.5f},
                        Rule{"Proximity Radius", -2.0f, &res.proximityRadius, 0.0f},
                        Rule{"Proximity Check Delay", 0.0f, &res.proximityCheckDelay, 0.1f},
                        Rule{"Fuse time", -1.0f, &res.fuseTime, -1.0f}}) {
    ASSERT_TRUE(SetObjectProperty(&res, r.name, PropertyWordFromFloat(r.given))) << r.name;
    EXPECT_EQ(*r.field, r.stored) << r.name;
  }
  TOFootprintR settings;
  // The footprint radius is limited from above as well: 500 is stored as 100.
  ASSERT_TRUE(SetObjectProperty(&settings, "Radius (Sphere)", PropertyWordFromFloat(500.0f)));
  EXPECT_EQ(settings.radius, 100.0f);
}

// Chain times as a pack holds them (read from the resource's archive): the
// fuse a chain lights is finite and never negative.
TEST(ExplosiveLighting, AChainFuseFromAnyPackTimesIsFiniteAndNotNegative) {
  RegisterItemClassTable();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float big = std::numeric_limits<float>::max();
  // Covers NaN and infinity in the inputs, and finite inputs whose result leaves the range. With
  // time 0 and variation -10, the formula 0 + (2r - 0.5) x -10 runs from 5 down to -15, and two
  // values at the float maximum can add up to infinity.
  const struct {
    float triggerTime, variation;
  } cases[] = {{nan, 0.7f}, {1.0f, nan}, {-5.0f, 0.0f}, {0.0f, -10.0f}, {inf, 0.7f},
               {-inf, 0.7f}, {big, big}, {-big, 0.0f}, {0.0f, 0.0f}};
  // Declared outside the loop so that it outlives each resource pointing at it.
  TREModelResource model;
  for (const auto& c : cases) {
    TExplosiveIR res;
    ASSERT_TRUE(testsupport::ReadArchive(
        res, testsupport::ArchiveChunk().Float(46, c.triggerTime).Float(47, c.variation).Bytes()));
    res.model = &model;
    TERef ref;
    ASSERT_EQ(res.SpawnEntity(ref), 0);
    auto* bomb = ref.As<TExplosiveIE>();
    // Several seeds, so that the outcome doesn't hang on one random roll.
    for (uint32_t seed : {0u, 77u, 0x7ffffffeu}) {
      SeedRandom(seed);
      // The previous seed left the bomb lit. Clearing the flag makes the next call a first
      // lighting again.
      bomb->lit = 0;
      LightFuse(bomb, TFuseLighting::kChain, nullptr);
      EXPECT_TRUE(std::isfinite(bomb->remaining)) << c.triggerTime << " " << c.variation;
      EXPECT_GE(bomb->remaining, 0.0f) << c.triggerTime << " " << c.variation;
      LightFuse(bomb, TFuseLighting::kChain, nullptr);  // lit again: only shortened
      EXPECT_TRUE(std::isfinite(bomb->remaining) && bomb->remaining >= 0.0f);
    }
  }
}

TEST(ExplosiveLighting, ChainsOnlyShortenAndADirectLightingOnlyReplacesTheIgniter) {
  RegisterItemClassTable();
  TExplosiveIR res;  // fuse 5.0, chain 1.0 + (2r - 0.5) x 0.7
  TREModelResource model;
  res.model = &model;
  TERef ref, first, second;
  first = testsupport::Make<TCharacterE>();
  second = testsupport::Make<TCharacterE>();
  ASSERT_EQ(res.SpawnEntity(ref), 0);
  auto* bomb = ref.As<TExplosiveIE>();
  // For r from 0 to 1 the chain time runs from 1.0 - 0.5 x 0.7 = 0.65 to 1.0 + 1.5 x 0.7 = 2.05.
  // The 1e-6 in the checks allows for float rounding.
  for (uint32_t seed : {0u, 1u, 77u, 123456u, 0x7ffffffeu}) {
    SeedRandom(seed);
    bomb->lit = 0;
    // The full fuse of 5.0 lies above the longest chain time, so a value within the limits below
    // must come from the chain roll.
    bomb->remaining = res.fuseTime;
    LightFuse(bomb, TFuseLighting::kChain, first.As<TKZEntity>());
    EXPECT_EQ(bomb->lit, 1);
    EXPECT_GE(bomb->remaining, 0.65f - 1e-6f) << seed;
    EXPECT_LE(bomb->remaining, 2.05f + 1e-6f) << seed;
    const float before = bomb->remaining;
    // This call rolls a new time. A longer roll has to be ignored, hence the comparison with the
    // value from before.
    LightFuse(bomb, TFuseLighting::kChain, nullptr);
    EXPECT_LE(bomb->remaining, before) << "only shortened";
  }
  // 0.3 is below the shortest possible roll of 0.65, so no chain lighting can change it and exact
  // equality holds for any seed.
  bomb->remaining = 0.3f;
  LightFuse(bomb, TFuseLighting::kChain, nullptr);
  EXPECT_EQ(bomb->remaining, 0.3f);
  EXPECT_EQ(bomb->igniter.Get(), first.Get()) << "a chain keeps the first igniter";
  // The bomb is already lit, so a direct lighting must not restart the fuse at 5.0; only the
  // igniter changes.
  LightFuse(bomb, TFuseLighting::kDirect, second.As<TKZEntity>());
  EXPECT_EQ(bomb->remaining, 0.3f);
  EXPECT_EQ(bomb->igniter.Get(), second.Get());

  // Without chain reactions a chain notice only records an igniter.
  res.canChain = 0;
  bomb->lit = 0;
  // Drops the igniter left by the direct lighting, so that the check below sees what this call
  // recorded.
  bomb->igniter.ReleaseRef();
  LightFuse(bomb, TFuseLighting::kChain, first.As<TKZEntity>());
  EXPECT_EQ(bomb->lit, 0);
  EXPECT_EQ(bomb->igniter.Get(), first.Get());

  // Picking up: type 0 lights with the carrier, type 1 does not.
  for (const auto& [type, lights] : std::vector<std::pair<int32_t, bool>>{{0, true}, {1, false}, {2, true}}) {
    res.triggerType = type;
    bomb->lit = 0;
    bomb->carried = 0;
    bomb->igniter.ReleaseRef();
    OnCarried(bomb, second.As<TKZEntity>());
    EXPECT_EQ(bomb->lit != 0, lights) << type;
    EXPECT_EQ(bomb->igniter.Get() == second.Get(), lights) << type;
    EXPECT_EQ(bomb->carried, 1);
  }
}

// Gives each test a world, one shared explosive resource and recorders for commands and blasts.
// Bombs read the resource while they run, so changing res affects bombs that are already placed;
// settings that matter on entering the world must be set before Bomb is called.
class ExplosiveWorldTest : public LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    RegisterItemClassTable();
    RegisterObjectClasses();
    g_explosiveSent.clear();
    g_hits.clear();
    // The hooks are global, so the full set is saved for TearDown. The working copy differs in one
    // entry only, which leaves the other hooks as the base fixture set them.
    hooks_ = GetWorldClockHooks();
    TKZWorldClockHooks hooks = hooks_;
    hooks.postEntityCommand = &Record;
    SetWorldClockHooks(&hooks);
    SetExplosiveAreaDamageDealer(&RecordArea);
    res.model = &model;
  }
  // Entities leave the world before the base fixture takes it down. Bombs that went off are no
  // longer active and are skipped; other entities leave the octree first, then the root.
  void TearDown() override {
    SetExplosiveAreaDamageDealer(nullptr);
    SetWorldClockHooks(&hooks_);
    for (TERef& bomb : bombs)
      if (bomb.As<TKZEntity>()->IsActive()) world.GetEntityManager().GetRoot().RemoveEntity(bomb.As<TKZEntity>());
    for (TERef& other : others) {
      auto* e = other.As<TKZLocalEntity>();
      if (e->octreeNode) world.GetEntityManager().GetEntityOctree().RemoveEntity(e);
      if (e->IsActive()) world.GetEntityManager().GetRoot().RemoveEntity(e);
    }
    res.damageDealer.Detach();
    LocomotionFixture::TearDown();
  }
  // Uses EXPECT because gtest's ASSERT macros need a function returning void. If the lookup fails,
  // the test is marked failed and goes on with the position the lookup left.
  TEVector3 At(int32_t x, int32_t z) {
    TEVector3 p{};
    EXPECT_GE(Nodes().GetNodePosition({x, z, kTerrain}, &p), 0);
    return p;
  }
  // Sets node, both transforms and bounding sphere together so that they agree. It has to run
  // before the entity is added, since entering the world already uses the position.
  void Put(TKZLocalEntity* entity, int32_t x, int32_t z) {
    entity->nodeX = x;
    entity->nodeZ = z;
    entity->nodeLayer = kTerrain;
    entity->worldTransform.position = At(x, z);
    entity->layerTransform.position = At(x, z);
    entity->boundingSphere = {At(x, z), 0.5f};
  }
  // Adding the bomb to the root activates it: its footprint is registered and an activation
  // trigger lights it. The reference kept in bombs lets tests read the object after it has
  // detonated and left the world.
  TExplosiveIE* Bomb(int32_t x, int32_t z) {
    TERef ref;
    EXPECT_EQ(res.SpawnEntity(ref), 0);
    auto* bomb = ref.As<TExplosiveIE>();
    bomb->view = testsupport::Make<TLocalView>();
    Put(bomb, x, z);
    bombs.push_back(ref);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(bomb), 0);
    return bomb;
  }
  // Unlike Bomb, this also inserts the entity into the octree, after Put has given it a bounding
  // sphere. TearDown undoes both steps.
  template <class T>
  T* Other(int32_t x, int32_t z) {
    TERef ref = testsupport::Make<T>();
    auto* entity = ref.As<T>();
    others.push_back(ref);
    Put(entity, x, z);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(entity), 0);
    world.GetEntityManager().GetEntityOctree().InsertEntity(entity);
    return entity;
  }
  int32_t Registered(TKZEntity* bomb) {
    TKZNodeList nodes;
    Nodes().GetEntityNodes(bomb, &nodes);
    return nodes.GetCount();
  }
  // Steps are in microseconds, so the default is 0.1 s. Only this bomb is updated; other entities
  // stand still.
  void Tick(TExplosiveIE* bomb, int32_t times, int64_t step = 100000) {
    for (int32_t i = 0; i < times; ++i) bomb->Update(0, step);
  }

  TKZWorldClockHooks hooks_;
  // Members are destroyed in reverse order, so the bombs are released first, then the resource
  // they read, then the model it points to.
  TREModelResource model;
  TExplosiveIR res;
  std::vector<TERef> bombs, others;
};

TEST_F(ExplosiveWorldTest, ProximityIsCheckedEveryThirdTenthAndCharactersOnlyIgnoresObjects) {
  res.triggerType = kTriggerProximity;
  res.proximityRadius = 2.0f;
  TExplosiveIE* bomb = Bomb(20, 20);
  // Nodes are 0.5 m apart, which puts the crate well inside the 2.0 radius. Only the
  // charactersOnly setting keeps it from lighting the bomb.
  Other<Crate>(21, 20);
  std::vector<int32_t> checkedAt;
  for (int32_t i = 1; i <= 7; ++i) {
    const int32_t before = bomb->proximityChecks;
    Tick(bomb, 1);
    if (bomb->proximityChecks != before) checkedAt.push_back(i);
  }
  // The first tick checks at once, then two ticks pass without a check.
  EXPECT_EQ(checkedAt, (std::vector<int32_t>{1, 4, 7}));
  EXPECT_EQ(bomb->lit, 0) << "only a crate near, characters only";

  res.charactersOnly = 0;
  // The last check fell on tick 7, so ticks 8 to 10 contain exactly one more.
  Tick(bomb, 3);
  EXPECT_EQ(bomb->lit, 1) << "any entity sets it off now";

  // Stands 20 nodes from the first bomb on both axes, out of reach of the crate. One tick is
  // enough because a new bomb checks on its first update.
  TExplosiveIE* second = Bomb(40, 40);
  res.charactersOnly = 1;
  Other<Walker>(41, 41);
  Tick(second, 1);
  EXPECT_EQ(second->lit, 1);
  // One lit command for each of the two bombs; staying lit sends no more.
  EXPECT_EQ(Sends(TExplosiveIE::kImageCommandLit), 2);
}

TEST_F(ExplosiveWorldTest, DetonationDealsItsDamageLeavesTheWorldAndOnlyStrongBlastsAreFelt) {
  struct Case {
    float fire, physical, siege;
    int32_t ambient;
  };
  // The two cases differ only in fire damage, 2 against 3, and the limit for the ambient effect
  // lies between them.
  for (const Case& c : {Case{2.0f, 2.0f, 1.0f, 0}, Case{3.0f, 2.0f, 1.0f, 1}}) {
    g_explosiveSent.clear();
    g_hits.clear();
    res.damageValues.channels[kChannelFire] = c.fire;
    res.damageValues.channels[kChannelPhysical] = c.physical;
    res.damageValues.channels[kChannelSiege] = c.siege;
    // Ticks of 0.1 s take the fuse from 0.25 to 0.15 and 0.05, and the third tick uses it up.
    res.fuseTime = 0.25f;
    res.damageRadius = 3.0f;
    TExplosiveIE* bomb = Bomb(10, 10);
    TERef igniter = testsupport::Make<TCharacterE>();
    LightFuse(bomb, TFuseLighting::kDirect, igniter.As<TKZEntity>());
    Tick(bomb, 2);
    ASSERT_TRUE(bomb->IsActive()) << "0.05 s left";
    Tick(bomb, 1);
    EXPECT_FALSE(bomb->IsActive()) << "gone from the world";
    ASSERT_EQ(g_hits.size(), 1u);
    EXPECT_EQ(g_hits[0].sphere.radius, 3.0f);
    EXPECT_EQ(g_hits[0].damage.channels[kChannelFire], c.fire);
    EXPECT_EQ(g_hits[0].attacker, igniter.Get());
    EXPECT_EQ(Sends(TExplosiveIE::kImageCommandDetonated), 1);
    // The recorder deals no damage, so it is the detonation itself that brings the life to zero.
    EXPECT_EQ(bomb->lifeTracker.life, 0.0f);
    EXPECT_EQ(Sends(kImageCommandAmbientEffect), c.ambient);
    if (c.ambient) {
      TAmbientEffectRequest request;
      // The payload is kept as raw bytes, so it is copied into a real request object before being
      // read. Taking the last entry also requires the ambient effect to be posted after the other
      // commands.
      std::memcpy(&request, g_explosiveSent.back().data.data(), sizeof request);
      EXPECT_EQ(request.kind, 1);
      EXPECT_EQ(request.first, At(10, 10).x);
      EXPECT_EQ(request.second, At(10, 10).z);
      EXPECT_EQ(request.scriptPath[0], '\0');
    }
    EXPECT_EQ(Registered(bomb), 0);
  }
}

TEST_F(ExplosiveWorldTest, AnEditingWorldNeverDetonates) {
  world.SetFlags(TKZWorld::kFlagPassive);
  res.fuseTime = 0.1f;
  TExplosiveIE* bomb = Bomb(12, 12);
  LightFuse(bomb, TFuseLighting::kDirect, nullptr);
  // Runs 0.5 s against a fuse of 0.1 s. The time stops at exactly 0.0 and does not go negative,
  // and the bomb stays in the world.
  Tick(bomb, 5);
  EXPECT_TRUE(bomb->IsActive());
  EXPECT_EQ(bomb->remaining, 0.0f);
  world.ClearFlags(TKZWorld::kFlagPassive);
}

TEST_F(ExplosiveWorldTest, TheDealerLivesItsTimeAndAHugeTimeSaturates) {
  TEResourceManager resources;
  TERef dealer = testsupport::Make<DealerOR>();
  ASSERT_EQ(resources.RegisterResource(dealer.As<TEResource>(), "DEALER", 3), S_OK);
  res.damageDealer.Attach(&res, &resources, nullptr);
  res.damageDealer.SetTargetByName("DEALER");
  // Seconds become microseconds, so 2.0 is stored as 2000000. 3e38 is a finite float, but its
  // microseconds do not fit in 64 bits, and C++ leaves such a conversion undefined; the result
  // must be held at the maximum.
  for (const auto& [ttl, lifetime] : std::vector<std::pair<float, int64_t>>{
           {2.0f, 2000000}, {3e38f, std::numeric_limits<int64_t>::max()}}) {
    res.damageDealerTtl = ttl;
    TExplosiveIE* bomb = Bomb(30, 30);
    Detonate(bomb);
    TKZEntity* spawned = nullptr;
    // Finds the dealer by class. This is unambiguous because each pass removes its dealer at the
    // end, so at most one is in the root.
    for (TKZEntity* entity : RootEntities(&world))
      if (entity->IsKindOf(TCustomOE::kClassId)) spawned = entity;
    ASSERT_NE(spawned, nullptr);
    auto* timer = static_cast<TSelfDestructCE*>(spawned->FindComponentByClass(TSelfDestructCE::kClassId));
    ASSERT_NE(timer, nullptr);
    const int64_t stored = timer->remaining;
    EXPECT_EQ(stored, lifetime) << ttl;
    EXPECT_EQ(static_cast<TKZLocalEntity*>(spawned)->GetNode(), (TKZNode{30, 30, kTerrain}));
    // The dealer was spawned by the detonation and is not listed in others, so TearDown would not
    // remove it.
    world.GetEntityManager().GetRoot().RemoveEntity(spawned);
  }
}

TEST_F(ExplosiveWorldTest, KillingALyingBombLightsItByChainAndOnlyUnlitFreeBombsAreTargets) {
  res.life.maximumLife = 10.0f;
  TExplosiveIE* bomb = Bomb(16, 16);
  bomb->lifeTracker.life = 10.0f;
  EXPECT_EQ(bomb->lifeTracker.scriptControl.GetScriptManager(), world.GetScriptManager())
      << "its life's triggers run in the world";

  DamageQuery query;
  query.damage.channels[kChannelPhysical] = 5.0f;
  EXPECT_TRUE(bomb->CanBeTargetedBy(&query));
  // A resistance of 1.0 cancels physical damage completely, and that is the only channel the query
  // carries, so nothing would get through.
  res.life.resists.values[kChannelPhysical] = 1.0f;
  EXPECT_FALSE(bomb->CanBeTargetedBy(&query)) << "fully resisted";
  query.ignoreImmunity = 1;
  EXPECT_TRUE(bomb->CanBeTargetedBy(&query));
  // Lifted again, or the hit below would do nothing.
  res.life.resists.values[kChannelPhysical] = 0.0f;

  TERef attacker = testsupport::Make<TCharacterE>();
  TDirectDamageRecord hit;
  hit.values.channels[kChannelPhysical] = 100.0f;
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.sender = attacker.Get();
  message.code = TLifeTrackerE::kMessageDirectDamage;
  // The message carries only the address of the record, so hit has to live until Notify returns.
  // Its 100 damage against 10 life leaves exactly 0.
  message.words[0] = reinterpret_cast<intptr_t>(&hit);
  bomb->Notify(&message);
  EXPECT_EQ(bomb->lifeTracker.life, 0.0f);
  EXPECT_EQ(bomb->lit, 1) << "its own death lights it by chain";
  EXPECT_TRUE(bomb->IsActive()) << "it goes off later";
  EXPECT_GE(bomb->remaining, 0.65f - 1e-6f);
  EXPECT_LE(bomb->remaining, 2.05f + 1e-6f);
  // The query still ignores immunity, so the refusal comes from the lit state and not from
  // resistance.
  EXPECT_FALSE(bomb->CanBeTargetedBy(&query)) << "lit";
  // Cleared so that being carried is the only remaining reason to refuse.
  bomb->lit = 0;
  bomb->carried = 1;
  EXPECT_FALSE(bomb->CanBeTargetedBy(&query)) << "carried";
  world.GetEntityManager().GetRoot().RemoveEntity(bomb);
  // Leaving the world undoes the link to the script manager checked at the start.
  EXPECT_EQ(bomb->lifeTracker.scriptControl.GetScriptManager(), nullptr);
}

// --- Footprint ----------------------------------------------------------------------------------

TEST_F(ExplosiveWorldTest, ARadiusCoversNodesAndFollowsPlacementSuspensionAndShape) {
  TExplosiveIE* point = Bomb(8, 8);
  EXPECT_EQ(Registered(point), 0) << "radius 0.0 covers nothing";

  res.footprint.radius = 1.0f;
  TExplosiveIE* bomb = Bomb(20, 20);
  // Serves as the reference count for the pose, suspension and radius checks further down.
  const int32_t covered = Registered(bomb);
  EXPECT_GT(covered, 1);
  EXPECT_EQ(bomb->footprint.cells.GetCount(), covered) << "kept as move cells";

  // Carried: moving does not recompute; putting it down does.
  const int32_t refreshes = bomb->footprint.refreshCount;
  bomb->carried = 1;
  // Only the world position is changed, by hand, so the registration should stay at 20, 20 until
  // PlaceInWorld.
  bomb->worldTransform.position = At(30, 30);
  bomb->OnTransformChanged();
  EXPECT_EQ(bomb->footprint.refreshCount, refreshes);
  TKZNodeList nodes;
  Nodes().GetEntityNodes(bomb, &nodes);
  EXPECT_GE(nodes.Find({20, 20, kTerrain}), 0);
  bomb->PlaceInWorld();
  // Starts from an empty list, so a leftover 20, 20 can't come from the earlier query.
  nodes = TKZNodeList();
  Nodes().GetEntityNodes(bomb, &nodes);
  EXPECT_GE(nodes.Find({30, 30, kTerrain}), 0);
  EXPECT_LT(nodes.Find({20, 20, kTerrain}), 0);

  // A pose elsewhere answers its nodes and leaves the registration alone.
  TEMatrix4x4 pose;
  // An identity rotation with a translation to node 50, 50, where the bomb has never been.
  MatrixFromQuaternionTranslation(TEQuaternion{0.0f, 0.0f, 0.0f, 1.0f}, At(50, 50), &pose);
  TKZNodeList there;
  ASSERT_EQ(bomb->GetFootprintNodes(&there, &pose), 0);
  EXPECT_GE(there.Find({50, 50, kTerrain}), 0);
  TKZNodeList still;
  Nodes().GetEntityNodes(bomb, &still);
  EXPECT_EQ(still.GetCount(), covered);
  EXPECT_LT(still.Find({50, 50, kTerrain}), 0);

  // Suspended: no entries; resumed: the same again.
  bomb->MarkSuspended();
  EXPECT_EQ(Registered(bomb), 0);
  bomb->ClearSuspended();
  EXPECT_EQ(Registered(bomb), covered);

  // One shape change of radius refreshes once.
  const int32_t before = bomb->footprint.refreshCount;
  res.footprint.radius = 2.0f;
  bomb->UpdateFootprintShape();
  EXPECT_EQ(bomb->footprint.refreshCount, before + 1);
  EXPECT_GT(Registered(bomb), covered);

  // Ring nodes need kept cells.
  TKZNodeList rings;
  EXPECT_EQ(bomb->footprint.AppendRingNodes(&rings, 1), 0);
  EXPECT_GT(rings.GetCount(), 0);
  // Clears this one flag and keeps the others. Without kept cells the call reports -1 and leaves
  // the output list empty.
  bomb->footprint.flags &= static_cast<uint8_t>(~TExplosiveIFootprint::kKeepCells);
  TKZNodeList none;
  EXPECT_EQ(bomb->footprint.AppendRingNodes(&none, 1), -1);
  EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(ExplosiveWorldTest, ASwitchFromCircleToColliderRefreshesOnceAndCoversTheBox) {
  TEResourceManager resources;
  // Identity axes, extent 1 along each of them, centred on the origin.
  TREOrientedBox unit = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, {0, 0, 0}};
  TERef box = testsupport::Make<TREColliderResource>();
  box.As<TREColliderResource>()->SetBoxes(&unit, 1);
  ASSERT_EQ(resources.RegisterResource(box.As<TEResource>(), "BOX", 4), S_OK);
  res.footprint.collider.Attach(&res, &resources, nullptr);
  res.footprint.collider.SetTargetByName("BOX");
  res.footprint.radius = 3.0f;
  TExplosiveIE* bomb = Bomb(20, 20);
  // The collider is already linked here, but the mode is still circle, so the radius of 3.0
  // decides the nodes.
  const int32_t circle = Registered(bomb);

  const int32_t before = bomb->footprint.refreshCount;
  res.footprint.mode = TOFootprintR::kModeLinkedCollider;
  bomb->UpdateFootprintShape();
  EXPECT_EQ(bomb->footprint.refreshCount, before + 1) << "radius and shape changed: one refresh";
  EXPECT_EQ(bomb->footprint.shape, box.Get());
  // The resource still says 3.0; in collider mode the footprint itself works with 0.
  EXPECT_EQ(bomb->footprint.radius, 0.0f);
  TKZNodeList nodes;
  Nodes().GetEntityNodes(bomb, &nodes);
  EXPECT_GT(nodes.GetCount(), 0);
  EXPECT_LT(nodes.GetCount(), circle);
  EXPECT_GE(nodes.Find({20, 20, kTerrain}), 0);
  const TEVector3 centre = At(20, 20);
  for (int32_t i = 0; i < nodes.GetCount(); ++i) {
    TEVector3 p;
    ASSERT_GE(Nodes().GetNodePosition(nodes[i], &p), 0);
    // The box reaches 1 m from its centre. The extra 0.25 is half a node spacing, for nodes whose
    // cell the box only partly covers.
    EXPECT_LE(std::fabs(p.x - centre.x), 1.25f);
    EXPECT_LE(std::fabs(p.z - centre.z), 1.25f);
  }
  // The collider and its manager are locals of this test and are gone by the time TearDown runs,
  // so the bomb and the link are released here.
  world.GetEntityManager().GetRoot().RemoveEntity(bomb);
  res.footprint.collider.Detach();
}

TEST_F(ExplosiveWorldTest, AChainOfBombsGoesOffInOrderAndLeavesNothing) {
  // Five bombs in a row 1 m apart, the first lit at activation; each blast
  // reaches the next bomb's life, which lights it by chain.
  res.triggerType = kTriggerActivation;
  res.fuseTime = 1.0f;
  res.damageRadius = 1.5f;
  res.footprint.radius = 0.5f;
  res.damageValues.channels[kChannelPhysical] = 1000.0f;
  // Sends the death message to each bomb within 1.5 m without weighing damage. A neighbour 1 m
  // away is reached and the one after it, 2 m away, is not, so the chain can't skip a bomb. The
  // lambda captures nothing, as a plain function pointer requires.
  SetExplosiveAreaDamageDealer([](TKZWorld* w, const TRESphere* sphere, TDamageEvent* event) {
    g_hits.push_back({*sphere, event->damage, event->source.Get()});
    for (TKZEntity* bomb : RootEntities(w)) {
      if (!bomb->IsKindOf(TExplosiveIE::kClassId)) continue;
      auto* local = static_cast<TExplosiveIE*>(bomb);
      if (Distance3(local->GetWorldTransform().position, sphere->centre) > sphere->radius) continue;
      TENotifyMessage death;
      death.code = TLifeTrackerE::kMessageDied;
      bomb->Notify(&death);
    }
    return 0;
  });
  std::vector<TExplosiveIE*> row;
  for (int32_t i = 0; i < 5; ++i) {
    row.push_back(Bomb(10 + 2 * i, 10));
    // Changed after the first bomb is in the world, so that one alone is lit on activation and the
    // other four wait for the chain.
    res.triggerType = kTriggerCarried;
  }
  ASSERT_EQ(row[0]->lit, 1);
  ASSERT_EQ(row[1]->lit, 0);
  for (TExplosiveIE* bomb : row) ASSERT_GT(Registered(bomb), 0);
  std::vector<int32_t> order;
  std::vector<double> times;
  double now = 0.0;
  // 200 steps of 0.05 s give 10 s. The longest chain needs 1.0 + 4 x 2.05 = 9.2 s, so the limit
  // only ends a run in which the chain has broken.
  for (int32_t step = 0; step < 200 && order.size() < 5; ++step) {
    now += 0.05;
    // Bombs are updated in row order, so one lit by its neighbour already burns 0.05 s in the same
    // step. The gap between two blasts can therefore be up to one step shorter than the rolled
    // fuse.
    for (int32_t i = 0; i < 5; ++i) {
      if (!row[static_cast<size_t>(i)]->IsActive()) continue;
      row[static_cast<size_t>(i)]->Update(0, 50000);
      if (!row[static_cast<size_t>(i)]->IsActive()) {
        order.push_back(i);
        times.push_back(now);
      }
    }
  }
  EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  ASSERT_EQ(times.size(), 5u);
  EXPECT_NEAR(times[0], 1.0, 0.051);
  for (size_t i = 1; i < times.size(); ++i) {
    // The allowance is one step of 0.05 s plus a little for rounding, around the chain limits of
    // 0.65 and 2.05.
    EXPECT_GE(times[i] - times[i - 1], 0.65 - 0.051) << i;
    EXPECT_LE(times[i] - times[i - 1], 2.05 + 0.051) << i;
  }
  for (TExplosiveIE* bomb : row) EXPECT_EQ(Registered(bomb), 0);
}

}  // namespace
