/*
 * Wraps CreateOwnedObject in one plain function per class: each fixes the class and hands the
 * caller's slot on, so a change to that template reaches all of them.
 */
#include "game/Objects/OwnedFactories.h"

void CreateSOAttributesR(TERef& slot) { CreateOwnedObject<TSOAttributesR>(slot); }
void CreateSOAttributesE(TERef& slot) { CreateOwnedObject<TSOAttributesE>(slot); }
void CreateStateObjectSC(TERef& slot) { CreateOwnedObject<TStateObjectSC>(slot); }
void CreateAreaMarkerSC(TERef& slot) { CreateOwnedObject<TAreaMarkerSC>(slot); }
void CreateDockingAreaMarkerSC(TERef& slot) { CreateOwnedObject<TDockingAreaMarkerSC>(slot); }
void CreateTriggerSC(TERef& slot) { CreateOwnedObject<TTriggerSC>(slot); }
void CreateFlammableObjectSC(TERef& slot) { CreateOwnedObject<TFlammableObjectSC>(slot); }
