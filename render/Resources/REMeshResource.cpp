#include "render/Resources/REMeshResource.h"

#include <cmath>
#include <cstring>

#include "base/Storage/EStorageStream.h"
#include "render/Resources/REConsoleData.h"

namespace {

constexpr uint32_t kUsageMask = 0x00FF0000;
constexpr uint32_t kBlendWeight = 0x040B0000;

int32_t RoundUp4(size_t n) { return static_cast<int32_t>((n + 3) & ~static_cast<size_t>(3)); }

template <class T>
T* As(const TERef& ref) {
  TEObject* object = ref.Get();
  return object && object->IsKindOf(T::kClassId) ? static_cast<T*>(object) : nullptr;
}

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
    const int64_t bytes = static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(TREMeshFrame));
    if (count < 0 || bytes > stream->GetAvailableBytes(22)) {
      if (count != 0) stream->SetFailed();
      count = 0;
    }
    frames.assign(static_cast<size_t>(count), TREMeshFrame{});
  }
  if (!frames.empty())
    stream->SerializeBytes(frames.data(), static_cast<int32_t>(frames.size() * sizeof(TREMeshFrame)), 22,
                           "32c26f5i4c");
  if (stream->HasFailed()) frames.clear();
  // Names are read as stored; they end inside their field.
  for (TREMeshFrame& frame : frames) frame.name[sizeof frame.name - 1] = 0;
  stream->SerializeIntDefault(frameIndexB, -1, 23);
  stream->SerializeEmbedded(&boneOffsets, this, 24);
}

int32_t TREMeshFrameSet::FindFrame(const char* name) const {
  if (!name) return -1;
  for (int32_t i = static_cast<int32_t>(frames.size()) - 1; i >= 0; --i)
    if (std::strncmp(frames[static_cast<size_t>(i)].name, name, sizeof frames[0].name) == 0 &&
        std::strlen(name) < sizeof frames[0].name)
      return i;
  return -1;
}

void TREMeshFrameSet::Clear() {
  std::vector<TREMeshFrame>().swap(frames);
  frameIndexA = frameIndexB = -1;
  boneOffsets.SetCapacity(0);
}

// ---------------------------------------------------------------------------

TREMeshResource::TREMeshResource() = default;

TREMeshResource::~TREMeshResource() {
  if (auto* mesh = static_cast<TREMesh*>(drawObject_.Get())) mesh->owner = nullptr;
}

void TREMeshResource::SerializeFields(TEStorageStream* stream) {
  TREResource::SerializeFields(stream);
  stream->SerializeBytes(sphere, 16, 51, "4f");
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
  stream->SerializeBytes(boxA, 60, 14, "15f");
  stream->SerializeBytes(box, 60, 16, "15f");
  stream->SerializeByte(cullFaces, 17);
  stream->SerializeObject(consoleIndexData, this, 20);
  stream->SerializeEmbedded(&strips, this, 21);
  stream->SerializeEmbedded(&third, this, 22);
  stream->SerializeObject(consoleMeshData, this, 23);
  stream->SerializeByteDefault(stripify, 1, 24);
  stream->SerializeEmbedded(&shadowBoneMap, this, 26);
  stream->SerializeByteDefault(shadowBoneMapValid, 0, 27);
}

HRESULT TREMeshResource::ResolveLinks() {
  const HRESULT result = TREResource::ResolveLinks();
  AdoptConsoleMeshData();
  return result;
}

bool TREMeshResource::AdoptConsoleMeshData() {
  bool adopted = true;
  // A block is trusted only for what it holds: count x stride must fit.
  if (auto* x360 = As<TREMeshX360Data>(dataObject)) {
    if (ConsoleBlockHolds(static_cast<int32_t>(x360->second.size()), x360->vertexCount, x360->format.GetVertexSize()))
      vertices.SetExternalData(x360->second.data(), x360->vertexCount, x360->format);
    else
      adopted = false;
  }
  if (auto* indices = As<TREX360IndexData>(consoleIndexData)) {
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
  if (triangles.OwnsData()) triangles.Resize(0);
  if (vertices.OwnsData()) vertices.Reserve(0);
  frameSet.Clear();
}

int32_t TREMeshResource::GetDataSize() {
  if (auto* x360 = As<TREMeshX360Data>(dataObject))
    return static_cast<int32_t>(x360->first.size() + x360->second.size());
  if (auto* ps3 = As<TREPS3MeshResource>(consoleMeshData))
    return ps3->vertices.GetDataSize() + ps3->indices.GetDataSize();
  const int64_t total = ListBytes(triangles) + ListBytes(strips) + ListBytes(third) +
                        static_cast<int64_t>(vertices.GetStride()) * vertices.GetCapacity();
  return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(total);
}

int32_t TREMeshResource::GetMemoryUsage() {
  const int64_t total = ListBytes(triangles) + ListBytes(strips) + ListBytes(third) +
                        static_cast<int64_t>(vertices.GetStride()) * vertices.GetCapacity() +
                        160 * static_cast<int64_t>(frameSet.frames.capacity()) + 808;
  return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(total);
}

HRESULT TREMeshResource::ReleaseDeviceObjects() {
  if (auto* mesh = static_cast<TREMesh*>(drawObject_.Get())) mesh->owner = nullptr;
  drawObject_.ReleaseRef();
  return S_OK;
}

HRESULT TREMeshResource::BuildMesh(TERef& out) {
  if (drawObject_) {
    out = drawObject_;
    return S_OK;
  }
  AddUse();
  TERef made;
  made.Adopt(new TREMesh);
  auto* mesh = static_cast<TREMesh*>(made.Get());
  mesh->owner = this;
  mesh->primitiveCount = triangles.GetCount() / 3;
  if (strips.GetCount() > 0) {
    mesh->strip = 1;
    mesh->primitiveCount = strips.GetCount() - 2;
  }
  // The sphere around the bounding box: its centre, and the length of its
  // half extents.
  for (int32_t i = 0; i < 3; ++i) mesh->centre[i] = box[12 + i];
  mesh->radius = std::sqrt(box[9] * box[9] + box[10] * box[10] + box[11] * box[11]);
  const TREVertexFormat& format = vertices.GetFormat();
  mesh->weightCount = format.CountMatching(kBlendWeight, kUsageMask);
  mesh->cullMode = cullFaces ? 2 : 0;
  drawObject_ = made;
  out = made;
  ReleaseUse();
  return S_OK;
}

void RegisterMeshClasses() {
  RegisterObjectClass<TREMeshFrameSet>();
  RegisterObjectClass<TREMesh>();
  RegisterObjectClass<TREMeshResource>();
}
