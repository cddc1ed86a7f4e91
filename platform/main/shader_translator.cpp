// vorthane2-shader-translator: translates programs for the GL executor in a
// process of its own, so that text the HLSL front end cannot take ends this
// process and not the game (GfxShaderTranslate.h). The program that starts
// it sends requests on standard input and reads the answers on standard
// output, each a 32-bit little-endian length and its bytes; it ends at the
// end of its input.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/Graphics/GfxShaderSource.h"
#include "platform/Graphics/GfxShaderTranslate.h"

namespace {

// More than any source with its includes (the compiler stops at 16 MiB).
constexpr uint32_t kMaxRequest = 64u << 20;

bool ReadExactly(int fd, void* data, size_t size) {
  auto* at = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = read(fd, at, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

bool WriteExactly(int fd, const void* data, size_t size) {
  const auto* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = write(fd, at, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    at += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

int main() {
  using namespace plat::gfx;
  for (;;) {
    uint8_t word[4];
    if (!ReadExactly(0, word, 4)) return 0;
    const uint32_t size = word[0] | word[1] << 8 | word[2] << 16 | static_cast<uint32_t>(word[3]) << 24;
    if (size == 0 || size > kMaxRequest) return 2;
    std::string request(size, '\0');
    if (!ReadExactly(0, request.data(), size)) return 3;
    ShaderTranslationAnswer answer;
    answer.requestSize = size;
    answer.requestHash = ShaderRequestHash(request);
    ext::ShaderSource source;
    if (static_cast<uint8_t>(request[0]) > 1 ||
        !ext::ParseShaderSource(request.data() + 1, size - 1, &source))
      answer.log = "the request does not read as a program";
    else
      answer.translated = TranslateShader(source, request[0] == 1, &answer.shader, &answer.log);
    const std::string bytes = SerializeShaderAnswer(answer);
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    const uint8_t header[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                               static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
    if (!WriteExactly(1, header, 4) || !WriteExactly(1, bytes.data(), bytes.size())) return 4;
  }
}
