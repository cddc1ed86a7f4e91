/*
 * Keeps seven facial-animation links whose array index ties together the name table, the saved id
 * and the editor property. The constructor makes this object the notify target of its links, and
 * ResolveLinks and ReleaseLinks then attach and detach their resources as a group.
 */
#include "game/Characters/Resources/FaceExpressions.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"

const char* const TCFaceExpressions::kNames[kCount] = {"Smile", "Mad",       "Arrogant", "Stupid",
                                                       "Pain",  "Surprised", "Sad"};

TCFaceExpressions::TCFaceExpressions() {
  for (TFaceFXLink& link : links) link.SetNotifyTarget(this);
}

void TCFaceExpressions::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // Index 0 goes to id 30 and index 6 to id 36, so reordering the names relabels data already
  // saved.
  for (int32_t index = 0; index < kCount; ++index) stream->SerializeEmbedded(&links[index], this, 30 + index);
}

void TCFaceExpressions::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  for (int32_t index = 0; index < kCount; ++index) answer.Object(kNames[index], "", &links[index]);
}

void TCFaceExpressions::ResolveLinks(TEResourceManager* manager, TELibrary* library) {
  for (TFaceFXLink& link : links) link.resource.Attach(this, manager, library);
}

void TCFaceExpressions::ReleaseLinks() {
  for (TFaceFXLink& link : links) link.resource.Detach();
}

