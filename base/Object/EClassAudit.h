// An audit of the class registry for the program's start-up check: while it
// is on, every registration refused because its id was registered already
// is noted (in order), so that a start-up run once shows a class registered
// twice. Turning it on empties the list.
#pragma once
#include <cstdint>

void SetClassRegistrationAudit(bool on);
int32_t RefusedClassRegistrationCount();
uint32_t RefusedClassRegistrationAt(int32_t index);  // 0 outside the list
