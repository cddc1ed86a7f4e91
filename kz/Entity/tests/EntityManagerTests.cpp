#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/Object/EObject.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldClock.h"
#include "kz/Entity/tests/EntityTestDoubles.h"
#include "testsupport/DebugCapture.h"

namespace {

using entitytest::As;
using entitytest::RecordingEntity;

TKZEntity* E(const TERef& ref) { return static_cast<TKZEntity*>(ref.Get()); }

// --- IDs --------------------------------------------------------------------------

TEST(EntityManagerIds, RunTimeIdsStartAt33554432AndWrapToTheLowest) {
  TKZEntityManager manager;
  EXPECT_EQ(manager.AllocateId(), 33554432);
  EXPECT_EQ(manager.AllocateId(), 33554433);
  EXPECT_EQ(manager.GetNextId(), 33554434);
  // The highest ID is handed out, then the walk wraps to 65535.
  manager.SetIdRange(TKZEntityManager::kLowestId, TKZEntityManager::kHighestId, 2147483647);
  EXPECT_EQ(manager.AllocateId(), 2147483647);
  EXPECT_EQ(manager.GetNextId(), 65535);
  EXPECT_EQ(manager.AllocateId(), 65535);
  EXPECT_EQ(manager.AllocateId(), 65536);
}

TEST(EntityManagerIds, TakenIdsAreSkippedAndAFullRangeAnswersMinusOne) {
  TKZEntityManager manager;
  manager.SetIdRange(10, 12, 11);
  std::vector<TERef> refs;
  for (int i = 0; i < 3; ++i) {
    refs.push_back(RecordingEntity::Make());
    ASSERT_EQ(manager.GetRoot().AddEntity(E(refs.back())), 0);
  }
  // 11, 12, then wrapped to 10.
  EXPECT_EQ(E(refs[0])->id, 11);
  EXPECT_EQ(E(refs[1])->id, 12);
  EXPECT_EQ(E(refs[2])->id, 10);
  EXPECT_EQ(manager.AllocateId(), -1);
  EXPECT_EQ(manager.GetNextId(), 11);

  // Registration fails when no ID can be had; a closed manager parks the
  // entity until it opens.
  TERef late = RecordingEntity::Make();
  EXPECT_EQ(manager.GetRoot().AddEntity(E(late)), -1);
  EXPECT_EQ(E(late)->registrationCount, 0);
  EXPECT_EQ(manager.GetPendingRegistrations().GetCount(), 1);
  // Once an ID is free again it registers at the opening.
  ASSERT_EQ(manager.GetRoot().RemoveEntity(E(refs[1])), 0);
  ASSERT_EQ(manager.Open(nullptr), 0);
  EXPECT_EQ(E(late)->id, 12);
  EXPECT_EQ(manager.GetPendingRegistrations().GetCount(), 0);
  EXPECT_EQ(manager.FindEntityById(12), E(late));
  // The root holds it, started and in the world like the others.
  EXPECT_EQ(manager.GetRoot().GetBucket(12).GetCount(), 1);
  EXPECT_TRUE(E(late)->IsActive());
  manager.Close();
}

TEST(EntityManagerIds, PendingEntityThatFailsAgainAtOpeningKeepsWaiting) {
  TKZEntityManager manager;
  manager.SetIdRange(7, 7, 7);
  TERef holder = RecordingEntity::Make();
  TERef waiting = RecordingEntity::Make();
  ASSERT_EQ(manager.GetRoot().AddEntity(E(holder)), 0);
  EXPECT_EQ(manager.GetRoot().AddEntity(E(waiting)), -1);
  // Still no free ID when the manager opens: it waits again, once.
  ASSERT_EQ(manager.Open(nullptr), 0);
  EXPECT_EQ(manager.GetPendingRegistrations().GetCount(), 1);
  EXPECT_EQ(E(waiting)->registrationCount, 0);
  EXPECT_FALSE(E(waiting)->IsActive());
  manager.Close();
}

TEST(EntityManagerIds, MapIdsAreKeptAndTakenOnesReplaced) {
  TKZEntityManager manager;
  TERef a = RecordingEntity::Make();
  TERef b = RecordingEntity::Make();
  TERef c = RecordingEntity::Make();
  E(a)->id = 100;
  E(b)->id = 100;
  E(c)->id = 65534;
  ASSERT_EQ(manager.GetRoot().AddEntity(E(a)), 0);
  ASSERT_EQ(manager.GetRoot().AddEntity(E(b)), 0);
  ASSERT_EQ(manager.GetRoot().AddEntity(E(c)), 0);
  EXPECT_EQ(E(a)->id, 100);
  EXPECT_EQ(E(b)->id, 33554432);
  EXPECT_EQ(E(c)->id, 65534);
  EXPECT_EQ(manager.FindEntityById(100), E(a));
  EXPECT_EQ(manager.FindEntityById(33554432), E(b));
  EXPECT_EQ(manager.GetRoot().GetBucket(100).GetCount(), 1);
  EXPECT_EQ(manager.GetRoot().GetBucket(0).GetCount(), 1);
}

TEST(EntityManagerIds, LoadingASaveAlsoAvoidsTheMapLayersIds) {
  static TKZEntity* layerEntity = nullptr;
  TKZWorldClockHooks hooks;
  hooks.findLayerEntity = [](const TKZWorld*, int32_t id) -> TKZEntity* {
    return id == 5 || id == 33554432 ? layerEntity : nullptr;
  };
  SetWorldClockHooks(&hooks);
  TERef owner = RecordingEntity::Make();
  layerEntity = E(owner);
  TKZWorld world;
  world.SetFlags(TKZEntityManager::kWorldFlagLoadingSave);
  TKZEntityManager manager;
  ASSERT_EQ(manager.Open(&world), 0);
  TERef saved = RecordingEntity::Make();
  E(saved)->id = 5;
  EXPECT_EQ(manager.EnsureId(E(saved)), 33554433);
  // The layer's own entity keeps its ID.
  E(owner)->id = 5;
  EXPECT_EQ(manager.EnsureId(E(owner)), 5);
  manager.Close();
  SetWorldClockHooks(nullptr);
  layerEntity = nullptr;
}

// --- Registration -------------------------------------------------------------------

TEST(EntityManagerRegistration, SecondRegistrationOnlyCounts) {
  TKZEntityManager manager;
  TERef ref = RecordingEntity::Make();
  TKZEntity* entity = E(ref);
  ASSERT_EQ(manager.RegisterEntity(entity, nullptr), 0);
  ASSERT_EQ(manager.RegisterEntity(entity, nullptr), 0);
  EXPECT_EQ(entity->registrationCount, 2);
  const int32_t id = entity->id;
  manager.UnregisterEntity(entity);
  EXPECT_EQ(entity->registrationCount, 1);
  EXPECT_EQ(manager.FindEntityById(id), entity);
  EXPECT_TRUE(entity->IsOwned());
  manager.UnregisterEntity(entity);
  EXPECT_EQ(entity->registrationCount, 0);
  EXPECT_EQ(manager.FindEntityById(id), nullptr);
  EXPECT_FALSE(entity->IsOwned());
  manager.UnregisterEntity(entity);  // not registered: nothing
  EXPECT_EQ(entity->registrationCount, 0);
}

TEST(EntityManagerRegistration, ClosedManagerRegistersOnlyOpeningStartsAndEnters) {
  TKZEntityManager manager;
  TERef ref = RecordingEntity::Make();
  TKZEntity* entity = E(ref);
  ASSERT_EQ(manager.GetRoot().AddEntity(entity), 0);
  EXPECT_TRUE(entity->IsOwned());
  EXPECT_FALSE(entity->flags & TKZEntity::kFlagSimulating);
  EXPECT_FALSE(entity->IsActive());

  EXPECT_EQ(manager.Close(), -1);
  ASSERT_EQ(manager.Open(nullptr), 0);
  EXPECT_EQ(manager.Open(nullptr), -1);
  EXPECT_TRUE(entity->flags & TKZEntity::kFlagSimulating);
  EXPECT_TRUE(entity->flags & TKZEntity::kFlagInGrid);
  EXPECT_TRUE(entity->IsActive());

  // Added while open: started and entered at once.
  TERef second = RecordingEntity::Make();
  ASSERT_EQ(manager.GetRoot().AddEntity(E(second)), 0);
  EXPECT_TRUE(E(second)->IsActive());

  ASSERT_EQ(manager.Close(), 0);
  EXPECT_FALSE(entity->IsActive());
  EXPECT_FALSE(entity->flags & TKZEntity::kFlagSimulating);
  EXPECT_FALSE(entity->flags & TKZEntity::kFlagInGrid);
  EXPECT_TRUE(entity->IsOwned());
}

TEST(EntityManagerRegistration, AliasOfAnInactiveEntityLeavesWithIt) {
  TKZEntityManager manager;
  TERef ref = RecordingEntity::Make();
  TKZEntity* entity = E(ref);
  ASSERT_EQ(manager.GetRoot().AddEntity(entity), 0);
  ASSERT_FALSE(entity->IsActive());
  entity->SetAlias("boss");
  ASSERT_EQ(FindEntityByAliasText(&manager.GetAliasTable(), "BOSS"), entity);
  ASSERT_EQ(manager.GetRoot().RemoveEntity(entity), 0);
  EXPECT_EQ(FindEntityByAliasText(&manager.GetAliasTable(), "BOSS"), nullptr);
  EXPECT_EQ(entity->GetRefCount(), 1);  // only the test's reference is left
}

TEST(EntityManagerRegistration, AddWhileClosingIsRefused) {
  TKZEntityManager manager;
  TERef leaving = RecordingEntity::Make();
  TERef other = RecordingEntity::Make();
  ASSERT_EQ(manager.GetRoot().AddEntity(E(leaving)), 0);
  ASSERT_EQ(manager.Open(nullptr), 0);
  int32_t answer = 0;
  As(leaving)->onTick = nullptr;
  // The entity leaves the world during Close; an add from there is refused.
  struct Leaver : RecordingEntity {
    TKZEntityManager* target = nullptr;
    TKZEntity* toAdd = nullptr;
    int32_t* answer = nullptr;
    void LeaveWorld() override {
      *answer = target->GetRoot().AddEntity(toAdd);
      TKZEntity::LeaveWorld();
    }
  };
  auto* leaver = new Leaver;
  TERef leaverRef(leaver);
  leaver->Release();
  leaver->target = &manager;
  leaver->toAdd = E(other);
  leaver->answer = &answer;
  ASSERT_EQ(manager.GetRoot().AddEntity(leaver), 0);
  ASSERT_EQ(manager.Close(), 0);
  EXPECT_EQ(answer, -1);
  EXPECT_EQ(E(other)->registrationCount, 0);
}

TEST(EntityManagerRegistration, AddAndRemoveWhileTheRootDefersCancelOut) {
  TKZEntityManager manager;
  TKZEntityManagerRoot& root = manager.GetRoot();
  TERef ref = RecordingEntity::Make();
  TKZEntity* entity = E(ref);
  root.BeginRootDeferral();
  EXPECT_EQ(root.AddEntity(entity), 0);
  EXPECT_EQ(root.GetPendingAdds().GetCount(), 1);
  EXPECT_EQ(root.RemoveEntity(entity), 0);
  EXPECT_EQ(root.GetPendingAdds().GetCount(), 0);
  EXPECT_EQ(root.GetPendingRemoves().GetCount(), 0);
  root.EndRootDeferral();
  EXPECT_EQ(root.GetPendingAdds().GetCount(), 0);
  EXPECT_EQ(root.GetPendingRemoves().GetCount(), 0);
  EXPECT_EQ(entity->registrationCount, 0);
  EXPECT_EQ(root.GetBucketEntityCount(), 0);
  EXPECT_EQ(ref->GetRefCount(), 1);

  // A removal then an add of a registered entity cancel out as well.
  ASSERT_EQ(root.AddEntity(entity), 0);
  root.BeginRootDeferral();
  root.RemoveEntity(entity);
  root.AddEntity(entity);
  root.EndRootDeferral();
  EXPECT_EQ(entity->registrationCount, 1);
  EXPECT_EQ(root.GetBucketEntityCount(), 1);

  // Waiting work is done when the deferral ends.
  TERef other = RecordingEntity::Make();
  root.BeginRootDeferral();
  root.RemoveEntity(entity);
  root.AddEntity(E(other));
  EXPECT_EQ(E(other)->registrationCount, 0);
  root.EndRootDeferral();
  EXPECT_EQ(entity->registrationCount, 0);
  EXPECT_EQ(E(other)->registrationCount, 1);
  EXPECT_EQ(root.GetPendingAdds().GetCapacity(), 0);
}

TEST(EntityManagerRegistration, RemovingAnEntityTheRootDoesNotHoldIsRefused) {
  TKZEntityManager manager;
  TERef ref = RecordingEntity::Make();
  EXPECT_EQ(manager.GetRoot().RemoveEntity(E(ref)), -1);
}

TEST(EntityManagerRegistration, EntitiesEnterTheWorldWhenTheDeferralEnds) {
  TKZEntityManager manager;
  ASSERT_EQ(manager.Open(nullptr), 0);
  manager.BeginEnterWorldDeferral();
  TERef a = RecordingEntity::Make();
  TERef b = RecordingEntity::Make();
  manager.GetRoot().AddEntity(E(a));
  manager.GetRoot().AddEntity(E(b));
  EXPECT_FALSE(E(a)->IsActive());
  EXPECT_TRUE(E(a)->flags & TKZEntity::kFlagSimulating);
  EXPECT_EQ(manager.GetDeferredEntries().GetCount(), 2);
  // One taken out before the deferral ends does not enter.
  manager.GetRoot().RemoveEntity(E(b));
  manager.EndEnterWorldDeferral();
  EXPECT_TRUE(E(a)->IsActive());
  EXPECT_FALSE(E(b)->IsActive());
  EXPECT_EQ(manager.GetDeferredEntries().GetCount(), 0);
  manager.Close();
}

TEST(EntityManagerRegistration, FailureWhileOpenIsLogged) {
  testsupport::DebugCapture capture;
  TKZEntityManager manager;
  manager.SetIdRange(1, 1, 1);
  ASSERT_EQ(manager.Open(nullptr), 0);
  TERef a = RecordingEntity::Make();
  TERef b = RecordingEntity::Make();
  ASSERT_EQ(manager.GetRoot().AddEntity(E(a)), 0);
  EXPECT_EQ(manager.GetRoot().AddEntity(E(b)), -1);
  EXPECT_EQ(manager.GetPendingRegistrations().GetCount(), 0);
  EXPECT_TRUE(capture.Contains(1, "An entity failed to register."));
  manager.Close();
}

TEST(EntityManagerRegistration, ClosedManagerReportsALocalEntityItParks) {
  testsupport::DebugCapture capture;
  TKZEntityManager manager;
  manager.SetIdRange(1, 1, 1);
  TERef a = RecordingEntity::Make();
  ASSERT_EQ(manager.GetRoot().AddEntity(E(a)), 0);
  auto* local = new TKZLocalEntity;
  TERef localRef(local);
  local->Release();
  EXPECT_EQ(manager.GetRoot().AddEntity(local), -1);
  EXPECT_TRUE(capture.Contains(4,
                               "A localentity of class TKZLocalEntity could not be registered because the ID was "
                               "invalid (-1). This item will be registered after the game has finished loading."));
  EXPECT_EQ(manager.GetPendingRegistrations().GetCount(), 1);
}

// --- Ticks ------------------------------------------------------------------------------

TEST(EntityManagerTick, EntityUnregisteredDuringATickIsParkedUntilItsEnd) {
  TKZEntityManager manager;
  ASSERT_EQ(manager.Open(nullptr), 0);
  bool destroyed = false;
  TERef first = RecordingEntity::Make("first");
  TERef second = RecordingEntity::Make("second");
  As(first)->destroyed = &destroyed;
  manager.GetRoot().AddEntity(E(first));
  manager.GetRoot().AddEntity(E(second));
  E(first)->ScheduleNow();
  E(second)->ScheduleNow();

  TKZEntity* firstEntity = E(first);
  As(first)->onTick = [&manager](RecordingEntity* self) { manager.GetRoot().RemoveEntity(self); };
  bool seenParked = false;
  As(second)->onTick = [&](RecordingEntity*) {
    // Unregistered, out of the root, held only by the release container.
    seenParked = !destroyed && manager.GetReleaseContainer().GetEntityCount() == 1 &&
                 (firstEntity->flags & TKZEntity::kFlagParked) && firstEntity->registrationCount == 0 &&
                 firstEntity->GetRefCount() == 1;
  };
  first.ReleaseRef();  // the root holds it now
  manager.TickManager(1000);
  EXPECT_TRUE(seenParked);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(manager.GetReleaseContainer().GetEntityCount(), 0);
  EXPECT_EQ(manager.GetCurrentTime(), 1000);
  EXPECT_FALSE(manager.IsTicking());
  // It left the scheduler with the world: the next step ticks only the other.
  EXPECT_EQ(manager.GetScheduler().GetCount(), 1);
  As(second)->onTick = nullptr;
  manager.TickManager(2000);
  EXPECT_EQ(As(second)->ticks, 2);
  manager.Close();
}

TEST(EntityManagerTick, EntityRegisteredAgainDuringTheTickStaysAlive) {
  TKZEntityManager manager;
  ASSERT_EQ(manager.Open(nullptr), 0);
  bool destroyed = false;
  TERef ref = RecordingEntity::Make();
  As(ref)->destroyed = &destroyed;
  manager.GetRoot().AddEntity(E(ref));
  E(ref)->ScheduleNow();
  As(ref)->onTick = [&manager](RecordingEntity* self) {
    manager.GetRoot().RemoveEntity(self);
    manager.GetRoot().AddEntity(self);  // enters the world again, still scheduled
  };
  TKZEntity* entity = E(ref);
  ref.ReleaseRef();
  manager.TickManager(10);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(entity->registrationCount, 1);
  EXPECT_FALSE(entity->flags & TKZEntity::kFlagParked);
  EXPECT_EQ(manager.GetReleaseContainer().GetEntityCount(), 0);
  // A later removal during a tick parks it anew instead of freeing it inside
  // its own tick.
  static_cast<RecordingEntity*>(entity)->onTick = [&manager, &destroyed](RecordingEntity* self) {
    manager.GetRoot().RemoveEntity(self);
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(self->flags & TKZEntity::kFlagParked);
  };
  manager.TickManager(20);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(manager.GetScheduler().GetCount(), 0);
  manager.TickManager(30);
  manager.Close();
}

// --- Selections, copies, classes ----------------------------------------------------------

class EvenIds : public TKZEntitySelection {
 public:
  bool Accepts(TKZEntity* entity) override { return (entity->id & 1) == 0; }
};

// Entities placed by a map layer: the layer sets their layer id when it adds
// them and -1 when it takes them out.
class LayerEntities : public TKZEntitySelection {
 public:
  bool Accepts(TKZEntity* entity) override { return entity->layerId >= 0; }
};

// A new selection of that kind in the manager's list (which holds it).
template <class T>
T* AddSelection(TKZEntityManager& manager) {
  auto* selection = new T;
  manager.GetSelections().Add(selection);
  selection->Release();
  return selection;
}

TEST(EntityManagerSelections, AnEntityLeavesEverySelectionThatHoldsItWhateverItsTestSaysNow) {
  TKZEntityManager manager;
  auto* layered = AddSelection<LayerEntities>(manager);
  TERef ref = RecordingEntity::Make();
  E(ref)->layerId = 4;
  ASSERT_EQ(manager.GetRoot().AddEntity(E(ref)), 0);
  ASSERT_TRUE(layered->Contains(E(ref)));
  E(ref)->layerId = -1;
  manager.GetRoot().RemoveEntity(E(ref));
  EXPECT_EQ(layered->GetCount(), 0);
}

TEST(EntityManagerSelections, FollowRegistration) {
  TKZEntityManager manager;
  auto* even = AddSelection<EvenIds>(manager);
  TERef a = RecordingEntity::Make();
  TERef b = RecordingEntity::Make();
  E(a)->id = 2;
  E(b)->id = 3;
  manager.GetRoot().AddEntity(E(a));
  manager.GetRoot().AddEntity(E(b));
  EXPECT_EQ(even->GetCount(), 1);
  EXPECT_TRUE(even->Contains(E(a)));
  manager.GetRoot().RemoveEntity(E(a));
  EXPECT_EQ(even->GetCount(), 0);
}

TEST(EntityManagerQueries, CollectsRegisteredEntitiesByClass) {
  TKZEntityManager manager;
  TERef a = RecordingEntity::Make();
  auto* local = new TKZLocalEntity;
  TERef b(local);
  local->Release();
  manager.GetRoot().AddEntity(E(a));
  manager.GetRoot().AddEntity(local);
  TKZEntityList list;
  manager.CollectEntitiesOfClass(TKZLocalEntity::kClassId, &list);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetItem(0), local);
  list.SetCount(0);
  const uint32_t ids[] = {RecordingEntity::kClassId, TKZLocalEntity::kClassId, 0xFFFFFFFFu};
  manager.CollectEntitiesOfClasses(ids, &list);
  EXPECT_EQ(list.GetCount(), 2);
}

TEST(EntityManagerCopies, CreateEntityAnswersTheSameCopyForATemplate) {
  RegisterObjectClass<RecordingEntity>();
  TKZEntityManager manager;
  TERef templ = RecordingEntity::Make();
  E(templ)->flags |= TKZEntity::kFlagPaused;
  TERef first;
  TERef second;
  ASSERT_GE(manager.CreateEntity(E(templ), first), 0);
  ASSERT_TRUE(first);
  EXPECT_NE(first.Get(), templ.Get());
  EXPECT_EQ(manager.CreateEntity(E(templ), second), 0);
  EXPECT_EQ(second.Get(), first.Get());
  EXPECT_EQ(E(first)->registrationCount, 1);
  // Resetting takes out every entity that is not paused.
  TERef paused = RecordingEntity::Make();
  manager.GetRoot().AddEntity(E(paused));
  E(paused)->flags |= TKZEntity::kFlagPaused;
  manager.ResetCreatedEntities();
  EXPECT_EQ(E(first)->registrationCount, 0);
  EXPECT_EQ(E(paused)->registrationCount, 1);
  TERef third;
  ASSERT_GE(manager.CreateEntity(E(templ), third), 0);
  EXPECT_NE(third.Get(), first.Get());
}

TEST(EntityManagerDestruction, UnregistersWhatItStillHolds) {
  TERef ref = RecordingEntity::Make();
  {
    TKZEntityManager manager;
    manager.GetRoot().AddEntity(E(ref));
    ASSERT_EQ(manager.Open(nullptr), 0);
    EXPECT_TRUE(E(ref)->IsActive());
  }
  EXPECT_FALSE(E(ref)->IsActive());
  EXPECT_EQ(E(ref)->registrationCount, 0);
  EXPECT_EQ(E(ref)->manager, nullptr);
  EXPECT_EQ(ref->GetRefCount(), 1);
}

}  // namespace

namespace {

TEST(ThreadedEntityManagerDeathTest, OtherThreadThanTheSimulationIsCaughtInDebugBuilds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::thread claim([] { ClaimSimulationThread(); });
  claim.join();
  TKZEntityManager manager;
  EXPECT_DEBUG_DEATH(manager.TickManager(1), "IsOnSimulationThread");
  ReleaseSimulationThread();
  manager.TickManager(2);  // unclaimed: any thread may drive it
  EXPECT_EQ(manager.GetCurrentTime(), 2);
}

}  // namespace
