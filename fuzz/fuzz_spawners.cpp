// Character spawners from hostile archives: byte 0 gives the spawner count
// (1 to 4); then for each spawner a set-size byte (0 to 15 entries), a length
// byte and that many bytes of the spawner's stored form (modes, capacities,
// delays and radii of any value, NaN and infinities included). The spawners
// join a running world linked to their sets, are enabled and ticked for
// twelve ticks of a second each with the entries made as plain entities;
// the remaining bytes pick deaths and forced script spawns between. Then
// every spawner leaves the world with its list empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzArchive.h"
#include "fuzz/FuzzWorld.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/ObjectServices.h"
#include "game/Objects/Objects.h"
#include "game/Objects/Spawners/Spawners.h"
#include "kz/Entity/KZEntityManager.h"

namespace {

constexpr int32_t kMaxSpawners = 4;
constexpr int32_t kMaxEntries = 16;
constexpr int64_t kSecond = 1000000;

struct SpawnerWorld : fuzzworld::RunningWorld {
  SpawnerWorld()
      : RunningWorld([] {
          RegisterLocalEntityClasses();
          RegisterComponentClasses();
          RegisterObjectClasses();
        }) {}
  TCharacterSpawnerOR resource;
};

SpawnerWorld* g_running = nullptr;
std::vector<TERef>* g_made = nullptr;
std::vector<TERef>* g_sets = nullptr;
std::vector<TEObjectList*>* g_entries = nullptr;

TEObjectList* SetEntries(TKZEntity* set) {
  for (size_t i = 0; i < g_sets->size(); ++i)
    if ((*g_sets)[i].Get() == set) return (*g_entries)[i];
  return nullptr;
}

TKZEntity* SpawnCharacter(TCharacterSpawnerOE*, TKZEntity*, int32_t, int64_t) {
  if (g_made->size() > 400) return nullptr;
  TERef ref;
  ref.Adopt(new TLocalEntity);
  g_made->push_back(ref);
  auto* character = ref.As<TLocalEntity>();
  g_running->world.GetEntityManager().GetRoot().AddEntity(character);
  return character;
}

TEObject* MakeSpawner(uint8_t) { return new TCharacterSpawnerOE; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SpawnerWorld* running = new SpawnerWorld;  // kept to the end of the process
  if (size < 1 || size > (1 << 14)) return 0;
  g_running = running;
  std::vector<TERef> made;
  std::vector<TERef> sets;
  std::vector<TEObjectList*> entryLists;
  g_made = &made;
  g_sets = &sets;
  g_entries = &entryLists;
  TObjectServices services = GetObjectServices();
  services.characterSetEntries = &SetEntries;
  services.spawnCharacter = &SpawnCharacter;
  services.watchCharacter = nullptr;
  SetObjectServices(services);

  TKZEntityManager& manager = running->world.GetEntityManager();
  const int32_t count = data[0] % kMaxSpawners + 1;
  size_t at = 1;
  std::vector<TERef> spawners;
  std::vector<TEObjectList> lists(count);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t entries = (at < size ? data[at] : 0) % kMaxEntries;
    size_t length = at + 1 < size ? data[at + 1] : 0;
    at = at + 2 < size ? at + 2 : size;
    if (length > size - at) length = size - at;
    TERef spawner = fuzzarchive::ReadStable(&MakeSpawner, 0, data + at, length, false);
    at += length;
    for (int32_t e = 0; e < entries; ++e) {
      TERef entry;
      entry.Adopt(new TEObject);
      lists[i].Add(entry.Get());
    }
    sets.push_back(TERef());
    sets.back().Adopt(new TLocalEntity);
    manager.GetRoot().AddEntity(sets.back().As<TLocalEntity>());
    entryLists.push_back(&lists[i]);
    auto* entity = spawner.As<TCharacterSpawnerOE>();
    if (!entity) abort();
    if (entity->BindResource(&running->resource) < 0) abort();
    entity->id = 1000 + i;  // the archive's own id may be taken
    if (manager.GetRoot().AddEntity(entity) != 0 || !entity->IsActive()) abort();
    entity->characters.SetTarget(sets.back().As<TKZEntity>());
    entity->SetEnabled(true);
    spawners.push_back(spawner);
  }
  for (int64_t tick = 1; tick <= 12; ++tick) {
    for (TERef& ref : spawners) {
      auto* spawner = ref.As<TCharacterSpawnerOE>();
      const uint8_t pick = at < size ? data[at++] : 0;
      if ((pick & 3) == 1 && spawner->spawnedCharacters.GetCount() > 0)
        TCharacterSpawnerOE::OnCharacterEvent(spawner->spawnedCharacters.GetEntity(0),
                                              TCharacterSpawnerOE::kCharacterEventDied, spawner);
      if ((pick & 3) == 2) spawner->SpawnWholeSet(pick & 4);
      if ((pick & 3) == 3) spawner->SpawnAmount(pick >> 4, pick & 4);
      spawner->Update(tick * kSecond, kSecond);
      if (spawner->spawnedCharacters.GetCount() > 1000) abort();
    }
  }
  for (TERef& ref : spawners) {
    auto* spawner = ref.As<TCharacterSpawnerOE>();
    if (spawner->IsActive()) manager.GetRoot().RemoveEntity(spawner);
    if (spawner->spawnedCharacters.GetCount() != 0) abort();
    spawner->UnbindResource();
  }
  for (TERef& ref : made)
    if (ref.As<TLocalEntity>()->IsActive()) manager.GetRoot().RemoveEntity(ref.As<TLocalEntity>());
  for (TERef& ref : sets) manager.GetRoot().RemoveEntity(ref.As<TLocalEntity>());
  return 0;
}
