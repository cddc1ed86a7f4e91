// A lighting group of the interface's 3D model controls: an ambient colour
// and two directional lights. The interface settings hold twelve; the
// interface manager copies their values.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

class TintLightingSet : public TEObject {
  TE_CLASS_INFO(TintLightingSet, TEObject, 0x71002d)

 public:
  struct Light {
    int32_t unused = 0;  // kept in the record, read by nothing
    float direction[3] = {0.0f, -1.0f, 0.0f};
    uint32_t colour = 0;
  };

  // 33 ambient, then per light its colour and its direction x, y, z (34-37,
  // 38-41).
  void SerializeFields(TEStorageStream* stream) override;
  // "Light Ambient", "Light 0 DX" ... "Light 0 Color", "Light 1 DX0" ...
  // "Light 1 Color"; values are copied unchanged.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Copies the values (not the identity or the count).
  void CopyValues(const TintLightingSet& other);

  uint32_t ambient = 0xAAAAAA;
  Light lights[2];
};

void RegisterLightingSetClass();
