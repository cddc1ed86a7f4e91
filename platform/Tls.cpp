#include "platform/Tls.h"

#include <pthread.h>

namespace plat {

int TlsAlloc() {
  pthread_key_t key;
  if (pthread_key_create(&key, nullptr) != 0) return -1;
  return static_cast<int>(key);
}

bool TlsFree(int index) {
  if (index < 0) return false;
  return pthread_key_delete(static_cast<pthread_key_t>(index)) == 0;
}

void* TlsGetValue(int index) {
  if (index < 0) return nullptr;
  return pthread_getspecific(static_cast<pthread_key_t>(index));
}

bool TlsSetValue(int index, void* value) {
  if (index < 0) return false;
  return pthread_setspecific(static_cast<pthread_key_t>(index), value) == 0;
}

}  // namespace plat
