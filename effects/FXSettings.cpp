#include "effects/FXSettings.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"

void TFXAbstractSettings::SerializeFields(TEStorageStream* stream) {
  TESettings::SerializeFields(stream);
  stream->SerializeVector3(position, 21);
  stream->SerializeVector3(velocity, 24);
  stream->SerializeVector3(acceleration, 25);
  stream->SerializeVector3(positionDelta, 26);
  stream->SerializeVector3(velocityDelta, 27);
  stream->SerializeVector3(accelerationDelta, 28);
  TEVector3* const angular[6] = {&angle,         &angleDelta,        &angleVelocity,
                                 &angleVelocityDelta, &angleAcceleration, &angleAccelerationDelta};
  for (int32_t i = 0; i < 6; ++i) stream->SerializeVector3(*angular[i], 42 + i);
  // Older files hold only the first components, as single floats; a newer
  // block read above stands where they are absent.
  const bool reading = stream->HasMode(kStorageModeRead);
  for (int32_t i = 0; i < 6; ++i)
    stream->SerializeFloatDefault(angular[i]->x, reading ? angular[i]->x : 0.0f, 36 + i);
  stream->SerializeFloatDefault(sizeXMin, 0.5f, 30);
  stream->SerializeFloatDefault(sizeXMax, 0.5f, 29);
  stream->SerializeFloatDefault(sizeYMin, sizeXMin, 20);
  stream->SerializeFloatDefault(sizeYMax, sizeXMax, 49);
  stream->SerializeEnumDefault(&sizeMode, 4, 0, 32);
  stream->SerializeFloatDefault(time, 1.0f, 23);
  stream->SerializeFloat(timeDelta, 35);
  stream->SerializeInt(moveMode, 31);
  stream->SerializeFloatDefault(minDetail, 0.1f, 34);
  stream->SerializeInt(maxParticles, 48);
}

void TFXAbstractSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TESettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Time (s)", "Duration of the particle life (-1 = infinite)", &time);
  answer.Float("Time (+-)", "Random delta for Time", &timeDelta);
}

bool TFXAbstractSettings::IsEndless(TEObjectList*) { return false; }

bool TFXAbstractSettings::HoldsEvent(const TEObject*) const { return false; }
