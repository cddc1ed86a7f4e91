/*
 * Implements typed variables from editing through to runtime lookup. A resource's list hands out
 * indices when its variables are attached. When an entity is activated, each named variable is
 * cloned into the manager's map under the entity id and identifier hash, and deactivation erases
 * those keys. Conditions hold a link that turns a variable index into an identifier and hash; Test
 * uses both to find the live clone and compares it with a stored value. Links must therefore be
 * resolved against their resource before Test can find anything.
 */
#include "kz/World/KZUserData.h"

#include <cstring>
#include <strings.h>

#include "base/Object/EProperty.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityResource.h"

namespace {

// Operators 0-5 over two values of one type; false for any other operator.
template <typename T>
bool ApplyOperator(T left, T right, int32_t op) {
  // Shared by the three kinds, so an operator number means the same for each. With a float NaN on
  // either side, only kUserDataDiffers yields true.
  switch (op) {
    case kUserDataEqual:
      return left == right;
    case kUserDataDiffers:
      return left != right;
    case kUserDataLess:
      return left < right;
    case kUserDataGreater:
      return left > right;
    case kUserDataLessOrEqual:
      return left <= right;
    case kUserDataGreaterOrEqual:
      return left >= right;
  }
  return false;
}

// ASCII only, independent of locale. SetIdentifier upper-cases before checking, so the lower-case
// range does not matter on that path.
bool IsIdentifierStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '@';
}

bool IsIdentifierCharacter(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

// Both identifiers present and equal byte for byte.
bool SameIdentifier(const TEString& a, const TEString& b) {
  // Two missing identifiers do not match, so unnamed variables are equal only when they are the
  // same object.
  return a.GetCharacters() && b.GetCharacters() && std::strcmp(a.GetCharacters(), b.GetCharacters()) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Variables.

void TKZUserDataVariable::SerializeFields(TEStorageStream* stream) {
  // The owner is not written; Attach sets it again. The derived kinds number their own value from
  // 40, clear of these two fields.
  stream->SerializeString(identifier, 30);
  stream->SerializeBytes(&index, 4, 31, "i");
}

// A set counts as answered even when SetIdentifier refuses the text; the caller sees the refusal
// only by reading the identifier back.
void TKZUserDataVariable::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  if (!answer.Declare("Identifier", "", kPropertyTypeText)) return;
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromPointer(identifier.GetCharacters()));
  else
    SetIdentifier(reinterpret_cast<const char*>(answer.Word()));
  answer.Answered();
}

void TKZUserDataVariable::AssignFrom(TKZUserDataVariable* other) {
  if (!other || other == this || other->GetClassId() != GetClassId()) return;
  CopyObject(this, other);
  // The owner is not among the serialized fields, so the copy above does not carry it. The index
  // is serialized, and so comes over from the other variable.
  owner = other->owner;
}

bool TKZUserDataVariable::Equals(const TKZUserDataVariable* other) const {
  if (!other) return false;
  if (other == this) return true;
  return SameIdentifier(identifier, other->identifier) && GetKind() == other->GetKind();
}

// An index already given is kept, which lets links that store it survive a reload or a detach and
// reattach. With a null list only the owner changes.
void TKZUserDataVariable::Attach(TKZUserDataList* list) {
  owner = list;
  if (index != 0 || !list) return;
  index = list->nextIndex;
  // The next index comes from outside: it never wraps.
  if (list->nextIndex < INT32_MAX) ++list->nextIndex;
}

// Leaves the index alone, so a later Attach does not renumber the variable.
void TKZUserDataVariable::Detach() { owner = nullptr; }

bool TKZUserDataVariable::Compare(const TKZUserDataVariable*, int32_t) const { return false; }

void TKZUserDataVariable::ToText(TEString& out) const { out = "Unknown Type"; }

void TKZUserDataVariable::SetIdentifier(const char* text) {
  // Kept for the rollback at the end: the new text is stored first and then checked in place.
  const TEString old = identifier;
  TEString upper;
  upper.AssignUpper(text);  // text may be this identifier's own buffer
  identifier = upper;
  // Empty text skips both the syntax and the duplicate check, so several variables of one list may
  // be unnamed.
  if (identifier.IsEmpty()) return;
  const char* p = identifier.CStr();
  // For example, "player_2" becomes "PLAYER_2" and passes, while "2PLAYER" fails on its first
  // character and the loop never runs.
  bool valid = IsIdentifierStart(*p);
  for (++p; valid && *p; ++p) valid = IsIdentifierCharacter(*p);
  if (!valid) {
    DebugWrite(1, "Invalid Identifier. Identifiers must be alpha-numeric and can not start with a number.");
  } else if (owner) {
    // Uniqueness is checked only within the owner list; a variable without an owner needs nothing
    // but valid syntax.
    for (int32_t i = 0; i < owner->GetCount() && valid; ++i) {
      const TKZUserDataVariable* other = owner->GetVariable(i);
      if (!other || other == this || other->identifier.IsEmpty()) continue;
      // Ignores case because identifiers read from a stream are stored as they come, without
      // passing through the upper-casing here.
      if (strcasecmp(other->identifier.CStr(), identifier.CStr()) == 0) {
        DebugWrite(1, "Identifier is already used");
        valid = false;
      }
    }
  }
  if (!valid) identifier = old;
}

void TKZUserDataString::SerializeFields(TEStorageStream* stream) {
  TKZUserDataVariable::SerializeFields(stream);
  stream->SerializeString(value, 40);
}

void TKZUserDataString::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  // The base class gets the request first, then this class offers its own property. The parameter
  // hides the member of the same name, hence this->value.
  TKZUserDataVariable::AccessProperty(request, value);
  TEPropertyAnswer(request, value).Text("Value", "", &this->value);
}

bool TKZUserDataString::Equals(const TKZUserDataVariable* other) const {
  // The base check comes first because it rejects null, which makes the dereference and the cast
  // after it valid.
  return TKZUserDataVariable::Equals(other) && other->IsKindOf(kClassId) &&
         std::strcmp(value.CStr(), static_cast<const TKZUserDataString*>(other)->value.CStr()) == 0;
}

bool TKZUserDataString::Compare(const TKZUserDataVariable* other, int32_t op) const {
  if (!other || !other->IsKindOf(kClassId)) return false;
  // strcmp orders by unsigned bytes.
  const int32_t order = std::strcmp(value.CStr(), static_cast<const TKZUserDataString*>(other)->value.CStr());
  // The sign of strcmp stands in for the texts: "ABC" against "ABD" gives a negative order, so
  // kUserDataLess tests order < 0 and is true.
  return ApplyOperator(order, 0, op);
}

void TKZUserDataString::ToText(TEString& out) const { out = value; }

void TKZUserDataBool::SerializeFields(TEStorageStream* stream) {
  TKZUserDataVariable::SerializeFields(stream);
  // The value is a 32-bit word but the stream takes a bool, so it passes through a local. Only
  // reading writes it back, normalized to 0 or 1; saving leaves the member untouched.
  bool flag = value != 0;
  stream->SerializeBool(flag, 40);
  if (stream->HasMode(kStorageModeRead)) value = flag ? 1 : 0;
}

void TKZUserDataBool::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZUserDataVariable::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (!answer.Declare("Value", "", kPropertyTypeBool)) return;
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromInt(this->value));
  else
    this->value = answer.Word() != 0 ? 1 : 0;
  answer.Answered();
}

bool TKZUserDataBool::Equals(const TKZUserDataVariable* other) const {
  return TKZUserDataVariable::Equals(other) && other->IsKindOf(kClassId) &&
         static_cast<uint8_t>(value) == static_cast<uint8_t>(static_cast<const TKZUserDataBool*>(other)->value);
}

bool TKZUserDataBool::Compare(const TKZUserDataVariable* other, int32_t op) const {
  if (!other || !other->IsKindOf(kClassId)) return false;
  // FALSE orders below TRUE: 0 against 1 is true for kUserDataLess.
  return ApplyOperator(value, static_cast<const TKZUserDataBool*>(other)->value, op);
}

void TKZUserDataBool::ToText(TEString& out) const { out = value ? "TRUE" : "FALSE"; }

void TKZUserDataFloat::SerializeFields(TEStorageStream* stream) {
  TKZUserDataVariable::SerializeFields(stream);
  stream->SerializeFloat(value, 40);
}

void TKZUserDataFloat::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZUserDataVariable::AccessProperty(request, value);
  TEPropertyAnswer(request, value).Float("Value", "", &this->value);
}

bool TKZUserDataFloat::Equals(const TKZUserDataVariable* other) const {
  // Exact comparison without a tolerance; values that differ by rounding are not equal.
  return TKZUserDataVariable::Equals(other) && other->IsKindOf(kClassId) &&
         value == static_cast<const TKZUserDataFloat*>(other)->value;
}

bool TKZUserDataFloat::Compare(const TKZUserDataVariable* other, int32_t op) const {
  if (!other || !other->IsKindOf(kClassId)) return false;
  return ApplyOperator(value, static_cast<const TKZUserDataFloat*>(other)->value, op);
}

// Six decimals, so 0.5 becomes "0.500000".
void TKZUserDataFloat::ToText(TEString& out) const { out.Format("%f", static_cast<double>(value)); }

// ---------------------------------------------------------------------------
// List.

void TKZUserDataList::SerializeFields(TEStorageStream* stream) {
  stream->SerializeBytes(&nextIndex, 4, 30, "i");
}

TKZUserDataVariable* TKZUserDataList::GetVariable(int32_t i) const {
  TEObject* item = GetItem(i);
  return item && item->IsKindOf(TKZUserDataVariable::kClassId) ? static_cast<TKZUserDataVariable*>(item) : nullptr;
}

TKZUserDataVariable* TKZUserDataList::FindByIndex(int32_t variableIndex) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TKZUserDataVariable* variable = GetVariable(i); variable && variable->index == variableIndex) return variable;
  return nullptr;
}

// Two passes: the first gives indices to variables that have 0, the second lifts nextIndex above
// those already present. With nextIndex 1 and indices 0 and 5, the first variable gets 1 and
// nextIndex becomes 2, then 5 raises it to 6.
void TKZUserDataList::AttachAll() {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TKZUserDataVariable* variable = GetVariable(i)) variable->Attach(this);
  for (int32_t i = 0; i < GetCount(); ++i) {
    const TKZUserDataVariable* variable = GetVariable(i);
    // Indices come from outside: the largest one cannot be passed.
    if (variable && variable->index >= nextIndex && variable->index < INT32_MAX) nextIndex = variable->index + 1;
  }
}

void TKZUserDataList::DetachAll() {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TKZUserDataVariable* variable = GetVariable(i)) variable->Detach();
}

HRESULT CreateUserDataVariable(TERef& slot, uint32_t classId) {
  switch (classId) {
    case TKZUserDataString::kClassId:
      TECreateObject<TKZUserDataString>(slot);
      return S_OK;
    case TKZUserDataBool::kClassId:
      TECreateObject<TKZUserDataBool>(slot);
      return S_OK;
    case TKZUserDataFloat::kClassId:
      TECreateObject<TKZUserDataFloat>(slot);
      return S_OK;
  }
  // Also reached for the plain base class id, so a variable without a concrete kind cannot be
  // created here.
  return E_FAIL;
}

// ---------------------------------------------------------------------------
// Live copies.

void TKZUserDataMap::Insert(int32_t entityId, uint32_t hash, TKZUserDataVariable* variable) {
  // A multimap, so different identifiers of one entity whose hashes collide can coexist.
  entries_.emplace(Key(entityId, hash), TERef(variable));
  ++count_;
}

bool TKZUserDataMap::EraseKey(int32_t entityId, uint32_t hash) {
  if (entries_.erase(Key(entityId, hash)) == 0) return false;
  --count_;
  return true;
}

TKZUserDataVariable* TKZUserDataMap::FindUserData(const char* identifier, int32_t entityId, uint32_t hash) const {
  if (!identifier) return nullptr;
  // The hash only narrows the search; the strcmp below decides between colliding identifiers. The
  // returned pointer is borrowed from the map's entry.
  const auto range = entries_.equal_range(Key(entityId, hash));
  for (auto it = range.first; it != range.second; ++it) {
    auto* variable = static_cast<TKZUserDataVariable*>(it->second.Get());
    if (variable && std::strcmp(variable->identifier.CStr(), identifier) == 0) return variable;
  }
  return nullptr;
}

void TKZUserDataMap::Clear() {
  entries_.clear();
  count_ = 0;
}

namespace {

TKZUserDataList* EntityUserData(TKZEntity* entity) {
  TKZEntityResource* resource = entity ? entity->GetResource() : nullptr;
  // Only local entity resources carry user data. The returned list lives inside the resource, so
  // it must not outlast it.
  if (!resource || !resource->IsKindOf(TKZLocalEntityResource::kClassId)) return nullptr;
  return &static_cast<TKZLocalEntityResource*>(resource)->helper.userData;
}

}  // namespace

// The copies are separate objects, so changing a live value leaves the resource's default as it
// was. Calling this twice without RemoveEntityVariables in between inserts a second set of
// entries.
void TKZUserDataManager::AddEntityVariables(TKZEntity* entity) {
  TKZUserDataList* list = EntityUserData(entity);
  if (!list) return;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    TKZUserDataVariable* variable = list->GetVariable(i);
    // Unnamed variables get no live copy, since lookup goes by identifier.
    if (!variable || variable->identifier.IsEmpty()) continue;
    TERef copy;
    if (Failed(CreateUserDataVariable(copy, variable->GetClassId()))) continue;
    CopyObject(copy.Get(), variable);
    map_.Insert(entity->id, HashStringDjb2(variable->identifier.CStr()), copy.As<TKZUserDataVariable>());
  }
}

// Rebuilds the keys from the resource's list, so it relies on the entity id and the identifiers
// being those AddEntityVariables used.
void TKZUserDataManager::RemoveEntityVariables(TKZEntity* entity) {
  TKZUserDataList* list = EntityUserData(entity);
  if (!list) return;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    const TKZUserDataVariable* variable = list->GetVariable(i);
    if (variable && !variable->identifier.IsEmpty())
      map_.EraseKey(entity->id, HashStringDjb2(variable->identifier.CStr()));
  }
}

// The kind is a filter, not part of the key: asking for a float under the name of a string
// variable gives null. Matching is case-sensitive, so names set through SetIdentifier must be
// asked for in upper case.
TKZUserDataVariable* TKZUserDataManager::FindVariableOfKind(int32_t entityId, const char* identifier,
                                                            int32_t kind) const {
  uint32_t classId = 0;
  switch (kind) {
    case kUserDataKindString:
      classId = TKZUserDataString::kClassId;
      break;
    case kUserDataKindBool:
      classId = TKZUserDataBool::kClassId;
      break;
    case kUserDataKindFloat:
      classId = TKZUserDataFloat::kClassId;
      break;
    default:
      return nullptr;
  }
  TKZUserDataVariable* variable = map_.FindUserData(identifier, entityId, HashStringDjb2(identifier));
  return variable && variable->IsKindOf(classId) ? variable : nullptr;
}

// ---------------------------------------------------------------------------
// Resource link and condition.

void TKZUserDataResourceLink::SerializeFields(TEStorageStream* stream) {
  // The hash, the bound flag and the held variable are not saved; Resolve derives them again once
  // the link is attached.
  stream->SerializeBytes(&variableIndex, 4, 30, "i");
  stream->SerializeString(identifier, 31);
}

// The old variable is let go before the resource changes, so the link does not hold a variable of
// the former resource if Resolve finds none.
void TKZUserDataResourceLink::AttachToResource(TKZLocalEntityResource* newResource) {
  bound = 0;
  variable.ReleaseRef();
  resource = newResource;
  Resolve();
}

void TKZUserDataResourceLink::DetachFromResource() {
  bound = 0;
  variable.ReleaseRef();
  hash = 0;
  resource = nullptr;
}

void TKZUserDataResourceLink::Resolve() {
  if (variableIndex == 0) {
    identifier.Clear();
    bound = 0;
    variable.ReleaseRef();
    return;
  }
  TKZUserDataVariable* found = resource ? resource->helper.userData.FindByIndex(variableIndex) : nullptr;
  if (!found) {
    bound = 0;
    variable.ReleaseRef();
    return;
  }
  // Copied anew on each Resolve, which is how a link picks up a rename: the index stays the same
  // while name and hash are refreshed.
  identifier = found->identifier;
  hash = HashStringDjb2(identifier.CStr());
  variable = found;
  bound = 1;
}

void TKZUDConditionData::SerializeFields(TEStorageStream* stream) {
  stream->SerializeEmbedded(&link, this, 30);
  stream->SerializeEnum(&op, 4, 31);
  stream->SerializeEmbedded(&values, this, 32);
}

void TKZUDConditionData::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  answer.Member("Variable", "", kPropertyTypeUserDataLink, &link);
  if (answer.Declare("Operator", "", kPropertyTypeUserDataOperator)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromInt(op));
    else
      op = IntFromPropertyWord(answer.Word());
    answer.Answered();
  }
  answer.Member("Value", "", kPropertyTypeUserDataValue, &values);
}

// The live copy is the left operand: with kUserDataGreater, a live 5.0 against a stored 3.0 is
// true. A missing variable or a value of another kind gives false for every operator,
// kUserDataDiffers included.
bool TKZUDConditionData::Test(const TKZUserDataManager& manager, int32_t entityId) const {
  const TKZUserDataVariable* live = manager.GetMap().FindUserData(link.identifier.CStr(), entityId, link.hash);
  const TKZUserDataVariable* wanted = values.GetVariable(0);
  return live && wanted && live->Compare(wanted, op);
}

void RegisterUserDataClasses() {
  RegisterObjectClass<TKZUserDataString>();
  RegisterObjectClass<TKZUserDataBool>();
  RegisterObjectClass<TKZUserDataFloat>();
  RegisterObjectClass<TKZUserDataList>();
  RegisterObjectClass<TKZUserDataMap>();
  RegisterObjectClass<TKZUserDataManager>();
  RegisterObjectClass<TKZUDConditionData>();
  RegisterObjectClass<TKZUserDataResourceLink>();
}
