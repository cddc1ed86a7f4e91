/*
 * Turns names into entities. Alias text is stored as upper-case, length-limited heap copies, and a
 * manager's hash table maps them to their holders; text of the "#<hex>" form bypasses that table
 * and goes to the manager's ID lookup. Registering and unregistering both hash the alias the
 * entity holds at that moment, so its alias must stay unchanged while it is in the table. The list
 * class builds on the same copying and validation to keep parsed aliases beside their normalized
 * text.
 */
#include "kz/Entity/KZEntityAlias.h"

#include <cstring>

#include "base/System/EDebug.h"
#include "base/Memory/EHeap.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityManager.h"

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A copy of text[0..length) in the alias form, or null for an empty text.
char* MakeAliasText(const char* text, size_t length) {
  if (!text || length == 0) return nullptr;
  // Longer text is cut without an error, so two aliases that differ only after the 24th character
  // are stored as the same text.
  if (length > static_cast<size_t>(kAliasMaxLength)) length = static_cast<size_t>(kAliasMaxLength);
  auto* copy = static_cast<char*>(ThreadHeapAlloc(length + 1));
  if (!copy) return nullptr;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    copy[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  copy[length] = 0;
  return copy;
}

// The hexadecimal number after "#": -1 when no digit follows or the value
// does not fit 32 bits.
int32_t ParseIdReference(const char* text) {
  // Skips the first character unchecked; the caller has already established that it is '#'.
  const char* p = text + 1;
  if (!IsHexDigit(*p)) return -1;
  uint64_t value = 0;
  for (; IsHexDigit(*p); ++p) {
    const char c = *p;
    // Setting bit 0x20 folds 'A'-'F' onto 'a'-'f', so 'B' and 'b' both give 11.
    const uint32_t digit = c <= '9' ? static_cast<uint32_t>(c - '0')
                                    : static_cast<uint32_t>((c | 0x20) - 'a' + 10);
    value = value * 16 + digit;
    // Testing after each digit keeps the 64-bit value from wrapping on long input. Values above
    // 0x7FFFFFFF come back negative: "#fffffffe" gives -2, which reverses FormatEntityIdAlias.
    if (value > 0xFFFFFFFFull) return -1;
  }
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace

void FreeAllocatedText(char*& field) {
  ThreadHeapFree(field);
  field = nullptr;
}

// The old text is freed before the new one is read, so `text` must not point into the field's own
// buffer.
void SetAliasText(char*& field, const char* text) {
  FreeAllocatedText(field);
  field = text ? MakeAliasText(text, std::strlen(text)) : nullptr;
}

void SerializeAlias(TEStorageStream* stream, char*& field, int32_t id) {
  TEString value(field);
  stream->SerializeString(value, id);
  if (stream->HasMode(kStorageModeRead)) SetAliasText(field, value.GetCharacters());
}

bool AliasTextsEqual(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

namespace {
// The reason the text is no alias, naming the offending character by its
// code or as itself.
TEString AliasError(const char* text, bool showCharacter) {
  TEString error;
  if (!text) return error;
  for (size_t i = 0; text[i]; ++i) {
    const char c = text[i];
    const char* reason = nullptr;
    if (c >= 'a' && c <= 'z') {
      reason = "Alias name must be uppercase, found ASCII: '";
    } else if (c >= '0' && c <= '9') {
      // A digit is refused only at index 0: "A1" passes, "1A" does not.
      if (i != 0) continue;
      reason = "Alias name may not start with a cipher, found ASCII: '";
    } else if ((c >= 'A' && c <= 'Z') || c == '_') {
      continue;
    } else {
      reason = "Found invalid character in alias name, ASCII: '";
    }
    // The numeric form goes through signed char, so byte 0xE9 is reported as -23.
    if (showCharacter)
      error.Format("%s%c'!", reason, c);
    else
      error.Format("%s%d'!", reason, static_cast<int32_t>(static_cast<signed char>(c)));
    return error;
  }
  return error;
}
}  // namespace

TEString ValidateAlias(const char* text) { return AliasError(text, false); }

TEString AliasRefusalText(const char* text) { return AliasError(text, true); }

TEString FormatEntityIdAlias(int32_t id) {
  TEString text;
  text.Format("#%x", static_cast<uint32_t>(id));
  return text;
}

TEString AliasOrIdText(const TKZEntity* entity) {
  if (!entity) return TEString();
  const char* alias = entity->alias;
  if (alias && alias[0]) return TEString(alias);
  return FormatEntityIdAlias(entity->id);
}

bool IsIdReference(const char* text) {
  if (!text || text[0] != '#') return false;
  // For "#" alone the loop has nothing to reject; ParseIdReference then answers -1 for it.
  for (const char* p = text + 1; *p; ++p)
    if (!IsHexDigit(*p)) return false;
  return true;
}

uint32_t AliasHash(const char* text) {
  uint32_t h = 5381;
  if (!text) return h;
  // Worked example: "A" gives 5381 * 33 + 65 = 177638. Sign extension makes byte 0xE9 add
  // 0xFFFFFFE9, which is the same as subtracting 23.
  for (const char* p = text; *p; ++p) h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
  return h;
}

namespace {

// The hash only narrows the search; comparing the holder's current alias settles it, since
// different texts can share a hash.
TEHashTable::Node* FindAliasEntry(const TKZEntityAliasTable* table, const char* alias) {
  for (TEHashTable::Node* node = table->entries.First(AliasHash(alias)); node; node = TEHashTable::Next(node)) {
    const auto* holder = static_cast<const TKZEntity*>(node->value);
    if (holder && AliasTextsEqual(holder->alias, alias)) return node;
  }
  return nullptr;
}

}  // namespace

bool RegisterEntityAlias(TKZEntity* entity, TKZEntityAliasTable* table) {
  if (!entity || !table) return false;
  const char* alias = entity->alias;
  if (!alias || !alias[0]) return false;
  if (FindAliasEntry(table, alias)) return false;
  return table->entries.Insert(AliasHash(alias), entity);
}

bool UnregisterEntityAlias(TKZEntity* entity, TKZEntityAliasTable* table) {
  if (!entity || !table) return false;
  const char* alias = entity->alias;
  if (!alias || !alias[0]) return false;
  // Only the entity's own entry goes: another entity may hold the same text
  // in the table (this one never registered it), and keeps its entry.
  const uint32_t hash = AliasHash(alias);
  // Matches by entity pointer rather than by text, and returns right after the erase so that the
  // walk never steps on from a removed node.
  for (TEHashTable::Node* node = table->entries.First(hash); node; node = TEHashTable::Next(node)) {
    if (node->value == entity) return table->entries.Erase(hash, entity, false);
  }
  return false;
}

TKZEntity* FindEntityByAliasText(const TKZEntityAliasTable* table, const char* text) {
  if (!table || !text) return nullptr;
  // Tested before the alias table, so hexadecimal text after '#' never reaches it. "#12G" is no ID
  // reference and is looked up as an alias.
  if (IsIdReference(text)) {
    const int32_t id = ParseIdReference(text);
    return table->manager ? table->manager->FindEntityById(id) : nullptr;
  }
  // The text is neither upper-cased nor cut here: "door" does not find an entity stored as "DOOR".
  TEHashTable::Node* node = FindAliasEntry(table, text);
  return node ? static_cast<TKZEntity*>(node->value) : nullptr;
}

TKZEntity* FindEntityByAlias(const TKZEntityAliasTable* table, const TEString& text) {
  return FindEntityByAliasText(table, text.CStr());
}

// ---------------------------------------------------------------------------
// Alias lists.

void TKZEntityAliasList::FreeAliasVector(std::vector<char*>* aliases) {
  if (!aliases) return;
  for (char*& alias : *aliases) FreeAllocatedText(alias);
  aliases->clear();
}

void TKZEntityAliasList::Clear() {
  FreeAliasVector(&aliases_);
  text_.Clear();
}

int32_t TKZEntityAliasList::ParseAliasList(const char* text, std::vector<char*>* out, TEString* error) {
  FreeAliasVector(out);
  if (error) error->Clear();
  if (!text) return 0;
  const size_t length = std::strlen(text);
  // Shared failure exit: aliases already collected from earlier segments are freed too, so the
  // caller never receives a partial list.
  auto fail = [&](const TEString& message) {
    if (error) *error = message;
    FreeAliasVector(out);
    return -1;
  };
  if (text[0] == ';') return fail(TEString("String started with a separator and not an alias!"));
  size_t position = 0;
  // One trailing separator is accepted: for "A;" the position becomes 2, equal to the length, and
  // the loop ends. "A;;B" and "A; " both fail with an empty alias at position 2.
  while (position < length) {
    const char* separator = std::strchr(text + position, ';');
    const size_t end = separator ? static_cast<size_t>(separator - text) : length;
    size_t first = position;
    size_t last = end;
    // A segment of only white space is as empty as one without characters.
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    if (first == last) {
      TEString message;
      message.Format("Empty alias found at position %i!", static_cast<int>(position));
      return fail(message);
    }
    TEString segment;
    segment.AssignN(text + first, static_cast<int32_t>(last - first));
    TEString upper;
    upper.AssignUpper(segment.CStr());
    // Upper-casing comes first, so lower-case input is not refused. The whole segment is checked
    // before it is cut to 24 characters, and a blank inside it, as in "A B", is invalid.
    const TEString reason = ValidateAlias(upper.CStr());
    if (!reason.IsEmpty()) {
      TEString message;
      message.Format("Invalid alias found at position %i: '%s' %s", static_cast<int>(position), upper.CStr(),
                     reason.CStr());
      return fail(message);
    }
    if (out) {
      char* stored = MakeAliasText(upper.CStr(), last - first);
      if (stored) out->push_back(stored);
    }
    position = end + 1;
  }
  return 0;
}

int32_t TKZEntityAliasList::EncodeAliasList(const std::vector<char*>& aliases, TEString* text) {
  if (!text) return 0;
  text->Clear();
  bool first = true;
  for (const char* alias : aliases) {
    if (!alias || !alias[0]) continue;
    // Tracks the first alias written rather than the index, so skipped entries leave no stray
    // separator. A list parsed from "a;b ; C" becomes "A; B; C".
    if (!first) text->AppendCString("; ");
    text->AppendCString(alias);
    first = false;
  }
  return 0;
}

int32_t TKZEntityAliasList::SetAliasListText(const char* text) {
  // Parsing fills a local vector, which leaves the members untouched until the whole text has been
  // accepted.
  std::vector<char*> parsed;
  TEString error;
  if (ParseAliasList(text, &parsed, &error) < 0) {
    // The empty test must come first, because the index of the last character would underflow on
    // an empty string.
    if (error.IsEmpty() || error.CStr()[std::strlen(error.CStr()) - 1] != '\n') error.AppendChar('\n');
    DebugWrite(kDebugError, error.CStr());
    return -1;
  }
  TEString normalized;
  if (EncodeAliasList(parsed, &normalized) < 0) {
    DebugWrite(kDebugError, "Failed to encode aliases!\n");
    normalized.Clear();
  }
  // The vector holds raw pointers, so the old texts must be freed before the move assignment drops
  // them. Ownership of the parsed texts then passes to the member.
  FreeAliasVector(&aliases_);
  aliases_ = std::move(parsed);
  text_ = std::move(normalized);
  return 0;
}

int32_t TKZEntityAliasList::FindAliasInList(const char* text) const {
  for (size_t i = 0; i < aliases_.size(); ++i)
    if (AliasTextsEqual(aliases_[i], text)) return static_cast<int32_t>(i);
  return -1;
}
