// A minion spell as the character sees it: an object that answers the
// spell's kind, standing in for the player's spell.
#pragma once
#include <cstdint>

#include "game/Characters/Combat/CharacterHooks.h"

namespace testsupport {

class MinionSpellStub : public TEObject, public TMinionSpellHook {
 public:
  explicit MinionSpellStub(int32_t spellKind = 5) : kind(spellKind) {}
  int32_t GetMinionSpellKind() const override { return kind; }
  int32_t kind;
};

}  // namespace testsupport
