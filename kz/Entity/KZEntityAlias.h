// Entity aliases: the short upper-case names by which level designers and
// scripts address entities, the "#<hex id>" form that names an entity by its
// ID, the manager's alias table and ";"-separated alias lists.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EHashMap.h"
#include "base/Text/EString.h"

class TEStorageStream;
class TKZEntity;
class TKZEntityManager;

// Longest alias kept; longer texts keep their first kAliasMaxLength characters.
constexpr int32_t kAliasMaxLength = 24;

// Frees the field's text, then stores a copy of `text` cut to 24 characters
// with 'a'-'z' turned into 'A'-'Z' (allocated from the thread's heap at its
// exact length). Null or empty text leaves the field null.
void SetAliasText(char*& field, const char* text);
// Frees the text and nulls the field.
void FreeAllocatedText(char*& field);
// Writing sends the alias as a string field; reading stores what was read
// through SetAliasText.
void SerializeAlias(TEStorageStream* stream, char*& field, int32_t id);
// Byte-wise, case-sensitive; null on either side counts as different.
bool AliasTextsEqual(const char* a, const char* b);
// Empty when the alias is valid, else the reason (the first offending
// character decides). Null or empty text is valid.
TEString ValidateAlias(const char* text);
// The same test; the reason shows the offending character itself.
TEString AliasRefusalText(const char* text);
// "#" and the ID in lower-case hexadecimal (two's complement for negatives).
TEString FormatEntityIdAlias(int32_t id);
// The entity's alias, or its ID reference when it has none.
TEString AliasOrIdText(const TKZEntity* entity);
// True for "#" followed only by hexadecimal digits ("#" alone included).
bool IsIdReference(const char* text);
// djb2 over the characters taken as signed bytes (32-bit wrap).
uint32_t AliasHash(const char* text);

// The alias table of one entity manager: counted references to the entities
// keyed by the hash of their alias. Entries may share a hash; the text
// decides.
struct TKZEntityAliasTable {
  explicit TKZEntityAliasTable(TKZEntityManager* owner) : manager(owner) {}

  TKZEntityManager* manager;
  TEHashTable entries{true};
};

// True when the entity has an alias that no entity of the table holds and the
// entry was added; false otherwise (also when the entity already holds it).
bool RegisterEntityAlias(TKZEntity* entity, TKZEntityAliasTable* table);
// Removes the entry of the entity's alias; false when there is none or the
// entity has no alias.
bool UnregisterEntityAlias(TKZEntity* entity, TKZEntityAliasTable* table);
// An ID reference is read as hexadecimal and looked up in the manager's ID
// map; any other text is looked up by alias. Null when absent.
TKZEntity* FindEntityByAliasText(const TKZEntityAliasTable* table, const char* text);
TKZEntity* FindEntityByAlias(const TKZEntityAliasTable* table, const TEString& text);

// A ";"-separated list of aliases as filters and settings records hold it:
// the aliases (each stored by the alias rule) and the normalized text.
class TKZEntityAliasList {
 public:
  TKZEntityAliasList() = default;
  ~TKZEntityAliasList() { Clear(); }
  TKZEntityAliasList(const TKZEntityAliasList&) = delete;
  TKZEntityAliasList& operator=(const TKZEntityAliasList&) = delete;

  // Empties the aliases and the text.
  void Clear();
  // Parses the text; on failure logs the error and keeps the list as it was,
  // on success takes the aliases and the normalized text. 0 or -1.
  int32_t SetAliasListText(const char* text);
  // Index of the first alias equal to the text, -1 when absent.
  int32_t FindAliasInList(const char* text) const;

  int32_t GetCount() const { return static_cast<int32_t>(aliases_.size()); }
  const char* GetAlias(int32_t index) const {
    return index >= 0 && index < GetCount() ? aliases_[static_cast<size_t>(index)] : nullptr;
  }
  const TEString& GetText() const { return text_; }

  // Splits the text at ";", upper-cases, trims and validates each alias and
  // appends it to `out` (emptied first; any texts it held are freed). On a
  // failure the error text is set, `out` is emptied and -1 answered; else 0.
  // Either pointer may be null.
  static int32_t ParseAliasList(const char* text, std::vector<char*>* out, TEString* error);
  // Joins the non-empty aliases with "; ". Answers 0.
  static int32_t EncodeAliasList(const std::vector<char*>& aliases, TEString* text);
  // Frees every text of the vector and empties it.
  static void FreeAliasVector(std::vector<char*>* aliases);

 private:
  std::vector<char*> aliases_;
  TEString text_;
};
