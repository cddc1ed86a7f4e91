// Reads arbitrary bytes as the archive of a property list (the reader behind
// its LoadFromFile), then reads, overwrites and removes every name. Whatever
// it read (with or without the names' type codes), a list must answer every
// accessor without touching memory outside its lists, what it writes must
// read back to the same archive, a name just set must read back, and setting
// one name never changes what another name reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "kz/Core/KZPropertyList.h"

namespace {

std::vector<uint8_t> Write(TKZPropertyList& list) {
  TEMemoryStream stream;
  if (WriteObjectToStream(&list, &stream) != S_OK) abort();
  return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

bool PropertyListSameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Sets `name` (with the setter of kind `kind`) in a second copy of the list
// and compares what every other name reads in both copies.
void CheckSetterTouchesOnlyItsName(const uint8_t* data, size_t size, const std::vector<std::string>& names,
                                   const std::string& name, size_t kind) {
  TKZRegistry before;
  TKZRegistry after;
  if (ReadObjectFromMemory(&before, data, static_cast<int32_t>(size)) != S_OK ||
      ReadObjectFromMemory(&after, data, static_cast<int32_t>(size)) != S_OK)
    return;
  switch (kind % 4) {
    case 0: after.SetInt(name.c_str(), 0x5EED); break;
    case 1: after.SetBool(name.c_str(), true); break;
    case 2: after.SetFloat(name.c_str(), 9.5f); break;
    default: after.SetString(name.c_str(), "set"); break;
  }
  for (const std::string& other : names) {
    if (other == name) continue;
    const char* o = other.c_str();
    if (before.GetInt(o, -7) != after.GetInt(o, -7)) abort();
    if (before.GetBool(o, false) != after.GetBool(o, false)) abort();
    if (!PropertyListSameFloat(before.GetFloat(o), after.GetFloat(o))) abort();
    if (std::strcmp(before.GetString(o, "d").CStr(), after.GetString(o, "d").CStr()) != 0) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  TKZRegistry list;
  if (ReadObjectFromMemory(&list, data, static_cast<int32_t>(size)) == S_OK) {
    const std::vector<uint8_t> written = Write(list);
    TKZRegistry again;
    if (ReadObjectFromMemory(&again, written.data(), static_cast<int32_t>(written.size())) != S_OK) abort();
    if (Write(again) != written) abort();
  }

  // The stored names, then a few fixed ones; taken first since getters append.
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.GetCount() && i < 64; ++i) names.emplace_back(list.GetNameAt(i));
  for (const char* name : {"", "a", "x", "Language"}) names.emplace_back(name);

  if (list.GetCount() > 0)
    for (size_t i = 0; i < names.size() && i < 16; ++i) CheckSetterTouchesOnlyItsName(data, size, names, names[i], i);

  for (const std::string& name : names) {
    (void)list.GetInt(name.c_str(), 1);
    (void)list.GetBool(name.c_str(), true);
    (void)list.GetFloat(name.c_str());
    (void)list.GetString(name.c_str(), "d");
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const char* name = names[i].c_str();
    if (!name[0]) {  // an empty name is never stored
      const int32_t before = list.GetCount();
      list.SetInt(name, 2);
      if (list.GetCount() != before || list.GetInt(name, 3) != 3) abort();
      continue;
    }
    switch (i % 4) {
      case 0:
        list.SetInt(name, 2);
        if (list.GetInt(name, 0) != 2) abort();
        break;
      case 1:
        list.SetBool(name, true);
        if (!list.GetBool(name, false)) abort();
        break;
      case 2:
        list.SetFloat(name, 1.5f);
        if (list.GetFloat(name) != 1.5f) abort();
        break;
      default:
        list.SetString(name, "s");
        if (!list.GetString(name, "").IsEqual("s")) abort();
        break;
    }
  }
  // Every name the setters typed can be removed, one entry at a time.
  for (const std::string& name : names) {
    const int32_t before = list.GetCount();
    if (list.Remove(name.c_str()) && list.GetCount() != before - 1) abort();
  }
  return 0;
}
