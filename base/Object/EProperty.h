// Named properties: the records an object's AccessProperty answers, the
// descriptor list an enumeration fills, the base library's type codes and a
// helper that classes use to answer one request.
//
// A class answers like this:
//
//   void TMyClass::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
//     TMyBase::AccessProperty(request, value);  // base class first
//     TEPropertyAnswer answer(request, value);
//     answer.Int("Count", "How many", &count_);
//     answer.Text("Description", "", &description_);
//   }
//
// Every property is offered to every request: enumeration appends each
// descriptor in declaration order, get and set act on every property whose
// name matches the request's byte for byte (case matters).
#pragma once
#include <cstdint>
#include <cstring>

#include "base/Math/EMath.h"

class TEObject;
class TEObjectList;
class TEString;
class TEStrings;

// Type codes of the base library's block. Other modules use codes of their
// own blocks in the same descriptors.
constexpr uint32_t kPropertyTypeInt = 0x400200;
constexpr uint32_t kPropertyTypeFloat = 0x400201;
constexpr uint32_t kPropertyTypeText = 0x400202;
constexpr uint32_t kPropertyTypeObject = 0x400203;  // embedded object, get only
constexpr uint32_t kPropertyTypeBool = 0x400206;
constexpr uint32_t kPropertyTypeColor = 0x400207;
constexpr uint32_t kPropertyTypeStrings = 0x400208;
constexpr uint32_t kPropertyTypeVector2 = 0x40020E;
constexpr uint32_t kPropertyTypeVector3 = 0x400210;
constexpr uint32_t kPropertyTypeObjectList = 0x400212;      // get only
constexpr uint32_t kPropertyTypeSettingsLink = 0x400213;    // get only
constexpr uint32_t kPropertyTypeLocalizedText = 0x400215;   // get only
constexpr uint32_t kPropertyTypeLocalizedTexts = 0x400216;  // get only
constexpr uint32_t kPropertyTypeInformation = 0x400217;     // no value

// Request operations.
constexpr int32_t kPropertyGet = 0;
constexpr int32_t kPropertySet = 1;
constexpr int32_t kPropertyEnumerate = 2;

// Status a caller stores before a get or set: an answering class writes 0,
// so a status still holding this value means that no class knows the name.
constexpr int32_t kPropertyNotAnswered = -1;

struct TEPropertyInfo {
  const char* name;
  const char* description;  // "" when there is none
  uint32_t type;
};

// Descriptors appended by enumeration. The texts are constants of the
// program; the list does not own them.
struct TEPropertyInfoList {
  TEPropertyInfo* items = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;

  TEPropertyInfoList() = default;
  ~TEPropertyInfoList();
  TEPropertyInfoList(const TEPropertyInfoList&) = delete;
  TEPropertyInfoList& operator=(const TEPropertyInfoList&) = delete;

  // Appends a descriptor (a null description is stored as "").
  void Add(const char* name, const char* description, uint32_t type);
  // Enlarges the capacity by the growth rule.
  void Grow();
  // Frees the descriptors.
  void Clear();
  // Index of the first descriptor named `name` (case matters), or -1.
  int32_t IndexOf(const char* name) const;
};

struct TEPropertyRequest {
  int32_t operation = kPropertyGet;
  const char* name = nullptr;  // ignored by enumerate
};

// The value word is pointer-sized: depending on the type it holds an integer,
// the 32 bits of a float, a colour or a pointer.
struct TEPropertyValue {
  uintptr_t value = 0;
  int32_t status = kPropertyNotAnswered;
  TEPropertyInfoList* descriptors = nullptr;
};
static_assert(sizeof(TEPropertyValue::value) == sizeof(void*), "a property value word holds a pointer");

// Conversions between property value words and plain values. Integers are
// stored sign-extended; a float occupies the low 32 bits.
inline uintptr_t PropertyWordFromInt(int32_t v) { return static_cast<uintptr_t>(static_cast<intptr_t>(v)); }
inline int32_t IntFromPropertyWord(uintptr_t word) {
  return static_cast<int32_t>(static_cast<uint32_t>(word));
}
inline uintptr_t PropertyWordFromFloat(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}
inline float FloatFromPropertyWord(uintptr_t word) {
  const uint32_t bits = static_cast<uint32_t>(word);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
inline uintptr_t PropertyWordFromPointer(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Answers one request on behalf of one class. Each call declares one property
// in declaration order; on enumerate it appends the descriptor, on get or set
// it transfers the value when the name matches and sets the status to 0.
class TEPropertyAnswer {
 public:
  TEPropertyAnswer(TEPropertyRequest* request, TEPropertyValue* value) : request_(request), value_(value) {}

  bool IsEnumerate() const { return request_->operation == kPropertyEnumerate; }
  bool IsGet() const { return request_->operation == kPropertyGet; }
  bool IsSet() const { return request_->operation == kPropertySet; }
  // A set of the property of this name (editor rules that clamp one field
  // apply on their own property's set only).
  bool IsSetOf(const char* name) const;

  // General form for properties with custom transfers: on enumerate appends
  // the descriptor and returns false; on get or set returns whether the
  // request names this property. The caller then reads or writes Word() and
  // calls Answered().
  bool Declare(const char* name, const char* description, uint32_t type);
  uintptr_t Word() const { return value_->value; }
  void SetWord(uintptr_t word) { value_->value = word; }
  void Answered() { value_->status = 0; }

  void Int(const char* name, const char* description, int32_t* field);
  // An integer of another property type (enumerations and the like).
  void Enum(const char* name, const char* description, uint32_t type, int32_t* field);
  // As Int, with a set clamped to minimum..maximum.
  void IntInRange(const char* name, const char* description, int32_t* field, int32_t minimum,
                  int32_t maximum);
  void Float(const char* name, const char* description, float* field);
  // As Float, with a set storing values above 0 and 0 for anything else
  // (negative numbers and NaN).
  void NonNegativeFloat(const char* name, const char* description, float* field);
  void Text(const char* name, const char* description, TEString* field);
  void Object(const char* name, const char* description, TEObject* member);
  void Bool(const char* name, const char* description, bool* field);
  void Bool(const char* name, const char* description, uint8_t* field);
  void Color(const char* name, const char* description, uint32_t* field);
  void Strings(const char* name, const char* description, TEStrings* member);
  void Vector2(const char* name, const char* description, TEVector2* field);
  void Vector3(const char* name, const char* description, TEVector3* field);
  void ObjectList(const char* name, const char* description, TEObjectList* member);
  // A property answered only by get with the member's address: settings
  // links, localised texts, and other modules' read-only types.
  void Member(const char* name, const char* description, uint32_t type, void* member);
  // An information line: enumerated only, never answers get or set.
  void Information(const char* name, const char* description);

 private:
  TEPropertyRequest* request_;
  TEPropertyValue* value_;
};

// Convenience for callers. Each returns true when some class answered.
bool GetObjectProperty(TEObject* object, const char* name, uintptr_t* value);
bool SetObjectProperty(TEObject* object, const char* name, uintptr_t value);
void EnumerateObjectProperties(TEObject* object, TEPropertyInfoList* list);
