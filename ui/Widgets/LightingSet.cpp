/*
 * Maps an ambient colour and two lights onto numbered stream fields and named properties, both
 * paths looping over the same lights array.
 */
#include "ui/Widgets/LightingSet.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"

namespace {
// The X name of the second light ends in DX0, unlike that of the first; a lookup by name has to
// use this exact spelling.
constexpr const char* kDirectionNames[2][3] = {{"Light 0 DX", "Light 0 DY", "Light 0 DZ"},
                                               {"Light 1 DX0", "Light 1 DY", "Light 1 DZ"}};
constexpr const char* kColourNames[2] = {"Light 0 Color", "Light 1 Color"};
}  // namespace

void TintLightingSet::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeInt(reinterpret_cast<int32_t&>(ambient), 33);
  for (int32_t i = 0; i < 2; ++i) {
    // Each light takes four consecutive ids: for i = 1 the base is 38, and its z direction (k = 2)
    // is 38 + 1 + 2 = 41.
    const int32_t base = 34 + 4 * i;
    stream->SerializeInt(reinterpret_cast<int32_t&>(lights[i].colour), base);
    for (int32_t k = 0; k < 3; ++k) stream->SerializeFloat(lights[i].direction[k], base + 1 + k);
  }
}

void TintLightingSet::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Color("Light Ambient", "", &ambient);
  for (int32_t i = 0; i < 2; ++i) {
    for (int32_t k = 0; k < 3; ++k) answer.Float(kDirectionNames[i][k], "", &lights[i].direction[k]);
    answer.Color(kColourNames[i], "", &lights[i].colour);
  }
}

void TintLightingSet::CopyValues(const TintLightingSet& other) {
  ambient = other.ambient;
  // Whole records are assigned, so the unused word is copied too.
  lights[0] = other.lights[0];
  lights[1] = other.lights[1];
}

void RegisterLightingSetClass() { RegisterObjectClass<TintLightingSet>(); }
