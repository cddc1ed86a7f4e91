// Items for the item actions' tests: entities of the item classes the
// actions tell apart, with the answers the item family would give
// installed for the lifetime of a FakeItemServices.
#pragma once
#include "game/Entity/Values/ItemActionServices.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Values/WornItems.h"
#include "kz/Entity/KZEntityResource.h"

namespace itemfakes {

// An item lying in the world: its state word, the slot it asks for, its
// power level and marks.
class FakeItem : public TLocalEntity {
  TE_CLASS_INFO_WITH_BASE_ID(FakeItem, TLocalEntity, 0x462000, TLocalEntity::kClassId)

 public:
  int32_t state = 1;
  int32_t slot = 4;
  int32_t power = 0;
  bool champion = false;
  bool busy = false;
  bool handedToPlayer = false;
  bool consumed = false;
};

template <uint32_t Id>
class FakeKind : public FakeItem {
  TE_CLASS_INFO_WITH_BASE_ID(FakeKind, FakeItem, Id, 0x462000)
};
using FakeWeapon = FakeKind<0x462026>;
using FakeHelmet = FakeKind<0x46200a>;
using FakeBeer = FakeKind<0x462042>;
using FakeFood = FakeKind<0x462116>;

inline FakeItem* AsFake(TKZEntity* e) { return e && e->IsKindOf(0x462000) ? static_cast<FakeItem*>(e) : nullptr; }

// Makes fresh items of one kind with a power level (what an item resource
// or its minion pickup variant spawns).
template <class T>
class FakeGearResource : public TKZEntityResource {
 public:
  HRESULT SpawnEntity(TERef& out) override {
    out.Adopt(new T);
    auto* made = out.As<T>();
    made->power = power;
    made->champion = champion;
    made->slot = slot;
    ++spawned;
    return 0;
  }
  int32_t power = 0;
  bool champion = false;
  int32_t slot = 4;
  int32_t spawned = 0;
};

// The resource every spawn asks for (null: none is made).
inline TKZEntityResource*& SpawnSource() {
  static TKZEntityResource* source = nullptr;
  return source;
}

class FakeItemServices {
 public:
  FakeItemServices() : carried_(GetCarriedItemOperations()), actions_(GetItemActionOperations()) {
    TCarriedItemOperations carried;
    carried.getState = [](TKZEntity* e) { return AsFake(e) ? AsFake(e)->state : 0; };
    carried.setState = [](TKZEntity* e, int32_t s) {
      if (FakeItem* f = AsFake(e)) f->state = s;
    };
    carried.getItemType = [](TKZEntity* e) { return AsFake(e) ? AsFake(e)->slot : 4; };
    SetCarriedItemOperations(carried);
    TItemActionOperations actions;
    actions.equipSlot = [](TKZEntity* e) { return AsFake(e) ? AsFake(e)->slot : 4; };
    actions.isBusy = [](TKZEntity* e) { return AsFake(e) && AsFake(e)->busy; };
    actions.powerLevel = [](TKZEntity* e) { return AsFake(e) ? AsFake(e)->power : 0; };
    actions.isChampion = [](TKZEntity* e) { return AsFake(e) && AsFake(e)->champion; };
    actions.spawnResourceOf = [](TEResource*) { return SpawnSource(); };
    actions.giveToPlayer = [](TKZEntity* e, TKZEntity*) { return AsFake(e) && AsFake(e)->handedToPlayer; };
    actions.drinkHeld = [](TKZEntity* c) { return UseHeld(c, 0x462042); };
    actions.eatHeld = [](TKZEntity* c) { return UseHeld(c, 0x462116); };
    SetItemActionOperations(actions);
    SpawnSource() = nullptr;
  }
  ~FakeItemServices() {
    SetCarriedItemOperations(carried_);
    SetItemActionOperations(actions_);
    SpawnSource() = nullptr;
  }

 private:
  static bool UseHeld(TKZEntity* character, uint32_t kind) {
    FakeItem* held = AsFake(GetWornItem(character, kEquipSlotHand));
    if (!held || !held->IsKindOf(kind) || held->consumed) return false;
    held->consumed = true;
    return true;
  }
  TCarriedItemOperations carried_;
  TItemActionOperations actions_;
};

}  // namespace itemfakes
