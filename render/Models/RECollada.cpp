/*
 * Stores and loads the extracted Collada objects. Each SerializeFields serves both directions, so
 * its field ids are the storage format and must stay paired with the same members. A file embeds
 * its mesh and animation lists, which in turn carry their items.
 */
#include "render/Models/RECollada.h"

#include "base/Storage/EStorageStream.h"

void TREColladaMesh::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 40);
  stream->SerializeString(secondName, 41);
  stream->SerializeEmbedded(&vertices, this, 42);
  stream->SerializeEmbedded(&indices, this, 43);
  stream->SerializeEmbedded(&frames, this, 44);
}

void TREColladaMeshList::SerializeItems(TEStorageStream* stream) {
  // The class id limits the list to meshes, the item type this list is meant to hold.
  stream->SerializeObjectListOfKind(this, TREColladaMesh::kClassId, this, 1);
}

void TREColladaAnimation::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 40);
  stream->SerializeEmbedded(&tracks, this, 41);
}

void TREColladaAnimationList::SerializeItems(TEStorageStream* stream) {
  stream->SerializeObjectListOfKind(this, TREColladaAnimation::kClassId, this, 1);
}

void TREColladaFile::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 30);
  stream->SerializeEmbedded(&meshes, this, 31);
  stream->SerializeEmbedded(&animations, this, 32);
  stream->SerializeEmbedded(&frames, this, 33);
  stream->SerializeStringList(firstStrings, 34);
  stream->SerializeStringList(secondStrings, 35);
}

void TREColladaMaterial::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 30);
  stream->SerializeStringList(strings, 31);
}

// The two list classes need no factory here: they are members of TREColladaFile and are
// constructed with it.
void RegisterColladaClasses() {
  RegisterObjectClass<TREColladaFile>();
  RegisterObjectClass<TREColladaMesh>();
  RegisterObjectClass<TREColladaAnimation>();
  RegisterObjectClass<TREColladaMaterial>();
}
