// Random image commands against a game image with a multimedia player: the
// first four bytes pick the command (and whether the image sits in a game
// scene), the rest is its block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/Entity/Core/LocalImage.h"
#include "kz/World/KZScene.h"
#include "sound/Multimedia.h"

namespace {

class PlayerImage : public TLocalImage {
 public:
  TMultimediaI* GetMultimediaPlayer() override { return &player; }
  TMultimediaI player;
};

// A game scene that takes whatever the image hands it.
class GameScene : public TKZScene, public TLocalImageScene {
 public:
  int32_t NextImageIndex() override { return counter++; }
  void GetFrameTimes(int32_t out[2]) override { out[0] = out[1] = 0; }
  void QueueTaskIcon(const TTaskIconRecord&) override {}
  int32_t GetPlayerCount() override { return 2; }
  bool ApplyCameraEffect(const void* record) override {
    // The receiver copies the whole record.
    std::memcpy(effect, record, sizeof(effect));
    return true;
  }
  void PlayEffect(int32_t, int32_t, const TMultimediaPlayRecord&, int32_t, int32_t) override {}
  int32_t GetCurrentLayer() override { return 1; }
  bool IsLayerTintOn() override { return true; }
  int32_t counter = 0;
  uint8_t effect[kCameraEffectRecordSize] = {};
};

GameScene& Scene() {
  static GameScene* scene = [] {
    auto* s = new GameScene;
    s->GetImageManager().Activate(s);
    return s;
  }();
  return *scene;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1 << 16)) return 0;
  uint32_t selector = 0;
  std::memcpy(&selector, data, 4);
  // Mostly commands of the table, sometimes any number.
  const int32_t command = (selector & 0x80000000u) ? static_cast<int32_t>(selector)
                                                   : 8209 + static_cast<int32_t>(selector % 99);
  const bool inScene = (selector & 0x40000000u) != 0;
  // The block in a buffer of its own length, so reads past it are caught.
  std::vector<uint8_t> block(data + 4, data + size);
  // A play record's description is an address in the simulation's memory,
  // never data from outside: point it at a real description.
  static const TMultimediaPlayDescription description{5, 6};
  if (command == TLocalImage::kCommandPlayEffect && block.size() >= sizeof(TMultimediaPlayRecord)) {
    const TMultimediaPlayDescription* pointer = &description;
    std::memcpy(block.data() + offsetof(TMultimediaPlayRecord, description), &pointer, sizeof(pointer));
  }
  auto* image = new PlayerImage;
  if (inScene) image->AttachToManager(&Scene().GetImageManager());
  image->HandleCommand(command, block.empty() ? nullptr : block.data(), static_cast<int32_t>(block.size()));
  image->RenderImageIcon();
  if (inScene) image->DetachFromManager(&Scene().GetImageManager());
  image->Release();
  return 0;
}
