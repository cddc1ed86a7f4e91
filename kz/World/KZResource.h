// The engine's resource base: a data resource with a kind number.
#pragma once
#include <cstdint>

#include "base/Resource/EResource.h"

class TKZResource : public TEDataResource {
  TE_CLASS_INFO(TKZResource, TEDataResource, 0x400005F)

 public:
  TKZResource() = default;
  ~TKZResource() override = default;

  // The data resource's fields, then 5 the kind number (default 0).
  void SerializeFields(TEStorageStream* stream) override;

  int32_t kind = 0;
};
