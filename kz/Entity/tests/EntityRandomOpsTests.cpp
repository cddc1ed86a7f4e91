// Random sequences of entity operations against one manager: scheduling,
// pausing, adding and removing, aliases, memberships, opening and closing,
// both kinds of deferral, and ticks in which entities act themselves. After
// every step the manager's lists, ID map, alias table and selections must
// agree with one another and with the entities' own flags. Fixed seeds.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "kz/Entity/KZEntityAlias.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZEntityManager.h"
#include "testsupport/DebugCapture.h"

namespace {

// An entity on the engine's own tick that may own members and may do one
// operation of the run from inside its Update.
class RandomEntity : public TKZEntity {
  TE_CLASS_INFO(RandomEntity, TKZEntity, 0x7F1E30)

 public:
  uint32_t GetPresenceFlags() override { return presence; }
  int64_t GetUpdateInterval() override { return interval; }
  void Update(int64_t, int64_t) override {
    if (action) action(this);
  }
  TKZEntityMemberList* GetMemberList() override { return owner ? &memberList : nullptr; }

  uint32_t presence = 0;
  int64_t interval = 0;
  bool owner = false;
  std::function<void(RandomEntity*)> action;
  TKZEntityMemberList memberList{this};
};

// Entities placed by a map layer, as the manager saw them at registration
// (a layer sets the layer id when it adds its entities, -1 when it takes them
// out).
class EntityRandomOpsLayerEntities : public TKZEntitySelection {
 public:
  bool Accepts(TKZEntity* entity) override { return entity->layerId >= 0; }
};

// Three of them are stored as one 24-character alias.
const char* const kAliases[] = {"",
                                "GATE",
                                "gate",
                                "ABCDEFGHIJKLMNOPQRSTUVWX",
                                "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                "1BAD",
                                "B-2",
                                "ABCDEFGHIJKLMNOPQRSTUVWXQQ"};

class RandomRun {
 public:
  explicit RandomRun(uint32_t seed) : random_(seed) {
    selection_ = new EntityRandomOpsLayerEntities;
    manager_.GetSelections().Add(selection_);
    selection_->Release();
    for (int i = 0; i < 12; ++i) NewEntity();
  }

  ~RandomRun() {
    // Leave no deferral open, then let the manager take everything down.
    while (rootDeferrals_ > 0) EndRootDeferral();
    while (enterDeferrals_ > 0) EndEnterDeferral();
    manager_.TickManager(NextTime());
    for (TERef& ref : pool_) {
      auto* e = As(ref);
      e->action = nullptr;
      ClearEntityMembers(&e->memberList);
    }
  }

  void Step() {
    switch (Pick(18)) {
      case 0:
        Add(AnyEntity());
        break;
      case 1:
        Remove(AnyEntity());
        break;
      case 2:
        AnyEntity()->ScheduleNow();
        break;
      case 3:
        AnyEntity()->Unschedule();
        break;
      case 4:
        AnyEntity()->Pause();
        break;
      case 5:
        AnyEntity()->Unpause();
        break;
      case 6:
      case 14:
        AnyEntity()->SetAlias(kAliases[Pick(std::size(kAliases))]);
        break;
      case 7:
      case 15:
      case 16:
        Membership();
        break;
      case 8:
        if (manager_.IsOpen())
          manager_.Close();
        else
          manager_.Open(nullptr);
        break;
      case 9:
        if (rootDeferrals_ > 0 && Pick(2) == 0)
          EndRootDeferral();
        else if (rootDeferrals_ < 3) {
          manager_.GetRoot().BeginRootDeferral();
          ++rootDeferrals_;
        }
        break;
      case 10:
        if (enterDeferrals_ > 0 && Pick(2) == 0)
          EndEnterDeferral();
        else if (enterDeferrals_ < 3) {
          manager_.BeginEnterWorldDeferral();
          ++enterDeferrals_;
        }
        break;
      case 11:
        Forget();
        break;
      case 12:
        GiveAction(AnyEntity());
        break;
      case 13:
        AnyEntity()->layerId = Pick(2) ? -1 : static_cast<int32_t>(Pick(4));
        break;
      default:
        Tick();
        break;
    }
    Check();
  }

 private:
  static RandomEntity* As(const TERef& ref) { return static_cast<RandomEntity*>(ref.Get()); }
  uint32_t Pick(size_t n) { return static_cast<uint32_t>(random_() % n); }
  int64_t NextTime() { return time_ += 1000; }

  RandomEntity* NewEntity() {
    auto* e = new RandomEntity;
    pool_.emplace_back(e);
    e->Release();
    e->presence = Pick(2) ? TKZEntity::kPresenceScheduled : 0;
    e->interval = Pick(3) == 0 ? 0 : 500;
    e->owner = Pick(2) == 0;
    e->layerId = Pick(2) ? -1 : 0;
    if (Pick(2)) e->id = static_cast<int32_t>(1 + Pick(40));  // map IDs, some shared
    return e;
  }
  RandomEntity* AnyEntity() { return As(pool_[Pick(pool_.size())]); }

  void Add(RandomEntity* e) {
    // Root deferrals do not nest inside a manager tick's own pass: an entity
    // added while the root defers waits in the pending list.
    manager_.GetRoot().AddEntity(e);
  }
  void Remove(RandomEntity* e) { manager_.GetRoot().RemoveEntity(e); }

  void EndRootDeferral() {
    manager_.GetRoot().EndRootDeferral();
    --rootDeferrals_;
  }
  void EndEnterDeferral() {
    manager_.EndEnterWorldDeferral();
    --enterDeferrals_;
  }

  void Membership() {
    RandomEntity* owner = AnyEntity();
    RandomEntity* member = AnyEntity();
    if (!owner->owner) return;
    if (Pick(3) == 0)
      RemoveEntityMember(member, owner);
    else
      AddEntityMember(&owner->memberList, member);
  }

  // Drops the run's own reference, taking the entity out first or not: it
  // lives on only while the manager, an owner or another entity's action
  // holds it. A new one takes its place.
  void Forget() {
    if (pool_.size() <= 4) return;
    const size_t index = Pick(pool_.size());
    RandomEntity* e = As(pool_[index]);
    if (Pick(2)) Remove(e);
    e->action = nullptr;
    pool_.erase(pool_.begin() + static_cast<std::ptrdiff_t>(index));
    NewEntity();
  }

  // What an entity does from inside its own Update.
  void GiveAction(RandomEntity* e) {
    switch (Pick(6)) {
      case 0:
        e->action = nullptr;
        break;
      case 1:
        e->action = [this](RandomEntity* self) { manager_.GetRoot().RemoveEntity(self); };
        break;
      case 2: {
        RandomEntity* other = AnyEntity();
        TERef keep(other);
        e->action = [this, keep](RandomEntity*) { manager_.GetRoot().AddEntity(As(keep)); };
        break;
      }
      case 3: {
        TERef keep(AnyEntity());
        e->action = [keep](RandomEntity*) { As(keep)->ScheduleNow(); };
        break;
      }
      case 4: {
        TERef keep(AnyEntity());
        e->action = [keep](RandomEntity*) { As(keep)->Unschedule(); };
        break;
      }
      default:
        e->action = [](RandomEntity* self) { self->ScheduleUpdate(self->GetEntityWorldTime() + 250); };
        break;
    }
  }

  void Tick() {
    // The manager ticks outside root passes only (a world step is never
    // inside a map layer's add).
    if (rootDeferrals_ > 0) return;
    manager_.TickManager(NextTime());
  }

  // Every pool entity and every entity reachable from the manager.
  void Check() {
    TKZEScheduler& scheduler = manager_.GetScheduler();
    int32_t linked = 0;
    for (const TERef& ref : pool_) {
      RandomEntity* e = As(ref);
      SCOPED_TRACE(testing::Message() << "entity " << e->id << " flags " << std::hex << e->flags);
      const bool registered = e->registrationCount > 0;
      ASSERT_EQ(registered, e->IsOwned());
      ASSERT_EQ(registered, e->manager == &manager_);
      ASSERT_FALSE(e->flags & TKZEntity::kFlagParked) << "the release container is emptied after each tick";
      if (registered) {
        ASSERT_EQ(manager_.FindEntityById(e->id), e);
        ASSERT_TRUE(ListContainsEntity(&manager_.GetRoot().GetBucket(e->id & 0xFF), e));
      } else {
        ASSERT_FALSE(selection_->Contains(e));
        ASSERT_FALSE(e->IsActive());
      }
      if (e->IsActive()) {
        ASSERT_TRUE(registered && manager_.IsOpen());
      }
      // Linked exactly while in the world, scheduled and not paused.
      const bool isLinked = (e->flags & TKZEntity::kFlagLinked) != 0;
      ASSERT_EQ(isLinked, scheduler.HoldsEntity(e));
      ASSERT_EQ(isLinked, e->IsActive() && e->IsScheduled() && !(e->flags & TKZEntity::kFlagPaused));
      linked += isLinked ? 1 : 0;
      // Every entity in the world holds its alias in the table (one set
      // while out of the world may be there too).
      if (e->alias) {
        ASSERT_LE(std::strlen(e->alias), 24u);
        ASSERT_TRUE(ValidateAlias(e->alias).IsEmpty());
      }
      if (e->IsActive() && e->alias) {
        ASSERT_EQ(FindEntityByAliasText(&manager_.GetAliasTable(), e->alias), e);
      }
      // One owner, which lists the member; no entity owns itself.
      if (e->memberOwner) {
        auto* owner = static_cast<RandomEntity*>(e->memberOwner);
        ASSERT_TRUE(ListContainsEntity(&owner->memberList.members, e));
        int32_t depth = 0;
        for (TKZEntity* above = e->memberOwner; above; above = above->memberOwner) {
          ASSERT_NE(above, e);
          ASSERT_LT(++depth, 64);
        }
      }
    }
    // Forgotten entities the manager still holds are counted through it. An
    // entity added twice is in its bucket twice.
    int32_t registrations = 0;
    int32_t holdersLinked = 0;
    manager_.GetIdMap().Visit([&](int32_t id, TKZEntity* e) {
      registrations += e->registrationCount;
      EXPECT_EQ(e->id, id);
      EXPECT_EQ(e->manager, &manager_);
      if (!IsInPool(e)) holdersLinked += (e->flags & TKZEntity::kFlagLinked) ? 1 : 0;
    });
    ASSERT_EQ(scheduler.GetCount(), linked + holdersLinked);
    // The alias table holds registered entities under their own aliases, one
    // entity per alias.
    manager_.GetAliasTable().entries.Visit([&](TEHashTable::Node* node) {
      auto* e = static_cast<TKZEntity*>(node->value);
      ASSERT_NE(e->alias, nullptr);
      EXPECT_EQ(e->manager, &manager_);
      EXPECT_EQ(manager_.FindEntityById(e->id), e);
      EXPECT_EQ(FindEntityByAliasText(&manager_.GetAliasTable(), e->alias), e);
    });
    ASSERT_EQ(manager_.GetRoot().GetBucketEntityCount(), registrations);
    for (int32_t i = 0; i < selection_->GetCount(); ++i)
      ASSERT_EQ(manager_.FindEntityById(selection_->GetEntity(i)->id), selection_->GetEntity(i));
    ASSERT_EQ(manager_.GetReleaseContainer().GetEntityCount(), 0);
  }

  bool IsInPool(const TKZEntity* e) const {
    for (const TERef& ref : pool_)
      if (ref.Get() == e) return true;
    return false;
  }

  std::mt19937 random_;
  TKZEntityManager manager_;
  EntityRandomOpsLayerEntities* selection_ = nullptr;
  std::vector<TERef> pool_;
  int32_t rootDeferrals_ = 0;
  int32_t enterDeferrals_ = 0;
  int64_t time_ = 0;
};

TEST(EntityRandomOperations, ManagerStaysConsistentForFixedSeeds) {
  testsupport::DebugCapture quiet;  // refused aliases and memberships are logged
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    RandomRun run(seed);
    for (int step = 0; step < 400; ++step) {
      run.Step();
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
