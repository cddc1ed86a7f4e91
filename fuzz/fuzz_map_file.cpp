// Map images over hostile bytes: the full reader and the header-only reader of
// map lists; a map that loads is written again and must read back.
#include <cstddef>
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/Text/EString.h"
#include "kz/Core/KZMapFile.h"
#include "kz/World/KZWorld.h"

namespace {

class FuzzMap : public TKZMap {
  TE_CLASS_INFO(FuzzMap, TKZMap, 0x7F2051)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    TKZMap::SerializeFields(stream);
    stream->SerializeInt(value, 20);
    stream->SerializeString(title, 21);
    stream->SerializeObject(child, this, 22);
  }
  int32_t value = 0;
  TEString title;
  TERef child;
};

bool Registered() {
  RegisterMapFileClasses();
  RegisterObjectClass<TKZMap>();
  RegisterObjectClass<FuzzMap>();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = Registered();
  (void)registered;
  if (size > 1 << 20) return 0;
  const int32_t n = static_cast<int32_t>(size);

  TERef header;
  TEDataReadStream headerSource(data, n);
  if (ReadMapHeader(&headerSource, header) == 0 && !header) __builtin_trap();

  TERef map;
  TEDataReadStream source(data, n);
  if (ReadMapImage(&source, map) != 0) {
    if (map) __builtin_trap();
    return 0;
  }
  TKZMap* loaded = map.As<TKZMap>();
  if (!loaded) __builtin_trap();
  TEMemoryStream again;
  if (WriteMapImage(loaded, &again) != 0) __builtin_trap();
  again.SetPosition(0);
  TERef reread;
  if (ReadMapImage(&again, reread) != 0 || !reread) __builtin_trap();
  return 0;
}
