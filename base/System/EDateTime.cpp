/*
 * Holds a UTC time as seven separate integers, filled from a single reading of the platform clock,
 * ordered from the year downwards and archived one field at a time.
 */
#include "base/System/EDateTime.h"

#include "base/Storage/EStorageStream.h"
#include "platform/Clock.h"

void TEDateTime::SetToNow() {
  plat::SystemTime now{};
  plat::GetSystemTimeUtc(&now);
  year = now.year;
  month = now.month;
  day = now.day;
  hour = now.hour;
  minute = now.minute;
  second = now.second;
  millisecond = now.milliseconds;
}

bool TEDateTime::IsBefore(const TEDateTime& other) const {
  const int32_t mine[] = {year, month, day, hour, minute, second, millisecond};
  const int32_t theirs[] = {other.year, other.month, other.day, other.hour, other.minute, other.second, other.millisecond};
  for (int i = 0; i < 7; ++i) {
    // The first differing field decides: 2009-12-31 is before 2010-01-01 by the year alone, and
    // month 12 is never compared with 1.
    if (mine[i] < theirs[i]) return true;
    if (mine[i] > theirs[i]) return false;
  }
  return false;
}

void TEDateTime::SerializeFields(TEStorageStream* stream) {
  stream->SerializeInt(year, 10);
  stream->SerializeEnum(&month, 4, 11);
  stream->SerializeInt(day, 12);
  stream->SerializeInt(hour, 13);
  stream->SerializeInt(minute, 14);
  stream->SerializeInt(second, 15);
  stream->SerializeInt(millisecond, 16);
}
