// Calendar time stamp (UTC), used by the save-game index and build records.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

class TEDateTime : public TEObject {
  TE_CLASS_INFO(TEDateTime, TEObject, 0x400037)

 public:
  // The current UTC time into the seven fields.
  void SetToNow();
  // Compares year, month, day, hour, minute, second, millisecond in that
  // order: true at the first field that is smaller, false at the first that is
  // larger or when all are equal.
  bool IsBefore(const TEDateTime& other) const;

  // Archived fields: 10 year, 11 month (4-byte enumeration), 12 day, 13 hour,
  // 14 minute, 15 second, 16 millisecond.
  void SerializeFields(TEStorageStream* stream) override;

  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  int32_t millisecond = 0;
};
