/*
 * Gives the default entity its default view and that view its default image, and hands raised
 * event ids to a script manager if there is one.
 */
#include "game/Characters/Catalogue/DefaultCharacters.h"

#include <cstring>
#include <typeinfo>

#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

void TDefaultCE::CreateView(TERef& out) { out.Adopt(new TDefaultCV); }

static_assert(kKeepsOwnOccupancy<TDefaultCE>);
// Compares the exact type, so an object of a derived class gets false unless that class overrides
// this.
bool TDefaultCE::KeepsOwnOccupancyTest() const { return typeid(*this) == typeid(TDefaultCE); }

void TDefaultCV::CreateImage(TERef& out) { out.Adopt(new TDefaultCI); }

void AppendEventId(TKZScriptManager* manager, int32_t id) {
  if (manager) manager->PushEvent(id);
}

