// Reads arbitrary bytes as a serialised property store into a store that has
// a key of every type declared (small keys the input can name, and the
// engine's keys), then reads every value back and writes the store. A store
// that read everything must write data that reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/Storage/EStream.h"
#include "base/Text/EString.h"
#include "kz/Core/KZPropertyStore.h"
#include "kz/Network/KZNetworkControlThread.h"

namespace {

void DeclareKeys(TKZPropertyStore& store) {
  for (uint32_t key = 0; key < 8; ++key) store.Declare(key, static_cast<int32_t>(key % 6));
  DeclareEnginePropertyKeys(store);
}

std::vector<uint8_t> Write(TKZPropertyStore& store) {
  TEMemoryStream stream;
  if (store.WriteToStream(&stream) != S_OK) abort();
  return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  TKZPropertyStore store;
  DeclareKeys(store);
  TEDataReadStream source(data, static_cast<int32_t>(size));
  const HRESULT result = store.ReadFromStream(&source);

  // Every value must be readable whatever the data held.
  TEString text;
  uint8_t buffer[64];
  for (uint32_t key = 0; key < 8; ++key) {
    store.GetString(key, text);
    if (text.Length() > 255) abort();
    int32_t n = static_cast<int32_t>(sizeof buffer);
    store.GetData(buffer, &n, key);
    if (n < 0 || n > static_cast<int32_t>(sizeof buffer)) abort();
    (void)store.Get64(key);
  }

  const std::vector<uint8_t> written = Write(store);
  if (result != S_OK) return 0;
  TKZPropertyStore again;
  DeclareKeys(again);
  TEDataReadStream back(written.data(), static_cast<int32_t>(written.size()));
  if (again.ReadFromStream(&back) != S_OK) abort();
  if (Write(again) != written) abort();
  return 0;
}
