// A minion's levels and outfits: the "Minion Level" of its appearance, the
// switch to an appearance of another level, and the outfit that a changing
// room gives it.
#include "base/Math/ERandom.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"

namespace {

constexpr int32_t kLowestLevel = 1;
constexpr int32_t kHighestLevel = 10;

}  // namespace

int32_t TMinionE::GetAppearanceLevel() const {
  const TCharacterR* own = GetCharacterResource();
  const TCAppearance* current = own ? own->FindAppearance(appearanceId) : nullptr;
  return current && own->appearances.list.IndexOf(current) >= 0 ? current->minionLevel : 0;
}

TCAppearance* TMinionE::FindAppearanceOfLevel(int32_t level) const {
  const TCharacterR* own = GetCharacterResource();
  if (!own) return nullptr;
  for (int32_t i = 0; i < own->appearances.list.GetCount(); ++i)
    if (TCAppearance* look = own->appearances.list.GetAppearance(i); look && look->minionLevel == level) return look;
  return nullptr;
}

int32_t TMinionE::SetAppearanceLevel(int32_t level) {
  if (outfit != 0) {
    SetOutfit(outfit);
    return 0;
  }
  if (level < kLowestLevel || level > kHighestLevel) return -1;
  const TCharacterR* own = GetCharacterResource();
  const int32_t count = own ? own->appearances.list.GetCount() : 0;
  if (count == 0) return -1;
  const int32_t first = RandomInt() % count;
  TCAppearance* found = nullptr;
  for (int32_t i = first; i < count && !found; ++i)
    if (TCAppearance* look = own->appearances.list.GetAppearance(i); look && look->minionLevel == level) found = look;
  for (int32_t i = first - 1; i >= 0 && !found; --i)
    if (TCAppearance* look = own->appearances.list.GetAppearance(i); look && look->minionLevel == level) found = look;
  if (!found || found->id == appearanceId) return -1;
  appearance = found;
  appearanceId = found->id;
  ApplyAppearance();
  return 0;
}

void TMinionE::SetOutfit(int32_t outfitId) {
  outfit = outfitId;
  if (outfitId == 0) outfitRoom.ReleaseRef();
  const TCharacterR* own = GetCharacterResource();
  TCAppearance* dressed = own && outfitId != 0 ? own->FindAppearanceByOutfitType(outfitId) : nullptr;
  if (TREModelResource* model = dressed ? dressed->GetBodyModel() : nullptr)
    mixer.ChangeModel(model);
  else
    ApplyAppearance();
}

void TMinionE::TakeOutfitFrom(TKZEntity* room, int32_t outfitId) {
  SetOutfit(outfitId);
  outfitRoom = room;
}
