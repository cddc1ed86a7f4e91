/*
 * Loads the cliff geometry of a map, turns it into device buffers and takes those down again. The
 * outer resource owns a list of patch resources and one vertex format they all point to; attaching
 * and detaching a device pass through it to each patch. A patch makes buffers only for lists that
 * have content, and while a terrain patch is bound to it, that patch must be unbound before the
 * buffers or the resource go.
 */
#include "kz/Terrain/KZCliffData.h"

#include <cstring>

#include "base/Storage/EStorageStream.h"
#include "render/Device/REDevice.h"
#include "kz/Terrain/KZTerrainPatch.h"

// Without this the terrain patch would keep using a resource that no longer exists.
TKZCliffPatchDataResource::~TKZCliffPatchDataResource() {
  if (boundPatch) boundPatch->SetCliffBuffers(nullptr);
}

void TKZCliffPatchDataResource::SerializeFields(TEStorageStream* stream) {
  TREResource::SerializeFields(stream);
  stream->SerializeEmbedded(&vertexList, this, 101);
  for (int32_t i = 0; i < 4; ++i) stream->SerializeEmbedded(&indexLists[i], this, 102 + i);
}

HRESULT TKZCliffPatchDataResource::ReleaseLinks() {
  vertexList.Reserve(0);
  // A list that does not own its data is left alone.
  for (TREIndexList& list : indexLists)
    if (list.OwnsData()) list.Resize(0);
  return TREResource::ReleaseLinks();
}

HRESULT TKZCliffPatchDataResource::AttachDevice(TREDevice* device) {
  if (deviceObjectsCreated) return 0;
  if (GetDevice() && GetDevice() != device) return -1;
  // After a failed buffer the device stays recorded while the created mark stays 0, so a later
  // call with the same device skips this step and only tries the buffers again.
  if (!GetDevice()) {
    const HRESULT result = TREResource::AttachDevice(device);
    if (result < 0) return result;
  }
  HRESULT result = 0;
  for (int32_t i = 0; i < 4 && result >= 0; ++i)
    if (indexLists[i].GetCount() > 0) result = device->CreateIndexBufferFromList(indexBuffers[i], indexLists[i], 0, 0);
  if (result >= 0 && vertexList.GetCount() > 0) result = device->CreateVertexBufferFromList(vertexBuffer, vertexList, 0, 0);
  if (result < 0) {
    ReleaseBuffers();
    return result;
  }
  deviceObjectsCreated = 1;
  return 0;
}

// A pack unloads on the simulation thread: the buffers go on the device's
// render thread, which may be drawing with the device meanwhile.
void TKZCliffPatchDataResource::ReleaseBuffers() {
  ReleaseDeviceObject(vertexBuffer);
  for (TERef& buffer : indexBuffers) ReleaseDeviceObject(buffer);
}

HRESULT TKZCliffPatchDataResource::DetachDevice() {
  // The terrain patch lets go first, so that it holds no buffers once they are released.
  if (boundPatch) boundPatch->SetCliffBuffers(nullptr);
  boundPatch = nullptr;
  ReleaseBuffers();
  // Lets a later AttachDevice make the buffers anew.
  deviceObjectsCreated = 0;
  return TREResource::DetachDevice();
}

// Empty lists are skipped, so a patch without cliffs passes. With 4 vertices index 3 passes and 4
// fails; with no vertices any index fails.
bool TKZCliffPatchDataResource::HasValidIndices() const {
  const int32_t vertices = vertexList.GetCount();
  for (const TREIndexList& list : indexLists) {
    if (list.GetCount() == 0) continue;
    if (list.GetFormat() != TREIndexList::kFormat16 || !list.GetData()) return false;
    const uint8_t* at = list.GetData();
    for (int32_t n = 0; n < list.GetCount(); ++n) {
      uint16_t index;
      std::memcpy(&index, at + 2 * n, 2);
      if (index >= vertices) return false;
    }
  }
  return true;
}

TKZCliffDataResource::TKZCliffDataResource() {
  format.AddElement(0x2010000);
  format.AddElement(0xf1b0000);
  for (int32_t k = 0; k < kPatchCount; ++k) {
    TERef made;
    made.Adopt(new TKZCliffPatchDataResource);
    patches.Add(made.Get());
  }
  ShareFormat();
}

// The patches get a plain pointer to a member of this resource, so they must not use it after the
// resource is gone.
void TKZCliffDataResource::ShareFormat() {
  for (int32_t k = 0; k < patches.GetCount(); ++k)
    if (TKZCliffPatchDataResource* patch = GetPatch(k)) patch->format = &format;
}

void TKZCliffDataResource::SerializeFields(TEStorageStream* stream) {
  TREResource::SerializeFields(stream);
  stream->SerializeEmbedded(&patches, this, 100);
  // Reading can change the list, so the format pointers are set again.
  ShareFormat();
}

HRESULT TKZCliffDataResource::AttachDevice(TREDevice* device) {
  if (GetDevice()) return -1;
  const HRESULT result = TREResource::AttachDevice(device);
  if (result < 0) return result;
  // The result covers only the resource itself: a patch that cannot make its buffers is left
  // without them and the rest still attach.
  for (int32_t k = 0; k < patches.GetCount(); ++k)
    if (TKZCliffPatchDataResource* patch = GetPatch(k)) patch->AttachDevice(device);
  return 0;
}

HRESULT TKZCliffDataResource::DetachDevice() {
  for (int32_t k = 0; k < patches.GetCount(); ++k)
    if (TKZCliffPatchDataResource* patch = GetPatch(k)) patch->DetachDevice();
  return TREResource::DetachDevice();
}

TKZCliffPatchDataResource* TKZCliffDataResource::GetPatch(int32_t k) const {
  TEObject* item = patches.GetItem(k);
  // The class is tested before the cast because the list holds plain objects and is filled from
  // storage.
  return item && item->IsKindOf(TKZCliffPatchDataResource::kClassId) ? static_cast<TKZCliffPatchDataResource*>(item)
                                                                     : nullptr;
}

void RegisterCliffDataClasses() {
  RegisterObjectClass<TKZCliffDataResource>();
  RegisterObjectClass<TKZCliffPatchDataResource>();
}
