/*
 * Archives five reverb values, offers them as editable properties and turns sums into averages.
 * The property setter and SetFromSums end in the same clamp, so both keep time, delay and damping
 * within the same limits, while values read by SerializeFields go into the fields without passing
 * through it.
 */
#include "kz/World/KZReverb.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"

namespace {
// Not a number stores the lower bound.
float KZReverbClamp(float v, float lo, float hi) { return v >= lo ? (v > hi ? hi : v) : lo; }
}  // namespace

void TKZReverbSettings::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloat(time, 30);
  stream->SerializeFloat(delay, 31);
  stream->SerializeFloat(damping, 32);
  stream->SerializeFloat(rangeStart, 33);
  stream->SerializeFloat(rangeEnd, 34);
}

void TKZReverbSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  const struct {
    const char* name;
    float* field;
    float lo, hi;
  } fields[] = {
      {"Reverb Time (0.0-8.0 Sec)", &time, 0.0f, 8.0f},
      {"Reverb Delay (0.0-0.25 Sec)", &delay, 0.0f, 0.25f},
      {"Reverb Damping (0.0-1.0 Sec)", &damping, 0.0f, 1.0f},
      {"Range Start (>= 0.0m)", &rangeStart, 0.0f, 3.0e38f},
      {"Range End (>= 0.0m)", &rangeEnd, 0.0f, 3.0e38f},
  };
  for (const auto& f : fields) {
    if (!answer.Declare(f.name, "", kPropertyTypeFloat)) continue;
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(*f.field));
    else
      *f.field = KZReverbClamp(FloatFromPropertyWord(answer.Word()), f.lo, f.hi);
    answer.Answered();
  }
}

// A total of 0 gives the factor 1 instead of a division by zero. With a total of 2, a summedTime
// of 6 becomes 3, while a summedDelay of 1 becomes 0.5 and is stored as 0.25, the upper limit.
void TKZReverbSettings::SetFromSums(float total, float summedTime, float summedDelay, float summedDamping) {
  const float factor = total == 0.0f ? 1.0f : 1.0f / total;
  time = KZReverbClamp(summedTime * factor, 0.0f, 8.0f);
  delay = KZReverbClamp(summedDelay * factor, 0.0f, 0.25f);
  damping = KZReverbClamp(summedDamping * factor, 0.0f, 1.0f);
}

void RegisterReverbClasses() {
  RegisterObjectClass<TKZReverbSettings>();
  RegisterObjectClass<TKZReverbData>();
  RegisterObjectClass<TKZReverbDataList>();
}
