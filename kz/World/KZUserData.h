// User data: named, typed variables (text, boolean, float under an upper-case
// identifier) that level designers attach to local entity resources. The
// resource keeps them in a user-data list; while an entity of the resource is
// active the world's user-data manager keeps one live copy of each named
// variable for that entity, found by entity id and identifier. Conditions
// compare a live copy with a value; resource links name a variable of a
// resource by its index and follow renames.
//
// Everything here runs on the simulation thread.
#pragma once
#include <cstdint>
#include <unordered_map>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"

class TKZEntity;
class TKZLocalEntityResource;
class TKZUserDataList;
class TKZWorld;

// Comparison operators of Compare and of conditions.
enum TKZUserDataOperator : int32_t {
  kUserDataEqual = 0,
  kUserDataDiffers = 1,
  kUserDataLess = 2,
  kUserDataGreater = 3,
  kUserDataLessOrEqual = 4,
  kUserDataGreaterOrEqual = 5,
};

// Kind numbers (GetKind) and what level scripts ask for.
enum TKZUserDataKind : int32_t {
  kUserDataKindNone = 0,
  kUserDataKindString = 1,
  kUserDataKindBool = 2,
  kUserDataKindFloat = 3,
};

class TKZUserDataVariable : public TEObject {
  TE_CLASS_INFO(TKZUserDataVariable, TEObject, 0x40000E9)

 public:
  TKZUserDataVariable() = default;
  TKZUserDataVariable(const TKZUserDataVariable&) = delete;
  TKZUserDataVariable& operator=(const TKZUserDataVariable&) = delete;

  // 30 identifier, 31 index (raw "i").
  void SerializeFields(TEStorageStream* stream) override;
  // "Identifier" (text): get the identifier, set through SetIdentifier.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Copies a variable of the same class through an archive round trip and
  // takes its owner list; nothing for null or another class.
  virtual void AssignFrom(TKZUserDataVariable* other);
  // Same object, or equal identifiers (byte for byte, both present) and kind;
  // the kinds also compare their values.
  virtual bool Equals(const TKZUserDataVariable* other) const;
  // Joins the list; an index of 0 takes the list's next index.
  virtual void Attach(TKZUserDataList* list);
  virtual void Detach();
  virtual int32_t GetKind() const { return kUserDataKindNone; }
  // This (left) against the other with an operator 0-5; false across kinds
  // and for any other operator.
  virtual bool Compare(const TKZUserDataVariable* other, int32_t op) const;
  virtual void ToText(TEString& out) const;

  // Stores the text, upper-cased, when it is a valid identifier not used by
  // another variable of the owner list; otherwise logs why at level 1 and
  // keeps the old identifier. An empty text is accepted.
  void SetIdentifier(const char* text);

  TEString identifier;
  TKZUserDataList* owner = nullptr;  // not counted
  int32_t index = 0;                 // 0: not yet given one
};

class TKZUserDataString : public TKZUserDataVariable {
  TE_CLASS_INFO(TKZUserDataString, TKZUserDataVariable, 0x40000EC)

 public:
  TKZUserDataString() = default;
  // The variable's fields, then 40 the text.
  void SerializeFields(TEStorageStream* stream) override;
  // "Value" (text).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  bool Equals(const TKZUserDataVariable* other) const override;
  int32_t GetKind() const override { return kUserDataKindString; }
  // Byte-wise as unsigned characters; a missing text equals an empty one.
  bool Compare(const TKZUserDataVariable* other, int32_t op) const override;
  void ToText(TEString& out) const override;

  TEString value;
};

class TKZUserDataBool : public TKZUserDataVariable {
  TE_CLASS_INFO(TKZUserDataBool, TKZUserDataVariable, 0x40000ED)

 public:
  TKZUserDataBool() = default;
  // The variable's fields, then 40 the value (boolean).
  void SerializeFields(TEStorageStream* stream) override;
  // "Value" (bool): a set stores 1 for any non-zero word.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  bool Equals(const TKZUserDataVariable* other) const override;
  int32_t GetKind() const override { return kUserDataKindBool; }
  // The words as signed integers.
  bool Compare(const TKZUserDataVariable* other, int32_t op) const override;
  // "TRUE" or "FALSE".
  void ToText(TEString& out) const override;

  int32_t value = 0;
};

class TKZUserDataFloat : public TKZUserDataVariable {
  TE_CLASS_INFO(TKZUserDataFloat, TKZUserDataVariable, 0x40000EE)

 public:
  TKZUserDataFloat() = default;
  // The variable's fields, then 40 the value.
  void SerializeFields(TEStorageStream* stream) override;
  // "Value" (float).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  bool Equals(const TKZUserDataVariable* other) const override;
  int32_t GetKind() const override { return kUserDataKindFloat; }
  bool Compare(const TKZUserDataVariable* other, int32_t op) const override;
  // "%f".
  void ToText(TEString& out) const override;

  float value = -1.0f;
};

// The variables of a resource (or a condition's value) and the next index to
// give a variable.
class TKZUserDataList : public TEObjectList {
  TE_CLASS_INFO(TKZUserDataList, TEObjectList, 0x40000EA)

 public:
  TKZUserDataList() = default;
  explicit TKZUserDataList(int32_t limit) : limit(limit) {}
  // 30 the next index (raw "i"), then the items.
  void SerializeFields(TEStorageStream* stream) override;

  // The variable at the position, or null (also for another kind of item).
  TKZUserDataVariable* GetVariable(int32_t i) const;
  // The first variable with the index, or null.
  TKZUserDataVariable* FindByIndex(int32_t variableIndex) const;
  // Attaches every variable in list order, then raises the next index past
  // every index in the list. The resource resolves its user data with it.
  virtual void AttachAll();
  // Detaches every variable; the resource releases its user data with it.
  virtual void DetachAll();

  int32_t limit = -1;  // -1 in a resource's list, 1 in a condition's value
  int32_t nextIndex = 1;
};

// A new variable of class 0x40000EC, 0x40000ED or 0x40000EE with its defaults
// into the slot (releasing what it held); E_FAIL and the slot untouched for
// any other class id.
HRESULT CreateUserDataVariable(TERef& slot, uint32_t classId);

// The live copies: (entity id, identifier hash) to counted variables; several
// entries may share a key. The hash is HashStringDjb2 of the identifier.
class TKZUserDataMap : public TEObject {
  TE_CLASS_INFO(TKZUserDataMap, TEObject, 0x40000EF)

 public:
  TKZUserDataMap() = default;
  TKZUserDataMap(const TKZUserDataMap&) = delete;
  TKZUserDataMap& operator=(const TKZUserDataMap&) = delete;

  void Insert(int32_t entityId, uint32_t hash, TKZUserDataVariable* variable);
  // Erases every entry of the key; false when there was none.
  bool EraseKey(int32_t entityId, uint32_t hash);
  // The entry of the key whose identifier equals the text byte for byte, or
  // null.
  TKZUserDataVariable* FindUserData(const char* identifier, int32_t entityId, uint32_t hash) const;
  void Clear();

  // Insertions minus erased keys.
  int32_t GetCount() const { return count_; }
  size_t GetEntryCount() const { return entries_.size(); }

 private:
  static uint64_t Key(int32_t entityId, uint32_t hash) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(entityId)) << 32) | hash;
  }
  struct KeyHash {
    size_t operator()(uint64_t key) const { return static_cast<size_t>((key ^ (key >> 29)) * 0x9E3779B97F4A7C15ull); }
  };
  std::unordered_multimap<uint64_t, TERef, KeyHash> entries_;
  int32_t count_ = 0;
};

// The world's live user data.
class TKZUserDataManager : public TEObject {
  TE_CLASS_INFO(TKZUserDataManager, TEObject, 0x40000F0)

 public:
  TKZUserDataManager() = default;
  TKZUserDataManager(const TKZUserDataManager&) = delete;
  TKZUserDataManager& operator=(const TKZUserDataManager&) = delete;

  // A copy of every named variable of the entity's local entity resource,
  // with the resource's values, under the entity's id. Nothing for other
  // resources. Called when a local entity is activated.
  void AddEntityVariables(TKZEntity* entity);
  // Drops the entity's copies. Called when a local entity is deactivated.
  void RemoveEntityVariables(TKZEntity* entity);
  // The entity's live copy of the identifier (exact bytes) when it is of the
  // kind (string, bool or float), else null: what level scripts read.
  TKZUserDataVariable* FindVariableOfKind(int32_t entityId, const char* identifier, int32_t kind) const;

  TKZUserDataMap& GetMap() { return map_; }
  const TKZUserDataMap& GetMap() const { return map_; }
  void SetWorld(TKZWorld* world) { world_ = world; }
  TKZWorld* GetWorld() const { return world_; }

 private:
  TKZUserDataMap map_;
  TKZWorld* world_ = nullptr;  // while the world is active; not counted
};

// One variable of a resource by its index; the identifier and hash follow the
// variable when it is renamed.
class TKZUserDataResourceLink : public TEObject {
  TE_CLASS_INFO(TKZUserDataResourceLink, TEObject, 0x40000F4)

 public:
  TKZUserDataResourceLink() = default;
  TKZUserDataResourceLink(const TKZUserDataResourceLink&) = delete;
  TKZUserDataResourceLink& operator=(const TKZUserDataResourceLink&) = delete;

  // 30 variable index (raw "i"), 31 identifier.
  void SerializeFields(TEStorageStream* stream) override;

  // Unbinds, remembers the resource, then Resolve.
  virtual void AttachToResource(TKZLocalEntityResource* resource);
  // Unbinds, zeroes the hash and forgets the resource.
  virtual void DetachFromResource();
  // Index 0: no variable (identifier emptied). Otherwise the resource's
  // variable with the index gives its identifier and hash and is held; when
  // there is none the link is unbound and keeps its identifier.
  void Resolve();

  int32_t variableIndex = 0;
  TEString identifier;
  uint32_t hash = 0;
  TKZLocalEntityResource* resource = nullptr;  // not counted
  uint8_t bound = 0;
  TERef variable;  // TKZUserDataVariable
};

// A comparison of an entity's variable with a value.
class TKZUDConditionData : public TEObject {
  TE_CLASS_INFO(TKZUDConditionData, TEObject, 0x40000F3)

 public:
  TKZUDConditionData() = default;
  TKZUDConditionData(const TKZUDConditionData&) = delete;
  TKZUDConditionData& operator=(const TKZUDConditionData&) = delete;

  // 30 the variable link, 31 operator (4 bytes), 32 the value list.
  void SerializeFields(TEStorageStream* stream) override;
  // "Variable" (the link, get only), "Operator", "Value" (the list, get only).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  virtual void AttachToResource(TKZLocalEntityResource* resource) { link.AttachToResource(resource); }
  virtual void DetachFromResource() { link.DetachFromResource(); }

  // The entity's live copy of the linked variable against the value list's
  // first variable; false without either.
  bool Test(const TKZUserDataManager& manager, int32_t entityId) const;

  TKZUserDataResourceLink link;
  int32_t op = kUserDataEqual;
  TKZUserDataList values{1};
};

// Property type codes of the condition.
constexpr uint32_t kPropertyTypeUserDataOperator = 0x400A00D;
constexpr uint32_t kPropertyTypeUserDataValue = 0x400A00E;
constexpr uint32_t kPropertyTypeUserDataLink = 0x400A00F;

// Registers the classes above.
void RegisterUserDataClasses();
