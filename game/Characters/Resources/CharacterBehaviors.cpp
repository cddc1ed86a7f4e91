/*
 * Stores the morph record under numbered stream fields and offers the same two members as named
 * properties, each after the base class's part.
 */
#include "game/Characters/Resources/CharacterBehaviors.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageKeep.h"
#include "base/Storage/EStorageStream.h"

void TMorphInfo::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The default equals the member's initial value, so change both together; stored data depends on
  // the number 20.
  stream->SerializeFloatDefault(morphTime, 0.0f, 20);
  stream->SerializeEmbedded(&multimedia, this, 21);
}

void TMorphInfo::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // The name is the property's key, separate from the stream's field number.
  answer.Float("Morph Time", "", &morphTime);
  answer.Member("Multimedia", "", kPropertyTypeMultimedia, &multimedia);
}
