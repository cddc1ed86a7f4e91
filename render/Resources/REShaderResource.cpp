#include "render/Resources/REShaderResource.h"

#include "base/Storage/EStorageStream.h"

void TREShaderResource::SerializeData(TEStorageStream* stream) {
  TREResource::SerializeData(stream);
  stream->SerializeEmbedded(&variants, this, 152);
}
