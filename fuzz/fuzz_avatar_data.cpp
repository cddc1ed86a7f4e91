// The avatar's stored data over hostile bytes (read plainly or byte-swapped:
// first byte bit 0): the form read must write and read back to itself, hold
// its only reference, and never carry the armour set 0. Then the avatar is
// restored from it, its items spawned from a small set of item resources:
// health and mana end within their maxima, and every item the avatar holds
// is one of the stored ids.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Resource/ELibrary.h"
#include "fuzz/FuzzArchive.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Items/ItemClasses.h"
#include "game/Settings/Campaign/Game.h"
#include "game/Settings/System/ResourceManager.h"
#include "render/Models/REModelResource.h"

namespace {

TEObject* MakeData(uint8_t) { return new TAvatarData; }

// Item resources 0 to 4 (sword, shield, armour, helmet, potion) and the
// avatar's resource, found through its library as in the game.
struct Items {
  TREModelResource model;
  TERef manager;
  TERef library;
  TERef avatar;
};

template <class T>
void Register(Items& items, const char* name, int32_t id) {
  TERef ref;
  ref.Adopt(new T);
  ref.As<TItemR>()->model = &items.model;
  items.manager.As<TResourceManager>()->RegisterResource(ref.As<TItemR>(), name, id);
}

Items& TheItems() {
  static Items* items = [] {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    RegisterResourceManagerClasses();
    RegisterItemClassTable();
    auto* made = new Items;
    made->manager.Adopt(new TResourceManager);
    Register<TSwordIR>(*made, "SWORD", 0);
    Register<TShieldIR>(*made, "SHIELD", 1);
    Register<TForgeArmorIR>(*made, "ARMOUR", 2);
    Register<THelmetIR>(*made, "HELMET", 3);
    Register<TPotionIR>(*made, "POTION", 4);
    made->avatar.Adopt(new TAvatarR);
    made->manager.As<TResourceManager>()->RegisterResource(made->avatar.As<TAvatarR>(), "AVATAR", 300);
    made->library.Adopt(new TELibrary);
    made->library.As<TELibrary>()->AttachToManager(made->manager.As<TResourceManager>());
    made->avatar.As<TAvatarR>()->SetLibrary(made->library.As<TELibrary>());
    return made;
  }();
  return *items;
}

bool Stored(const TAvatarData& data, int32_t id) {
  if (id == data.shield || id == data.weapon || id == data.armour || id == data.helmet) return true;
  for (int32_t i = 0; i < data.items.GetCount(); ++i)
    if (data.items.GetAt(i) == id) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  TERef read = fuzzarchive::ReadStable(&MakeData, 0, data + 1, size - 1, (data[0] & 1) != 0);
  auto* stored = read.As<TAvatarData>();
  if (stored->armourSet == 0) abort();
  // Long id lists are cut to keep one input quick.
  if (stored->items.GetCount() > 64) stored->items.SetCount(64);

  Items& items = TheItems();
  TERef held;
  held.Adopt(new TAvatarE);
  auto* avatar = held.As<TAvatarE>();
  avatar->BindResource(items.avatar.As<TAvatarR>());
  avatar->lifeTracker.maximumLife = 40.0f;
  RestoreAvatar(stored, avatar);
  const float life = avatar->lifeTracker.life;
  const float maximum = avatar->lifeTracker.maximumLife;
  if (!(life <= maximum) || (!(stored->hitPoints > 0.0f) && life != maximum)) abort();
  if (avatar->mana < 0.0f || avatar->mana > avatar->GetAvatarMaxMana()) abort();
  if (avatar->GetArmorKind() != stored->armourSet) abort();
  if (avatar->items.GetEntityCount() > 4 + stored->items.GetCount()) abort();
  for (int32_t i = 0; i < avatar->items.GetEntityCount(); ++i) {
    TKZEntity* item = avatar->items.GetEntity(i);
    if (!item || !Stored(*stored, item->GetResource()->GetId())) abort();
  }
  avatar->items.ClearAll();
  avatar->UnbindResource();
  return 0;
}
