// Bit-buffer primitives: the input is a program of writes (kind, width, value
// bytes) whose values must all read back, after which the raw input itself is
// read with every primitive without going out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kz/Network/KZNetBitBuffer.h"

namespace {

// One write of the program, kept as the expected result. Kinds 0 and 1 use value and kind 2 uses
// text, while width is the bit count for kind 0 but the maximum for kind 1.
struct Field {
  int kind;  // 0 bits, 1 ranged, 2 string
  int32_t width;
  uint64_t value;
  std::string text;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 14)) return 0;

  std::vector<Field> fields;
  TKZNetBitBuffer writer;
  size_t at = 0;
  while (at + 2 <= size) {
    Field field{data[at] % 3, 0, 0, {}};
    const uint8_t parameter = data[at + 1];
    at += 2;
    if (field.kind == 2) {
      const size_t length = parameter < size - at ? parameter : size - at;
      field.text.assign(reinterpret_cast<const char*>(data + at), length);
      at += length;
      // WriteString gets a C string, which ends at its first zero byte, so the expected text is
      // cut there too; otherwise the comparison after reading would fail.
      const size_t zero = field.text.find('\0');
      if (zero != std::string::npos) field.text.resize(zero);
      writer.WriteString(field.text.c_str(), TKZNetBitBuffer::kMaxStringLength);
    } else {
      for (int i = 0; i < 8 && at < size; ++i) field.value |= static_cast<uint64_t>(data[at++]) << (8 * i);
      if (field.kind == 0) {
        field.width = parameter % 64 + 1;
        // Shifting a 64-bit one by 64 is undefined, so the full width skips the mask. Parameter 63
        // gives width 64 and parameter 64 gives width 1.
        if (field.width < 64) field.value &= (1ull << field.width) - 1;
        writer.WriteValue(field.value, field.width);
      } else {
        field.width = static_cast<int32_t>(field.value >> 32);  // the maximum
        field.value &= 0xFFFFFFFFu;
        // The value is cut to the bit count of the range, not to the maximum, so it can exceed the
        // maximum and must still read back unchanged.
        const int32_t bits = TKZNetBitBuffer::BitsForRange(field.width, 0);
        if (bits < 32) field.value &= (1ull << bits) - 1;
        writer.WriteRanged(static_cast<uint32_t>(field.value), field.width);
      }
    }
    fields.push_back(field);
  }
  TKZNetBitBuffer reader;
  reader.LoadFromBuffer(writer.GetBytes());
  for (const Field& field : fields) {
    if (field.kind == 2) {
      char text[TKZNetBitBuffer::kStringBufferSize];
      reader.ReadString(text);
      if (field.text.substr(0, 255) != text) abort();
    } else if (field.kind == 0) {
      if (reader.ReadValue(field.width) != field.value) abort();
    } else if (reader.ReadRanged(field.width) != field.value) {
      abort();
    }
  }
  if (reader.HasOverrun()) abort();

  // The raw input read as a peer's bits.
  TKZNetBitBuffer raw;
  raw.LoadFromBytes(data, static_cast<int32_t>(size));
  // Each byte also picks the primitive, and for kind 0 the width: byte 64 reads 64 bits, byte 68
  // reads 3 and byte 0 reads none. The loop ends at the first overrun.
  for (size_t i = 0; i < size && !raw.HasOverrun(); ++i) {
    char text[TKZNetBitBuffer::kStringBufferSize];
    switch (data[i] % 4) {
      case 0: raw.ReadValue(data[i] % 65); break;
      case 1: raw.ReadString(text); if (std::strlen(text) > 255) abort(); break;
      case 2: raw.ReadRanged(static_cast<int32_t>(data[i]) << 12); break;
      default: raw.Read64(); break;
    }
  }
  return 0;
}
