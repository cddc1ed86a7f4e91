// A character resource's behaviour resources and modes read from hostile
// bytes, resolved, each resource's behaviour made, and a character's
// behaviour manager built from them and stepped: modes switched by name,
// behaviours queued, forced and cleared. The minion behaviour resources are
// among the classes read.
#include <cstddef>
#include <cstdint>

#include "base/Math/ERandom.h"
#include "game/Behaviors/Catalogue/BehaviorClasses.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Minions/MinionBehaviorClasses.h"
#include "kz/Entity/KZEntity.h"
#include "testsupport/ArchiveIO.h"

// One resource object serves both halves of the run: its behaviour list is read and linked, then
// each entry is instantiated on its own, and last the same list drives a live character's manager.
// The character sits in an inner scope so that it is destroyed before the links are released,
// while kind still exists.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered =
      (RegisterEntityClasses(), RegisterCharacterClasses(), RegisterBehaviorClassTable(&FindMinionBehaviorCreator),
       RegisterMinionBehaviorClassTable(), true);
  (void)registered;
  if (size > (1 << 16)) return 0;
  // A slot is allocated only when none is held, so later inputs reuse it. Seeding from the size
  // makes a replayed input start from the same seed.
  if (GetRandomSlotIndex() < 0) AllocRandomSlot();
  SeedRandom(static_cast<uint32_t>(size));
  TCharacterR kind;
  testsupport::ReadArchive(kind.behaviorResources, data, size);
  kind.behaviorResources.ResolveLinks(nullptr, &kind);
  for (int32_t i = 0; i < kind.behaviorResources.resources.GetCount(); ++i) {
    TCBehaviorResource* resource = kind.behaviorResources.GetResource(i);
    if (!resource) continue;
    (void)resource->AcceptsCharacterResource(&kind);
    TERef made;
    // A failure code is accepted; only success without an object traps.
    if (resource->Instantiate(made) == 0 && !made.Get()) __builtin_trap();
  }
  {
    TCharacterE character;
    if (character.BindResource(&kind) == 0) {
      character.lifeTracker.Bind(&kind.lifeValues);
      character.lifeTracker.life = 1.0f;
      TCBehaviorManager& manager = character.behaviorManager;
      manager.CreateBehaviors(&character);
      manager.SetDefaultMode();
      int64_t now = 0;
      for (int32_t step = 0; step < 8; ++step) {
        now += 33333;
        manager.Update(now, 33333);
        // The actions at steps 2, 4 and 6 come after that step's Update, so a mode chosen at step
        // 2 is first updated in step 3. The count check keeps the index from becoming -1 when no
        // modes were read.
        if (step == 2 && kind.behaviorResources.modes.GetCount() > 0) {
          const TCBehaviorMode* last = kind.behaviorResources.GetMode(kind.behaviorResources.modes.GetCount() - 1);
          manager.SetModeByName(last->name.CStr());
        }
        if (step == 4 && manager.behaviors.GetCount() > 0)
          manager.ForceBehavior(static_cast<TCBehavior*>(manager.behaviors.GetItem(0)));
        if (step == 6) manager.ClearForcedAndQueue();
      }
      // The behaviours go while the character is still bound to its resource.
      manager.Clear();
      character.UnbindResource();
    }
  }
  kind.behaviorResources.ReleaseLinks();
  return 0;
}
