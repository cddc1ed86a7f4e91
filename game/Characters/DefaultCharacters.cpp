#include "game/Characters/DefaultCharacters.h"

#include "kz/Script/KZScriptManager.h"

void TCharacterV::CreateImage(TERef& out) { out.Adopt(new TCharacterI); }

void TDefaultCE::CreateView(TERef& out) { out.Adopt(new TDefaultCV); }

void TDefaultCV::CreateImage(TERef& out) { out.Adopt(new TDefaultCI); }

void AppendEventId(TKZScriptManager* manager, int32_t id) {
  if (manager) manager->PushEvent(id);
}

void RegisterDefaultCharacterClasses() {
  RegisterObjectClass<TCharacterV>();
  RegisterObjectClass<TCharacterI>();
  RegisterObjectClass<TDefaultCE>();
  RegisterObjectClass<TDefaultCI>();
  RegisterObjectClass<TDefaultCV>();
  RegisterObjectClass<TDefaultCR>();
}
