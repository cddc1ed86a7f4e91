#include "base/Object/EProperty.h"

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"

// ---------------------------------------------------------------------------
// TEPropertyInfoList

TEPropertyInfoList::~TEPropertyInfoList() { Clear(); }

void TEPropertyInfoList::Clear() {
  ThreadHeapRealloc(items, 0);
  items = nullptr;
  capacity = 0;
  count = 0;
}

void TEPropertyInfoList::Grow() {
  const int32_t n = TEGrowCapacity(capacity);
  void* grown = ThreadHeapRealloc(items, sizeof(TEPropertyInfo) * static_cast<size_t>(n));
  if (!grown) return;
  items = static_cast<TEPropertyInfo*>(grown);
  capacity = n;
}

void TEPropertyInfoList::Add(const char* name, const char* description, uint32_t type) {
  if (count == capacity) {
    Grow();
    if (count == capacity) return;  // allocation failed
  }
  items[count++] = TEPropertyInfo{name, description ? description : "", type};
}

int32_t TEPropertyInfoList::IndexOf(const char* name) const {
  if (!name) return -1;
  for (int32_t i = 0; i < count; ++i)
    if (items[i].name && std::strcmp(items[i].name, name) == 0) return i;
  return -1;
}

// ---------------------------------------------------------------------------
// TEPropertyAnswer

bool TEPropertyAnswer::IsSetOf(const char* name) const {
  return IsSet() && request_->name && name && std::strcmp(request_->name, name) == 0;
}

bool TEPropertyAnswer::Declare(const char* name, const char* description, uint32_t type) {
  if (IsEnumerate()) {
    if (value_->descriptors) value_->descriptors->Add(name, description, type);
    return false;
  }
  if (!IsGet() && !IsSet()) return false;
  // Byte for byte including the terminating zero: "name" is not "Name".
  return request_->name && name && std::strcmp(request_->name, name) == 0;
}

void TEPropertyAnswer::Int(const char* name, const char* description, int32_t* field) {
  Enum(name, description, kPropertyTypeInt, field);
}

void TEPropertyAnswer::Enum(const char* name, const char* description, uint32_t type, int32_t* field) {
  if (!Declare(name, description, type)) return;
  if (IsGet())
    SetWord(PropertyWordFromInt(*field));
  else
    *field = IntFromPropertyWord(Word());
  Answered();
}

void TEPropertyAnswer::IntInRange(const char* name, const char* description, int32_t* field, int32_t minimum,
                                  int32_t maximum) {
  if (!Declare(name, description, kPropertyTypeInt)) return;
  if (IsGet()) {
    SetWord(PropertyWordFromInt(*field));
  } else {
    int32_t v = IntFromPropertyWord(Word());
    if (v < minimum) v = minimum;
    if (v > maximum) v = maximum;
    *field = v;
  }
  Answered();
}

void TEPropertyAnswer::Float(const char* name, const char* description, float* field) {
  if (!Declare(name, description, kPropertyTypeFloat)) return;
  if (IsGet())
    SetWord(PropertyWordFromFloat(*field));
  else
    *field = FloatFromPropertyWord(Word());
  Answered();
}

void TEPropertyAnswer::NonNegativeFloat(const char* name, const char* description, float* field) {
  if (!Declare(name, description, kPropertyTypeFloat)) return;
  if (IsGet()) {
    SetWord(PropertyWordFromFloat(*field));
  } else {
    const float v = FloatFromPropertyWord(Word());
    *field = v > 0.0f ? v : 0.0f;
  }
  Answered();
}

void TEPropertyAnswer::Text(const char* name, const char* description, TEString* field) {
  if (!Declare(name, description, kPropertyTypeText)) return;
  if (IsGet())
    SetWord(PropertyWordFromPointer(field->GetCharacters()));
  else
    field->Assign(reinterpret_cast<const char*>(Word()));  // null or "" empties, keeping the buffer
  Answered();
}

void TEPropertyAnswer::Object(const char* name, const char* description, TEObject* member) {
  if (!Declare(name, description, kPropertyTypeObject) || !IsGet()) return;
  SetWord(PropertyWordFromPointer(member));
  Answered();
}

void TEPropertyAnswer::Bool(const char* name, const char* description, bool* field) {
  if (!Declare(name, description, kPropertyTypeBool)) return;
  if (IsGet())
    SetWord(*field ? 1 : 0);
  else
    *field = Word() != 0;
  Answered();
}

void TEPropertyAnswer::Bool(const char* name, const char* description, uint8_t* field) {
  if (!Declare(name, description, kPropertyTypeBool)) return;
  if (IsGet())
    SetWord(*field ? 1 : 0);
  else
    *field = Word() != 0 ? 1 : 0;
  Answered();
}

void TEPropertyAnswer::Color(const char* name, const char* description, uint32_t* field) {
  if (!Declare(name, description, kPropertyTypeColor)) return;
  if (IsGet())
    SetWord(*field);
  else
    *field = static_cast<uint32_t>(Word());
  Answered();
}

void TEPropertyAnswer::Strings(const char* name, const char* description, TEStrings* member) {
  if (!Declare(name, description, kPropertyTypeStrings)) return;
  if (IsGet()) {
    SetWord(PropertyWordFromPointer(member));
    Answered();
    return;
  }
  const auto* source = reinterpret_cast<const TEStrings*>(Word());
  if (!source) return;     // nothing to copy from: not applied
  if (source != member) {  // emptying the member first would lose a list set to itself
    member->SetCount(0);
    const int32_t n = source->GetCount();
    for (int32_t i = 0; i < n; ++i) {
      const TEString* text = source->GetItem(i);
      member->Add(text ? text->CStr() : "", source->GetValue(i));
    }
  }
  Answered();
}

void TEPropertyAnswer::Vector2(const char* name, const char* description, TEVector2* field) {
  if (!Declare(name, description, kPropertyTypeVector2)) return;
  if (IsGet()) {
    SetWord(PropertyWordFromPointer(field));
  } else {
    const auto* source = reinterpret_cast<const TEVector2*>(Word());
    if (!source) return;  // not applied
    *field = *source;
  }
  Answered();
}

void TEPropertyAnswer::Vector3(const char* name, const char* description, TEVector3* field) {
  if (!Declare(name, description, kPropertyTypeVector3)) return;
  if (IsGet()) {
    SetWord(PropertyWordFromPointer(field));
  } else {
    const auto* source = reinterpret_cast<const TEVector3*>(Word());
    if (!source) return;  // not applied
    *field = *source;
  }
  Answered();
}

void TEPropertyAnswer::ObjectList(const char* name, const char* description, TEObjectList* member) {
  Member(name, description, kPropertyTypeObjectList, member);
}

void TEPropertyAnswer::Member(const char* name, const char* description, uint32_t type, void* member) {
  if (!Declare(name, description, type) || !IsGet()) return;
  SetWord(PropertyWordFromPointer(member));
  Answered();
}

void TEPropertyAnswer::Information(const char* name, const char* description) {
  Declare(name, description, kPropertyTypeInformation);
}

// ---------------------------------------------------------------------------
// Callers

bool GetObjectProperty(TEObject* object, const char* name, uintptr_t* value) {
  if (!object) return false;
  TEPropertyRequest request{kPropertyGet, name};
  TEPropertyValue record;
  object->AccessProperty(&request, &record);
  if (record.status != 0) return false;
  if (value) *value = record.value;
  return true;
}

bool SetObjectProperty(TEObject* object, const char* name, uintptr_t value) {
  if (!object) return false;
  TEPropertyRequest request{kPropertySet, name};
  TEPropertyValue record;
  record.value = value;
  object->AccessProperty(&request, &record);
  return record.status == 0;
}

void EnumerateObjectProperties(TEObject* object, TEPropertyInfoList* list) {
  if (!object || !list) return;
  TEPropertyRequest request{kPropertyEnumerate, nullptr};
  TEPropertyValue record;
  record.descriptors = list;
  object->AccessProperty(&request, &record);
}
