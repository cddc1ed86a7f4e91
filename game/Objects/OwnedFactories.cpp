#include "game/Objects/OwnedFactories.h"

void CreateSOAttributesR(TERef& slot) { CreateOwnedObject<TSOAttributesR>(slot); }
void CreateSOAttributesE(TERef& slot) { CreateOwnedObject<TSOAttributesE>(slot); }
void CreateStateObjectSC(TERef& slot) { CreateOwnedObject<TStateObjectSC>(slot); }
