// The character image's command handling over random codes, lengths and
// blocks: the first four bytes are the code, the next four the claimed
// length (at most the bytes that follow).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/Characters/Catalogue/DefaultCharacters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  int32_t words[2];
  std::memcpy(words, data, sizeof(words));
  const uint8_t* block = data + 8;
  const int32_t available = static_cast<int32_t>(size - 8);
  const int32_t command = words[0];
  int32_t length = words[1];
  if (length < 0 || length > available) length = available;
  TCharacterI image;
  image.HandleCommand(command, available > 0 ? block : nullptr, length);
  return 0;
}
