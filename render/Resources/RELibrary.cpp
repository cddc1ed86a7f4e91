/*
 * Ends libraries embedded in other objects, stores and tears down the clipboard bundle, and
 * registers the container classes along with TRERenderProfileList.
 */
#include "render/Resources/RELibrary.h"

#include "base/Storage/EStorageStream.h"
#include "render/Materials/RERenderProfile.h"

void DestroyEmbeddedLibrary(TRELibrary* library) {
  if (library) library->Dismantle();
}

TREClipboardModelResource::~TREClipboardModelResource() {
  second.ReleaseRef();
  first.ReleaseRef();
  meshes.SetCount(0);
  materials.SetCount(0);
  textures.SetCount(0);
}

void TREClipboardModelResource::SerializeFields(TEStorageStream* stream) {
  // The numbers 20 to 24 identify the stored fields; renumbering one would cut it off from data
  // already written.
  stream->SerializeEmbedded(&textures, this, 20);
  stream->SerializeEmbedded(&materials, this, 21);
  stream->SerializeEmbedded(&meshes, this, 22);
  stream->SerializeObject(first, this, 23);
  stream->SerializeObject(second, this, 24);
}

void RegisterLibraryClasses() {
  RegisterObjectClass<TRELibrary>();
  RegisterObjectClass<TREResourceContainer>();
  RegisterObjectClass<TREClipboardModelResource>();
  RegisterObjectClass<TREClipboardModelResourceList>();
  RegisterObjectClass<TRERenderProfileList>();
}
