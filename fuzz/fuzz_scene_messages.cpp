// The scene's view messages and the environment set archive over hostile
// bytes: the first byte picks a message type (4096-4107) or the archive, the
// rest is the record. Nothing may read outside the record or crash.
#include <cstddef>
#include <cstdint>

#include "base/Storage/EObjectCopy.h"
#include "kz/World/KZEnvironmentSet.h"
#include "kz/World/KZReverb.h"
#include "kz/World/KZScene.h"

namespace {
bool SceneMessagesRegistered() {
  RegisterSceneClasses();
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = SceneMessagesRegistered();
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  const uint8_t selector = data[0] % 14;
  const uint8_t* payload = data + 1;
  const int32_t length = static_cast<int32_t>(size - 1);
  if (selector == 12) {
    TKZEnvironmentSet set;
    ReadObjectFromMemory(&set, payload, length);
    TKZEnvironmentSet copy;
    copy.CopyBySerialization(set);
    return 0;
  }
  if (selector == 13) {
    TKZReverbSettings settings;
    ReadObjectFromMemory(&settings, payload, length);
    return 0;
  }
  static TKZScene* scene = [] {
    auto* made = new TKZScene;
    made->Initialize(nullptr);
    return made;
  }();
  scene->HandleMessage(4096 + selector, length ? payload : nullptr, length);
  scene->GetEnvironmentManager().fades.SetCount(0);
  return 0;
}
