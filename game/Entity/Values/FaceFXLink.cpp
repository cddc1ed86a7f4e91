/*
 * Stores the base link first, then the embedded resource link and the animation name.
 */
#include "game/Entity/Values/FaceFXLink.h"

#include "base/Storage/EStorageStream.h"

void TFaceFXLink::SerializeFields(TEStorageStream* stream) {
  TELink::SerializeFields(stream);
  stream->SerializeEmbedded(&resource, this, 30);
  stream->SerializeString(animation, 31);
}
