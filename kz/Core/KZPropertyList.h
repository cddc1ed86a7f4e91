// A small archivable dictionary of named integers, floats, bools and strings:
// the display settings file "Settings.dat", a map's user-data variables and
// the user data handed to a map load. TKZRegistry is the same list under its
// own class identity; the display settings file holds one.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Object/EObject.h"
#include "base/System/ETypes.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"

class TKZPropertyList : public TEObject {
  TE_CLASS_INFO(TKZPropertyList, TEObject, 0x40000A3)

 public:
  // Type codes kept as the names' item values. Integers and bools share the
  // integer value list.
  static constexpr int32_t kTypeInt = 0;
  static constexpr int32_t kTypeFloat = 1;
  static constexpr int32_t kTypeString = 4;
  static constexpr int32_t kTypeBool = 7;
  // Type of a name read from an archive that carries no type codes when its
  // position lies in more than one value list (or in none): which value is
  // its own cannot be told, so every getter answers its default and a setter
  // gives the name a new value of its type.
  static constexpr int32_t kTypeUnknown = -1;

  TKZPropertyList() = default;
  ~TKZPropertyList() override = default;

  // Archive id of the names' type codes (an embedded integer list).
  static constexpr int32_t kTypeCodesId = 25;

  // Names (20), string values (21), integer values (22), index map (23),
  // float values (24), the names' type codes (25). After reading as after
  // writing, a list whose index map or type codes do not have one entry per
  // name is cleared. In archives without type codes (field 25 is this
  // program's addition) a name whose position only one value list holds takes
  // that list's type; the others are kTypeUnknown. A name whose position lies
  // outside its list or is shared with a name of another text reads as absent.
  void SerializeFields(TEStorageStream* stream) override;

  // A null or empty name is never stored: getters return the default and
  // setters do nothing.
  //
  // A getter whose name is absent appends the default with the name and
  // returns it, so a later getter sees the first default. A name that holds a
  // value of another kind (integers and bools are one kind) is left alone and
  // the default is returned.
  int32_t GetInt(const char* name, int32_t defaultValue);
  bool GetBool(const char* name, bool defaultValue);
  float GetFloat(const char* name);  // default 0.0
  TEString GetString(const char* name, const char* defaultText);

  // Overwrite the value in place, or append it when the name is absent. The
  // name's type code becomes the setter's; a name that held a value of
  // another kind is removed first, so it never indexes the wrong list.
  void SetInt(const char* name, int32_t value);
  void SetBool(const char* name, bool value);
  void SetFloat(const char* name, float value);
  void SetString(const char* name, const char* text);

  // Removes the name and its value and moves down the positions of the later
  // values of the same list. False when the name is absent or its type code
  // is not one of the four.
  bool Remove(const char* name);
  void Clear();

  int32_t GetCount() const { return names_.GetCount(); }
  // The i-th name in the order added, or null outside the range.
  const char* GetNameAt(int32_t index) const {
    const TEString* name = names_.GetItem(index);
    return name ? name->CStr() : nullptr;
  }
  // Renames the i-th name, keeping its type and value; nothing outside the
  // range or for a null or empty name.
  void RenameAt(int32_t index, const char* name);
  // The type code of the name (the latest one when it occurs twice), or -1.
  int32_t GetType(const char* name) const;
  // A CRC-32 register (continuing `start`, not complemented) over every name
  // in order: its text with the ending zero, its type code and its value (a
  // text with its ending zero, a number's four bytes; nothing for a value
  // that cannot be told). Lists with equal names, types and values in the
  // same order give equal checksums.
  uint32_t Checksum(uint32_t start) const;

  // Reads the archived list from a file. The open's negative result when the
  // file cannot be opened (the list is unchanged), the read's failure when the
  // archive is damaged (the list is then emptied), else 0.
  static HRESULT LoadFromFile(const char* path, TKZPropertyList* list);
  // Writes the list as an archive, creating or truncating the file. The
  // create's or the write's failure, else 0.
  static HRESULT SaveToFile(const char* path, TKZPropertyList* list);

 private:
  // Index of the name in the names list, or -1.
  int32_t IndexOfName(const char* name) const;
  // Position of the name's value in the list of `type`'s kind, or -1 when the
  // name is absent, holds another kind, or its position is outside that list.
  int32_t ValuePosition(const char* name, int32_t type) const;
  // When the name is present with a value of another kind (or of an unknown
  // one), removes it.
  void DropOtherKind(const char* name, int32_t type);
  // The type a name read without type codes has for certain (see
  // SerializeFields), from its value position; kTypeUnknown when none.
  int32_t ProvenType(int32_t position) const;
  // After a read: a position outside its list, or shared by names of
  // different texts, becomes -1 (the name reads as absent).
  void DropUntrustedPositions();
  // Appends the name with its type and the value's position.
  void AppendName(const char* name, int32_t type, int32_t position);
  int32_t GetIntOfKind(const char* name, int32_t type, int32_t defaultValue);
  void SetIntOfKind(const char* name, int32_t type, int32_t value);

  TEStringList names_;    // item value: the name's type code
  TEStringList strings_;  // item texts: the string values
  TEIntList ints_;        // integers and bools
  TEFloatList floats_;
  TEIntList indexMap_;  // per name: the position of its value in its kind's list
};

class TKZRegistry : public TKZPropertyList {
  TE_CLASS_INFO(TKZRegistry, TKZPropertyList, 0x40000A4)

 public:
  TKZRegistry() = default;
  ~TKZRegistry() override = default;
};
