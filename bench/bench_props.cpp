// Props in a ticking world against none, in the same run: 300 characters
// stepping back and forth across a floor where 100 pressure plates lie in
// their way and 100 water floaters rise and bob on water cells, one world
// tick each, against the same characters and ticks without the props.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/FloorWorld.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Components/PressurePlate.h"
#include "game/Components/WaterFloater.h"
#include "game/Entity/Core/LocalEntity.h"

namespace benchprops {

constexpr int32_t kCharacters = 300;
constexpr int32_t kPlates = 100;
constexpr int32_t kFloaters = 100;
constexpr int32_t kSide = 256;

// The owner kind plates and floaters accept: a custom object's resource.
class PropResource : public TLocalEntityResource {
  TE_CLASS_INFO(PropResource, TLocalEntityResource, 0x46461d)
};

class PropEntity : public TLocalEntity {
 public:
  uint32_t GetPresenceFlags() override { return kPresencePlaced | kPresenceScheduled; }
};

struct PropsWorld {
  explicit PropsWorld(bool withProps) {
    RegisterPressurePlateClasses();
    RegisterWaterFloaterClasses();
    for (int32_t i = 0; i < kCharacters; ++i) {
      auto* c = new TCharacterE;
      characters.emplace_back(c);
      c->Release();
      c->BindResource(&kind);
      c->lifeTracker.Bind(&kind.lifeValues);
      c->lifeTracker.life = 1.0f;
      if (!floor.Place(c, i)) return;
      starts.push_back(c->worldTransform.position);
    }
    if (withProps && !AddProps()) return;
    floor.ready = true;
  }
  ~PropsWorld() {
    for (TERef& ref : props) {
      auto* entity = ref.As<TLocalEntity>();
      if (entity->manager) floor.world.GetEntityManager().GetRoot().RemoveEntity(entity);
      entity->UnbindResource();
    }
  }
  bool AddProps() {
    auto* plate = new TPressurePlateCR;
    plate->index = 1;
    plate->box.box.extents[0] = plate->box.box.extents[2] = 0.75f;
    plate->box.box.extents[1] = 0.5f;
    plates.dynamicComponents.Add(plate);
    plate->Release();
    auto* floater = new TWaterFloaterCR;
    floater->index = 1;
    floaters.dynamicComponents.Add(floater);
    floater->Release();
    TKZMoveSystem& moves = *floor.world.GetNodeManagerObject().GetMoveSystem();
    TKZCellAttributes water;
    water.shallowWater = 1;
    water.walkable = 1;
    for (int32_t i = 0; i < kPlates + kFloaters; ++i) {
      const bool isPlate = i < kPlates;
      auto* entity = new PropEntity;
      props.emplace_back(entity);
      entity->Release();
      if (entity->BindResource(isPlate ? &plates : &floaters) != 0) return false;
      TKZNode node;
      if (isPlate) {
        // A metre ahead of a character's place: it steps on and off it.
        node = {16 + (i % 20) * 4 + 2, 16 + (i / 20) * 4, TKZNodeManager::kTerrainLayer};
      } else {
        const int32_t k = i - kPlates;
        node = {160 + (k % 10) * 4, 16 + (k / 10) * 4, TKZNodeManager::kTerrainLayer};
        moves.SetCellAttributes(node, kCellAttrShallow, water);
      }
      TEVector3 at;
      if (floor.world.GetNodeManagerObject().GetNodePosition(node, &at) < 0) return false;
      entity->SetNode(node);
      entity->worldTransform.position = entity->layerTransform.position = at;
      if (floor.world.GetEntityManager().GetRoot().AddEntity(entity) != 0) return false;
    }
    return true;
  }
  // Each character a metre along x and back, a step a tick.
  void Step(int64_t tick) {
    const float along = (tick & 1) ? 1.0f : 0.0f;
    for (size_t i = 0; i < characters.size(); ++i) {
      auto* c = characters[i].As<TCharacterE>();
      TKZTransform moved = c->GetWorldTransform();
      moved.position = {starts[i].x + along, starts[i].y, starts[i].z};
      c->SetWorldTransform(moved, true);
    }
  }

  TCharacterR kind;
  PropResource plates, floaters;
  BenchFloorWorld floor{kSide};
  std::vector<TERef> characters, props;
  std::vector<TEVector3> starts;
};

void RunPropTicks(benchmark::State& state, bool withProps) {
  PropsWorld scene(withProps);
  if (!scene.floor.ready) {
    state.SkipWithError("the characters or props did not enter the world");
    return;
  }
  int64_t tick = 0;
  for (auto _ : state) {
    scene.Step(++tick);
    scene.floor.world.SimulateTick(tick * 33333);
  }
}

void BM_PlatesAndFloatersAmongWalkersTick(benchmark::State& state) { RunPropTicks(state, true); }
BENCHMARK(BM_PlatesAndFloatersAmongWalkersTick)->Unit(benchmark::kMicrosecond);
void BM_WalkersTickReference(benchmark::State& state) { RunPropTicks(state, false); }
BENCHMARK(BM_WalkersTickReference)->Unit(benchmark::kMicrosecond);

}  // namespace benchprops
