// A world tick with 500 damage-dealer objects that pulse every tick on the
// nodes of 500 characters, one on each, against the same tick with the
// dealers disabled (their rhythm and pulses off, everything else alike).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/FloorWorld.h"
#include "game/Objects/States/DamageDealer.h"
#include "game/World/AreaDamage.h"
#include "game/World/WorldNodes.h"
#include "kz/Grid/KZMoveLists.h"
#include "render/Models/REModelResource.h"

namespace benchdamagedealerobjects {

// One shared field of characters, each with a dealer on its node, serves both benchmarks; they
// differ only in whether the dealers are enabled before the ticks. Area damage reaches the
// characters as messages, which they count, and the counts give the hits per tick that show
// whether the dealers really worked. The world and its clock carry on from run to run, so each run
// sets the dealers' state anew and measures hits as a difference.
constexpr int32_t kDealers = 500;
constexpr int64_t kTick = 33333;

// Counts the area damage it is sent and keeps its life.
class StandingCharacter : public TCharacterE {
 public:
  // The base handler is not called for any message, so a hit costs the character no life and the
  // load stays the same however long the run is.
  void Notify(TENotifyMessage* message) override {
    if (message->code == kNotifyAreaDamage) ++hits;
  }
  int64_t hits = 0;
};

struct DealerField {
  DealerField() : floor(128) {
    RegisterObjectClasses();
    resource.Adopt(new TDamageDealerOR);
    auto* r = resource.As<TDamageDealerOR>();
    r->model = &model;
    r->footprint.mode = TOFootprintR::kModeCircle;
    r->footprint.radius = 0.4f;
    r->damageDuration = 3.0f;
    r->idleDuration = 0.0f;  // always dealing
    r->pulseDelay = 0.0f;    // a pulse every tick
    r->damageValues.SetPhysical(1.0f);
    // This hook is static, shared by all dealers, and the lambda captures nothing; the destructor
    // clears it again.
    TDamageDealerOE::SetNodeDamageDealer([](const TKZNodeList& nodes, TKZWorld* world, TDamageEvent* event) {
      return DealAreaDamageOnNodes(nodes, dynamic_cast<TWorld*>(world), event);
    });
    TKZEntityManagerRoot& root = floor.world.GetEntityManager().GetRoot();
    for (int32_t i = 0; i < kDealers; ++i) {
      TERef c;
      c.Adopt(new StandingCharacter);
      auto* character = c.As<StandingCharacter>();
      TKZNode node;
      // An early return leaves ready false, which makes the benchmarks skip with an error instead
      // of timing a partial field.
      if (!floor.Place(character, i, &node)) return;
      character->lifeTracker.life = 10.0f;  // after joining the world, which binds it
      TKZNodeList on;
      on.Add(node);
      // Entering the character on its node is what lets damage dealt on that node find it; the
      // dealer below gets the same node and position.
      floor.world.GetNodeManagerObject().AddEntityFields(character, on);
      characters.push_back(c);
      TERef d;
      d.Adopt(new TDamageDealerOE);
      auto* dealer = d.As<TDamageDealerOE>();
      if (dealer->BindResource(r) < 0) return;
      TKZTransform at;
      at.position = character->worldTransform.position;
      dealer->nodeX = node.x;
      dealer->nodeZ = node.z;
      dealer->nodeLayer = node.layer;
      dealer->SetWorldTransform(at, true);
      if (root.AddEntity(dealer) != 0) return;
      dealers.push_back(d);
    }
    ready = true;
  }
  ~DealerField() {
    TKZEntityManagerRoot& root = floor.world.GetEntityManager().GetRoot();
    for (TERef& c : characters) floor.world.GetNodeManagerObject().RemoveEntityFields(c.As<TKZEntity>());
    for (TERef& d : dealers) {
      auto* dealer = d.As<TDamageDealerOE>();
      if (dealer->IsActive()) root.RemoveEntity(dealer);
      dealer->UnbindResource();
    }
    TDamageDealerOE::SetNodeDamageDealer(nullptr);
    // The model is a plain member of this struct, so the resource lets go of it before the members
    // are destroyed.
    resource.As<TDamageDealerOR>()->model = nullptr;
  }
  void Enable(bool on) {
    for (TERef& d : dealers) {
      auto* dealer = d.As<TDamageDealerOE>();
      if (on)
        dealer->OnEnabled();
      else
        dealer->OnDisabled();
    }
  }
  int64_t Hits() const {
    int64_t sum = 0;
    for (const TERef& c : characters) sum += c.As<StandingCharacter>()->hits;
    return sum;
  }

  BenchFloorWorld floor;
  TREModelResource model;
  TERef resource;
  std::vector<TERef> characters, dealers;
  bool ready = false;
  // Kept here rather than in the run, so simulated time never jumps back when a benchmark is
  // called again.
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
  // Three untimed ticks let the switch take effect; their hits fall before the count is read.
  for (int i = 0; i < 3; ++i) field.floor.world.SimulateTick(field.time += kTick);
  const int64_t before = field.Hits();
  for (auto _ : state) field.floor.world.SimulateTick(field.time += kTick);
  // For example, 500,000 new hits over 1,000 iterations give 500, one for each dealer.
  state.counters["hits_per_tick"] =
      static_cast<double>(field.Hits() - before) / static_cast<double>(state.iterations());
}

void BM_TickWith500PulsingDealers(benchmark::State& state) { Ticks(state, true); }
BENCHMARK(BM_TickWith500PulsingDealers)->Unit(benchmark::kMicrosecond);

void BM_TickWith500DisabledDealersReference(benchmark::State& state) { Ticks(state, false); }
BENCHMARK(BM_TickWith500DisabledDealersReference)->Unit(benchmark::kMicrosecond);

}  // namespace benchdamagedealerobjects
