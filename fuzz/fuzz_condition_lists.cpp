// A condition list of any condition kinds and fields read from hostile
// bytes, bound to a character resource, tested on a character and on a
// minion that carry a few effects, then unbound.
#include <cstddef>
#include <cstdint>

#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/States/ConditionKinds.h"
#include "game/Characters/States/MarkerEffects.h"
#include "game/Characters/States/StateClasses.h"
#include "kz/Entity/KZEntity.h"
#include "testsupport/ArchiveIO.h"

namespace {

// The TERef takes its own reference, so Release drops only the one from creation and made keeps
// the effect alive until the return.
void Mark(TCharacterE* character) {
  TERef made(new TCFireWarningEffect);
  made->Release();
  TCEffectSetup setup;
  setup.count = -1;
  made.As<TCEffect>()->Setup(setup);
  character->effects.AddEffect(made.As<TCEffect>());
}

// A failed bind returns before anything is attached, so there is nothing to undo. The test results
// are discarded, as only the evaluation itself matters.
void TestOn(TCharacterE* character, TCharacterR* kind, const TCConditionList& list) {
  if (character->BindResource(kind) != 0) return;
  character->lifeTracker.Bind(&kind->lifeValues);
  character->lifeTracker.life = 5.0f;
  character->effects.owner = character;
  Mark(character);
  (void)list.TestAll(character);
  // The second TestAll sees changed slot and wall state, so conditions reading these fields run on
  // both values.
  character->occupiedSurroundSlots = 3;
  character->onWall = 1;
  (void)list.TestAll(character);
  character->effects.ClearEffects();
  character->UnbindResource();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterEntityClasses(), RegisterCharacterClasses(), RegisterStateEffectClasses(),
                                  RegisterConditionClasses(), true);
  (void)registered;
  if (size > (1 << 16)) return 0;
  TCharacterR kind;
  kind.minionColour = 1;
  TCConditionList list;
  testsupport::ReadArchive(list, data, size);
  // The list is given the address of kind as an integer, so kind has to outlive that value.
  list.SetValue(reinterpret_cast<uintptr_t>(&kind));
  TCConditionList copy;
  // This reference is declared last and so is released first, before the stack-held list is
  // destroyed.
  TERef bound(&list);
  copy.CopyFrom(bound);
  {
    TCharacterE character;
    TestOn(&character, &kind, list);
  }
  {
    TERef minion(new TMinionE);
    minion->Release();
    TestOn(minion.As<TMinionE>(), &kind, list);
  }
  // Both lists are cleared while kind still exists, after the character and the minion have gone.
  list.ClearValue();
  copy.ClearValue();
  return 0;
}
