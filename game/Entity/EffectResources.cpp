/*
 * Limits what an effect list reads and writes to effect resources.
 */
#include "game/Entity/EffectResources.h"

#include "base/Storage/EStorageStream.h"

void TCEffectRList::SerializeItems(TEStorageStream* stream) {
  stream->SerializeObjectListOfKind(this, TCEffectR::kClassId, this, 1);
}
