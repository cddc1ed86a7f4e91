#include "kz/KZTimer.h"

#include "base/EProperty.h"
#include "base/EStorageStream.h"

void TKZTimer::SerializeFields(TEStorageStream* stream) {
  TKZEntity::SerializeFields(stream);
  stream->SerializeByte(critical, 20);
  stream->SerializeByte(enabled, 21);
  stream->SerializeInt(intervalWholeSeconds, 22);
  stream->SerializeByteDefault(loops, 1, 24);
  // Absent means the whole-second interval: timers archived before the float
  // interval existed carry whole seconds only. Using it as the default on both
  // sides also keeps an interval of 0.0 (which a plain float field would omit)
  // from reading back as the whole seconds.
  stream->SerializeFloatDefault(intervalSeconds, static_cast<float>(intervalWholeSeconds), 25);
}

void TKZTimer::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZEntity::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Critical", "", &critical);
  answer.Bool("Enabled", "", &enabled);
  answer.Float("Interval(sec)", "", &intervalSeconds);
  answer.Bool("Loops", "", &loops);
}
