/*
 * Activation sets the active bit; deactivation drops the member list and clears it.
 */
#include "kz/KZEntity.h"

void TKZEntity::Activate(TEObject* /*context*/) { flags |= kFlagActive; }

void TKZEntity::Deactivate() {
  members.ReleaseRef();
  flags &= ~kFlagActive;
}

void RegisterEntityClasses() { RegisterObjectClass<TKZEntity>(); }
