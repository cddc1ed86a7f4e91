// Property helpers the character data classes share: floats and integers
// whose sets are clamped, and bool bytes. Included by the .cpp files only.
#pragma once
#include <cstdint>
#include <limits>

#include "base/Object/EProperty.h"

namespace charprops {

constexpr float kNoBound = std::numeric_limits<float>::infinity();

// lower when value <= lower, upper when value >= upper, else the value.
inline float Clamp(float value, float lower, float upper) {
  if (value <= lower) return lower;
  if (value >= upper) return upper;
  return value;
}

// A float whose set stores the value clamped to lower..upper (kNoBound and
// -kNoBound leave a side open).
inline void ClampedFloat(TEPropertyAnswer& answer, const char* name, const char* description, float* field,
                         float lower, float upper) {
  if (!answer.Declare(name, description, kPropertyTypeFloat)) return;
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromFloat(*field));
  else
    *field = Clamp(FloatFromPropertyWord(answer.Word()), lower, upper);
  answer.Answered();
}

// A float property: true on a set of it, with the new value in `out`; a get
// is answered here. The caller stores the value by its rule.
inline bool FloatSet(TEPropertyAnswer& answer, const char* name, const char* description, float* field,
                     float* out) {
  if (!answer.Declare(name, description, kPropertyTypeFloat)) return false;
  answer.Answered();
  if (answer.IsGet()) {
    answer.SetWord(PropertyWordFromFloat(*field));
    return false;
  }
  *out = FloatFromPropertyWord(answer.Word());
  return true;
}

// An integer property of the given type: true on a set, value in `out`.
inline bool IntSet(TEPropertyAnswer& answer, const char* name, const char* description, uint32_t type,
                   int32_t field, int32_t* out) {
  if (!answer.Declare(name, description, type)) return false;
  answer.Answered();
  if (answer.IsGet()) {
    answer.SetWord(PropertyWordFromInt(field));
    return false;
  }
  *out = IntFromPropertyWord(answer.Word());
  return true;
}

}  // namespace charprops
