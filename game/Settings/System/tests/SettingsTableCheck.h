// One generic check of a settings class against its declaration table:
// enumeration names byte for byte in the expected order, every clamp's low
// and high ends as set stores them, every archived number round-tripping
// when changed, and every absent id reading the declared default (0 where
// none is declared).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "game/Settings/System/ResourceSettings.h"
#include "testsupport/ArchiveIO.h"

namespace settingstest {

// An archive that holds no field at all.
class TEmptyArchive : public TEObject {};

inline bool IsNumber(const TSettingsField& row) {
  switch (row.kind) {
    case TSettingsFieldKind::Float:
    case TSettingsFieldKind::FloatNoDefault:
    case TSettingsFieldKind::Int:
    case TSettingsFieldKind::Enum:
    case TSettingsFieldKind::Byte:
    case TSettingsFieldKind::Bool:
      return true;
    default:
      return false;
  }
}

inline bool IsFloat(const TSettingsField& row) {
  return row.kind == TSettingsFieldKind::Float || row.kind == TSettingsFieldKind::FloatNoDefault;
}

inline double ReadField(TEObject* object, const TSettingsField& row) {
  double v = 0;
  LoadSettingValue(object, row, &v);
  return v;
}

inline void WriteField(TEObject* object, const TSettingsField& row, double v) { StoreSettingValue(object, row, v); }

inline bool SetProperty(TEObject* object, const TSettingsField& row, double v) {
  const uintptr_t word = IsFloat(row) ? PropertyWordFromFloat(static_cast<float>(v))
                                      : PropertyWordFromInt(static_cast<int32_t>(v));
  return SetObjectProperty(object, row.name, word);
}

// Checks one class. `make` builds a fresh object of the class; `names` are
// the class's own property names in enumeration order (those of its base
// class come first and are skipped).
inline void CheckSettingsTable(const std::function<std::unique_ptr<TEObject>()>& make, const TSettingsTable& table,
                               const std::vector<const char*>& names) {
  // Enumeration order and names, byte for byte.
  {
    std::unique_ptr<TEObject> object = make();
    TEPropertyInfoList list;
    EnumerateObjectProperties(object.get(), &list);
    ASSERT_GE(list.count, static_cast<int32_t>(names.size()));
    const int32_t first = list.count - static_cast<int32_t>(names.size());
    for (size_t i = 0; i < names.size(); ++i)
      EXPECT_STREQ(list.items[first + static_cast<int32_t>(i)].name, names[i]) << "property " << i;
  }
  // Clamps: below the low end stores it, above the high end stores it.
  for (int32_t i = 0; i < table.count; ++i) {
    const TSettingsField& row = table.rows[i];
    if (!row.name || !IsNumber(row) || !row.at || row.rule == TSettingsSetRule::None) continue;
    if (row.rule != TSettingsSetRule::AtMost) {
      std::unique_ptr<TEObject> object = make();
      ASSERT_TRUE(SetProperty(object.get(), row, row.low - 1)) << row.name;
      EXPECT_DOUBLE_EQ(ReadField(object.get(), row), row.low) << row.name;
    }
    if (row.rule == TSettingsSetRule::Between || row.rule == TSettingsSetRule::AtMost) {
      std::unique_ptr<TEObject> object = make();
      ASSERT_TRUE(SetProperty(object.get(), row, row.high + 1)) << row.name;
      EXPECT_DOUBLE_EQ(ReadField(object.get(), row), row.high) << row.name;
    }
  }
  // A changed value round-trips through the archive; an absent id reads
  // the declared default, or 0.
  {
    std::unique_ptr<TEObject> changed = make();
    for (int32_t i = 0; i < table.count; ++i) {
      const TSettingsField& row = table.rows[i];
      if (row.id < 0 || !row.at || !IsNumber(row)) continue;
      const double now = ReadField(changed.get(), row);
      WriteField(changed.get(), row, row.kind == TSettingsFieldKind::Bool ? (now == 0 ? 1 : 0) : now + 3);
    }
    const std::vector<uint8_t> bytes = testsupport::WriteArchive(*changed);
    std::unique_ptr<TEObject> back = make();
    ASSERT_TRUE(testsupport::ReadArchive(*back, bytes));
    TEmptyArchive empty;
    std::unique_ptr<TEObject> absent = make();
    ASSERT_TRUE(testsupport::ReadArchive(*absent, testsupport::WriteArchive(empty)));
    // Archived rows in the order a reader meets them.
    std::vector<const TSettingsField*> order;
    for (int32_t i = 0; i < table.count; ++i) order.push_back(&table.rows[i]);
    if (table.byAscendingId)
      std::stable_sort(order.begin(), order.end(),
                       [](const TSettingsField* a, const TSettingsField* b) { return a->id < b->id; });
    for (size_t n = 0; n < order.size(); ++n) {
      const TSettingsField& row = *order[n];
      if (row.id < 0 || !row.at || !IsNumber(row)) continue;
      EXPECT_DOUBLE_EQ(ReadField(back.get(), row), ReadField(changed.get(), row)) << "id " << row.id;
      // A value kept under two ids: the later one decides.
      bool later = false;
      for (size_t m = n + 1; m < order.size(); ++m)
        later |= order[m]->id >= 0 && order[m]->at && order[m]->at(absent.get()) == row.at(absent.get());
      if (later) continue;
      const double expected = row.hasDefault ? row.defaultValue : 0.0;
      EXPECT_DOUBLE_EQ(ReadField(absent.get(), row), static_cast<double>(static_cast<float>(expected)))
          << "id " << row.id;
    }
  }
}

}  // namespace settingstest
