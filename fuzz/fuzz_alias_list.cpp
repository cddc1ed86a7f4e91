// Reads arbitrary bytes as a ";"-separated alias list (the form filters and
// settings records hold). A list that parses must hold only valid aliases of
// at most 24 characters, and its normalized text must parse to the same list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kz/Entity/KZEntityAlias.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);  // stops at a zero byte
  std::vector<char*> aliases;
  TEString error;
  if (TKZEntityAliasList::ParseAliasList(text.c_str(), &aliases, &error) < 0) {
    if (!aliases.empty() || error.IsEmpty()) abort();
    return 0;
  }
  if (!error.IsEmpty()) abort();
  for (const char* alias : aliases) {
    if (!alias || std::strlen(alias) == 0 || std::strlen(alias) > 24) abort();
    if (!ValidateAlias(alias).IsEmpty()) abort();
  }
  TEString normalized;
  if (TKZEntityAliasList::EncodeAliasList(aliases, &normalized) != 0) abort();

  TKZEntityAliasList list;
  if (list.SetAliasListText(normalized.CStr()) != 0) abort();
  if (list.GetCount() != static_cast<int32_t>(aliases.size())) abort();
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    if (std::strcmp(list.GetAlias(i), aliases[static_cast<size_t>(i)]) != 0) abort();
    if (list.FindAliasInList(aliases[static_cast<size_t>(i)]) > i) abort();
  }
  if (std::strcmp(list.GetText().CStr(), normalized.CStr()) != 0) abort();
  TKZEntityAliasList::FreeAliasVector(&aliases);
  return 0;
}
