// Reads arbitrary bytes as an archived string list. The first byte picks the
// byte order. A list that reads must write back to an encoding that reads to
// the same texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Storage/EStream.h"
#include "base/Text/EStrings.h"
#include "base/Text/ETextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  const bool swap = data[0] & 1;
  TEDataReadStream stream(data + 1, static_cast<int32_t>(size - 1));
  TEStringList list;
  if (Failed(ReadStringList(list, &stream, swap))) {
    if (list.GetCount() != 0) abort();
    return 0;
  }
  if (stream.GetPosition() > stream.GetSize()) abort();

  TEMemoryStream written;
  if (Failed(WriteStringList(list, &written, swap))) abort();
  written.SetPosition(0);
  TEStringList again;
  if (Failed(ReadStringList(again, &written, swap))) abort();
  if (again.GetCount() != list.GetCount() || written.GetPosition() != written.GetSize()) abort();
  for (int32_t i = 0; i < list.GetCount(); ++i)
    if (std::strcmp(list.GetItem(i)->CStr(), again.GetItem(i)->CStr()) != 0 || again.GetValue(i) != 0)
      abort();
  return 0;
}
