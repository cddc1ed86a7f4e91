// A benchmark kind's "DEFAULT" mode (the default one): each resource given
// the next id from 1, added to the kind's behaviour resources and listed in
// the mode; the kind's links resolved once all are in.
#pragma once
#include <cstdint>

#include "base/Math/ERandom.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Behaviors/Catalogue/BehaviorClasses.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Resources/CharacterResource.h"

// The classes a behaviour benchmark's characters make and run (characters,
// behaviours, actions), and the simulation generator seeded.
inline void InstallBenchBehaviorClasses(uint32_t seed) {
  RegisterCharacterClasses();
  RegisterBehaviorClassTable(nullptr);
  InstallActionClasses();
  if (GetRandomSlotIndex() < 0) AllocRandomSlot();
  SeedRandom(seed);
}

class BenchDefaultMode {
 public:
  explicit BenchDefaultMode(TCharacterR* kind) : kind_(kind) {
    held_.Adopt(new TCBehaviorMode);
    held_.As<TCBehaviorMode>()->name.Assign("DEFAULT");
    held_.As<TCBehaviorMode>()->isDefault = 1;
  }
  // The resource joins the kind and the mode.
  void Add(TCBehaviorResource* resource) {
    resource->id = ++count_;
    kind_->behaviorResources.resources.Add(resource);
    TERef item;
    item.Adopt(new TCBehaviorModeItem);
    item.As<TCBehaviorModeItem>()->behaviorId = resource->id;
    held_.As<TCBehaviorMode>()->items.Add(item.Get());
  }
  TCBehaviorMode* Mode() { return held_.As<TCBehaviorMode>(); }
  // The mode joins the kind, whose links are resolved.
  void Finish() {
    kind_->behaviorResources.modes.Add(held_.Get());
    kind_->behaviorResources.ResolveLinks(nullptr, kind_);
  }

 private:
  TCharacterR* kind_;
  TERef held_;
  int32_t count_ = 0;
};
