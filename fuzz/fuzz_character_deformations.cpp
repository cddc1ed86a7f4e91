// A character resource's deformation configurations read from hostile bytes
// (bit 0 of the first byte picks the byte-swapping reader), their model
// links attached to a manager holding a fixture skeleton, bound to a
// character's mixer (the deformable bones marked from the data's bone
// numbers) and evaluated: one deformation per configuration, turned and
// applied over two poses.
#include <cstddef>
#include <cstdint>

#include "base/Resource/EResourceManager.h"
#include "fuzz/FuzzArchive.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Animation/CharacterDeformation.h"
#include "game/Characters/Resources/Deformations.h"
#include "kz/Entity/KZEntity.h"
#include "render/Models/REModelResource.h"

namespace {

// The skeleton that links in the input can resolve to. It is built once and kept for the whole
// process, and the model reference keeps the body alive beside the manager that registers it.
struct Fixture {
  Fixture() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    model.Adopt(new TREModelResource);
    auto* body = model.As<TREModelResource>();
    const char* names[] = {"Root", "MOTION", "Back_Low",   "Back_High",
                           "Neck", "Head",   "L_Shoulder", "R_Shoulder"};
    // Indices into names, with -1 for a frame without a parent; a parent always precedes its
    // children. Head (5) hangs from Neck (4), then Back_High (3), Back_Low (2) and Root (0), while
    // MOTION stands alone.
    const int32_t parents[] = {-1, -1, 0, 2, 3, 4, 3, 3};
    for (int32_t f = 0; f < 8; ++f) {
      TEMatrix4x4 local;
      MatrixIdentity(&local);
      local.m[3][1] = 0.1f;
      body->frameSet.AddFrame(local, names[f], parents[f]);
      // Frame 6 is L_Shoulder, so a bone that resolves to it has no matrix index.
      if (f != 6) body->frameSet.AssignMatrixIndex(f);  // one frame without a matrix
    }
    // Runs after the loop because it needs every frame and matrix index in place.
    body->frameSet.RebuildDerived();
    manager.RegisterResource(body, "[SYSTEM]BODY\\1", 1);
  }
  TEResourceManager manager;
  TERef model;
};

// Calls visit for each constraint entry, two lists deep. Null items and items of another class are
// skipped, since the lists come from the input and the casts are valid only after the class
// checks.
template <class Visit>
void ForEachEntry(const TDeformationsList& list, Visit visit) {
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TEObject* item = list.GetItem(i);
    if (!item || !item->IsKindOf(TDeformationConfiguration::kClassId)) continue;
    auto* configuration = static_cast<TDeformationConfiguration*>(item);
    for (int32_t j = 0; j < configuration->constraints.GetCount(); ++j) {
      TEObject* entry = configuration->constraints.GetItem(j);
      if (entry && entry->IsKindOf(TDeformationConstraints::kClassId))
        visit(static_cast<TDeformationConstraints*>(entry));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture* fixture = new Fixture;
  // The first byte is the reader flag, so an empty input has nothing to read.
  if (size < 1 || size > (1 << 16)) return 0;
  TCharacterR resource;
  fuzzarchive::Read(&resource.deformationConfigs, data + 1, size - 1, (data[0] & 1) != 0);
  ForEachEntry(resource.deformationConfigs, [&](TDeformationConstraints* entry) {
    entry->model.Attach(entry, &fixture->manager, nullptr);
  });
  // Must match the name the fixture registered, or the body link finds no model.
  resource.body.SetTargetByName("[SYSTEM]BODY\\1");
  resource.body.Attach(&resource, &fixture->manager, nullptr);
  {
    // This scope ends before the links are detached, so the character and its mixer never outlive
    // what they point to.
    TCharacterE character;
    character.resource = &resource;
    character.worldTransform = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    TCharacterMixer& mixer = character.mixer;
    mixer.SetModel(fixture->model.As<TREModelResource>(), &resource);
    for (int32_t i = 0; i < resource.deformationConfigs.GetCount(); ++i) {
      TEObject* item = resource.deformationConfigs.GetItem(i);
      if (!item || !item->IsKindOf(TDeformationConfiguration::kClassId)) continue;
      TERef held;
      held.Adopt(new TDeformation);
      auto* deformation = held.As<TDeformation>();
      // Set before Activate, so that activation sees the configuration read from the input.
      deformation->configuration = static_cast<TDeformationConfiguration*>(item);
      deformation->Activate(&character);
      deformation->SetTarget({1.0f + static_cast<float>(i), 0.5f, -2.0f});
      mixer.AddDeformation(deformation);
      // Odd entries are released straight after being added, so the updates meet both kinds: of
      // three configurations, 1 is released while 0 and 2 stay.
      if (i % 2) mixer.ReleaseDeformation(deformation);
    }
    TCMixerUpdate update;
    for (int32_t tick = 1; tick <= 2; ++tick) {
      // Time advances by exactly the elapsed value: 100000, then 200000.
      update.time = tick * 100000;
      update.elapsed = 100000;
      mixer.UpdatePose(update);
    }
    mixer.Reset();
  }
  // Detaching comes before the list is emptied, because afterwards the walk would find no entries
  // and their links would stay attached.
  ForEachEntry(resource.deformationConfigs, [](TDeformationConstraints* entry) { entry->model.Detach(); });
  resource.deformationConfigs.SetCount(0);
  resource.body.Detach();
  return 0;
}
