// Character interaction components against bare owners in the same run: a
// tick of 100 owners, each with a live interaction component on the
// component scheduler, and 300 characters asking every owner for its best
// interaction (the entity's search through the component's candidate test),
// against the same tick and searches of owners without components.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/Object/ESettings.h"
#include "game/Components/InteractionComponent.h"
#include "game/Components/InteractionResource.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Entity/KZEntityManager.h"

namespace {

// Both benchmarks run TickAndSearch, and its flag decides only whether the shared resource carries
// an interaction component, so the difference in time belongs to the component. The type table and
// its source come first, then the component with its links, then the owners that bind the
// resource. Each iteration ticks the manager and then puts 300 x 100 searches to the owners. The
// type table and the sources are global, so the function resets both before it returns.
constexpr int kInteractionOwners = 100;
constexpr int kSearchingCharacters = 300;

class InteractionBenchOwner : public TLocalEntity {
 public:
  uint32_t GetPresenceFlags() override { return kPresencePlaced | kPresenceScheduled; }
};

// A custom object's resource, by class identity.
class InteractionBenchOwnerR : public TLocalEntityResource {
  TE_CLASS_INFO(InteractionBenchOwnerR, TLocalEntityResource, 0x46461d)
};

// Shared by both benchmarks. TickAndSearch empties it at its end; otherwise the second run would
// add another entry with id 1.
TESettingsList g_benchTypes;
TESettingsList* BenchTypes() { return &g_benchTypes; }

void TickAndSearch(benchmark::State& state, bool withComponents) {
  RegisterInteractionResourceClasses();
  TERef type;
  type.Adopt(new TESettings);
  type.As<TESettings>()->id = 1;
  g_benchTypes.Add(type.Get());
  TInteractionResourceSources sources;
  sources.interactionTypes = &BenchTypes;
  SetInteractionResourceSources(sources);
  InteractionBenchOwnerR resource;
  if (withComponents) {
    auto* component = new TCharacterInteractionCR;
    component->index = 1;
    // The id must equal the id of the settings entry above and the one in the wanted list below.
    component->general.interactionType.id = 1;
    component->bait.lureDistance = 6.0f;
    resource.dynamicComponents.Add(component);
    // Gives up the creator's reference. The list's own reference keeps the component alive for the
    // next line.
    component->Release();
    component->ResolveLinks(nullptr, &resource);
  }
  TKZEntityManager manager;
  manager.Open(nullptr);
  std::vector<TERef> owners, characters;
  for (int i = 0; i < kInteractionOwners; ++i) {
    TERef held;
    held.Adopt(new InteractionBenchOwner);
    auto* owner = held.As<InteractionBenchOwner>();
    // A 10 by 10 grid with 8 units between neighbours: owner 37 stands at x = 56, z = 24.
    owner->worldTransform.position = {static_cast<float>(i % 10) * 8.0f, 0.0f, static_cast<float>(i / 10) * 8.0f};
    owner->BindResource(&resource);
    manager.GetRoot().AddEntity(owner);
    owners.push_back(held);
  }
  for (int i = 0; i < kSearchingCharacters; ++i) {
    TERef held;
    held.Adopt(new TLocalEntity);
    // 20 columns and 15 rows over about the same ground: character 45 stands at x = 20, z = 10.
    // Characters are not added to the manager, so the tick covers the owners alone.
    held.As<TLocalEntity>()->worldTransform.position = {static_cast<float>(i % 20) * 4.0f, 0.0f,
                                                         static_cast<float>(i / 20) * 5.0f};
    characters.push_back(held);
  }
  TEIntList wanted;
  wanted.Add(1);
  int64_t time = 1;
  int64_t found = 0;
  for (auto _ : state) {
    manager.TickManager(time += 33333);
    for (TERef& c : characters) {
      TInteractionQuery query;
      query.asking = c.As<TLocalEntity>();
      query.interactions = &wanted;
      for (TERef& o : owners) {
        InteractionMatch match;
        if (o.As<TLocalEntity>()->FindCharacterInteraction(&query, &match) == 0 && match.component.Get()) ++found;
      }
    }
  }
  // Without a single offer the run would have timed nothing but refusals, so it is reported as an
  // error.
  if (withComponents && found == 0) state.SkipWithError("no component offered");
  state.SetItemsProcessed(state.iterations() * kSearchingCharacters * kInteractionOwners);
  for (TERef& o : owners) manager.GetRoot().RemoveEntity(o.As<TLocalEntity>());
  manager.Close();
  // The resource is a local of this function, so the owners let go of it before it is destroyed.
  for (TERef& o : owners) o.As<TLocalEntity>()->UnbindResource();
  owners.clear();
  SetInteractionResourceSources(TInteractionResourceSources());
  g_benchTypes.SetCount(0);
}

void BM_InteractionComponentSearch(benchmark::State& state) { TickAndSearch(state, true); }
BENCHMARK(BM_InteractionComponentSearch);
void BM_BareOwnerSearchReference(benchmark::State& state) { TickAndSearch(state, false); }
BENCHMARK(BM_BareOwnerSearchReference);

}  // namespace
