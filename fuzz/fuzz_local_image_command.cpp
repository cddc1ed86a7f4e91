// Random image commands against a game image with a multimedia player: the
// first four bytes pick the command, the rest is its block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/Entity/LocalImage.h"
#include "sound/Multimedia.h"

namespace {

class PlayerImage : public TLocalImage {
 public:
  TMultimediaI* GetMultimediaPlayer() override { return &player; }
  TMultimediaI player;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1 << 16)) return 0;
  uint32_t selector = 0;
  std::memcpy(&selector, data, 4);
  // Mostly commands of the table, sometimes any number.
  const int32_t command = (selector & 0x80000000u) ? static_cast<int32_t>(selector)
                                                   : 8209 + static_cast<int32_t>(selector % 99);
  // The block in a buffer of its own length, so reads past it are caught.
  std::vector<uint8_t> block(data + 4, data + size);
  auto* image = new PlayerImage;
  image->HandleCommand(command, block.empty() ? nullptr : block.data(), static_cast<int32_t>(block.size()));
  image->RenderImageIcon();
  image->Release();
  return 0;
}
