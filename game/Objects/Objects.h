// The least world-object classes the characters name: the object resource
// and entity bases, the custom object resource and the two object
// resources character links accept (a transportable object and a web
// cocoon). Their own data and behaviour belong to the world objects; here
// they carry their class identity only, so that links and kind tests work.
// Also the footprint settings that object and item resources embed, and the
// collision-part visit custom objects (and explosives) share.
#pragma once
#include <cstdint>

#include "game/Entity/CustomTargetPriorities.h"
#include "game/Entity/LocalEntity.h"
#include "game/Objects/MouseTrap.h"
#include "game/Objects/ObjectBase.h"
#include "game/Objects/CustomObject.h"
#include "game/Objects/MarkerObjects.h"
#include "game/Objects/ObjectFootprint.h"
#include "game/Objects/OwnedFactories.h"
#include "game/Objects/States/StateObject.h"
#include "kz/Entity/KZLocalEntity.h"
#include "render/Models/REModelLinks.h"

class TEResourceManager;
class TREColliderResource;
class TREModelResource;

class TTransportableOR : public TCustomOR {
  TE_CLASS_INFO(TTransportableOR, TCustomOR, 0x46305b)
};

// The web cocoon's animation states as far as they are built: the duration
// of each (0 wrap, 1 hold, 2 release) and the length of the release
// animation, microseconds. Not stored yet: a cocoon read from a pack has all
// zeros (each state passes at once and the hold lasts the web's whole hold
// time).
struct TWebCocoonTimings {
  int64_t stateDurations[3] = {0, 0, 0};
  int64_t releaseAnimationLength = 0;
};

// Makes web cocoons (TWebCocoonOE, game/Objects/WebCocoon.h).
class TWebCocoonOR : public TStateOR {
  TE_CLASS_INFO(TWebCocoonOR, TStateOR, 0x463119)

 public:
  HRESULT CreateEntity(TERef& out) override;

  TWebCocoonTimings timings;
};

// The objects projectiles meet: damage objects (a live state object with a
// life tracker), props a vacuum shot leaves behind, and flammable objects
// a burning projectile passes.
class TDamageOE : public TStateOE {
  TE_CLASS_INFO(TDamageOE, TStateOE, 0x463015)

 public:
  TDamageOE() { customTargetPriorities.Init(); }
  // The level script's custom target priorities, which attackers' sets read.
  CustomTargetPriorities* GetCustomTargetPriorities() override { return &customTargetPriorities; }
  const TKZPriorityOverride* GetPriorityOverrides() override { return customTargetPriorities.slots; }

  CustomTargetPriorities customTargetPriorities;
  // Its resource's "Boltable" and "Boltable By Minions": ranged skills may
  // aim at it, and minions' too.
  uint8_t boltable = 0;
  uint8_t boltableByMinions = 0;
};

class TPropOE : public TCustomOE {
  TE_CLASS_INFO(TPropOE, TCustomOE, 0x464620)
};

class TSuckablePropOE : public TPropOE {
  TE_CLASS_INFO(TSuckablePropOE, TPropOE, 0x4646c6)

 public:
  // Sets the prop up to fly back to the character and marks it sucked;
  // nothing when it is sucked already or the sucker is no character.
  virtual void StartSucking(TKZEntity* character);

  TERef sucker;  // TKZEntity
  uint8_t sucked = 0;
};

class TFlammableObjectE : public TCustomOE {
  TE_CLASS_INFO(TFlammableObjectE, TCustomOE, 0x464604)

 public:
  // Whether it can catch fire now (not burning, not burnt).
  virtual bool IsFlammable() { return flammable != 0; }
  // Whether the capsule touches it (its bounding sphere here).
  virtual bool TouchesCapsule(const TRECapsule& capsule);

  uint8_t flammable = 1;
};

// The world objects' classes outside the game's object-class table (views,
// images, footprints, preview data), which the program registers after it.
void RegisterObjectSupportClasses();
// Those and the table's classes that this folder builds, for tests and tools
// that run without the game's table (a class id already registered keeps
// its first entry).
void RegisterObjectClasses();
