// The base of the game-wide settings objects of the system resource pack,
// the embedded settings groups they hold by value, and the one declaration
// table per class that drives their archive form and their editor
// properties.
//
// A settings class lists its fields once, in a static table of
// TSettingsField rows (exact property name, description, editor type, archive
// id, kind, declared default, starting value, set rule), and answers
// SerializeFields and AccessProperty from it:
//
//   class TMyRS : public TResourceSettings {
//     VT_SETTINGS_CLASS(TMyRS, TResourceSettings, 0x46xxxx)
//    public:
//     TMyRS();            // SetDisplayName("My"); InitSettingsFields(this, kFields);
//     float range = 0.0f;
//   };
//   const TSettingsField TMyRS::kFieldRows[] = {
//       VT_SETTING_FLOAT(TMyRS, range, "Range (>=0.0 m)", "", 20, 5.0, 5.0, AtLeast(0)),
//   };
//   VT_SETTINGS_TABLE(TMyRS);
//
// Rules every table follows:
// - Property access matches names byte for byte (case included, no prefix
//   match); a name that matches nothing leaves the value record untouched.
// - Set applies the row's clamp; values read from an archive are stored as
//   found. An integer kept in a byte is clamped whole, then narrowed; a byte
//   without a clamp keeps the low 8 bits. Bools store 1 for any non-zero.
// - A value equal to the declared default is not written; a reader stores the
//   default (0 where the row declares none) for an absent id.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Object/EObject.h"
#include "base/Object/EProperty.h"
#include "base/Text/EString.h"

class TEStorageStream;
class TResourceManager;

// How a field is kept and archived.
enum class TSettingsFieldKind : uint8_t {
  Float,           // float; written when it differs from the default
  FloatNoDefault,  // float; written when non-zero, absent reads 0
  Int,             // int32 (colours too); default or 0
  Enum,            // 1, 2 or 4 bytes (width), archived as 4 bytes
  Byte,            // uint8_t, archived as 1 byte
  Bool,            // bool, archived as 1 byte
  Bytes,           // raw bytes (width = length), always written
  String,          // TEString, empty when absent
  Vector3,         // TEVector3, written always
  Object,          // embedded group or localised text (a TEObject member)
  List,            // embedded list (a TEObjectList member)
  PropertyOnly,    // no field: enumerated and answered by the class itself
};

// The set rules of the tables.
enum class TSettingsSetRule : uint8_t {
  None,
  AtLeast,        // below low becomes low ("at least 0", "above 0, else 0")
  Between,        // below low becomes low, above high becomes high
  AtMost,         // above high becomes high
};

struct TSettingsField {
  // Address of the field inside the object.
  using Access = void* (*)(TEObject*);

  const char* name;         // exact property name; null: archived only
  const char* description;  // "" when none
  uint32_t type;            // editor type code (kPropertyType..., or an enumeration's)
  int32_t id;               // archive id; -1: not archived
  TSettingsFieldKind kind;
  int32_t width;            // Enum: 1, 2 or 4; Bytes: the length
  bool hasDefault;          // false: absent reads 0 (strings empty)
  double defaultValue;      // archive default
  double startValue;        // what the constructor stores
  TSettingsSetRule rule;
  double low;
  double high;
  Access at;
  const char* layout;       // Bytes: byte-swap layout, or null
};

// One class's rows, in editor order.
struct TSettingsTable {
  const TSettingsField* rows;
  int32_t count;
  // Archive the rows in ascending id order (rows of one id in table order)
  // instead of table order.
  bool byAscendingId = false;
};

// A number row's field set to, or read as, a double (false for rows that
// hold no number).
bool StoreSettingValue(TEObject* object, const TSettingsField& row, double value);
bool LoadSettingValue(TEObject* object, const TSettingsField& row, double* value);

// Stores every row's starting value (numbers; other kinds keep what their
// member constructor built).
void InitSettingsFields(TEObject* object, const TSettingsTable& table);
// Writes or reads every archived row, in table order.
void SerializeSettingsFields(TEObject* object, const TSettingsTable& table, TEStorageStream* stream);
// Answers one property request from the rows. Returns the index of the row
// that a set stored (so the class can apply paired limits or derived values),
// else -1.
int32_t AccessSettingsProperties(TEObject* object, const TSettingsTable& table, TEPropertyRequest* request,
                                 TEPropertyValue* value);
// The set rule of a row applied to a number.
double ClampSettingValue(const TSettingsField& row, double value);

// Declares the class information, the table and the two table-driven
// operations of a settings class or group.
#define VT_SETTINGS_CLASS(Class, Base, classId)                                             \
  TE_CLASS_INFO(Class, Base, classId)                                                     \
                                                                                          \
 public:                                                                                  \
  static const TSettingsField kFieldRows[];                                               \
  static const TSettingsTable kFields;                                                    \
  void SerializeFields(TEStorageStream* stream) override {                                \
    Base::SerializeFields(stream);                                                        \
    SerializeSettingsFields(this, kFields, stream);                                       \
  }                                                                                       \
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override {      \
    Base::AccessProperty(request, value);                                                 \
    OnSettingSet(AccessSettingsProperties(this, kFields, request, value));                \
  }

#define VT_SETTINGS_TABLE(Class) \
  const TSettingsTable Class::kFields = {Class::kFieldRows, static_cast<int32_t>(sizeof(Class::kFieldRows) / sizeof(Class::kFieldRows[0]))}

// As VT_SETTINGS_TABLE, for a class that archives its fields in ascending id
// order while its editor order differs.
#define VT_SETTINGS_TABLE_BY_ID(Class) \
  const TSettingsTable Class::kFields = {Class::kFieldRows, static_cast<int32_t>(sizeof(Class::kFieldRows) / sizeof(Class::kFieldRows[0])), true}

#define VT_SETTING_AT(Class, member) [](TEObject* o) -> void* { return &static_cast<Class*>(o)->member; }

// Row builders. `rule` is one of NoClamp(), AtLeast(a), Between(a, b),
// AtMost(b).
struct TSettingsClamp {
  TSettingsSetRule rule;
  double low;
  double high;
};
constexpr TSettingsClamp NoClamp() { return {TSettingsSetRule::None, 0, 0}; }
constexpr TSettingsClamp AtLeast(double a) { return {TSettingsSetRule::AtLeast, a, 0}; }
constexpr TSettingsClamp Between(double a, double b) { return {TSettingsSetRule::Between, a, b}; }
constexpr TSettingsClamp AtMost(double b) { return {TSettingsSetRule::AtMost, 0, b}; }
// "byte, at most 100": a byte percentage, 0 to 100.
constexpr TSettingsClamp BytePercent() { return {TSettingsSetRule::Between, 0, 100}; }

constexpr TSettingsField SettingRow(const char* name, const char* description, uint32_t type, int32_t id,
                                    TSettingsFieldKind kind, int32_t width, bool hasDefault, double defaultValue,
                                    double startValue, TSettingsClamp clamp, TSettingsField::Access at,
                                    const char* layout = nullptr) {
  return {name, description, type, id, kind, width, hasDefault, defaultValue, startValue,
          clamp.rule, clamp.low, clamp.high, at, layout};
}

// float with a declared default (archive default = starting value).
#define VT_SETTING_FLOAT(Class, member, name, desc, id, def, clamp) \
  SettingRow(name, desc, kPropertyTypeFloat, id, TSettingsFieldKind::Float, 4, true, def, def, clamp, VT_SETTING_AT(Class, member))
// float without a default: written when non-zero, absent reads 0.
#define VT_SETTING_FLOAT0(Class, member, name, desc, id, start, clamp) \
  SettingRow(name, desc, kPropertyTypeFloat, id, TSettingsFieldKind::FloatNoDefault, 4, false, 0, start, clamp, VT_SETTING_AT(Class, member))
// int32 with a declared default.
#define VT_SETTING_INT(Class, member, name, desc, id, def, clamp) \
  SettingRow(name, desc, kPropertyTypeInt, id, TSettingsFieldKind::Int, 4, true, def, def, clamp, VT_SETTING_AT(Class, member))
// bool with a declared default.
#define VT_SETTING_BOOL(Class, member, name, desc, id, def) \
  SettingRow(name, desc, kPropertyTypeBool, id, TSettingsFieldKind::Bool, 1, true, def, def, NoClamp(), VT_SETTING_AT(Class, member))
// byte typed integer with a declared default.
#define VT_SETTING_BYTE(Class, member, name, desc, id, def, clamp) \
  SettingRow(name, desc, kPropertyTypeInt, id, TSettingsFieldKind::Byte, 1, true, def, def, clamp, VT_SETTING_AT(Class, member))
// enumeration of 1, 2 or 4 bytes with a declared default, under an editor type.
#define VT_SETTING_ENUM(Class, member, name, desc, type, id, width, def) \
  SettingRow(name, desc, type, id, TSettingsFieldKind::Enum, width, true, def, def, NoClamp(), VT_SETTING_AT(Class, member))
// 32-bit colour with a declared default.
#define VT_SETTING_COLOR(Class, member, name, desc, id, def) \
  SettingRow(name, desc, kPropertyTypeColor, id, TSettingsFieldKind::Int, 4, true, static_cast<double>(static_cast<int32_t>(def)), static_cast<double>(static_cast<int32_t>(def)), NoClamp(), VT_SETTING_AT(Class, member))
// text.
#define VT_SETTING_STRING(Class, member, name, desc, type, id) \
  SettingRow(name, desc, type, id, TSettingsFieldKind::String, 0, false, 0, 0, NoClamp(), VT_SETTING_AT(Class, member))
// embedded group (type 0x400203) or localised text (0x400215).
#define VT_SETTING_OBJECT(Class, member, name, desc, type, id) \
  SettingRow(name, desc, type, id, TSettingsFieldKind::Object, 0, false, 0, 0, NoClamp(), VT_SETTING_AT(Class, member))
// embedded settings list (type 0x400212).
#define VT_SETTING_LIST(Class, member, name, desc, id) \
  SettingRow(name, desc, kPropertyTypeObjectList, id, TSettingsFieldKind::List, 0, false, 0, 0, NoClamp(), VT_SETTING_AT(Class, member))

// The base of every top-level settings object: a display name, set by the
// subclass's constructor (not archived, not a property), and the two link
// operations the system pack calls in its list order.
class TResourceSettings : public TEObject {
  TE_CLASS_INFO(TResourceSettings, TEObject, 0x460018)

 public:
  TResourceSettings() = default;
  TResourceSettings(const TResourceSettings&) = delete;
  TResourceSettings& operator=(const TResourceSettings&) = delete;

  // Binds what the settings refer to; the base binds nothing. The pack
  // ignores the result.
  virtual int32_t ResolveLinks(TResourceManager* manager);
  // Undoes ResolveLinks; the base does nothing.
  virtual int32_t ReleaseLinks();

  const TEString& GetDisplayName() const { return displayName_; }
  void SetDisplayName(const char* name) { displayName_ = name; }

 protected:
  // Called after every property access with the row a set stored (-1 when
  // none): paired limits and derived values go here.
  virtual void OnSettingSet(int32_t row) { (void)row; }

 private:
  TEString displayName_;
};

// The base of an embedded settings group that holds lists or links and whose
// owner forwards the two link operations to it. Class answers stay
// TEObject's: a group names its own class and id.
class TSettingsGroup : public TEObject {
 public:
  TSettingsGroup() = default;
  TSettingsGroup(const TSettingsGroup&) = delete;
  TSettingsGroup& operator=(const TSettingsGroup&) = delete;

  virtual int32_t ResolveLinks(TResourceManager* manager);
  virtual int32_t ReleaseLinks();

 protected:
  virtual void OnSettingSet(int32_t row) { (void)row; }
};

// The settings objects a pack owns by value, in resolve order: a plain
// pointer list that holds no references and stores nothing.
class TResourceSettingsList : public TEList {
  TE_CLASS_INFO(TResourceSettingsList, TEList, 0x460019)

 public:
  int32_t Add(TResourceSettings* settings) { return TEList::Add(static_cast<const void*>(settings)); }
  TResourceSettings* GetSettings(int32_t index) const {
    return reinterpret_cast<TResourceSettings*>(GetAt(index));
  }
  // ResolveLinks on every object, first to last.
  void ResolveAll(TResourceManager* manager);
  // ReleaseLinks on every object, first to last.
  void ReleaseAll();
};

// Registers the settings base classes with the class registry.
void RegisterResourceSettingsClasses();
