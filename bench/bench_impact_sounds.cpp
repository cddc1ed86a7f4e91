// Choosing the impact sound of 100,000 contacts of a material's bodies with
// blocks of the 19 other materials and masses across the three grades,
// against indexing the material's same sets directly by the block's material
// index and the mass grade (expected within 1.5x).
#include <benchmark/benchmark.h>

#include <vector>

#include "game/Settings/System/PhysicsSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"

namespace {

// Builds a resource manager, one material with three sounds per set, and a fixed list of contacts,
// then picks a sound for each contact in two ways. One benchmark calls the game's chooser, the
// other indexes the sets itself. Both build the same scene and add up the resulting pointers, so
// the work cannot be optimized away and the rates compare per contact.
constexpr int kContacts = 100000;

// Adds no data of its own; only its address matters, as the sound that was picked.
class SoundSettings : public TEDataResource {
  TE_CLASS_INFO(SoundSettings, TEDataResource, 0x40000b0)
};

class Block : public TEObject {
  TE_CLASS_INFO(Block, TEObject, kBlockEntityClassId)

 public:
  int32_t index = 0;
};

// The cast is unchecked, so this lookup may only be installed while the blocks passed in are of
// type Block.
int32_t BlockIndex(TEObject* block) { return static_cast<Block*>(block)->index; }

struct Contact {
  Block* block;
  float mass;
};

// A system pack whose one material has a sound for every set and grade.
struct ImpactSoundsScene {
  ImpactSoundsScene() {
    RegisterResourceManagerClasses();
    RegisterPhysicsSettingsClasses();
    managerRef.Adopt(new TResourceManager);
    auto* manager = managerRef.As<TResourceManager>();
    manager->CreateSystemPack(packRef);
    TPhysicsMaterialLibrary* library = manager->GetSystemPack()->GetPhysicsMaterialLibrary();
    library->AttachToManager(manager);
    TERef ref;
    ref.Adopt(new TPhysicsMaterialR);
    material = ref.As<TPhysicsMaterialR>();
    library->AddResource(material, "Stone");
    for (int32_t b = 0; b < TPhysicsMaterialR::kImpactSoundSets; ++b) {
      TKZSFXSettingsLink* links = material->impactSounds[b].sounds;
      for (int32_t grade = 0; grade < 3; ++grade) {
        TERef sound;
        sound.Adopt(new SoundSettings);
        // Unique because grade stays below 3: set 2, grade 1 gives 1007, registered as "[S]1007".
        const int32_t id = 1000 + b * 3 + grade;
        const std::string name = "[S]" + std::to_string(id);
        manager->RegisterResource(sound.As<TEResource>(), name.c_str(), id);
        links[grade].SetResourceId(id);
        sounds.push_back(sound);
      }
    }
    // Runs once each link has its id and each sound is registered under it.
    material->ResolveLinks();
    // The lookup is set outside the scene, so the destructor has to clear it.
    SetBlockMaterialIndexLookup(&BlockIndex);
    // Sized before the contacts take addresses of its elements; growing it later would leave them
    // dangling.
    blocks.resize(TPhysicsMaterialR::kImpactSoundSets);
    for (int32_t b = 0; b < TPhysicsMaterialR::kImpactSoundSets; ++b) blocks[b].index = b;
    // Masses step by 37 modulo 5000, so contact 136 gets 5032 - 5000 = 32. Each whole mass from 0
    // to 4999 comes up 20 times.
    for (int i = 0; i < kContacts; ++i)
      contacts.push_back({&blocks[(i * 7) % TPhysicsMaterialR::kImpactSoundSets], static_cast<float>((i * 37) % 5000)});
  }
  ~ImpactSoundsScene() {
    // A destructor's body runs before its members are destroyed, so the links are released while
    // the sounds and the manager are still held.
    material->ReleaseLinks();
    SetBlockMaterialIndexLookup(nullptr);
  }

  // Declared first and so destroyed last, after the pack and the sounds.
  TERef managerRef;
  TERef packRef;
  TPhysicsMaterialR* material = nullptr;
  std::vector<TERef> sounds;
  std::vector<Block> blocks;
  std::vector<Contact> contacts;
};

void BM_ChooseImpactSound(benchmark::State& state) {
  ImpactSoundsScene scene;
  const TEVector3 point = {0.0f, 0.0f, 0.0f};
  for (auto _ : state) {
    uintptr_t sum = 0;
    for (const Contact& c : scene.contacts)
      sum += reinterpret_cast<uintptr_t>(ChoosePhysicsImpactSound(c.block, scene.material, c.mass, point, nullptr));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kContacts);
}
BENCHMARK(BM_ChooseImpactSound);

void BM_DirectSetLookup(benchmark::State& state) {
  ImpactSoundsScene scene;
  const TPhysicsMassDefinitions* masses = scene.material->GetMassDefinitions();
  TPhysicsMaterialImpactSounds* sets = scene.material->impactSounds;
  // The block's index as the material reads it.
  int32_t (*volatile blockIndex)(TEObject*) = &BlockIndex;
  for (auto _ : state) {
    uintptr_t sum = 0;
    for (const Contact& c : scene.contacts) {
      // A mass equal to a threshold stays in the lower grade. With thresholds of 100 and 1000, a
      // mass of 100 gives 0, 1000 gives 1 and 1001 gives 2.
      const int32_t grade = c.mass <= masses->lightThreshold ? 0 : (c.mass <= masses->mediumThreshold ? 1 : 2);
      // The volatile pointer is read again for each contact, so the compiler cannot inline the
      // index lookup and make this side unfairly cheap.
      sum += reinterpret_cast<uintptr_t>(sets[blockIndex(c.block)].sounds[grade].GetTarget());
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kContacts);
}
BENCHMARK(BM_DirectSetLookup);

}  // namespace
