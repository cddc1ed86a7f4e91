// Reads arbitrary bytes as a player profile file: the header, then the options
// into a store that declares options of every type (small keys the input can
// name, and some of the display's options). A refused header reads nothing;
// damaged options leave the user store equal to the defaults; a profile read whole
// is written again and must read back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/Storage/EStream.h"
#include "base/Text/EString.h"
#include "kz/Core/KZOptionStore.h"
#include "kz/Core/KZPropertyStore.h"

namespace {

void Declare(TKZBaseOptionsStore& options) {
  TKZPropertyStore& defaults = options.GetDefaults();
  for (uint32_t key = 1; key < 8; ++key) {
    // Types 1-5; an undeclared entry would never equal its default.
    const int32_t type = static_cast<int32_t>((key - 1) % 5 + 1);
    options.DeclareOption(key, type);
    if (type == TKZPropertyStore::kTypeInt) defaults.SetInt(static_cast<int32_t>(key), key);
    options.ApplyDefault(key);
  }
  const uint32_t music = TKZPropertyStore::KeyOf("Music Volume");
  options.DeclareOption(music, TKZPropertyStore::kTypeFloat);
  defaults.SetFloat(1.0f, music);
  options.ApplyDefault(music);
  const uint32_t vibration = TKZPropertyStore::KeyOf("Vibration");
  options.DeclareOption(vibration, TKZPropertyStore::kTypeBool);
  defaults.SetBool(true, vibration);
  options.ApplyDefault(vibration);
  options.DeclareVexilLogin();
  options.Refresh();
}

// Header and options as a profile file holds them.
std::vector<uint8_t> Profile(const char* name, int32_t stamp, TKZPropertyStore& store) {
  TEMemoryStream stream;
  if (TKZOptionsStorePC::WriteProfileHeader(&stream, name, stamp) != S_OK) abort();
  if (store.WriteToStream(&stream) != S_OK) abort();
  return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  TEDataReadStream source(data, static_cast<int32_t>(size));
  TEString name;
  int32_t stamp = -1;
  if (TKZOptionsStorePC::ReadProfileHeader(&source, &name, &stamp) != S_OK) return 0;
  if (name.Length() < 1 || name.Length() > TKZOptionsStorePC::kMaxNameLength || stamp < 0) abort();

  TKZOptionsStorePC options;
  Declare(options);
  TKZPropertyStore& user = *options.GetUserStore(0);
  if (options.ReadUserStore(0, &source) != S_OK) {
    // Every value already equals its default (floats compare as floats, so a
    // -0.0 read in may stay in place of 0.0).
    if (TKZPropertyStore::CopyAll(options.GetDefaults(), user)) abort();
    return 0;
  }

  const std::vector<uint8_t> written = Profile(name.CStr(), stamp, user);
  TEDataReadStream back(written.data(), static_cast<int32_t>(written.size()));
  TEString againName;
  int32_t againStamp = -1;
  if (TKZOptionsStorePC::ReadProfileHeader(&back, &againName, &againStamp) != S_OK) abort();
  if (std::strcmp(againName.CStr(), name.CStr()) != 0 || againStamp != stamp) abort();
  TKZOptionsStorePC again;
  Declare(again);
  if (again.ReadUserStore(0, &back) != S_OK) abort();
  if (Profile(againName.CStr(), againStamp, *again.GetUserStore(0)) != written) abort();
  return 0;
}
