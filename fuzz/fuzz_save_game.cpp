// Save-game and save-index images over hostile bytes (either archive byte
// order); a root object that loads is saved again and must read back.
#include <cstddef>
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/Text/EString.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Core/KZSaveGameManager.h"

namespace {

// Save files hold games only.
class FuzzRoot : public TKZGame {
  TE_CLASS_INFO(FuzzRoot, TKZGame, 0x7F2052)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    TKZGame::SerializeFields(stream);
    stream->SerializeInt(score, 20);
    stream->SerializeFloat(time, 21);
    stream->SerializeString(name, 22);
    stream->SerializeObject(child, this, 23);
  }
  int32_t score = 0;
  float time = 0.0f;
  TEString name;
  TERef child;
};

bool SaveGameRegistered() {
  RegisterObjectClass<FuzzRoot>();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = SaveGameRegistered();
  (void)registered;
  if (size > 1 << 20) return 0;
  const int32_t n = static_cast<int32_t>(size);

  FuzzRoot index;
  ParseSaveIndexImage(data, n, &index);

  TERef root;
  if (ParseSaveGameImage(data, n, root) != 0) {
    if (root) __builtin_trap();
    return 0;
  }
  if (!root) __builtin_trap();
  TEMemoryStream again;
  if (BuildSaveGameImage(root.Get(), &again) != 0) __builtin_trap();
  TERef reread;
  if (ParseSaveGameImage(again.GetBuffer(), again.GetSize(), reread) != 0 || !reread) __builtin_trap();
  return 0;
}
