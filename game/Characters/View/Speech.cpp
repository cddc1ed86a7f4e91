/*
 * Resets speech requests and fills their fixed-size text key; a null request is tolerated by both
 * functions.
 */
#include "game/Characters/View/Speech.h"

#include <cstring>

void InitSpeechRequest(TSpeechRequest* request) {
  if (request) *request = TSpeechRequest{};
}

bool StoreShortName(TSpeechRequest* request, const char* name) {
  if (!request) return false;
  request->line.key[0] = '\0';
  if (!name) return false;
  const size_t length = std::strlen(name);
  // A 39-character name still fits with its terminator.
  if (length == 0 || length >= sizeof request->line.key) return false;
  std::memcpy(request->line.key, name, length + 1);
  return true;
}
