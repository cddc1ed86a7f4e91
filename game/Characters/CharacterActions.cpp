#include "game/Characters/CharacterActions.h"

#include "base/Storage/EStorageStream.h"

void TCActionManager::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeInt(lastSetId, 30);
  stream->SerializeEmbedded(&sets, this, 31);
}

void RegisterCharacterActionClasses() {
  RegisterObjectClass<TActionResourceList>();
  RegisterObjectClass<TCActionListR>();
  RegisterObjectClass<TCActionSetList>();
  RegisterObjectClass<TCActionManager>();
}
