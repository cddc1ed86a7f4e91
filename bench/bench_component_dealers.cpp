// A world tick with 200 damage-dealer components (continuous, a pass every
// 0.25 s, each about one of 300 standing characters) against the same tick
// with those components disabled (the owners stay, off the component
// scheduler). What the dealers add is the difference of the two times, to be
// read against the tick's 33,333 us share.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/FloorWorld.h"
#include "game/Components/DamageDealers.h"
#include "game/Entity/Values/AreaQueries.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/World/AreaDamage.h"
#include "render/Geometry/REGeometry.h"

namespace benchcomponentdealers {

constexpr int32_t kCharacters = 300;
constexpr int32_t kDealers = 200;
constexpr int64_t kTick = 33333;

// A character without a model: its bounding sphere stands for its collision
// models in the world's collection.
class StandingCharacter : public TCharacterE {
 public:
  bool IntersectsSphere(const TRESphere& sphere, int32_t*) override { return SpheresOverlap(boundingSphere, sphere); }
};

class DealerOwner : public TLocalEntity {
 public:
  uint32_t GetPresenceFlags() override { return kPresencePlaced | kPresenceScheduled; }
};

struct DealerField {
  DealerField() : floor(128) {
    RegisterDamageDealerClasses();
    TEntityAreaQueries queries;
    queries.inSphere = [](TKZWorld* world, const TEVector3& centre, float radius, TEntityFilter* filter,
                          TKZEntity* excluded, TEObjectList* list) {
      const TRESphere sphere = {centre, radius};
      return CollectEntitiesInSphere(list, &sphere, dynamic_cast<TWorld*>(world), filter, excluded);
    };
    SetEntityAreaQueries(queries);
    auto* dealer = new TDamageDealerCR;
    dealer->index = 1;
    dealer->damage.mode = TDDCRDamage::kContinuous;
    dealer->damage.interval = 0.25f;
    dealer->damage.damage.SetPhysical(0.001f);
    dealer->volume.radius = 1.5f;
    resource.dynamicComponents.Add(dealer);
    dealer->Release();
    for (int32_t i = 0; i < kCharacters; ++i) {
      TERef c;
      c.Adopt(new StandingCharacter);
      auto* character = c.As<TCharacterE>();
      if (!floor.Place(character, i)) return;
      // Filed again in the octree by the sphere at its place (it joined the
      // root, and the octree, before it was placed).
      TKZEOctree& octree = floor.world.GetEntityManager().GetEntityOctree();
      octree.RemoveEntity(character);
      octree.InsertEntity(character);
      character->lifeTracker.life = 100.0f;
      characters.push_back(c);
    }
    TKZEntityManagerRoot& root = floor.world.GetEntityManager().GetRoot();
    for (int32_t i = 0; i < kDealers; ++i) {
      TERef d;
      d.Adopt(new DealerOwner);
      auto* owner = d.As<DealerOwner>();
      if (owner->BindResource(&resource) < 0 || root.AddEntity(owner) != 0) return;
      TKZTransform at;
      at.position = characters[static_cast<size_t>(i)].As<TCharacterE>()->worldTransform.position;
      owner->SetWorldTransform(at, true);
      dealers.push_back(d);
    }
    ready = true;
  }
  ~DealerField() {
    for (TERef& d : dealers) {
      auto* owner = d.As<DealerOwner>();
      if (owner->manager) floor.world.GetEntityManager().GetRoot().RemoveEntity(owner);
      owner->UnbindResource();
    }
    SetEntityAreaQueries({});
  }
  void Enable(bool on) {
    for (TERef& d : dealers) {
      auto* owner = d.As<DealerOwner>();
      TKZEComponentE* component = owner->FindComponentByClass(TDamageDealerCE::kClassId);
      if (!component) continue;
      if (on)
        ::Enable(component);
      else
        ::Disable(component);
    }
  }
  double Life() const {
    double sum = 0.0;
    for (const TERef& c : characters) sum += c.As<TCharacterE>()->lifeTracker.life;
    return sum;
  }

  BenchFloorWorld floor;
  TLocalEntityResource resource;
  std::vector<TERef> characters, dealers;
  bool ready = false;
  int64_t time = 0;
};

DealerField& Shared() {
  static DealerField* field = new DealerField;  // kept to the end of the process
  return *field;
}

void Ticks(benchmark::State& state, bool dealing) {
  DealerField& field = Shared();
  if (!field.ready) {
    state.SkipWithError("the field did not stand");
    return;
  }
  field.Enable(dealing);
  // Every run starts from full life: nobody dies within a run's ticks.
  for (TERef& c : field.characters) c.As<TCharacterE>()->lifeTracker.life = 100.0f;
  for (int i = 0; i < 3; ++i) field.floor.world.SimulateTick(field.time += kTick);
  const double before = field.Life();
  for (auto _ : state) field.floor.world.SimulateTick(field.time += kTick);
  state.counters["damage_per_tick"] = (before - field.Life()) / static_cast<double>(state.iterations());
}

void BM_TickWith200ComponentDealers(benchmark::State& state) { Ticks(state, true); }
BENCHMARK(BM_TickWith200ComponentDealers)->Unit(benchmark::kMicrosecond);

void BM_TickWith200DisabledComponentDealersReference(benchmark::State& state) { Ticks(state, false); }
BENCHMARK(BM_TickWith200DisabledComponentDealersReference)->Unit(benchmark::kMicrosecond);

}  // namespace benchcomponentdealers
