// A minion's levels and outfits: the "Minion Level" of its appearance, the
// switch to an appearance of another level, and the outfit that a changing
// room gives it.
#include "base/Math/ERandom.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Movement/CharacterStartersMore.h"

namespace {

// SetAppearanceLevel accepts both ends of this range and refuses any level outside it.
constexpr int32_t kLowestLevel = 1;
constexpr int32_t kHighestLevel = 10;

}  // namespace

// Looks the appearance up by id, then also requires it to stand in the resource's own list.
// Without a resource, a match or a place in that list the answer is 0.
int32_t TMinionE::GetAppearanceLevel() const {
  const TCharacterR* own = GetCharacterResource();
  const TCAppearance* current = own ? own->FindAppearance(appearanceId) : nullptr;
  return current && own->appearances.list.IndexOf(current) >= 0 ? current->minionLevel : 0;
}

// Takes the first match in list order, so repeated calls give the same appearance, unlike the
// random start in SetAppearanceLevel.
TCAppearance* TMinionE::FindAppearanceOfLevel(int32_t level) const {
  const TCharacterR* own = GetCharacterResource();
  if (!own) return nullptr;
  for (int32_t i = 0; i < own->appearances.list.GetCount(); ++i)
    if (TCAppearance* look = own->appearances.list.GetAppearance(i); look && look->minionLevel == level) return look;
  return nullptr;
}

// While an outfit is worn only its model is put on again and the level is not looked at. The
// result is 0 only then or when the appearance really changes: drawing the current one gives -1
// too, so -1 does not prove that the level has no appearance.
int32_t TMinionE::SetAppearanceLevel(int32_t level) {
  if (outfitAppearance != -1) {
    ApplyWornModel();
    return 0;
  }
  if (level < kLowestLevel || level > kHighestLevel) return -1;
  const TCharacterR* own = GetCharacterResource();
  const int32_t count = own ? own->appearances.list.GetCount() : 0;
  if (count == 0) return -1;
  // The empty list has been turned away above, as a remainder by zero is undefined. With 5
  // appearances and a start of 3 the two loops visit 3, 4, 2, 1, 0, each at most once.
  const int32_t first = RandomInt() % count;
  TCAppearance* found = nullptr;
  for (int32_t i = first; i < count && !found; ++i)
    if (TCAppearance* look = own->appearances.list.GetAppearance(i); look && look->minionLevel == level) found = look;
  for (int32_t i = first - 1; i >= 0 && !found; --i)
    if (TCAppearance* look = own->appearances.list.GetAppearance(i); look && look->minionLevel == level) found = look;
  if (!found) return -1;
  int32_t result = -1;
  if (found->id != appearanceId) {
    if (own->FindAppearance(found->id)) {
      appearance = found;
      appearanceId = found->id;
      ApplyAppearance();
      result = 0;
    } else {
      appearanceId = -1;
    }
  }
  ApplyWornModel();
  return result;
}

// An outfit's model goes before that of the minion's own appearance. If no model is found, the
// mixer keeps the one it has.
void TMinionE::ApplyWornModel() {
  const TCharacterR* own = GetCharacterResource();
  TCAppearance* look = own ? own->FindAppearance(outfitAppearance != -1 ? outfitAppearance : appearanceId) : nullptr;
  if (TREModelResource* model = look ? look->GetBodyModel() : nullptr) mixer.ChangeModel(model);
}

int32_t TMinionE::SetOutfit(int32_t key) {
  // The room is let go before the key is checked, so even an unknown key that returns -1 ends the
  // tie to it.
  outfitRoom.ReleaseRef();
  if (key != 0) {
    const TCharacterR* own = GetCharacterResource();
    const TCAppearance* dressed = own ? own->FindAppearanceByOutfitType(key) : nullptr;
    if (!dressed) return -1;
    if (dressed->id == outfitAppearance) return 0;
    ClearOutfit();
    outfitAppearance = dressed->id;
    outfitKey = key;
  } else {
    if (outfitAppearance == -1) return 0;
    ClearOutfit();
  }
  ChooseLevelAppearance(GetMinionLevel());
  return 0;
}

// Resets only the fields. The caller must see to the model afterwards.
void TMinionE::ClearOutfit() {
  outfitRoom.ReleaseRef();
  outfitAppearance = -1;
  outfitKey = 0;
}

void TMinionE::TakeOutfitFrom(TKZEntity* room, int32_t key) {
  // SetOutfit releases outfitRoom, so the room has to be stored after it.
  SetOutfit(key);
  outfitRoom = room;
}

int32_t TMinionE::StartChangeOutfitAction(const TCLocation& target, int32_t key) {
  const TCharacterR* own = GetCharacterResource();
  auto* resource = own ? static_cast<TCActionR*>(own->PickRandomAction(kChangeOutfitActionClassId)) : nullptr;
  if (!resource) return -1;
  TERef made;
  const int32_t created = resource->CreateAction(made);
  auto* action = made.As<TActionEntity>();
  if (created < 0 || !action) return -1;
  const TCTargetValueRequest record{target, key};
  // The action must have its target and key before it is queued. A failed fill returns its own
  // code and leaves the queue untouched.
  if (const int32_t filled = action->FillRequest(MakeActionRequest(kActionRequestTargetValue, record)); filled < 0)
    return filled;
  return actionControl.QueueAction(action, 2, 0);
}
