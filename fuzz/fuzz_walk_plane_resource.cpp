// A walk-plane resource read from hostile archive bytes, then put to work:
// its sphere, a plane taking its fields, ray casts through the plane's
// fields in node space and slide directions over the whole node range.
// Every field read keeps 64 slide directions; nothing reads outside a
// field's cells. The same bytes, 8 to a vertex (position as three signed
// bytes in quarter metres, red, green, blue, the second vector's x and z),
// rebuild the fields as from a mesh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/Storage/EDataBuffer.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/Text/EString.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Grid/KZWalkPlaneResource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  static bool registered = [] {
    RegisterObjectClass<TKZDynamicWalkPlaneField>();
    RegisterObjectClass<TKZDynamicWalkPlaneFieldList>();
    RegisterObjectClass<TEVectorList2>();
    return true;
  }();
  (void)registered;
  TERef ref;
  ref.Adopt(new TKZDynamicWalkPlaneResource);
  auto* resource = ref.As<TKZDynamicWalkPlaneResource>();
  {
    TEDataReadStream in(data, static_cast<int32_t>(size));
    TEReadStorageStream reader(&in);
    resource->Serialize(&reader);
  }
  for (int32_t i = 0; i < resource->fields.GetCount(); ++i) {
    TKZDynamicWalkPlaneField* field = resource->fields.GetField(i);
    if (!field) continue;
    if (field->directions.GetCount() != 64) std::abort();
    ComputeBoundingSphere(field);
  }
  resource->ComputeResourceSphere();
  TKZDynamicWalkPlane plane;
  plane.SetPlacement({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
  plane.SetResource(resource);
  for (int32_t k = 0; k < 8; ++k) {
    const float a = static_cast<float>(k) * 0.7f;
    TKZNode node;
    float distance = 1.0e9f;
    plane.RayCastFields({128.0f + 3.0f * k, 40.0f, 130.0f}, {0.3f * a - 0.5f, -0.8f, 0.1f * k}, &node, &distance);
    int32_t x, z;
    resource->RayCastWalkPlaneFields({128.0f, 40.0f, 128.0f + k}, {0.0f, -1.0f, 0.0f}, 80.0f, &x, &z, &distance);
    TEVector2 d;
    resource->GetWalkPlaneSlideDirection(-3.0f + 70.0f * k, 517.0f - 65.0f * k, &d);
  }
  std::vector<TKZWalkPlaneVertex> vertices(size / 8);
  for (size_t i = 0; i < vertices.size(); ++i) {
    const uint8_t* v = data + 8 * i;
    vertices[i].position = {static_cast<int8_t>(v[0]) * 0.25f, static_cast<int8_t>(v[1]) * 0.25f,
                            static_cast<int8_t>(v[2]) * 0.25f};
    vertices[i].red = v[3];
    vertices[i].green = v[4];
    vertices[i].blue = v[5];
    vertices[i].second = {static_cast<int8_t>(v[6]) * 1.0f, 0.0f, static_cast<int8_t>(v[7]) * 1.0f};
  }
  TKZDynamicWalkPlaneResource rebuilt;
  TEString message;
  rebuilt.RebuildFieldsFromVertices(vertices.data(), static_cast<int32_t>(vertices.size()), &message);
  for (int32_t i = 0; i < rebuilt.fields.GetCount(); ++i)
    if (!rebuilt.fields.GetField(i) || rebuilt.fields.GetField(i)->directions.GetCount() != 64) std::abort();
  return 0;
}
