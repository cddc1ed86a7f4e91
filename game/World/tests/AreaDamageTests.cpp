// Area damage and the world's spatial queries over the entity octree.
#include <gtest/gtest.h>

#include <vector>

#include "game/Actions/Postures/ThrowActions.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/World/AreaDamage.h"
#include "game/World/tests/GameWorldDoubles.h"

using namespace gameworldtest;

namespace {

// What a victim saw while it handled the area-damage message.
struct Hit {
  // Copied while the message is handled, because one event serves the whole blow and its hit
  // fields are rewritten for the next victim.
  TEVector3 point;
  TEVector3 direction;
};

// Overlap by bounding sphere; records the hits it handles.
template <class Base>
class Target : public Base {
 public:
  // The test bodies are plain bounding spheres, so a radius and a position decide the overlap. The
  // members are reached through `this->` because the base is a template parameter.
  bool IntersectsSphere(const TRESphere& sphere, int32_t*) override {
    return SpheresOverlap(this->boundingSphere, sphere);
  }
  bool ModelsIntersectCapsule(const TRECapsule& capsule) override {
    return CapsuleIntersectsSphere(capsule, this->boundingSphere.centre, this->boundingSphere.radius);
  }
  // An area-damage message ends here, whether or not it was recorded, so the base class never
  // reacts to it. The same target can therefore be struck several times within a test. Other
  // messages go on to the base.
  void Notify(TENotifyMessage* message) override {
    if (message->code == kNotifyAreaDamage) {
      // The world's rule sends its damage event; a bare area record (word 0
      // only) is not the world's and is not counted.
      if (const auto* event = reinterpret_cast<const TDamageEvent*>(message->words[1]))
        hits.push_back({event->hitPoint, event->hitDirection});
      return;
    }
    Base::Notify(message);
  }
  std::vector<Hit> hits;
};

class ItemTarget : public Target<TItemE> {
 public:
  // Null stands for an entity that has no life tracker, which the damage rule must skip.
  TLifeTrackerE* GetLifeTracker() override { return withTracker ? &tracker : nullptr; }
  TLifeTrackerE tracker;
  bool withTracker = true;
};
using CharacterTarget = Target<TCharacterE>;

// An item whose life is its tracker component's, told through its entity.
class TrackedItem : public TItemE {
 public:
  // The maximum is filled in before the values are bound, since the tests expect the tracker to
  // start at a life of 20. The component belongs to the entity by then, and the tracker gets its
  // owner last.
  TrackedItem() {
    component.Adopt(new TLifeTrackerCE());
    AddComponent(Component());
    values.maximumLife = 20.0f;
    Component()->tracker->Bind(&values);
    Component()->tracker->owner = this;
  }
  // Runs before the members are destroyed, so `component` still holds its reference while the
  // entity lets the component go.
  ~TrackedItem() override { RemoveComponent(Component()); }
  bool IntersectsSphere(const TRESphere& sphere, int32_t*) override {
    return SpheresOverlap(boundingSphere, sphere);
  }
  // The unchecked cast holds because the constructor is the one place that fills `component`, and
  // it adopts this type.
  TLifeTrackerCE* Component() const { return static_cast<TLifeTrackerCE*>(component.Get()); }

  TERef component;
  TLifeTrackerR values;
};
using AvatarTarget = Target<TAvatarE>;

class AreaDamageTest : public GameWorldFixture {
 protected:
  // Gives the sides the ids their relation lists are keyed by. Each side keeps its own list, so
  // the hostility between 1 and 2 is entered twice. Side 3 has no object here, only a neutral
  // entry in the friendly list.
  void SetUp() override {
    GameWorldFixture::SetUp();
    Attach();
    friendly.id = 1;
    enemy.id = 2;
    enemy.relations.SetRelation(1, TSideRelationList::kHostile);
    friendly.relations.SetRelation(2, TSideRelationList::kHostile);
    friendly.relations.SetRelation(3, TSideRelationList::kNeutral);
    As<TGroupE>(friendlyGroup)->side = &friendly;
    As<TGroupE>(friendlyGroup)->groupId = 7;
  }
  // Takes out of the world whatever the test placed, while `placed` still holds the references.
  void TearDown() override {
    for (TERef& entity : placed) Remove(entity);
  }
  // Position and sphere are set before the entity is added, so it enters the world with its final
  // bounds. The returned pointer stays good until the fixture ends, because `placed` keeps a
  // reference.
  template <class T>
  T* Place(float x, float z, float radius = 1.0f) {
    TERef ref = Make<T>();
    T* entity = As<T>(ref);
    entity->worldTransform.position = {x, 0.0f, z};
    entity->boundingSphere = {{x, 0.0f, z}, radius};
    Add(ref);
    placed.push_back(ref);
    return entity;
  }
  // An empty group reference gives a character without a side. The life of 10 matters because a
  // victim needs some life left to be hurt.
  CharacterTarget* PlaceCharacter(float x, float z, TERef group) {
    auto* character = Place<CharacterTarget>(x, z);
    character->lifeTracker.life = 10.0f;
    character->group = group;
    return character;
  }

  TSideE friendly, enemy, neutral;
  TERef friendlyGroup = Make<TGroupE>();
  // Owns the placed entities for the length of a test; entities added by hand must be pushed here
  // too, or TearDown leaves them in the world.
  std::vector<TERef> placed;
};

TEST_F(AreaDamageTest, TheSourceIsSparedUnlessIncludedAndOnlyOverlappingEntitiesAreHit) {
  auto* source = Place<ItemTarget>(100, 100);
  source->tracker.life = 5.0f;
  auto* far = Place<ItemTarget>(110, 100);
  far->tracker.life = 5.0f;
  TDamageEvent event;
  event.source = source;
  // Reaches bodies of radius 1 up to 4 m from its centre: the source at 0 m is inside, the other
  // item at 10 m is not.
  const TRESphere sphere = {{100, 0, 100}, 3.0f};
  EXPECT_EQ(DealAreaDamage(&world, &sphere, &event), 0);
  EXPECT_TRUE(source->hits.empty());
  event.includeSource = 1;
  EXPECT_EQ(DealAreaDamage(&world, &sphere, &event), 1);
  EXPECT_EQ(source->hits.size(), 1u);
  EXPECT_TRUE(far->hits.empty());
}

TEST_F(AreaDamageTest, TheVictimsLifeTrackerTakesTheHit) {
  auto* item = Place<TrackedItem>(100, 100);
  ASSERT_FLOAT_EQ(item->Component()->tracker->life, 20.0f);
  // Stands 3 m from the centre, just where radii 2 and 1 meet; being the source, it stays out of
  // the count either way.
  auto* source = Place<ItemTarget>(103, 100);
  TDamageEvent event;
  event.source = source;
  // The blow takes 4 from a life of 20, which leaves the 16 checked below.
  event.damage.channels[kChannelPhysical] = 4.0f;
  const TRESphere sphere = {{100, 0, 100}, 2.0f};
  EXPECT_EQ(DealAreaDamage(&world, &sphere, &event), 1);
  EXPECT_FLOAT_EQ(item->Component()->tracker->life, 16.0f);
}

// A disabled life tracker component leaves its entity without a tracker:
// the blow skips it and its life stays; enabled again, it is hurt.
TEST_F(AreaDamageTest, AnEntityWhoseTrackerComponentIsDisabledIsSkipped) {
  auto* item = Place<TrackedItem>(100, 100);
  Disable(item->Component());
  ASSERT_EQ(item->GetLifeTracker(), nullptr);
  TDamageEvent event;
  event.damage.channels[kChannelPhysical] = 4.0f;
  const TRESphere sphere = {{100, 0, 100}, 2.0f};
  EXPECT_EQ(DealAreaDamage(&world, &sphere, &event), 0);
  // Read through the component, because the entity itself answers null for its tracker while the
  // component is disabled.
  EXPECT_FLOAT_EQ(item->Component()->tracker->life, 20.0f);
  Enable(item->Component());
  EXPECT_EQ(DealAreaDamage(&world, &sphere, &event), 1);
  EXPECT_FLOAT_EQ(item->Component()->tracker->life, 16.0f);
}

// The three rows are a missing tracker, a life of exactly 0 and a life of 0.5. The limit is
// therefore strictly above 0, and a fraction of a point is enough to be hit.
TEST_F(AreaDamageTest, AnItemIsHurtOnlyWithLifeLeftInItsTracker) {
  struct Case {
    bool withTracker;
    float life;
    size_t hits;
  } cases[] = {{false, 5.0f, 0}, {true, 0.0f, 0}, {true, 0.5f, 1}};
  float x = 50;
  for (const Case& c : cases) {
    auto* item = Place<ItemTarget>(x, 50);
    item->withTracker = c.withTracker;
    item->tracker.life = c.life;
    TDamageEvent event;
    const TRESphere sphere = {{x, 0, 50}, 2.0f};
    DealAreaDamage(&world, &sphere, &event);
    EXPECT_EQ(item->hits.size(), c.hits) << c.withTracker << " " << c.life;
    // A step of 20 m keeps the items of earlier rows clear of the next sphere, which reaches 3 m
    // to a body's centre.
    x += 20;
  }
}

TEST_F(AreaDamageTest, FriendsAreSparedNeutralsAndEnemiesAreHit) {
  auto* ally = PlaceCharacter(200, 200, friendlyGroup);
  TDamageEvent event;
  const TRESphere sphere = {{200, 0, 200}, 2.0f};
  struct Case {
    TSideE* attacker;
    size_t hits;
  } cases[] = {{&friendly, 0}, {&enemy, 1}};
  for (const Case& c : cases) {
    event.attackingSide = c.attacker;
    // The same ally serves each row, so hits from the row before would be counted again.
    ally->hits.clear();
    DealAreaDamage(&world, &sphere, &event);
    EXPECT_EQ(ally->hits.size(), c.hits) << c.attacker->id;
  }
  // Has no relations of its own, so the answer comes from the victim's side and its entry for id
  // 3. It is destroyed before the event, which must let go of its reference before the test ends.
  TSideE stranger;
  stranger.id = 3;
  event.attackingSide = &stranger;
  ally->hits.clear();
  EXPECT_EQ(DealAreaDamage(&world, &sphere, &event), 1) << "relation 0 (neutral) is hurt";
  // Replaces the neutral entry made in SetUp; the same blow by the same attacker is now refused.
  friendly.relations.SetRelation(3, TSideRelationList::kFriendly);
  EXPECT_EQ(DealAreaDamage(&world, &sphere, &event), 0) << "relation 1 is spared";
  // Without an attacking side the spared group decides.
  event.attackingSide.ReleaseRef();
  // The ally's group has id 7, so this value spares it, while 8 matches nothing and lets the blow
  // through.
  event.sparedGroupId = 7;
  EXPECT_EQ(DealAreaDamage(&world, &sphere, &event), 0);
  event.sparedGroupId = 8;
  EXPECT_EQ(DealAreaDamage(&world, &sphere, &event), 1);
  // The life is still 10, so it is the flag alone that refuses the blow.
  ally->dead = 1;
  EXPECT_EQ(DealAreaDamage(&world, &sphere, &event), 0) << "the dead are not hurt";
}

// The empty group leaves no side to look a relation up in, and a victim without one is not spared.
TEST_F(AreaDamageTest, ACharacterWithoutASideIsHurt) {
  PlaceCharacter(300, 300, TERef());
  TDamageEvent event;
  event.attackingSide = &enemy;
  const TRESphere sphere = {{300, 0, 300}, 2.0f};
  EXPECT_EQ(DealAreaDamage(&world, &sphere, &event), 1);
}

// The hit point lies halfway between the blast centre and the victim: 400 and 402 give x = 401,
// 400 and 404 give z = 402. The direction is the unit vector from the centre towards the victim.
TEST_F(AreaDamageTest, EachVictimSeesItsOwnHitAndTheEventKeepsTheLast) {
  auto* a = PlaceCharacter(402, 400, TERef());
  auto* b = PlaceCharacter(400, 404, TERef());
  TDamageEvent event;
  const TRESphere sphere = {{400, 0, 400}, 6.0f};
  ASSERT_EQ(DealAreaDamage(&world, &sphere, &event), 2);
  ASSERT_EQ(a->hits.size(), 1u);
  ASSERT_EQ(b->hits.size(), 1u);
  EXPECT_EQ(a->hits[0].point.x, 401.0f);
  EXPECT_EQ(a->hits[0].direction.x, 1.0f);
  EXPECT_EQ(b->hits[0].point.z, 402.0f);
  EXPECT_EQ(b->hits[0].direction.z, 1.0f);
  // The order of the victims is not assumed. The hit points differ in x, 401 for one and 400 for
  // the other, so the x left in the event tells which was last.
  const Hit& last = a->hits[0].point.x == event.hitPoint.x ? a->hits[0] : b->hits[0];
  EXPECT_EQ(event.hitDirection.x, last.direction.x);
  EXPECT_EQ(event.hitDirection.z, last.direction.z);
  // Stands exactly on the blast centre, so the offset has no length and must not be divided by it.
  auto* centred = PlaceCharacter(450, 450, TERef());
  const TRESphere on = {{450, 0, 450}, 1.0f};
  ASSERT_EQ(DealAreaDamage(&world, &on, &event), 1);
  EXPECT_EQ(centred->hits[0].direction.x, 0.0f) << "a zero direction stays zero";
}

TEST_F(AreaDamageTest, AVictimFilterSparesOrDefersAndAPassiveWorldDealsNone) {
  PlaceCharacter(120, 300, friendlyGroup);
  TDamageEvent event;
  event.attackingSide = &enemy;
  // The filter reads its reply through `filterData`, so changing this variable changes the verdict
  // without setting a new filter.
  int32_t answer = 1;
  event.victimFilter = [](TKZEntity*, void* data) { return *static_cast<int32_t*>(data); };
  event.filterData = &answer;
  const TRESphere sphere = {{120, 0, 300}, 2.0f};
  EXPECT_EQ(DealAreaDamage(&world, &sphere, &event), 0) << "1 spares even an enemy";
  answer = 0;
  EXPECT_EQ(DealAreaDamage(&world, &sphere, &event), 1);
  event.attackingSide = &friendly;
  EXPECT_EQ(DealAreaDamage(&world, &sphere, &event), 0) << "0 defers to the world's rule";
  event.attackingSide = &enemy;
  // Set with an attacker whose blow landed above, so the 0 can come only from the passive flag.
  world.SetFlags(TKZWorld::kFlagPassive);
  EXPECT_EQ(DealAreaDamage(&world, &sphere, &event), 0);
  world.ClearFlags(TKZWorld::kFlagPassive);
  EXPECT_EQ(DealAreaDamage(&world, nullptr, &event), 0);
}

TEST_F(AreaDamageTest, SphereAndCapsuleCollectionsFollowShapesFiltersAndPauses) {
  auto* a = Place<ItemTarget>(10, 10);
  auto* b = Place<ItemTarget>(20, 10);
  auto* paused = Place<ItemTarget>(15, 10);
  // Sits at the very centre of the sphere and on the capsule's axis, so only the flag can keep it
  // out of the results.
  paused->flags |= TKZEntity::kFlagPaused;
  Place<ItemTarget>(40, 40);
  TKZLocalEntityList list;
  list.Add(a);
  EXPECT_EQ(CollectEntitiesInSphere(&list, nullptr, &world, nullptr, nullptr), -1);
  EXPECT_EQ(list.GetCount(), 0) << "the list is emptied even when the shape is missing";
  EXPECT_EQ(CollectEntitiesInSphere(nullptr, nullptr, &world, nullptr, nullptr), -1);

  // Both outer items are 5 m from the centre and reachable up to 7 m. The last argument leaves out
  // the first of them, so one remains.
  const TRESphere sphere = {{15, 0, 10}, 6.0f};
  ASSERT_EQ(CollectEntitiesInSphere(&list, &sphere, &world, nullptr, a), 0);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetItem(0), b);

  TQueryCapsule capsule;
  // The second vector is an offset, not an end point: the axis runs from x = 0 to x = 30 at z =
  // 10, straight through the three items in that row.
  capsule.start = {0, 0, 10};
  capsule.segment = {30, 0, 0};
  capsule.radius = 0.5f;
  ASSERT_EQ(CollectEntitiesInCapsule(&world, &capsule, nullptr, &list, nullptr), 0);
  EXPECT_EQ(list.GetCount(), 2) << "a and b, not the paused one nor the far one";
  EXPECT_EQ(CollectEntitiesInCapsule(&world, nullptr, nullptr, &list, nullptr), -1);

  auto* character = PlaceCharacter(12, 10, TERef());
  TKZLocalEntityList characters;
  // The two items lie in the same sphere, yet the character alone is returned.
  ASSERT_EQ(CollectCharactersInSphere(&characters, &sphere, &world), 0);
  ASSERT_EQ(characters.GetCount(), 1);
  EXPECT_EQ(characters.GetItem(0), character);
}

TEST_F(AreaDamageTest, TheNearestPlayerCharacterIsTheFirstOnATie) {
  TERef first = Make<TPlayerE>();
  TERef second = Make<TPlayerE>();
  TERef third = Make<TPlayerE>();  // without a main character
  // The player without a main character is added first, so the search has to pass over it before
  // it finds a candidate.
  for (TERef* p : {&third, &first, &second}) {
    Add(*p);
    placed.push_back(*p);
  }
  As<TPlayerE>(first)->SetLeader(PlaceCharacter(10, 0, TERef()));
  // The leaders stand at z = 0 and z = 20, both 10 m from the point at z = 10. The earlier player
  // wins only if a later one must be strictly nearer.
  As<TPlayerE>(second)->SetLeader(PlaceCharacter(-10 + 20, 20, TERef()));
  const TEVector3 point = {10, 0, 10};
  EXPECT_EQ(FindNearestPlayerCharacter(&point, &world), As<TPlayerE>(first)->GetMainCharacter());
  EXPECT_EQ(FindNearestPlayerCharacter(nullptr, &world), nullptr);
}

TEST_F(AreaDamageTest, TheFirstPlayersTowerIsTheWorlds) {
  EXPECT_EQ(world.GetFirstPlayerTower(), nullptr);
  TERef first = Make<TPlayerE>();
  TERef second = Make<TPlayerE>();
  for (TERef* p : {&first, &second}) {
    Add(*p);
    placed.push_back(*p);
  }
  EXPECT_EQ(world.GetFirstPlayerTower(), &As<TPlayerE>(first)->GetTower());
  EXPECT_EQ(As<TPlayerE>(first)->GetTower().owner, first.Get());
}

TEST_F(AreaDamageTest, ViewDistanceAndVisibilityFollowThePlayersViews) {
  auto* thing = Place<ItemTarget>(100, 100);
  // With no player there is no view to measure from, and infinity lies beyond whatever range it is
  // compared with.
  EXPECT_EQ(GetNearestViewDistanceSq(thing, &world), std::numeric_limits<float>::infinity());
  EXPECT_FALSE(IsVisibleToAnyPlayer(thing, &world));
  TERef player = Make<TPlayerE>();
  Add(player);
  placed.push_back(player);
  // Ten metres from the thing, which gives the squared distance of 100 checked below.
  auto* camera = Place<ItemTarget>(100, 90);
  As<TPlayerE>(player)->defaultViewEntity = camera;
  EXPECT_EQ(GetNearestViewDistanceSq(thing, &world), 100.0f);
  const float ranges[4] = {20, 20, 20, 20};
  As<TPlayerE>(player)->SetViewRanges(ranges);
  // A frustum whose planes all keep everything inside.
  for (TREPlane& plane : As<TPlayerE>(player)->frustum.planes) plane = {{0, 0, 0}, -1.0f};
  EXPECT_TRUE(IsVisibleToAnyPlayer(thing, &world));
  // Equal to the distance, so the range test has to be a strict comparison.
  const float close[4] = {10, 10, 10, 10};
  As<TPlayerE>(player)->SetViewRanges(close);
  EXPECT_FALSE(IsVisibleToAnyPlayer(thing, &world)) << "exactly at the range is out of it";
}

TEST_F(AreaDamageTest, OneGateIsChosenSafeOrNotAndASafeOneIsPreferred) {
  TERef player = Make<TPlayerE>();
  Add(player);
  placed.push_back(player);
  As<TPlayerE>(player)->SetLeader(PlaceCharacter(0, 0, friendlyGroup));
  EXPECT_EQ(ChooseRespawnGate(&world, As<TPlayerE>(player)), nullptr);
  Place<TCommitGateBE>(60, 60);  // a commit gate only: never chosen
  auto* gate = Place<TVorthaneGateBE>(200, 200);
  TERef enemyGroup = Make<TGroupE>();
  As<TGroupE>(enemyGroup)->side = &enemy;
  // A hostile avatar 2 m from the gate, well inside the safe range of 10 m, makes that gate
  // unsafe.
  auto* avatar = Place<AvatarTarget>(202, 200);
  avatar->group = enemyGroup;
  GetGameSettings().gateSpawnSafeRange = 10.0f;
  EXPECT_EQ(ChooseRespawnGate(&world, As<TPlayerE>(player)), gate) << "the only gate, though unsafe";
  auto* safe = Place<TVorthaneGateBE>(300, 300);
  // Asked eight times, so that a choice varying from call to call would show. This gate is some
  // 140 m from the avatar.
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(ChooseRespawnGate(&world, As<TPlayerE>(player)), safe);
  // The settings are shared beyond this test, so the changed range must not leak into the next
  // one.
  GetGameSettings() = TGameSettings{};
}

TEST_F(AreaDamageTest, AnExplodingCharacterDiesAndHurtsThoseAroundIt) {
  ASSERT_EQ(world.GetEntityManager().Open(&world), 0);  // the entities' world
  CharacterTarget* bomb = PlaceCharacter(100, 100, friendlyGroup);
  // Lives on the stack while the character lives on until TearDown, so it has to be unbound before
  // the test returns.
  TCharacterR kind;
  ASSERT_EQ(bomb->BindResource(&kind), 0);
  bomb->Activate(&world);
  // Set again after binding and activation, so the character starts with 10 whatever those steps
  // left.
  bomb->lifeTracker.life = 10.0f;
  CharacterTarget* near = PlaceCharacter(102, 100, TERef());
  CharacterTarget* far = PlaceCharacter(120, 100, TERef());
  TDamageEvent event;
  event.source = bomb;
  event.damage.channels[kChannelPhysical] = 4.0f;
  const TRESphere sphere = {{100, 0, 100}, 3.0f};
  EXPECT_EQ(bomb->Explode(sphere, &event, nullptr, false), 1) << "the source is spared";
  EXPECT_TRUE(bomb->IsDead());
  EXPECT_EQ(near->hits.size(), 1u);
  EXPECT_TRUE(far->hits.empty());
  int32_t explosions = 0;
  for (const TCMultimediaE::Event& played : bomb->multimedia.events)
    explosions += played.id == TCharacterE::kMultimediaExplode;
  EXPECT_EQ(explosions, 1);

  // Out of the world: nothing at all.
  TERef loose = Make<CharacterTarget>();
  auto* outside = As<CharacterTarget>(loose);
  outside->lifeTracker.life = 10.0f;
  // Refused with -1 rather than 0, and before the character is killed: it stays alive and the
  // earlier victim gets no second hit.
  EXPECT_EQ(outside->Explode(sphere, &event, nullptr, false), -1);
  EXPECT_FALSE(outside->IsDead());
  EXPECT_EQ(near->hits.size(), 1u);
  bomb->Deactivate();
  bomb->BindResource(nullptr);
}

TEST_F(AreaDamageTest, AThrownBodysLandingDealsTheWorldsAreaDamageAlongItsFlight) {
  ASSERT_EQ(world.GetEntityManager().Open(&world), 0);
  CharacterTarget* body = PlaceCharacter(100, 100, friendlyGroup);
  TCharacterR kind;
  ASSERT_EQ(body->BindResource(&kind), 0);
  body->Activate(&world);
  CharacterTarget* hit = PlaceCharacter(102, 100, TERef());
  CharacterTarget* near = PlaceCharacter(103, 100, TERef());
  CharacterTarget* far = PlaceCharacter(120, 100, TERef());
  TDamageValues damage;
  damage.channels[kChannelPhysical] = 4.0f;
  TERef made;
  made.Adopt(new TCThrownAE);
  auto* thrown = made.As<TCThrownAE>();
  thrown->character = body;
  thrown->damage = &damage;
  // Measured from the touched entity at x = 102. The neighbour at 103 is 1 m away and is hit. The
  // thrown body at 100 is 2 m away and overlaps as well, so only its being the source spares it.
  thrown->damageRadius = 2.0f;
  thrown->velocity = {0.0f, -3.0f, 4.0f};
  thrown->GetContactResponse(hit);
  // Around the touched entity, told through the world's rule (its damage
  // event, centred on the touched entity); the source spared.
  ASSERT_EQ(hit->hits.size(), 1u);
  EXPECT_EQ(near->hits.size(), 1u);
  EXPECT_TRUE(far->hits.empty());
  EXPECT_TRUE(body->hits.empty());
  // A hit point is halfway between blast centre and victim, so 102 shows the blast was centred on
  // the touched entity; one centred on the thrown body would give 101.
  EXPECT_EQ(hit->hits[0].point.x, 102.0f);
  // Deactivated first and unbound second, while the local resource still exists.
  body->Deactivate();
  body->BindResource(nullptr);
}

}  // namespace
