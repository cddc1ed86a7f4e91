/*
 * Moves an object's values through an archive, either on a given stream or on a temporary one in
 * memory. The same Serialize method of the object runs in both directions; the storage stream
 * passed to it decides whether values are written or read. Cloning and copying chain the two
 * halves and stop at the first failure.
 */
#include "base/Storage/EObjectCopy.h"

#include "base/Object/EObject.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"

HRESULT WriteObjectToStream(TEObject* object, TEStream* stream) {
  if (!object || !stream) return E_FAIL;
  TEWriteStorageStream writer(stream);
  object->Serialize(&writer);
  // Complete is called here for its result; the writer's destructor would emit the archive too,
  // but could not report an error.
  return writer.Complete();
}

HRESULT ReadObjectFromStream(TEObject* object, TEStream* stream) {
  if (!object || !stream) return E_FAIL;
  TEReadStorageStream reader(stream);
  object->Serialize(&reader);
  return reader.GetError();
}

HRESULT ReadObjectFromMemory(TEObject* object, const void* data, int32_t size) {
  if (size < 0 || (!data && size > 0)) return E_FAIL;
  TEDataReadStream stream(data, size);
  return ReadObjectFromStream(object, &stream);
}

HRESULT WriteObjectWithClassToStream(TEStream* stream, TERef& object) {
  if (!stream || !object) return E_FAIL;
  TEWriteStorageStream writer(stream);
  writer.SerializeObject(object, nullptr, 0);
  return writer.Complete();
}

HRESULT ReadObjectWithClassFromStream(TERef& out, TEStream* stream, uint32_t baseClassId) {
  out.ReleaseRef();
  if (!stream) return E_FAIL;
  TEReadStorageStream reader(stream);
  if (baseClassId)
    reader.SerializeObjectOfKind(out, baseClassId, nullptr, 0);
  else
    reader.SerializeObject(out, nullptr, 0);
  return reader.GetError();
}

HRESULT CloneObject(TEObject* source, TERef& out) {
  if (!source) return E_FAIL;
  TERef created;
  if (Failed(CreateObjectByClassId(source->GetClassId(), created)) || !created) return E_FAIL;
  // The copy is handed out only when both halves worked: a source that
  // cannot be archived, or an archive that does not read back, gives no
  // half-filled object.
  TEMemoryStream archive;
  HRESULT result = WriteObjectToStream(source, &archive);
  if (Failed(result)) return result;
  // Writing left the position behind the archive, and the reader takes its start from the current
  // position.
  archive.SetPosition(0);
  result = ReadObjectFromStream(created.Get(), &archive);
  if (Failed(result)) return result;
  out = created;
  return S_OK;
}

HRESULT CopyObject(TEObject* target, TEObject* source) {
  if (!target || !source) return E_FAIL;
  TEMemoryStream archive;
  HRESULT result = WriteObjectToStream(source, &archive);
  if (Failed(result)) return result;
  archive.SetPosition(0);
  result = ReadObjectFromStream(target, &archive);
  if (Failed(result)) return result;
  // CopyFrom takes a reference holder, so the raw source pointer is wrapped for the call. It runs
  // after the values were read and can therefore build on them.
  TERef held(source);
  target->CopyFrom(held);
  return result;
}
