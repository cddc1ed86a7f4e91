/*
 * Loads, stores and queries mesh resources and builds their device draw objects. The two serialize
 * methods bring the data in; ResolveLinks then attaches the links and points the lists at any
 * console blocks. GetMesh hands out one cached draw object, which BuildMesh fills with buffers, a
 * declaration, the mask texture and the shadow mesh's draw object. References keep the device
 * buffers alive, while the resource has uncounted pointers to them that Notify or ForgetBuffers
 * must clear in time. The frame set supplies bone names and slots to the shadow bone map and to
 * hit-box picking.
 */
#include "render/Resources/REMeshResource.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "render/Device/REDevice.h"
#include "render/Resources/REConsoleData.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/RETextureResource.h"

namespace {

// Keeps the third byte of an element code. Under it kBlendWeight and kBlendWeight1 both become
// 0x000B0000 and compare equal, while kBlendWeightBytes becomes 0x000A0000 and stays apart.
constexpr uint32_t kUsageMask = 0x00FF0000;
constexpr uint32_t kBlendWeight = 0x040B0000;
constexpr uint32_t kBlendWeight1 = 0x040B0001;
constexpr uint32_t kBlendWeightBytes = 0x070A0100;
constexpr uint32_t kVertexColor = 0x0F060000;
constexpr uint32_t kPropertyTypeLink = 0x410801;
constexpr int32_t kMeshLogLevel = 4;

// Rounds up to a multiple of four: 5 becomes 8, while 0 and 8 stay as they are.
int32_t RoundUp4(size_t n) { return static_cast<int32_t>((n + 3) & ~static_cast<size_t>(3)); }

// A checked downcast: an empty reference and an object of another class both give null, so callers
// can test the result directly in an if.
template <class T>
T* As(const TERef& ref) {
  TEObject* object = ref.Get();
  return object && object->IsKindOf(T::kClassId) ? static_cast<T*>(object) : nullptr;
}

// Measures capacity rather than count, and widens to 64 bits before multiplying so that a large
// list cannot overflow.
int64_t ListBytes(const TREIndexList& list) {
  return static_cast<int64_t>(list.GetIndexSize()) * list.GetCapacity();
}

}  // namespace

// ---------------------------------------------------------------------------

void TREMeshFrameSet::SerializeFields(TEStorageStream* stream) {
  stream->SerializeIntDefault(frameIndexA, -1, 20);
  int32_t count = static_cast<int32_t>(frames.size());
  stream->SerializeInt(count, 21);
  if (stream->HasMode(kStorageModeRead)) {
    // The count comes from the stream, so it is held against the bytes left in field 22 before
    // anything is allocated: 1000 frames need 160000 bytes. A negative count or one too large
    // fails the stream and leaves no frames.
    const int64_t bytes = static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(TREMeshFrame));
    if (count < 0 || bytes > stream->GetAvailableBytes(22)) {
      if (count != 0) stream->SetFailed();
      count = 0;
    }
    frames.assign(static_cast<size_t>(count), TREMeshFrame{});
  }
  // The type string must spell out TREMeshFrame exactly: 32 name bytes, 26 floats (16 local, 10
  // extra), 5 integers and 4 single bytes, 32 + 104 + 20 + 4 = 160. Changing the struct means
  // changing the string too.
  if (!frames.empty())
    stream->SerializeBytes(frames.data(), static_cast<int32_t>(frames.size() * sizeof(TREMeshFrame)), 22,
                           "32c26f5i4c");
  // Records that a failed read filled partly or not at all are dropped as a whole.
  if (stream->HasFailed()) frames.clear();
  // Names are read as stored; they end inside their field.
  for (TREMeshFrame& frame : frames) frame.name[sizeof frame.name - 1] = 0;
  stream->SerializeIntDefault(frameIndexB, -1, 23);
  stream->SerializeEmbedded(&boneOffsets, this, 24);
  stream->SerializeEmbedded(&hitBoxes, this, 25);
}

int32_t TREMeshFrameSet::FindFrame(const char* name) const {
  if (!name) return -1;
  // Walks from the end so that the last of several equal names wins. The length test refuses names
  // of 32 characters or more, since the field has room for 31 and the closing zero.
  for (int32_t i = static_cast<int32_t>(frames.size()) - 1; i >= 0; --i)
    if (std::strncmp(frames[static_cast<size_t>(i)].name, name, sizeof frames[0].name) == 0 &&
        std::strlen(name) < sizeof frames[0].name)
      return i;
  return -1;
}

void TREMeshFrameSet::Clear() {
  // Swapping with an empty vector gives the memory back, which clear() need not do.
  std::vector<TREMeshFrame>().swap(frames);
  frameIndexA = frameIndexB = -1;
  boneOffsets.SetCapacity(0);
}

HRESULT TREMeshFrameSet::GetFrameWorldMatrix(int32_t index, TEMatrix4x4* out) const {
  const auto count = static_cast<int32_t>(frames.size());
  // A bad index or a null out returns before anything is written.
  if (!out || index < 0 || index >= count) return -1;
  std::memcpy(out->m, frames[static_cast<size_t>(index)].local, sizeof out->m);
  // Stored parents are data: one outside the frames ends the chain, and no
  // chain is longer than the frames (a loop of parents would not end).
  int32_t parent = frames[static_cast<size_t>(index)].parent;
  // The starting frame counts as the first step, so three frames allow at most two parents to be
  // multiplied in.
  for (int32_t steps = 1; parent >= 0 && parent < count && steps < count; ++steps) {
    TEMatrix4x4 local;
    std::memcpy(local.m, frames[static_cast<size_t>(parent)].local, sizeof local.m);
    // The copy is needed because out is both the left factor and the destination. With row vectors
    // the child stands on the left: a hand under an arm under a body gives hand x arm x body.
    const TEMatrix4x4 child = *out;
    MatrixMultiply(child, local, out);
    parent = frames[static_cast<size_t>(parent)].parent;
  }
  return 0;
}

void TREMeshFrameSet::ResizeMatrixList() {
  // Starting at -1 makes a set without frames, or with no slots in use, ask for 0 matrices;
  // indices 0, 3 and 1 ask for 4. The 64-bit type keeps the + 1 from overflowing, and an index of
  // INT32_MAX leaves the list as it was.
  int64_t largest = -1;
  for (const TREMeshFrame& frame : frames) largest = frame.matrixIndex > largest ? frame.matrixIndex : largest;
  if (largest < INT32_MAX) boneOffsets.SetCount(static_cast<int32_t>(largest + 1));
}

// The way back from a bone slot to its frame, which RebuildShadowBoneMap needs to learn the bone's
// name. Passing -1 would find a frame that has no slot.
int32_t TREMeshFrameSet::FindFrameOfMatrix(int32_t matrixIndex) const {
  for (int32_t i = static_cast<int32_t>(frames.size()) - 1; i >= 0; --i)
    if (frames[static_cast<size_t>(i)].matrixIndex == matrixIndex) return i;
  return -1;
}

// ---------------------------------------------------------------------------

TREMeshResource::TREMeshResource() {
  // All three links report to Notify, which acts on a change of the shadow mesh alone.
  defaultMaterial.SetNotifyTarget(this);
  mask.SetNotifyTarget(this);
  shadowMesh.SetNotifyTarget(this);
}

TREMeshResource::~TREMeshResource() {
  // Buffers held elsewhere would tell a mesh that is gone.
  ForgetBuffers();
  ReleaseDrawObject();
}

namespace {

// The device the draw object's device objects were made on, or null.
TREDevice* DeviceOf(const TREMesh& mesh) {
  // BuildMesh may leave any of the three empty, so each is tried until one names its device. When
  // none does, the result is null.
  for (const TERef* held : {&mesh.vertexBuffer, &mesh.indexBuffer, &mesh.declaration})
    if (auto* object = held->As<TREDeviceResource>(); object && object->device) return object->device;
  return nullptr;
}

}  // namespace

void TREMeshResource::ReleaseDrawObject() {
  auto* mesh = static_cast<TREMesh*>(drawObject_.Get());
  if (!mesh) return;
  // Others may still hold the draw object after the mesh lets go. Its owner pointer is not
  // counted, so it must be cleared here or it would dangle.
  mesh->owner = nullptr;
  TREDevice* device = DeviceOf(*mesh);
  // Its buffers leave the device's lists where they go: off the render
  // thread they are handed to it, and forgotten here first so that their
  // end tells no one.
  if (device && !device->IsRenderThread()) ForgetBuffers();
  ReleaseDeviceObject(drawObject_, device);
}

void TREMeshResource::ForgetBuffers() {
  // The listeners go first, so that a buffer living on elsewhere no longer reports to this mesh.
  // Nothing is released, because these pointers hold no reference.
  if (vertexBuffer_) vertexBuffer_->listener = nullptr;
  if (indexBuffer_) indexBuffer_->listener = nullptr;
  vertexBuffer_ = nullptr;
  indexBuffer_ = nullptr;
}

void TREMeshResource::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  answer.Member("Mask", "", kPropertyTypeLink, &mask);
  answer.Member("Shadow Mesh", "", kPropertyTypeLink, &shadowMesh);
  answer.Member("Default Material", "", kPropertyTypeLink, &defaultMaterial);
  answer.Bool("Cull Faces", "", &cullFaces);
  answer.Bool("Stripify", "Indicates if this mesh should be stripped or kept as is.", &stripify);
}

void TREMeshResource::Notify(TENotifyMessage* message) {
  if (!message) return;
  // The sender is compared with the cached pointer, so the end of a buffer that is no longer
  // cached does not clear its successor. The pointer is dropped without touching the buffer, which
  // is on its way out.
  if (message->code == TREVertexBuffer::kDestroyedCode && message->sender == vertexBuffer_)
    vertexBuffer_ = nullptr;
  else if (message->code == TREIndexBuffer::kDestroyedCode && message->sender == indexBuffer_)
    indexBuffer_ = nullptr;
  else if (message->code == TEResourceLink::kChangedCode && message->sender == &shadowMesh)
    RebuildShadowBoneMap();
}

void TREMeshResource::SerializeFields(TEStorageStream* stream) {
  TREResource::SerializeFields(stream);
  stream->SerializeEmbedded(&hitVolume, this, 50);
  stream->SerializeBytes(sphere, 16, 51, "4f");
  // When not reading, the size is worked out afresh, each block rounded up by itself: blocks of 10
  // and 6 bytes count as 12 + 8 = 20. When reading, the stored number is taken as it is.
  if (!stream->HasMode(kStorageModeRead)) {
    consoleDataSize = 0;
    if (auto* x360 = As<TREMeshX360Data>(dataObject)) consoleDataSize += RoundUp4(x360->second.size());
    if (auto* indices = As<TREX360IndexData>(consoleIndexData)) consoleDataSize += RoundUp4(indices->second.size());
  }
  stream->SerializeInt(consoleDataSize, 60);
}

void TREMeshResource::SerializeData(TEStorageStream* stream) {
  TREResource::SerializeData(stream);
  stream->SerializeEmbedded(&triangles, this, 10);
  stream->SerializeEmbedded(&vertices, this, 11);
  stream->SerializeEmbedded(&frameSet, this, 13);
  // 60 bytes are the fifteen floats of the array; the byte count, the type string and the array
  // length have to change together.
  stream->SerializeBytes(boxA, 60, 14, "15f");
  stream->SerializeEmbedded(&boxTree, this, 15);
  stream->SerializeBytes(box, 60, 16, "15f");
  stream->SerializeByte(cullFaces, 17);
  stream->SerializeEmbedded(&defaultMaterial, this, 18);
  stream->SerializeEmbedded(&mask, this, 19);
  stream->SerializeObject(consoleIndexData, this, 20);
  stream->SerializeEmbedded(&strips, this, 21);
  stream->SerializeEmbedded(&third, this, 22);
  stream->SerializeObject(consoleMeshData, this, 23);
  stream->SerializeByteDefault(stripify, 1, 24);
  stream->SerializeEmbedded(&shadowMesh, this, 25);
  stream->SerializeEmbedded(&shadowBoneMap, this, 26);
  stream->SerializeByteDefault(shadowBoneMapValid, 0, 27);
}

HRESULT TREMeshResource::ResolveLinks() {
  const HRESULT result = TREResource::ResolveLinks();
  // The class is checked before the cast. Without a resource manager as owner the links are still
  // attached, with a null manager.
  auto* manager = static_cast<TEResourceManager*>(
      GetOwner() && GetOwner()->IsKindOf(TEResourceManager::kClassId) ? GetOwner() : nullptr);
  for (TEResourceLink* link : {static_cast<TEResourceLink*>(&defaultMaterial), static_cast<TEResourceLink*>(&mask),
                               static_cast<TEResourceLink*>(&shadowMesh)})
    link->Attach(this, manager, GetLibrary());
  // The answer is not passed on: a refused block leaves the lists with what they had and does not
  // alter the result of resolving.
  AdoptConsoleMeshData();
  return result;
}

HRESULT TREMeshResource::ReleaseLinks() {
  // Undoes the attaching done in ResolveLinks, before the base class ends its own part.
  defaultMaterial.Detach();
  mask.Detach();
  shadowMesh.Detach();
  return TREResource::ReleaseLinks();
}

// The lists end up pointing into memory that the console objects own, so those objects must
// outlive that use and their blocks must not be resized meanwhile. The PS3 data is looked at last
// and replaces what an Xbox 360 block set before it.
bool TREMeshResource::AdoptConsoleMeshData() {
  bool adopted = true;
  // A block is trusted only for what it holds: count x stride must fit.
  if (auto* x360 = As<TREMeshX360Data>(dataObject)) {
    // For example, 100 vertices of 32 bytes each need a block of 3200 bytes.
    if (ConsoleBlockHolds(static_cast<int32_t>(x360->second.size()), x360->vertexCount, x360->format.GetVertexSize()))
      vertices.SetExternalData(x360->second.data(), x360->vertexCount, x360->format);
    else
      adopted = false;
  }
  if (auto* indices = As<TREX360IndexData>(consoleIndexData)) {
    // Format 1 means two bytes per index and format 2 means four, hence format * 2 as the stride:
    // 300 indices need 600 or 1200 bytes.
    const uint8_t format = indices->indexSize ? 2 : 1;
    if (ConsoleBlockHolds(static_cast<int32_t>(indices->second.size()), indices->indexCount, format * 2))
      triangles.SetExternalData(indices->second.data(), indices->indexCount, format);
    else
      adopted = false;
  }
  if (auto* ps3 = As<TREPS3MeshResource>(consoleMeshData)) {
    TREPS3VertexBufferResource& v = ps3->vertices;
    TREPS3IndexBufferResource& i = ps3->indices;
    const uint8_t format = i.indexSize ? 2 : 1;
    // Both blocks must fit before either is adopted, so that PS3 vertices are never paired with
    // indices from another source.
    if (ConsoleBlockHolds(v.GetDataSize(), v.vertexCount, v.format.GetVertexSize()) &&
        ConsoleBlockHolds(i.GetDataSize(), i.indexCount, format * 2)) {
      vertices.SetExternalData(v.data.data(), v.vertexCount, v.format);
      triangles.SetExternalData(i.data.data(), i.indexCount, format);
    } else {
      adopted = false;
    }
  }
  return adopted;
}

void TREMeshResource::DiscardData() {
  TREResource::DiscardData();
  // Lists that point into a console block are left alone, since that memory belongs to the console
  // object and is not theirs to free.
  if (triangles.OwnsData()) triangles.Resize(0);
  if (vertices.OwnsData()) vertices.Reserve(0);
  frameSet.Clear();
}

int32_t TREMeshResource::GetDataSize() {
  // The first source present decides: the Xbox 360 block, then the PS3 pair, then the lists, which
  // are measured by capacity. The list total is capped at the largest 32-bit value instead of
  // wrapping to a negative size.
  if (auto* x360 = As<TREMeshX360Data>(dataObject))
    return static_cast<int32_t>(x360->first.size() + x360->second.size());
  if (auto* ps3 = As<TREPS3MeshResource>(consoleMeshData))
    return ps3->vertices.GetDataSize() + ps3->indices.GetDataSize();
  const int64_t total = ListBytes(triangles) + ListBytes(strips) + ListBytes(third) +
                        static_cast<int64_t>(vertices.GetStride()) * vertices.GetCapacity();
  return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(total);
}

int32_t TREMeshResource::GetMemoryUsage() {
  // Counts the lists even when console data is present, unlike GetDataSize. Each frame record adds
  // its 160 bytes, by capacity, so room for 10 frames adds 1600.
  const int64_t total = ListBytes(triangles) + ListBytes(strips) + ListBytes(third) +
                        static_cast<int64_t>(vertices.GetStride()) * vertices.GetCapacity() +
                        160 * static_cast<int64_t>(frameSet.frames.capacity()) + 64 * boxTree.GetNodeCount() + 808;
  return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(total);
}

HRESULT TREMeshResource::ReleaseDeviceObjects() {
  // With the cached draw object gone, the next GetMesh on a ready device builds a new one.
  ReleaseDrawObject();
  return S_OK;
}

HRESULT TREMeshResource::DetachDevice() {
  const HRESULT result = TREResource::DetachDevice();
  // Needed besides the base's detach because GetVertexBuffer and GetIndexBuffer can cache a buffer
  // without any draw object having been built.
  ForgetBuffers();
  return result;
}

TREDevice* TREMeshResource::GetReadyDevice() const {
  TEObject* owner = GetOwner();
  // The owner's class is checked before the cast; a mesh outside a render resource manager
  // therefore has no device and cannot build anything.
  if (!owner || !owner->IsKindOf(TREResourceManager::kClassId)) return nullptr;
  auto* manager = static_cast<TREResourceManager*>(owner);
  return manager->IsDeviceAttached() ? manager->GetDevice() : nullptr;
}

HRESULT TREMeshResource::GetMesh(TERef& out) {
  if (!GetReadyDevice()) return -1;
  if (drawObject_) {
    out = drawObject_;
    return S_OK;
  }
  // The result can be ignored: BuildMesh fails solely for want of a ready device, and that was
  // ruled out above.
  BuildMesh(out);
  return S_OK;
}

HRESULT TREMeshResource::GetVertexBuffer(TERef& out, const TREVertexFormat& format) {
  TREDevice* device = GetReadyDevice();
  if (!device) return -1;
  // A cached buffer is returned whatever format is asked for; the format counts when the buffer is
  // first made.
  if (vertexBuffer_) {
    out = vertexBuffer_;
    return S_OK;
  }
  // The use is held while the device reads the vertex list. Every path from here on must reach
  // ReleaseUse, which is why failures are kept in result instead of returned at once.
  AddUse();
  TERef made;
  HRESULT result = device->CreateInstancedVertexBuffer(made, vertices, format, 0, 0, 0);
  if (Succeeded(result) && made && made->IsKindOf(TREVertexBuffer::kClassId)) {
    // The cached pointer takes no reference. Once out and any other holders let go, the buffer
    // ends and Notify clears the pointer, so a later call makes a new one.
    vertexBuffer_ = static_cast<TREVertexBuffer*>(made.Get());
    vertexBuffer_->listener = this;
    out = made;
  } else if (Succeeded(result)) {
    // A call that reports success but yields nothing, or an object of another class, is turned
    // into a failure.
    result = -1;
  }
  ReleaseUse();
  return result;
}

HRESULT TREMeshResource::GetIndexBuffer(TERef& out) {
  TREDevice* device = GetReadyDevice();
  if (!device) return -1;
  if (indexBuffer_) {
    out = indexBuffer_;
    return S_OK;
  }
  AddUse();
  TERef made;
  // Strips are preferred as soon as there are any. BuildMesh sets the strip flag and primitive
  // count by the same test, and the two must agree or the buffer would be drawn as the wrong kind.
  HRESULT result = device->CreateIndexBufferFromList(made, strips.GetCount() > 0 ? strips : triangles, 0, 0);
  if (Succeeded(result) && made && made->IsKindOf(TREIndexBuffer::kClassId)) {
    indexBuffer_ = static_cast<TREIndexBuffer*>(made.Get());
    indexBuffer_->listener = this;
    out = made;
  } else if (Succeeded(result)) {
    result = -1;
  }
  ReleaseUse();
  return result;
}

HRESULT TREMeshResource::CreateVertexDeclaration(TERef& out, const TREVertexFormat& format) {
  TREDevice* device = GetReadyDevice();
  if (!device) return -1;
  TREVertexFormat adapted;
  // The declaration describes the format as adapted by the device, not the one asked for. If the
  // device cannot adapt it, out is left untouched.
  HRESULT result = device->AdaptVertexFormat(&adapted, format);
  if (Failed(result)) return result;
  TREVertexDeclarationDesc description;
  description.FromFormat(adapted);
  return device->CreateVertexDeclaration(out, description);
}

void TREMeshResource::RebuildShadowBoneMap() {
  // Emptied before any check, so that a link that is detached or leads to another class leaves no
  // stale map behind.
  shadowBoneMap.SetCount(0);
  shadowBoneMapValid = 0;
  TEResource* target = shadowMesh.IsAttached() ? shadowMesh.GetResource() : nullptr;
  if (!target || !target->IsKindOf(TREMeshResource::kClassId)) return;
  const TREMeshFrameSet& shadowFrames = static_cast<TREMeshResource*>(target)->frameSet;
  // Valid until a bone fails, so a shadow mesh without bones gives a valid, empty map.
  shadowBoneMapValid = 1;
  TEString message;
  for (int32_t bone = 0; bone < shadowFrames.boneOffsets.GetCount() && shadowBoneMapValid; ++bone) {
    const int32_t frame = shadowFrames.FindFrameOfMatrix(bone);
    if (frame < 0) continue;
    const char* name = shadowFrames.frames[static_cast<size_t>(frame)].name;
    // Bones are paired by name, not by slot: if shadow slot 0 belongs to a frame "Spine" and the
    // frame "Spine" here has matrix index 5, the first entry is 5. A frame here without a slot
    // counts as missing, just like an absent one.
    const int32_t own = frameSet.FindFrame(name);
    const int32_t matrix = own >= 0 ? frameSet.frames[static_cast<size_t>(own)].matrixIndex : -1;
    if (matrix != -1) {
      shadowBoneMap.Add(matrix);
    } else {
      message.Format("Invalid ShadowMesh in: %s - BoneName: %s missing in main mesh", GetSecondName().CStr(), name);
      shadowBoneMapValid = 0;
    }
  }
  // The loop stops at the first missing bone, so the message names that one. Entries collected
  // before it are thrown away, as a partial map would be of no use.
  if (!shadowBoneMapValid) {
    shadowBoneMap.SetCount(0);
    DebugWrite(kMeshLogLevel, message.CStr());
  }
}

HRESULT TREMeshResource::BuildMesh(TERef& out) {
  if (!GetReadyDevice()) return -1;
  if (drawObject_) {
    out = drawObject_;
    return S_OK;
  }
  AddUse();
  TREVertexFormat format(vertices.GetFormat());
  // Formats are repaired for vertices the mesh owns; a list over a console block keeps its format
  // as it is.
  if (vertices.OwnsData()) {
    // A single blend weight is no weighting the device can draw: two blend
    // weights and their byte form take its place.
    if (format.CountMatching(kBlendWeight, kUsageMask) == 1) {
      TEString message;
      message.Format("Invalid number of weights (%s)", GetName().CStr());
      DebugWrite(kMeshLogLevel, message.CStr());
      format.RemoveSemantic(kBlendWeight);
      format.AddElement(kBlendWeight);
      format.AddElement(kBlendWeight1);
      format.AddElement(kBlendWeightBytes);
    }
    // A format without a vertex colour gets one, so the format passed on for owned vertices has
    // that element.
    if (format.IndexOf(kVertexColor) < 0) format.AddElement(kVertexColor);
  }
  TERef made;
  made.Adopt(new TREMesh);
  auto* mesh = static_cast<TREMesh*>(made.Get());
  // Cached before the rest is filled in, because the shadow link below can lead back here. If two
  // meshes name each other as shadow, the inner GetMesh finds this object and the recursion ends.
  drawObject_ = made;
  mesh->owner = this;
  // Three indices make a triangle, so 36 indices give 12. The strip branch below replaces this
  // number.
  mesh->primitiveCount = triangles.GetCount() / 3;
  mesh->vertexCount = vertices.GetCount();
  // Refused device objects leave their member empty; the draw object is
  // completed all the same.
  GetVertexBuffer(mesh->vertexBuffer, format);
  GetIndexBuffer(mesh->indexBuffer);
  CreateVertexDeclaration(mesh->declaration, format);
  // The texture is optional: a detached mask, or one that leads to another class, leaves the
  // member empty.
  if (TEResource* texture = mask.IsAttached() ? mask.GetResource() : nullptr)
    if (texture->IsKindOf(TRETextureResource::kClassId))
      mesh->texture = static_cast<TRETextureResource*>(texture)->GetDeviceTexture();
  if (strips.GetCount() > 0) {
    // In a strip each index after the first two adds a triangle, so 10 indices give 8.
    mesh->strip = 1;
    mesh->primitiveCount = strips.GetCount() - 2;
  }
  // The sphere around the bounding box: its centre, and the length of its
  // half extents.
  for (int32_t i = 0; i < 3; ++i) mesh->centre[i] = box[12 + i];
  // Half extents of 3, 4 and 12 give a radius of 13. The box's rotation in the first nine floats
  // can be ignored, since turning a box about its centre does not move its corners off this
  // sphere.
  mesh->radius = std::sqrt(box[9] * box[9] + box[10] * box[10] + box[11] * box[11]);
  // Counted after the repair above, so that it matches the format the buffer and declaration were
  // asked for.
  mesh->weightCount = format.CountMatching(kBlendWeight, kUsageMask);
  mesh->cullMode = cullFaces ? 2 : 0;
  // Without a valid bone map the shadow mesh's bones cannot be matched to this mesh's, so no
  // shadow draw object is fetched.
  if (shadowBoneMapValid)
    if (TEResource* shadow = shadowMesh.IsAttached() ? shadowMesh.GetResource() : nullptr)
      if (shadow->IsKindOf(TREMeshResource::kClassId)) static_cast<TREMeshResource*>(shadow)->GetMesh(mesh->shadow);
  out = made;
  ReleaseUse();
  return S_OK;
}

bool TREMeshResource::IntersectRayBoxTree(const TEVector3& origin, const TEVector3& direction, float* distance,
                                          int32_t* triangle) {
  TREOBBoxTreeMeshData data;
  const int32_t offset = vertices.GetFormat().OffsetOf(kElementPosition);
  // The tree reads 16-bit indices and three floats per position. The position must lie inside the
  // vertex: with a stride of 32 it may start at offset 20 at the latest. Otherwise data stays in
  // its default state.
  if (triangles.GetFormat() == TREIndexList::kFormat16 && offset >= 0 &&
      offset + static_cast<int32_t>(sizeof(TEVector3)) <= vertices.GetStride()) {
    data.indices = triangles.GetData();
    data.indexCount = triangles.GetCount();
    data.vertices = vertices.GetData();
    data.vertexCount = vertices.GetCount();
    data.stride = vertices.GetStride();
    data.positionOffset = offset;
  }
  // Handed over anew on each call, because the lists may have been resized or pointed at other
  // memory since the last one.
  boxTree.SetMeshData(data);
  return boxTree.IntersectRay(origin, direction, distance, triangle);
}

bool TREMeshResource::IntersectRayHitBoxes(const TEVector3& direction, const TEVector3& origin,
                                           const TEMatrix4x4& root, float scale, const TEMatrix4x4* poseMatrices,
                                           int32_t poseCount, float* distance) const {
  if (poseCount <= 0 || !poseMatrices || frameSet.frames.empty()) return false;
  // Into the root's space: the inverse of the rigid placement, then the scale.
  TEVector3 o;
  InverseTransformPoint(root, origin, &o);
  const TEVector3 d = DirectionToLocal(root, direction);
  // The origin is scaled but the direction is not, so distances come out in unscaled mesh units
  // and are multiplied back at the end. With a scale of 2, a hit 10 units away in the world is
  // found at 5 and returned as 10.
  if (scale != 1.0f) o = {o.x / scale, o.y / scale, o.z / scale};
  // Infinity stands for no hit yet, and is tested for after the loop.
  float best = __builtin_huge_valf();
  for (const TREMeshFrame& frame : frameSet.frames) {
    // Frames without a bone slot in the pose or without a hit box take no part; the range checks
    // also keep stored indices from reading outside either list.
    if (frame.matrixIndex < 0 || frame.matrixIndex >= poseCount || frame.hitBoxIndex < 0 ||
        frame.hitBoxIndex >= frameSet.hitBoxes.GetCount())
      continue;
    const TEMatrix4x4& m = poseMatrices[poseCount < 2 ? 0 : frame.matrixIndex];
    // The ray is taken on from the root's space into the bone's own, where the hit box is defined.
    // Rigid pose matrices preserve lengths, which is what lets distances from different bones be
    // compared.
    TEVector3 localOrigin;
    InverseTransformPoint(m, o, &localOrigin);
    const TEVector3 localDirection = DirectionToLocal(m, d);
    float t;
    if (OrientedBoxRayDistance(frameSet.hitBoxes.GetItems()[frame.hitBoxIndex], localOrigin, localDirection, &t) &&
        t < best)
      best = t;
  }
  if (best == __builtin_huge_valf()) return false;
  // The caller may pass null for distance to learn just whether anything was hit; without a hit
  // the value is left untouched.
  if (distance) *distance = scale != 1.0f ? best * scale : best;
  return true;
}

void RegisterMeshClasses() {
  // TREMeshFrame is a plain record stored inside the frame set, not an object class, so it is not
  // registered.
  RegisterObjectClass<TREMeshFrameSet>();
  RegisterObjectClass<TREMesh>();
  RegisterObjectClass<TREMeshResource>();
}
