// The entity enumerator: its stored fields and clamps, and an enumerator on
// an entity of a running test world building its cache through the world's
// sphere query, keeping only living or only flammable entries, holding its
// entries and clearing the cache on the world's clock.
#include <gtest/gtest.h>

#include <vector>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "game/Components/EntityEnumerator.h"
#include "game/Components/tests/ComponentWorld.h"
#include "game/Entity/Values/AreaQueries.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/tests/EntityTestSupport.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityScheduler.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using namespace worldtest;
using testsupport::ArchiveChunk;
using testsupport::ArchiveEntriesBetween;
using testsupport::ByteFixture;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace entityenumeratortest {

// Three ways of setting the same fields are kept apart here: the archive restores a number as
// written, a property edit clamps only the field it names, and ResolveLinks derives the
// microsecond delay from whatever value is stored.
TEST(EntityEnumeratorResource, StoredFieldsAndClamps) {
  RegisterEntityTableClasses();
  RegisterEntityEnumeratorClasses();
  TEntityEnumeratorCR r;
  EXPECT_TRUE(r.filter.acceptAll & 1) << "an empty filter accepts everything";
  r.volumeType = 2;
  r.radius = 4.0f;
  r.clearDelay = 0.5f;
  r.options.alive = 1;
  r.options.ignoreFlammables = 1;
  const auto entries = ArchiveEntriesBetween(WriteArchive(r), 200, 204);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].first, 200);
  EXPECT_EQ(entries[1], (std::pair<int32_t, std::vector<uint8_t>>(201, ByteFixture().I32(2).Vector())));
  EXPECT_EQ(entries[2], (std::pair<int32_t, std::vector<uint8_t>>(202, ByteFixture().F32(4.0f).Vector())));
  EXPECT_EQ(entries[3], (std::pair<int32_t, std::vector<uint8_t>>(203, ByteFixture().F32(0.5f).Vector())));
  // Byte 40 is alive and byte 41 is ignoreFlammables; the partial archive below relies on the same
  // numbering.
  EXPECT_EQ(entries[4].second, ArchiveChunk().Byte(40, 1).Byte(41, 1).Bytes()) << "the options, embedded";
  TEntityEnumeratorCR back;
  // A negative radius and a 30 second delay lie outside what the editor allows, so a clamp on load
  // would show. Byte 40 is left out, which is why alive is expected to stay 0 afterwards.
  ASSERT_TRUE(ReadArchive(back, ArchiveChunk()
                                    .Float(202, -2.0f)
                                    .Float(203, 30.0f)
                                    .Chunk(204, ArchiveChunk().Byte(41, 1))
                                    .Bytes()));
  EXPECT_EQ(back.radius, -2.0f) << "the archive restores values unchanged";
  EXPECT_EQ(back.clearDelay, 30.0f);
  ASSERT_TRUE(SetObjectProperty(&back, "Volume Type", PropertyWordFromInt(0)));
  EXPECT_EQ(back.radius, -2.0f) << "setting another property leaves them";
  EXPECT_EQ(back.clearDelay, 30.0f);
  EXPECT_EQ(back.options.ignoreFlammables, 1);
  EXPECT_EQ(back.options.alive, 0);
  ASSERT_EQ(back.ResolveLinks(nullptr, nullptr), 0);
  // 30.0 s times 1,000,000; resolving does not cut the delay to the editor's limit of 10 s either.
  EXPECT_EQ(back.clearDelayMicroseconds, 30000000) << "computed on resolve";
  // Editor clamps.
  struct Case {
    // The delay is bounded on both sides, so 12 becomes 10 and -1 becomes 0. For the radius only
    // the lower bound is exercised.
    const char* name;
    float typed, stored;
    float TEntityEnumeratorCR::*field;
  } cases[] = {
      {"Sphere Radius (>= 0.0) (m)", -1.0f, 0.0f, &TEntityEnumeratorCR::radius},
      {"Sphere Radius (>= 0.0) (m)", 3.0f, 3.0f, &TEntityEnumeratorCR::radius},
      {"Auto Cache Clear Delay (>= 0.0) (s)", -1.0f, 0.0f, &TEntityEnumeratorCR::clearDelay},
      {"Auto Cache Clear Delay (>= 0.0) (s)", 12.0f, 10.0f, &TEntityEnumeratorCR::clearDelay},
      {"Auto Cache Clear Delay (>= 0.0) (s)", 2.5f, 2.5f, &TEntityEnumeratorCR::clearDelay},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetObjectProperty(&back, c.name, PropertyWordFromFloat(c.typed))) << c.name;
    EXPECT_EQ(back.*c.field, c.stored) << c.name << " " << c.typed;
  }
  // The options' "Entity Filter" edits the resource's own filter.
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&back.options, "Entity Filter", &word));
  // The property word carries an object pointer, and comparing addresses proves the options hand
  // out the resource's own filter and not a copy with equal contents.
  EXPECT_EQ(reinterpret_cast<TEObject*>(word), &back.filter);
  TEString text;
  back.GetTypeText(text);
  EXPECT_STREQ(text.CStr(), "Entity Enumeration");
}

// The only entity the fixture adds to the world. The others merely exist as objects for the fake
// query to return.
class Owner : public TLocalEntity {
 public:
  uint32_t GetPresenceFlags() override { return kPresencePlaced | kPresenceScheduled; }
};

// An entity with a life tracker of its own.
class Living : public TLocalEntity {
 public:
  // Life stays at the tracker's default, which the living-only option is expected to treat as dead
  // until a test raises it.
  Living() { tracker.Adopt(new TLifeTrackerE); }
  TLifeTrackerE* GetLifeTracker() override { return tracker.As<TLifeTrackerE>(); }
  TERef tracker;
};

// Nothing but its class info sets it apart from a plain TLocalEntity such as prop, so the
// flammable option has to tell the two apart by class.
class Flammable : public TLocalEntity {
  TE_CLASS_INFO(Flammable, TLocalEntity, 0x464604)
};

// What the world's sphere query finds: the entities the test lists, those
// the filter refuses left out; and what it was asked.
std::vector<TKZEntity*> g_inSphere;
int g_queries = 0;
float g_radius = -1.0f;
TKZEntity* g_excluded = nullptr;

// No geometry is done: the position is ignored and the radius only recorded. Results keep the
// order of g_inSphere, a null filter accepts everything, and 0 reports success even when nothing
// was added.
int32_t FindInSphere(TKZWorld*, const TEVector3&, float radius, TEntityFilter* filter, TKZEntity* excluded,
                     TEObjectList* list) {
  ++g_queries;
  g_radius = radius;
  g_excluded = excluded;
  for (TKZEntity* e : g_inSphere)
    if (e != excluded && (!filter || filter->Accepts(e))) list->Add(e);
  return 0;
}

class EnumeratorWorld : public WorldFixture {
 protected:
  void SetUp() override {
    mapEdge = 64;
    WorldFixture::SetUp();
    RegisterLocalEntityClasses();
    RegisterComponentClasses();
    RegisterEntityTableClasses();
    RegisterEntityEnumeratorClasses();
    TEntityAreaQueries queries;
    queries.inSphere = &FindInSphere;
    // The query table is global, so TearDown puts an empty one back to keep this fake out of later
    // tests.
    SetEntityAreaQueries(queries);
    g_inSphere.clear();
    g_queries = 0;
    enumerator = componentworld::ListComponent<TEntityEnumeratorCR>(resource, 1);
    enumerator->radius = 6.0f;
    prop = Adopted(new TLocalEntity);
    alive = Adopted(new Living);
    alive.As<Living>()->GetLifeTracker()->life = 10.0f;
    dead = Adopted(new Living);
    flammable = Adopted(new Flammable);
    Start();
  }
  void TearDown() override {
    componentworld::TakeOut(world, owner);
    SetEntityAreaQueries(TEntityAreaQueries());
    WorldFixture::TearDown();
  }
  // Resolving turns clearDelay into microseconds, so a test must set the delay before calling
  // this. The options and volumeType can still be changed afterwards, since the next Refresh reads
  // them from the resource.
  TEntityEnumeratorCE* Add() {
    EXPECT_EQ(enumerator->ResolveLinks(nullptr, &resource), 0);
    owner = Adopted(new Owner);
    auto* entity = owner.As<Owner>();
    EXPECT_EQ(entity->BindResource(&resource), 0);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(entity), 0);
    // The owner is listed on purpose: five entities go in, and only the query's exclusion brings
    // the unfiltered cache down to four.
    g_inSphere = {prop.As<TKZEntity>(), entity, alive.As<TKZEntity>(), dead.As<TKZEntity>(),
                  flammable.As<TKZEntity>()};
    return componentworld::FindComponent<TEntityEnumeratorCE>(entity);
  }
  std::vector<TEObject*> Cached(TEntityEnumeratorCE* c) {
    std::vector<TEObject*> out;
    for (int32_t i = 0; i < c->cache.GetCount(); ++i) out.push_back(c->cache.GetItem(i));
    return out;
  }
  TLocalEntityResource resource;
  TEntityEnumeratorCR* enumerator = nullptr;
  TERef owner, prop, alive, dead, flammable;
};

TEST_F(EnumeratorWorld, NothingUntilAScriptRefreshesThenTheSphereInOrderWithoutTheOwner) {
  TEntityEnumeratorCE* c = Add();
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->HasCache());
  EXPECT_FALSE(c->flags & TKZEComponentE::kFlagScheduled) << "idle until asked";
  TERef got;
  // Without a cache every accessor fails with -1, which differs from the success an empty cache
  // gives.
  EXPECT_EQ(c->GetEntity(0, got), -1);
  EXPECT_EQ(c->GetRandomEntity(got), -1);
  EXPECT_EQ(c->RemoveEntity(prop.As<TKZEntity>()), -1);
  ASSERT_EQ(c->Refresh(), 0);
  EXPECT_EQ(g_radius, 6.0f);
  EXPECT_EQ(g_excluded, owner.Get());
  EXPECT_EQ(Cached(c), (std::vector<TEObject*>{prop.Get(), alive.Get(), dead.Get(), flammable.Get()}));
  EXPECT_TRUE(c->flags & TKZEComponentE::kFlagScheduled);
  ASSERT_EQ(c->GetEntity(3, got), 0);
  EXPECT_EQ(got.Get(), flammable.Get());
  // Four entries make 0 to 3 the valid indices. The failed call must also reset got, which still
  // held flammable from the call before.
  EXPECT_EQ(c->GetEntity(4, got), -1) << "the count is past the last index";
  EXPECT_EQ(got.Get(), nullptr);
  EXPECT_EQ(c->GetEntity(-1, got), -1);
  ASSERT_EQ(c->RemoveEntity(alive.As<TKZEntity>()), 0);
  // Removal closes the gap and keeps the order, so flammable moves from index 3 to index 2.
  EXPECT_EQ(Cached(c), (std::vector<TEObject*>{prop.Get(), dead.Get(), flammable.Get()}));
}

// Despite its name, ignoreFlammables set to 1 keeps the flammable entity and drops the rest. With
// both options on nothing passes, because flammable has no tracker and alive is not Flammable, yet
// Refresh still succeeds.
TEST_F(EnumeratorWorld, TheOptionsKeepOnlyTheLivingOrOnlyFlammables) {
  struct Case {
    uint8_t alive, flammables;
    std::vector<TERef*> kept;
  } cases[] = {
      {1, 0, {&alive}},      // no tracker (a prop) or no life: dropped
      {0, 1, {&flammable}},  // on, only the flammable objects stay
      {1, 1, {}},
  };
  TEntityEnumeratorCE* c = Add();
  ASSERT_NE(c, nullptr);
  // One component serves all rows, so each Refresh must replace the cache; entries left from the
  // previous row would break the comparison.
  for (const Case& k : cases) {
    enumerator->options.alive = k.alive;
    enumerator->options.ignoreFlammables = k.flammables;
    ASSERT_EQ(c->Refresh(), 0);
    std::vector<TEObject*> expected;
    for (TERef* r : k.kept) expected.push_back(r->Get());
    EXPECT_EQ(Cached(c), expected) << int(k.alive) << int(k.flammables);
  }
}

TEST_F(EnumeratorWorld, TheCacheHoldsItsEntitiesAndClearsOnTheWorldClock) {
  enumerator->clearDelay = 1.0f;
  TEntityEnumeratorCE* c = Add();
  ASSERT_NE(c, nullptr);
  const int64_t start = world.GetCurrentTime();
  ASSERT_EQ(c->Refresh(), 0);
  EXPECT_EQ(c->expiry, start + 1000000);
  // Held: the cache keeps an entity that everyone else let go.
  TEObject* kept = dead.Get();
  // Taken after Refresh, so the count already includes the cache's reference. Clearing the cache
  // must therefore bring it to exactly one less.
  const int32_t before = kept->GetRefCount();
  g_inSphere.clear();
  EXPECT_EQ(kept->GetRefCount(), before);
  // One microsecond short of the expiry the cache survives; the tick equal to the expiry clears
  // it, so the bound is inclusive.
  world.SimulateTick(start + 999999);
  EXPECT_TRUE(c->HasCache());
  EXPECT_EQ(c->GetCount(), 4);
  world.SimulateTick(start + 1000000);
  EXPECT_FALSE(c->HasCache()) << "at the expiry";
  EXPECT_EQ(c->GetCount(), 0);
  EXPECT_EQ(kept->GetRefCount(), before - 1);
  EXPECT_FALSE(c->flags & TKZEComponentE::kFlagScheduled);
}

// With no delay the expiry equals the time of the refresh, but clearing is left to the world's
// tick and not done inside Refresh, which gives the caller time to read the entries.
TEST_F(EnumeratorWorld, ADelayOfZeroKeepsTheCacheUntilTheNextPass) {
  enumerator->clearDelay = 0.0f;
  TEntityEnumeratorCE* c = Add();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->Refresh(), 0);
  EXPECT_EQ(c->GetCount(), 4) << "readable within the tick of the refresh";
  world.SimulateTick(world.GetCurrentTime() + 33333);
  EXPECT_FALSE(c->HasCache());
}

TEST_F(EnumeratorWorld, RandomEntriesDrawOnlyWithAChoice) {
  TEntityEnumeratorCE* c = Add();
  ASSERT_NE(c, nullptr);
  // Replaces the list that Add filled, so this must come after Add and before Refresh.
  g_inSphere = {prop.As<TKZEntity>()};
  ASSERT_EQ(c->Refresh(), 0);
  TERef got;
  ASSERT_EQ(c->GetRandomEntity(got), 0);
  EXPECT_EQ(got.Get(), prop.Get()) << "a cache of one";
  g_inSphere.clear();
  ASSERT_EQ(c->Refresh(), 0);
  EXPECT_TRUE(c->HasCache());
  // Success alone does not promise an entity: an empty cache returns 0 and sets got to null,
  // overwriting the prop drawn before.
  ASSERT_EQ(c->GetRandomEntity(got), 0) << "an empty cache is still a cache";
  EXPECT_EQ(got.Get(), nullptr);
  g_inSphere = {prop.As<TKZEntity>(), alive.As<TKZEntity>(), dead.As<TKZEntity>()};
  ASSERT_EQ(c->Refresh(), 0);
  // The simulation's generator, seeded.
  ASSERT_TRUE(AllocRandomSlot());
  SeedRandom(1234);
  bool seen[3] = {};
  // The fixed seed makes the run repeatable. With even odds, 200 draws would miss a given one of
  // three entries with a chance of (2/3)^200, which is negligible.
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(c->GetRandomEntity(got), 0);
    for (int k = 0; k < 3; ++k) seen[k] |= got.Get() == c->cache.GetItem(k);
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]) << "every entry can be drawn";
}

TEST_F(EnumeratorWorld, FailuresLeaveNoCache) {
  TEntityEnumeratorCE* c = Add();
  ASSERT_NE(c, nullptr);
  // Starting from a filled cache shows that a failed Refresh drops the old entries instead of
  // leaving stale ones readable.
  ASSERT_EQ(c->Refresh(), 0);
  enumerator->volumeType = 1;
  EXPECT_EQ(c->Refresh(), -1) << "only the sphere";
  EXPECT_FALSE(c->HasCache());
  EXPECT_FALSE(c->flags & TKZEComponentE::kFlagScheduled);
  enumerator->volumeType = 0;
  // The sphere is selected again first, so this failure can come only from the empty query table.
  SetEntityAreaQueries(TEntityAreaQueries());
  EXPECT_EQ(c->Refresh(), -1) << "no world query";
  EXPECT_FALSE(c->HasCache());
}

TEST_F(EnumeratorWorld, LeavingTheWorldClearsTheCache) {
  TEntityEnumeratorCE* c = Add();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->Refresh(), 0);
  // The clock is not advanced, so the clearing comes from disabling the component and not from the
  // expiry.
  Disable(c);
  EXPECT_FALSE(c->HasCache());
  EXPECT_EQ(c->GetCount(), 0);
  EXPECT_FALSE(c->flags & TKZEComponentE::kFlagScheduled);
}

}  // namespace entityenumeratortest
