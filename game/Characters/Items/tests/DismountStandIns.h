// Stand-ins for the behaviour families' dismount behaviours, made by class
// id through the behaviour services as the program's start-up installs the
// real ones (tested with the behaviours).
#pragma once
#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterBehaviors.h"

namespace dismountstandin {

// What the real pre-dismount step does to the rider when it starts.
class PreDismount : public TCBehavior {
  TE_CLASS_INFO(PreDismount, TCBehavior, kPreDismountBehaviorClassId)

 public:
  int32_t Start(TCharacterE* owner) override {
    TCBehavior::Start(owner);
    owner->mountMode = 0;
    if (owner->riddenCharacter) owner->dismountPending = 1;
    return 0;
  }
};

class Dismount : public TCBehavior {
  TE_CLASS_INFO(Dismount, TCBehavior, kDismountBehaviorClassId)
};

class DismountIntoGate : public TCBehavior {
  TE_CLASS_INFO(DismountIntoGate, TCBehavior, kDismountIntoGateBehaviorClassId)
};

class DismountResource : public TCBehaviorResource {
  TE_CLASS_INFO(DismountResource, TCBehaviorResource, kDismountBehaviorResourceClassId)

 public:
  void CreateBehavior(TERef& out) override { TECreateObject<Dismount>(out); }
};

inline void Install() {
  TBehaviorServices services;
  services.makeBehavior = [](uint32_t classId, TERef& out) {
    if (classId == kPreDismountBehaviorClassId) TECreateObject<PreDismount>(out);
    if (classId == kDismountIntoGateBehaviorClassId) TECreateObject<DismountIntoGate>(out);
  };
  SetBehaviorServices(services);
}

inline void Uninstall() { SetBehaviorServices(TBehaviorServices()); }

}  // namespace dismountstandin
