/*
 * Moves effect settings between their objects and two outside forms: the numbered fields of a
 * storage stream and the named properties of a request. Each SerializeFields runs its base's
 * version first, then passes its own fields under fixed numbers, one body serving both reading and
 * writing. Each AccessProperty does the same with names, offering its fields to one
 * TEPropertyAnswer that decides which of them the request concerns. The helpers in between split a
 * colour word into colour and alpha and keep Min and Max pairs in order, on the property path
 * alone.
 */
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
  // The position in this table is part of the file format: entry i is stored whole as field 42 + i
  // and its x alone as field 36 + i, so angleVelocity (i = 2) is 44 and 38. Reordering the entries
  // would swap values in existing files.
  TEVector3* const angular[6] = {&angle,         &angleDelta,        &angleVelocity,
                                 &angleVelocityDelta, &angleAcceleration, &angleAccelerationDelta};
  for (int32_t i = 0; i < 6; ++i) stream->SerializeVector3(*angular[i], 42 + i);
  // Older files hold only the first components, as single floats; a newer
  // block read above stands where they are absent.
  const bool reading = stream->HasMode(kStorageModeRead);
  // On reading, the default is the x loaded a moment ago, so this loop has to follow the one
  // above. With field 44 holding (1, 2, 3) and no field 38, x stays 1; a field 38 holding 5 gives
  // (5, 2, 3).
  for (int32_t i = 0; i < 6; ++i)
    stream->SerializeFloatDefault(angular[i]->x, reading ? angular[i]->x : 0.0f, 36 + i);
  stream->SerializeFloatDefault(sizeXMin, 0.5f, 30);
  stream->SerializeFloatDefault(sizeXMax, 0.5f, 29);
  // The Y sizes default to the X sizes, so the X pair must be read first. A file with SizeX 2 to 3
  // and neither field 20 nor 49 loads as SizeY 2 to 3, not as the 0.5 of a new object.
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

// Constant here: neither time nor the list is looked at, so a kind of record that can emit for
// ever has to override this.
bool TFXAbstractSettings::IsEndless(TEObjectList*) { return false; }

bool TFXAbstractSettings::HoldsEvent(const TEObject*) const { return false; }

// --- Lightning ---------------------------------------------------------------------

namespace {

// A colour's low 24 bits or its top byte, read and written alone.
void ColourBits(TEPropertyAnswer& answer, const char* name, const char* description, uint32_t* word) {
  // When Declare turns the request down, the word stays untouched and nothing is reported as
  // answered.
  if (!answer.Declare(name, description, kPropertyTypeColor)) return;
  // A set replaces the low 24 bits and keeps the alpha: 0x80112233 set to 0x445566 becomes
  // 0x80445566. A get hides the alpha byte.
  if (answer.IsGet())
    answer.SetWord(*word & 0xffffffu);
  else
    *word = (*word & 0xff000000u) | (static_cast<uint32_t>(answer.Word()) & 0xffffffu);
  answer.Answered();
}

void AlphaBits(TEPropertyAnswer& answer, const char* name, const char* description, uint32_t* word) {
  if (!answer.Declare(name, description, kPropertyTypeInt)) return;
  // The alpha travels as a plain integer from 0 to 255. A set keeps only its low eight bits, so it
  // wraps instead of clamping: 128 on 0x00112233 gives 0x80112233, 300 stores 44 and -1 stores
  // 255.
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromInt(static_cast<int32_t>(*word >> 24)));
  else
    *word = (*word & 0xffffffu) | (static_cast<uint32_t>(IntFromPropertyWord(answer.Word()) & 0xff) << 24);
  answer.Answered();
}

// A Min and Max pair stays ordered: a Min set above its Max stores the Max,
// a Max set below its Min stores the Min.
void OrderedPair(TEPropertyAnswer& answer, const char* minName, const char* minText, float* minimum,
                 const char* maxName, const char* maxText, float* maximum) {
  answer.Float(minName, minText, minimum);
  // Float has already stored the new value, so the check corrects it afterwards. With 0.05 and 0.2
  // held, a Min of 0.5 ends as 0.2 and a Max of 0.01 ends as 0.05. To move both past the old Max,
  // set Max first. Values read from a stream do not come through here and keep whatever order they
  // have.
  if (answer.IsSetOf(minName) && *minimum > *maximum) *minimum = *maximum;
  answer.Float(maxName, maxText, maximum);
  if (answer.IsSetOf(maxName) && *maximum < *minimum) *maximum = *minimum;
}

}  // namespace

// The object is embedded in a lightning under field 68 or 69, so its numbers 51 to 61 are its own
// although the lightning uses the same ones for other values.
void TFXLightningSegmentSettings::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // Entry i is field 51 + i, from 51 for minSegmentOffset to 60 for maxIntensity; the order must
  // stay as it is for stored files to load.
  float* const values[10] = {&minSegmentOffset,  &maxSegmentOffset,  &minBigOffset,     &maxBigOffset,
                             &bigOffsetRatio,    &minForceBigOffset, &maxForceBigOffset, &changeRandomness,
                             &minIntensity,      &maxIntensity};
  for (int32_t i = 0; i < 10; ++i) stream->SerializeFloat(*values[i], 51 + i);
  stream->SerializeUInt(color, 61);
}

void TFXLightningSegmentSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("MinSegmentOffset", "", &minSegmentOffset);
  answer.Float("MaxSegmentOffset", "", &maxSegmentOffset);
  answer.Float("MinBigOffset", "", &minBigOffset);
  answer.Float("MaxBigOffset", "", &maxBigOffset);
  answer.Float("BigOffsetRatio", "", &bigOffsetRatio);
  answer.Float("MinForceBigOffset", "", &minForceBigOffset);
  answer.Float("MaxForceBigOffset", "", &maxForceBigOffset);
  answer.Float("ChangeRandomness", "", &changeRandomness);
  answer.Float("MinIntensity", "", &minIntensity);
  answer.Float("MaxIntensity", "", &maxIntensity);
  // Color and Alpha are two views of one word. Each set leaves the other's bits alone, so they can
  // be set in either order.
  ColourBits(answer, "Color", "RGB Value of the color", &color);
  AlphaBits(answer, "Alpha", "Alpha channel of the color [0..255]", &color);
}

void TFXLightningSettings::SerializeFields(TEStorageStream* stream) {
  TFXAbstractSettings::SerializeFields(stream);
  stream->SerializeInt(beams, 51);
  stream->SerializeInt(segments, 52);
  // Entry i is field 53 + i, which puts the two unnamed floats at 60 and 61 and widening at 67.
  // The unnamed pair has no property, but must stay in the table to survive loading and saving and
  // to keep the later numbers in place.
  float* const values[15] = {&segmentSizeRandomness, &minLife,     &maxLife,           &minIdleTime,
                             &maxIdleTime,           &minGrowTime, &maxGrowTime,       &unnamed[0],
                             &unnamed[1],            &minStartingOffset, &maxStartingOffset, &minFail,
                             &maxFail,               &directionMemory,   &widening};
  for (int32_t i = 0; i < 15; ++i) stream->SerializeFloat(*values[i], 53 + i);
  stream->SerializeEmbedded(&startSettings, this, 68);
  stream->SerializeEmbedded(&endSettings, this, 69);
  stream->SerializeIntDefault(textureIndex, 0, 70);
  // The default for an absent field differs from the member's initial value: a lightning read
  // without field 71 tiles at 0.2, a newly constructed one at 0.25.
  stream->SerializeFloatDefault(textureTiling, 0.2f, 71);
  stream->SerializeFloatDefault(beamWidth, 0.35f, 72);
  // A stored width of 0 counts as absent. The replacement happens on reading alone, so writing
  // never alters the object.
  if (stream->HasMode(kStorageModeRead) && beamWidth == 0.0f) beamWidth = 0.35f;
}

void TFXLightningSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TFXAbstractSettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Int("Beams", "Number of beams", &beams);
  answer.Int("TextureIndex", "Number of segments per beam", &textureIndex);
  answer.Float("TextureTiling", "Number of texture segments per beam segment", &textureTiling);
  answer.Float("BeamWidth", "Width of the beam in units", &beamWidth);
  answer.Int("Segments", "Number of segments per beam", &segments);
  answer.Float("SegmentSizeRandomness",
               "How random the segment sizes are (0.0 = always the same length, 0.5 = ranging from 0.5 to 1.5 "
               "times the default length)",
               &segmentSizeRandomness);
  OrderedPair(answer, "MinLife", "Minimum lifetime (sec)", &minLife, "MaxLife", "Maximum lifetime (sec)", &maxLife);
  OrderedPair(answer, "MinIdleTime", "Minimum idle (invisible) time (sec)", &minIdleTime, "MaxIdleTime",
              "Maximum idle (invisible) time (sec)", &maxIdleTime);
  OrderedPair(answer, "MinGrowTime", "Minimum growing time (sec)", &minGrowTime, "MaxGrowTime",
              "Maximum growing time (sec)", &maxGrowTime);
  OrderedPair(answer, "MinStartingOffset", "Minimum segment end offset at the start of the beam",
              &minStartingOffset, "MaxStartingOffset",
              "Maximum segment end offset at the start of the beam (make 0.0 to always shoot straight toward "
              "the beam's target)",
              &maxStartingOffset);
  OrderedPair(answer, "MinFail", "Minimum distance between the last lightning point and the beam's target",
              &minFail, "MaxFail", "Maximum distance between the last lightning point and the beam's target",
              &maxFail);
  answer.Float("DirectionMemory", "How much each beam segment uses the previous segment's direction",
               &directionMemory);
  // Clamps after the store, and on a property set only: 1.4 becomes 1 and -0.2 becomes 0, while a
  // value loaded from a stream is kept as it is.
  if (answer.IsSetOf("DirectionMemory"))
    directionMemory = directionMemory < 0.0f ? 0.0f : (directionMemory > 1.0f ? 1.0f : directionMemory);
  answer.Float("Widening", "Widen the beam over time to make it less static but not more chaotic", &widening);
  answer.Object("StartSettings", nullptr, &startSettings);
  answer.Object("EndSettings", nullptr, &endSettings);
}

// Limits the result and leaves segments itself alone, so saving writes back the number that was
// loaded: 1000 gives 256, 64 gives 64, and 0 or -3 gives 0.
int32_t TFXLightningSettings::DrawnSegments() const {
  if (segments < 1) return 0;
  return segments > kMaxSegments ? kMaxSegments : segments;
}

// --- Sword trails ------------------------------------------------------------------

void TFXSwordTrailSegmentSettings::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The default replaces what the constructor set. A block read without these fields turns opaque
  // white even in a trail's endSettings, which starts out as 0x00ffffff.
  stream->SerializeUIntDefault(top, 0xffffffffu, 51);
  stream->SerializeUIntDefault(bottom, 0xffffffffu, 52);
}

void TFXSwordTrailSegmentSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // Four properties share two words, a colour and an alpha for each, and every set keeps the other
  // part of its word.
  ColourBits(answer, "Top Color", "RGB Color of the far end of the trail", &top);
  ColourBits(answer, "Bottom Color", "RGB Color of the near end of the trail", &bottom);
  AlphaBits(answer, "Top Alpha", "Alpha channel (0..255)of the far end of the trail", &top);
  AlphaBits(answer, "Bottom Alpha", "Alpha channel (0..255) of the near end of the trail", &bottom);
}

void TFXSwordTrailSettings::SerializeFields(TEStorageStream* stream) {
  TFXAbstractSettings::SerializeFields(stream);
  // The base's field numbers end at 49, so 68 and 69 cannot collide with them.
  stream->SerializeEmbedded(&startSettings, this, 68);
  stream->SerializeEmbedded(&endSettings, this, 69);
}

void TFXSwordTrailSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TFXAbstractSettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("StartSettings", nullptr, &startSettings);
  answer.Object("EndSettings", nullptr, &endSettings);
}
