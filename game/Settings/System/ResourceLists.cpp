/*
 * Registers nine of the ten typed list classes with the class registry; the lists derived from
 * another list get calls of their own.
 */
#include "game/Settings/System/ResourceLists.h"

void RegisterGameResourceListClasses() {
  RegisterObjectClass<TObjectListR>();
  RegisterObjectClass<TItemListR>();
  RegisterObjectClass<TProjectileListR>();
  RegisterObjectClass<TLocalEntityListResource>();
  RegisterObjectClass<TCharacterListR>();
  RegisterObjectClass<TBlockListR>();
  RegisterObjectClass<TDropListR>();
  RegisterObjectClass<TFaceFXListR>();
  RegisterObjectClass<TCameraProfileResourceList>();
}
