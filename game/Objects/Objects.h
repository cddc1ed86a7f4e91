// The least world-object classes the characters name: the object resource
// and entity bases, the custom and state object resources and the two object
// resources character links accept (a transportable object and a web
// cocoon). Their own data and behaviour belong to the world objects; here
// they carry their class identity only, so that links and kind tests work.
// Also the footprint settings that object and item resources embed, and the
// collision-part visit custom objects (and explosives) share.
#pragma once
#include <cstdint>

#include "game/Entity/LocalEntity.h"
#include "game/Objects/MouseTrap.h"
#include "kz/Entity/KZLocalEntity.h"
#include "render/Models/REModelLinks.h"

class TEResourceManager;
class TREColliderResource;
class TREModelResource;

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

 public:
  // VisitCustomCollisionParts.
  int32_t ForEachCollisionPart(TKZCollisionPartCallback callback, int32_t frame, void* user) override;
};

// The footprint settings of a resource: a mode (0 the collider of the
// owner's model, 1 the linked collider, 2 a circle of the radius, others
// nothing), the collider link and the circle's radius.
class TOFootprintR : public TEObject {
  TE_CLASS_INFO(TOFootprintR, TEObject, 0x464670)

 public:
  static constexpr int32_t kModeModelCollider = 0;
  static constexpr int32_t kModeLinkedCollider = 1;
  static constexpr int32_t kModeCircle = 2;
  static constexpr float kMaxRadius = 100.0f;

  // 31 radius (default 0.0), 32 collider link, 35 mode (default 0).
  void SerializeFields(TEStorageStream* stream) override;
  // "Mode", "Collider", "Radius (Sphere)".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The collider link attached with the owner resource; released again.
  void ResolveLinks(TEObject* owner, TEResourceManager* manager);
  void ReleaseLinks();
  // Clamped into 0 .. 100 (NaN stores 0).
  void SetRadius(float value);
  // The shape the mode names: the collider (the model's for mode 0, the
  // link's target for mode 1, looked up by reference while it has none)
  // and the radius (mode 2 only).
  void GetShape(const TREModelResource* ownerModel, TREColliderResource** collider, float* radius);

  float radius = 0.0f;
  TREColliderResourceLink collider;
  int32_t mode = kModeModelCollider;
};

// The collision parts of a custom object: the collision models' parts when
// the entity has any (their visit's error stands; one reported part ends
// with 0); otherwise -1 without a resource, else one sphere part of the
// bounding sphere grown by 1 m, in entity space for mode 0 and world space
// for mode 1 (other modes -1).
int32_t VisitCustomCollisionParts(TKZLocalEntity* entity, TKZCollisionPartCallback callback, int32_t mode,
                                  void* user);

// A state object resource. So far it holds its mouse trap (71), whose links
// it resolves and releases with its own.
class TStateOR : public TCustomOR {
  TE_CLASS_INFO(TStateOR, TCustomOR, 0x46300d)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;

  TCMouseTrapR mouseTrap;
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
