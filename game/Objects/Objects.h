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

// Registers the classes above (a class id already registered keeps its
// first entry).
void RegisterObjectClasses();
