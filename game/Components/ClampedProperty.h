// Editor properties whose set runs a rule: only a set of that very property
// reaches the rule, so a stored value read from a pack stays as it was when
// another property is set.
#pragma once
#include <cstdint>

#include "base/Object/EProperty.h"

// A float property: get answers the field, set hands the typed value to
// `set`.
template <typename Set>
void ClampedFloat(TEPropertyAnswer& answer, const char* name, const char* description, const float* field, Set set) {
  if (!answer.Declare(name, description, kPropertyTypeFloat)) return;
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromFloat(*field));
  else
    set(FloatFromPropertyWord(answer.Word()));
  answer.Answered();
}

// The same for an integer property.
template <typename Set>
void ClampedInt(TEPropertyAnswer& answer, const char* name, const char* description, const int32_t* field, Set set) {
  if (!answer.Declare(name, description, kPropertyTypeInt)) return;
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromInt(*field));
  else
    set(IntFromPropertyWord(answer.Word()));
  answer.Answered();
}

// Not above 0 (or NaN) becomes 0.
inline float ZeroUnlessPositive(float value) { return value > 0.0f ? value : 0.0f; }
