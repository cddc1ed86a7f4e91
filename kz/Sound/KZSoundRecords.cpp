#include "kz/Sound/KZSoundRecords.h"

#include <cstring>
#include <limits>

TSESamplePlayInfo::TSESamplePlayInfo() {
  const float infinity = std::numeric_limits<float>::infinity();
  position[0] = position[1] = position[2] = infinity;
}

TSEStreamPlayInfo::TSEStreamPlayInfo() {
  const float one = 1.0f;
  std::memcpy(&words[5], &one, sizeof(one));
}

bool TSEStreamPlayInfo::SetName(const char* text) {
  std::memset(name, 0, sizeof(name));
  if (!text) return true;
  const size_t length = std::strlen(text);
  const size_t kept = length < kNameSize - 1 ? length : kNameSize - 1;
  std::memcpy(name, text, kept);
  return kept == length;
}
