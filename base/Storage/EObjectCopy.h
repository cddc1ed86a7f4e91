// Copying, cloning and carrying objects between threads as in-memory archives.
//
// Every operation builds a storage stream on the caller's stack over the given
// byte stream and destroys it before returning, so they run on any thread.
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"

class TEObject;
class TERef;
class TEStream;

// Writes the object's own values as an archive at the stream's position. 0,
// or E_FAIL for a null object or stream or when the archive could not be
// built.
HRESULT WriteObjectToStream(TEObject* object, TEStream* stream);
// Fills the existing object from the archive at the stream's position. 0, or
// E_FAIL for a null object or stream or a damaged archive (the object then
// holds what could be read; absent and damaged values take their defaults).
HRESULT ReadObjectFromStream(TEObject* object, TEStream* stream);
// ReadObjectFromStream over the given bytes.
HRESULT ReadObjectFromMemory(TEObject* object, const void* data, int32_t size);

// Writes the object with its class id (one value under id 0 of the root), so
// that a reader can re-create it. 0, or E_FAIL as WriteObjectToStream.
HRESULT WriteObjectWithClassToStream(TEStream* stream, TERef& object);
// Releases what `out` held, then re-creates the object from its recorded class
// id and fills it. An unregistered class id leaves `out` empty. 0, or E_FAIL
// for a null stream or a damaged archive. baseClassId, when not 0, limits the
// classes that may be created to those derived from it.
HRESULT ReadObjectWithClassFromStream(TERef& out, TEStream* stream, uint32_t baseClassId = 0);

// A new object of the source's class with the source's archived values. E_FAIL,
// `out` untouched, when the source is null, its class is not registered or
// the object cannot be created; the failure of writing or reading the archive,
// `out` untouched too, when the source cannot be archived (one that holds
// itself nests too deep) or the archive does not read back.
HRESULT CloneObject(TEObject* source, TERef& out);
// Fills the target with the source's archived values, then calls the target's
// CopyFrom with the source. Returns the first failure of writing or reading
// (CopyFrom is then not called), else the read result. The target is expected
// to be of the source's class.
HRESULT CopyObject(TEObject* target, TEObject* source);
