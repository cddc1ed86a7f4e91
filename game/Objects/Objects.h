// The least world-object classes the characters name: the object resource
// and entity bases, the custom and state object resources and the two object
// resources character links accept (a transportable object and a web
// cocoon). Their own data and behaviour belong to the world objects; here
// they carry their class identity only, so that links and kind tests work.
#pragma once
#include <cstdint>

#include "game/Entity/LocalEntity.h"

class TObjectR : public TLocalEntityResource {
  TE_CLASS_INFO(TObjectR, TLocalEntityResource, 0x461043)
};

class TObjectE : public TLocalEntity {
  TE_CLASS_INFO(TObjectE, TLocalEntity, 0x461040)
};

class TCustomOR : public TObjectR {
  TE_CLASS_INFO(TCustomOR, TObjectR, 0x46461d)
};

class TCustomOE : public TObjectE {
  TE_CLASS_INFO(TCustomOE, TObjectE, 0x46461c)
};

class TStateOR : public TCustomOR {
  TE_CLASS_INFO(TStateOR, TCustomOR, 0x46300d)
};

class TTransportableOR : public TCustomOR {
  TE_CLASS_INFO(TTransportableOR, TCustomOR, 0x46305b)
};

class TWebCocoonOR : public TStateOR {
  TE_CLASS_INFO(TWebCocoonOR, TStateOR, 0x463119)
};

// The objects projectiles meet: damage objects (a live state object with a
// life tracker), props a vacuum shot leaves behind, and flammable objects
// a burning projectile passes.
class TStateOE : public TCustomOE {
  TE_CLASS_INFO(TStateOE, TCustomOE, 0x46300a)
};

class TDamageOE : public TStateOE {
  TE_CLASS_INFO(TDamageOE, TStateOE, 0x463015)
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

// Registers the classes above (a class id already registered keeps its
// first entry).
void RegisterObjectClasses();
