// Feeds arbitrary bytes through the line reader into the settings parser.
// Every line with "=" that is not a comment must leave its key findable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Storage/EStream.h"
#include "base/Text/EString.h"
#include "base/Text/ETextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  TEDataReadStream stream(data, static_cast<int32_t>(size));
  TETextLineReader reader;
  if (Failed(reader.Load(&stream))) abort();
  TEKeyValueFile file;
  TEString line;
  while (reader.ReadLine(line)) {
    if (std::strchr(line.CStr(), '\r')) abort();
    file.ParseLine(line.CStr());
    const char* text = line.CStr();
    const char* equals = std::strchr(text, '=');
    if (text[0] == '#' || !equals) continue;
    TEString key;
    key.AssignN(text, static_cast<int32_t>(equals - text));
    key.TrimLeft();
    key.TrimRight();
    TEString value;
    if (Failed(file.GetValue(key.CStr(), value))) abort();
    TEString expected(equals + 1);
    expected.TrimLeft();
    expected.TrimRight();
    if (std::strcmp(value.CStr(), expected.CStr()) != 0) abort();
  }
  return 0;
}
