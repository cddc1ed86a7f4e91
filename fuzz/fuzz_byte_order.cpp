// Byte-order layout conversion, the pack data trailer check and the read
// stream over hostile bytes.
//
// Input: one byte n, then n bytes of layout text (cut at a zero), then the data
// block. Every routine must stay inside the block whatever the layout says.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/Storage/EByteOrder.h"
#include "base/Storage/EStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1) return 0;
  const size_t layoutLength = input[0] < size - 1 ? input[0] : size - 1;
  const std::string layout(reinterpret_cast<const char*>(input + 1), strnlen(reinterpret_cast<const char*>(input + 1), layoutLength));
  // An exact-size heap copy, so any access past the end is caught.
  std::vector<uint8_t> block(input + 1 + layoutLength, input + size);
  uint8_t* begin = block.data();
  uint8_t* end = begin + block.size();

  const char* layoutEnd = nullptr;
  uint8_t* after = SwapByLayout(begin, end, layout.c_str(), 0, &layoutEnd);
  if (begin && (after < begin || after > end)) __builtin_trap();
  if (layoutEnd && (layoutEnd < layout.c_str() || layoutEnd > layout.c_str() + layout.size())) __builtin_trap();
  SwapByLayout(begin, end, layout.c_str(), 3, nullptr);

  bool matches = false;
  VerifyBufferTrailer(static_cast<int32_t>(block.size()), begin, &matches);

  // Walk the block as a reader would: a length word, then that many bytes.
  TEDataReadStream stream(static_cast<const void*>(begin), static_cast<int32_t>(block.size()));
  uint32_t crc = 0;
  ReadStreamTrailer(&stream, &crc);
  stream.SetPosition(0);
  uint8_t scratch[64];
  for (int step = 0; step < 64; ++step) {
    int32_t length = 0;
    if (stream.Read(&length, 4) != 4) break;
    const int32_t want = length & 63;
    if (stream.Read(scratch, want) < 0) __builtin_trap();
    if (length < 0) stream.Seek(length, TEStream::kSeekCurrent);
  }
  TEMemoryStream copy;
  stream.SetPosition(static_cast<int32_t>(block.size() / 2));
  stream.WriteToStream(&copy, static_cast<int32_t>(block.size()));
  stream.WriteToStream(&copy, static_cast<int32_t>(block.size() - block.size() / 2));
  return 0;
}
