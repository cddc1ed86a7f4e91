/*
 * Table-driven handling of settings objects: a row of a settings table gives a field's accessor,
 * storage kind, stream id, default and clamp rule, and the functions here walk the rows so that a
 * settings class needs no code per field. The same table fills in start values, reads or writes
 * the fields in a storage stream and answers property requests. Limits apply only when a property
 * is set; start values, direct stores and streamed values go in unclamped. The list at the end
 * passes link resolving and releasing on to its entries.
 */
#include "game/Settings/System/ResourceSettings.h"

#include <cstring>

#include "base/Math/EMath.h"
#include "base/Object/EObjectList.h"
#include "base/Storage/EStorageStream.h"

namespace {

// Widths 1 and 2 are zero-extended, so a stored byte 0xFF reads as 255, not -1. Any other width is
// taken as four bytes, so the field must really be that large.
int32_t ReadEnumField(const void* field, int32_t width) {
  if (width == 1) return *static_cast<const uint8_t*>(field);
  if (width == 2) return *static_cast<const uint16_t*>(field);
  int32_t v;
  std::memcpy(&v, field, sizeof v);
  return v;
}

// Counterpart of ReadEnumField with the same width rule; a narrow field keeps only the low bits of
// the value.
void WriteEnumField(void* field, int32_t width, int32_t value) {
  if (width == 1)
    *static_cast<uint8_t*>(field) = static_cast<uint8_t>(value);
  else if (width == 2)
    *static_cast<uint16_t*>(field) = static_cast<uint16_t>(value);
  else
    std::memcpy(field, &value, sizeof value);
}

// Clamps as a double, which holds every int32_t exactly, then saturates: a limit beyond the
// int32_t range gives INT32_MIN or INT32_MAX instead of an undefined conversion. A fractional
// limit loses its fraction, so an upper limit of 2.5 yields 2.
int32_t ClampInt(const TSettingsField& row, int32_t value) {
  const double clamped = ClampSettingValue(row, value);
  if (clamped <= -2147483648.0) return INT32_MIN;
  if (clamped >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(clamped);
}

}  // namespace

// Only the limit that the rule names is looked at; the other may hold anything. With Between 0 and
// 1, 1.5 becomes 1 and -2 becomes 0. A NaN fails both comparisons and comes back unchanged.
double ClampSettingValue(const TSettingsField& row, double value) {
  switch (row.rule) {
    case TSettingsSetRule::AtLeast:
      return value < row.low ? row.low : value;
    case TSettingsSetRule::Between:
      if (value < row.low) return row.low;
      return value > row.high ? row.high : value;
    case TSettingsSetRule::AtMost:
      return value > row.high ? row.high : value;
    case TSettingsSetRule::None:
      break;
  }
  return value;
}

// Writes the value without applying the row's clamp rule. False means nothing was written: the row
// has no accessor, or its kind is not a single number or flag.
bool StoreSettingValue(TEObject* object, const TSettingsField& row, double value) {
  if (!row.at) return false;
  void* field = row.at(object);
  switch (row.kind) {
    case TSettingsFieldKind::Float:
    case TSettingsFieldKind::FloatNoDefault:
      *static_cast<float*>(field) = static_cast<float>(value);
      return true;
    case TSettingsFieldKind::Int: {
      // Going through int64_t lets a table hold unsigned 32-bit values: 4294967295 does not fit
      // int32_t directly, but narrows from 64 bits to -1.
      const auto v = static_cast<int32_t>(static_cast<int64_t>(value));
      std::memcpy(field, &v, sizeof v);
      return true;
    }
    case TSettingsFieldKind::Enum:
      WriteEnumField(field, row.width, static_cast<int32_t>(static_cast<int64_t>(value)));
      return true;
    case TSettingsFieldKind::Byte:
      *static_cast<uint8_t*>(field) = static_cast<uint8_t>(static_cast<int64_t>(value));
      return true;
    case TSettingsFieldKind::Bool:
      *static_cast<bool*>(field) = value != 0;
      return true;
    default:
      return false;
  }
}

// Mirror of StoreSettingValue; on false, *value is left untouched, so the caller must check the
// result before using it.
bool LoadSettingValue(TEObject* object, const TSettingsField& row, double* value) {
  if (!row.at) return false;
  const void* field = row.at(object);
  switch (row.kind) {
    case TSettingsFieldKind::Float:
    case TSettingsFieldKind::FloatNoDefault:
      *value = *static_cast<const float*>(field);
      return true;
    case TSettingsFieldKind::Int:
      *value = ReadEnumField(field, 4);
      return true;
    case TSettingsFieldKind::Enum:
      *value = ReadEnumField(field, row.width);
      return true;
    case TSettingsFieldKind::Byte:
      *value = *static_cast<const uint8_t*>(field);
      return true;
    case TSettingsFieldKind::Bool:
      *value = *static_cast<const bool*>(field) ? 1 : 0;
      return true;
    default:
      return false;
  }
}

// Uses startValue, which is separate from the defaultValue given to the stream, so a new object
// may differ from what the stream takes as default.
void InitSettingsFields(TEObject* object, const TSettingsTable& table) {
  // Texts, vectors, bytes, groups and lists keep their constructors' values.
  for (int32_t i = 0; i < table.count; ++i) StoreSettingValue(object, table.rows[i], table.rows[i].startValue);
}

namespace {

void SerializeRow(TEObject* object, const TSettingsField& row, TEStorageStream* stream) {
  // A negative id marks a field that is kept out of the stream.
  if (row.id < 0 || !row.at) return;
  void* field = row.at(object);
  // A row without a default of its own hands 0 to the stream calls, FloatNoDefault rows included.
  const double def = row.hasDefault ? row.defaultValue : 0.0;
  switch (row.kind) {
    case TSettingsFieldKind::Float:
    case TSettingsFieldKind::FloatNoDefault:
      stream->SerializeFloatDefault(*static_cast<float*>(field), static_cast<float>(def), row.id);
      break;
    case TSettingsFieldKind::Int:
      stream->SerializeIntDefault(*static_cast<int32_t*>(field), static_cast<int32_t>(static_cast<int64_t>(def)),
                                  row.id);
      break;
    case TSettingsFieldKind::Enum:
      stream->SerializeEnumDefault(field, row.width, static_cast<uint32_t>(static_cast<int64_t>(def)), row.id);
      break;
    case TSettingsFieldKind::Byte:
      stream->SerializeByteDefault(*static_cast<uint8_t*>(field), static_cast<uint8_t>(static_cast<int64_t>(def)),
                                   row.id);
      break;
    case TSettingsFieldKind::Bool:
      stream->SerializeBoolDefault(*static_cast<bool*>(field), def != 0, row.id);
      break;
    case TSettingsFieldKind::Bytes:
      stream->SerializeBytes(field, row.width, row.id, row.layout);
      break;
    case TSettingsFieldKind::String:
      stream->SerializeString(*static_cast<TEString*>(field), row.id);
      break;
    case TSettingsFieldKind::Vector3:
      stream->SerializeVector3(*static_cast<TEVector3*>(field), row.id);
      break;
    case TSettingsFieldKind::Object:
    case TSettingsFieldKind::List:
      // The cast from void* adjusts nothing, so the row's accessor must return the address of the
      // member's TEObject base itself.
      stream->SerializeEmbedded(static_cast<TEObject*>(field), object, row.id);
      break;
    case TSettingsFieldKind::PropertyOnly:
      break;
  }
}

}  // namespace

void SerializeSettingsFields(TEObject* object, const TSettingsTable& table, TEStorageStream* stream) {
  // Without the flag, the order of the rows is the order in the stream, so moving a row changes
  // the data layout.
  if (!table.byAscendingId) {
    for (int32_t i = 0; i < table.count; ++i) SerializeRow(object, table.rows[i], stream);
    return;
  }
  // Each pass takes the smallest id above the last one written.
  int64_t last = -1;
  // Rows with ids 32, 30, 31 are handled as 30, 31, 32 without sorting the table. Starting at -1
  // leaves negative ids out, and rows sharing an id go in one pass, in table order.
  for (;;) {
    int64_t next = INT64_MAX;
    for (int32_t i = 0; i < table.count; ++i)
      if (table.rows[i].id > last && table.rows[i].id < next) next = table.rows[i].id;
    if (next == INT64_MAX) return;
    for (int32_t i = 0; i < table.count; ++i)
      if (table.rows[i].id == next) SerializeRow(object, table.rows[i], stream);
    last = next;
  }
}

// Offers each named row to the request and gets or sets those that Declare accepts. Returns the
// index of the last row stored, or -1 when nothing was, so a caller can react to the changed
// field.
int32_t AccessSettingsProperties(TEObject* object, const TSettingsTable& table, TEPropertyRequest* request,
                                 TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  int32_t stored = -1;
  for (int32_t i = 0; i < table.count; ++i) {
    const TSettingsField& row = table.rows[i];
    if (!row.name) continue;
    if (!answer.Declare(row.name, row.description ? row.description : "", row.type)) continue;
    // Tested after Declare, so a row without storage is still declared as a property.
    if (row.kind == TSettingsFieldKind::PropertyOnly || !row.at) continue;
    void* field = row.at(object);
    const bool set = answer.IsSet();
    // An integer field shown as a bool stores 0 or 1 and skips the clamp. Testing before narrowing
    // matters: 256 cut to a byte would be 0, yet it counts as true.
    const bool asBool = row.type == kPropertyTypeBool;
    switch (row.kind) {
      case TSettingsFieldKind::Float:
      case TSettingsFieldKind::FloatNoDefault: {
        float& f = *static_cast<float*>(field);
        if (set)
          f = static_cast<float>(ClampSettingValue(row, FloatFromPropertyWord(answer.Word())));
        else
          answer.SetWord(PropertyWordFromFloat(f));
        break;
      }
      case TSettingsFieldKind::Int:
      case TSettingsFieldKind::Enum: {
        const int32_t width = row.kind == TSettingsFieldKind::Int ? 4 : row.width;
        if (set) {
          const int32_t in = IntFromPropertyWord(answer.Word());
          WriteEnumField(field, width, asBool ? (in != 0) : ClampInt(row, in));
        } else {
          answer.SetWord(PropertyWordFromInt(ReadEnumField(field, width)));
        }
        break;
      }
      case TSettingsFieldKind::Byte: {
        uint8_t& b = *static_cast<uint8_t*>(field);
        if (set) {
          // With limits 0 to 100, an input of 300 is stored as 100; narrowing first would have
          // made it 44.
          const int32_t in = IntFromPropertyWord(answer.Word());
          // Clamped whole, then narrowed; without a clamp the low 8 bits.
          b = asBool ? static_cast<uint8_t>(in != 0) : static_cast<uint8_t>(ClampInt(row, in));
        } else {
          answer.SetWord(PropertyWordFromInt(b));
        }
        break;
      }
      case TSettingsFieldKind::Bool: {
        bool& b = *static_cast<bool*>(field);
        if (set)
          b = IntFromPropertyWord(answer.Word()) != 0;
        else
          answer.SetWord(PropertyWordFromInt(b ? 1 : 0));
        break;
      }
      case TSettingsFieldKind::String: {
        TEString& text = *static_cast<TEString*>(field);
        if (set)
          text.Assign(reinterpret_cast<const char*>(answer.Word()));
        else
          answer.SetWord(PropertyWordFromPointer(text.GetCharacters()));
        break;
      }
      case TSettingsFieldKind::Vector3: {
        auto* v = static_cast<TEVector3*>(field);
        if (set) {
          const auto* from = reinterpret_cast<const TEVector3*>(answer.Word());
          if (!from) continue;  // not applied
          *v = *from;
        } else {
          answer.SetWord(PropertyWordFromPointer(v));
        }
        break;
      }
      case TSettingsFieldKind::Bytes:
      case TSettingsFieldKind::Object:
      case TSettingsFieldKind::List:
        // Get only: the member's address; the editor edits it through its
        // own properties.
        if (set) continue;
        answer.SetWord(PropertyWordFromPointer(field));
        break;
      case TSettingsFieldKind::PropertyOnly:
        continue;
    }
    // Reached only through break; a continue inside the switch moves on to the next row, so a
    // refused set is neither marked as answered nor returned as stored.
    answer.Answered();
    if (set) stored = i;
  }
  return stored;
}

// ---------------------------------------------------------------------------

int32_t TResourceSettings::ResolveLinks(TResourceManager* manager) {
  (void)manager;
  // Default for settings without links; ResolveAll calls this on each entry.
  return 0;
}

int32_t TResourceSettings::ReleaseLinks() { return 0; }

int32_t TSettingsGroup::ResolveLinks(TResourceManager* manager) {
  (void)manager;
  return 0;
}

int32_t TSettingsGroup::ReleaseLinks() { return 0; }

// Empty slots are skipped and results ignored, so one entry's failure does not stop those after
// it.
void TResourceSettingsList::ResolveAll(TResourceManager* manager) {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TResourceSettings* settings = GetSettings(i)) settings->ResolveLinks(manager);
}

// Runs front to back like ResolveAll, not in reverse, so an entry must not rely on later ones
// still being resolved before it in the opposite order.
void TResourceSettingsList::ReleaseAll() {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TResourceSettings* settings = GetSettings(i)) settings->ReleaseLinks();
}

void RegisterResourceSettingsClasses() {
  RegisterObjectClass<TResourceSettings>();
  RegisterObjectClass<TResourceSettingsList>();
}
