// Property access for tests: set and read back one named value.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EProperty.h"

namespace props {

// Converts typed values to property words and back around the lookup by name. The setters and Has
// pass on whether the call succeeded, while the getters drop that answer.
inline bool SetFloat(TEObject* object, const char* name, float v) {
  return SetObjectProperty(object, name, PropertyWordFromFloat(v));
}
inline bool SetInt(TEObject* object, const char* name, int32_t v) {
  return SetObjectProperty(object, name, PropertyWordFromInt(v));
}
inline bool Has(TEObject* object, const char* name) {
  uintptr_t word = 0;
  return GetObjectProperty(object, name, &word);
}
inline int32_t GetInt(TEObject* object, const char* name) {
  uintptr_t word = 0;
  // The result is ignored, so call Has first where a missing name must be told from a stored
  // value.
  GetObjectProperty(object, name, &word);
  return IntFromPropertyWord(word);
}
inline float GetFloat(TEObject* object, const char* name) {
  uintptr_t word = 0;
  GetObjectProperty(object, name, &word);
  return FloatFromPropertyWord(word);
}

}  // namespace props
