/*
 * Builds one effect resource and eight sound-event lists in code, stores them in a pack of their
 * own and then lists that pack in the map. Within the effect resource, particle records refer to
 * one another by id through events, while the beam and the trail are found by their index, so the
 * order of the Add calls is part of the result. The sound lists are likewise tied to their names
 * and ids by position. ParticleFrameTable stands apart and only returns bytes.
 */
#include "tools/SampleEffects.h"

#include <cstdio>
#include <string>
#include <vector>

#include "effects/FXResource.h"
#include "effects/FXSettings.h"
#include "effects/FXSoundResource.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZMap.h"
#include "tools/SampleCharacters.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample effects: %s\n", message.c_str());
  return 1;
}

// Appends a record, so the order of calls fixes each record's index. The returned pointer stays
// good after `made` goes because the list holds the record. Both image bounds get the same value,
// which leaves no choice of image.
TFXParticleSettings* AddParticle(TFXResource* resource, float time, int32_t image) {
  TERef made;
  resource->particles.CreateItem(made);
  auto* item = made.As<TFXParticleSettings>();
  item->time = time;
  item->imageMin = item->imageMax = image;
  resource->particles.Add(item);
  return item;
}

// Makes `from` throw out `emits`. The link is the emitted record's id, not a pointer, so that
// record has to exist before the event is made; NewEffects therefore adds its particle records
// first and joins them up afterwards.
TFXEventSettings* AddEvent(TFXParticleSettings* from, const TFXParticleSettings* emits, int32_t particles,
                           float delay) {
  TERef made;
  from->events.CreateItem(made);
  auto* event = made.As<TFXEventSettings>();
  event->effectId = emits->id;
  event->particles = particles;
  event->delay = delay;
  from->events.Add(event);
  return event;
}

// Fire (0): an endless emitter of rising, fading flames, each throwing a
// spark. Splash (1): thirty drops thrown up once. Dust (2): a puff of grey
// with a short warm light. Records 3 on are emitted only.
TERef NewEffects() {
  // The particle indices come out as fire 0, splash 1, dust 2, flame 3, spark 4, drop 5, puff 6
  // and glow 7. A record added among the first three would shift the effects that are meant to be
  // started from outside.
  TERef held;
  held.Adopt(new TFXResource);
  auto* fx = held.As<TFXResource>();
  TFXParticleSettings* fire = AddParticle(fx, -1.0f, -1);
  // A brazier's fire is looked at from close by: every flame drawn from 4 m.
  fire->nearCullDistance = 4.0f;
  TFXParticleSettings* splash = AddParticle(fx, 0.2f, -1);
  TFXParticleSettings* dust = AddParticle(fx, 0.2f, -1);
  // A hand's dust is looked at from close by too.
  dust->nearCullDistance = 4.0f;
  TFXParticleSettings* flame = AddParticle(fx, 0.8f, 0);
  flame->timeDelta = 0.2f;
  flame->positionDelta = {0.25f, 0.0f, 0.25f};
  flame->velocity = {0.0f, 1.6f, 0.0f};
  flame->velocityDelta = {0.2f, 0.4f, 0.2f};
  flame->sizeXMin = flame->sizeYMin = 0.45f;
  flame->sizeXMax = flame->sizeYMax = 0.1f;
  flame->sizeMode = 5;
  // With red in the lowest byte, 0x40c0ff is red 255, green 192, blue 64, a yellowish orange, and
  // 0x0030ff is red 255, green 48, blue 0, a deep red.
  flame->colorMin = 0x40c0ff;  // colours are red lowest
  flame->colorMax = 0x0030ff;
  flame->colorMode = 5;
  flame->fadeMode = 14;
  flame->fadeMin = 0.0f;
  flame->fadeTime = 0.4f;
  flame->blendMode = 1;
  TFXParticleSettings* spark = AddParticle(fx, 0.6f, 0);
  spark->velocity = {0.0f, 2.5f, 0.0f};
  spark->velocityDelta = {1.0f, 0.8f, 1.0f};
  spark->acceleration = {0.0f, -3.0f, 0.0f};
  spark->sizeXMin = spark->sizeXMax = spark->sizeYMin = spark->sizeYMax = 0.05f;
  spark->colorMin = spark->colorMax = 0x80e0ff;
  spark->blendMode = 1;
  TFXParticleSettings* drop = AddParticle(fx, 0.9f, 0);
  drop->velocity = {0.0f, 3.0f, 0.0f};
  drop->velocityDelta = {1.5f, 1.0f, 1.5f};
  drop->acceleration = {0.0f, -9.8f, 0.0f};
  drop->sizeXMin = drop->sizeXMax = drop->sizeYMin = drop->sizeYMax = 0.08f;
  // Red 128, green 160, blue 255: a pale blue, although the digits read like orange.
  drop->colorMin = drop->colorMax = 0xffa080;
  drop->fadeMode = 14;
  drop->fadeMin = 0.0f;
  drop->fadeTime = 0.3f;
  TFXParticleSettings* puff = AddParticle(fx, 1.2f, 0);
  puff->velocityDelta = {1.0f, 0.3f, 1.0f};
  puff->sizeXMin = puff->sizeYMin = 0.3f;
  puff->sizeXMax = puff->sizeYMax = 1.2f;
  puff->sizeMode = 5;
  puff->colorMin = puff->colorMax = 0x708090;
  puff->fadeMode = 14;
  puff->fadeMin = 0.0f;
  puff->fadeTime = 0.8f;
  TFXParticleSettings* glow = AddParticle(fx, 0.5f, 0);
  glow->imageMode = TFXParticleSettings::kImageLight;
  glow->sizeXMin = glow->sizeXMax = glow->sizeYMin = glow->sizeYMax = 4.0f;
  glow->colorMin = glow->colorMax = 0x40a0ff;
  AddEvent(fire, flame, 2, 0.06f)->time = -1.0f;  // as endless as the fire
  // The delay of 10 is far longer than the time of the records that carry these events (0.8 for
  // the flame, 0.2 for splash and dust), so it leaves no room for a second burst. The fire's 0.06
  // is what makes its flames a stream.
  AddEvent(flame, spark, 1, 10.0f)->start = 0.3f;
  AddEvent(splash, drop, 30, 10.0f);
  AddEvent(dust, puff, 12, 10.0f);
  AddEvent(dust, glow, 1, 10.0f);
  // The beam (8): a lightning of three crackling blue-white beams that never
  // rests. The sword trail (9): a white blade fading to clear along its
  // length. The lower indices of both lists hold particle records, which
  // neither the lightning nor the trail takes.
  for (int32_t i = 0; i < kBeamIndex; ++i) {
    // One spacer serves both lists at the same index. After the loop each has kBeamIndex entries,
    // so the lightning added next lands exactly at kBeamIndex.
    TERef spacer;
    fx->particles.CreateItem(spacer);
    fx->lightnings.Add(spacer.Get());
    fx->trails.Add(spacer.Get());
  }
  TERef made;
  fx->lightnings.CreateItem(made);
  auto* lightning = made.As<TFXLightningSettings>();
  lightning->beams = 3;
  lightning->segments = 24;
  lightning->beamWidth = 0.25f;
  lightning->minIdleTime = lightning->maxIdleTime = 0.0f;
  lightning->minLife = 0.05f;
  lightning->maxLife = 0.1f;
  lightning->startSettings.minSegmentOffset = lightning->endSettings.minSegmentOffset = 0.02f;
  lightning->startSettings.maxSegmentOffset = lightning->endSettings.maxSegmentOffset = 0.25f;
  lightning->startSettings.minBigOffset = lightning->endSettings.minBigOffset = 0.1f;
  lightning->startSettings.maxBigOffset = lightning->endSettings.maxBigOffset = 0.4f;
  lightning->startSettings.color = lightning->endSettings.color = 0xffffc080u;  // colours are red lowest
  fx->lightnings.Add(lightning);
  // This extra spacer fills the beam's own index in the trail list, which puts the trail one place
  // after the beam and keeps either index from naming both.
  TERef spacer;
  fx->particles.CreateItem(spacer);
  fx->trails.Add(spacer.Get());
  // `made` still refers to the lightning, so it is emptied before the trail is created into it.
  // The lightning lives on in its list.
  made.Adopt(nullptr);
  fx->trails.CreateItem(made);
  auto* trail = made.As<TFXSwordTrailSettings>();
  // The top byte is the opacity: the start goes from 0xff at the top to 0x60 at the bottom, and
  // the end is 0 at both, which is what makes the blade fade out. The end's other bytes (red 192,
  // green 224, blue 255) tint it slightly blue on the way.
  trail->startSettings.top = 0xffffffffu;
  trail->startSettings.bottom = 0x60ffffffu;
  trail->endSettings.top = trail->endSettings.bottom = 0x00ffe0c0u;
  fx->trails.Add(trail);
  return held;
}

// A sound-event list (the engine's sound-effect settings, which sound links
// take): one entry per sample, each varied a little.
TERef NewSoundEvents(const std::vector<const char*>& samples, int32_t frequency) {
  TERef held;
  held.Adopt(new TKZSFXSettings);
  auto* sound = held.As<TSFXResource>();
  for (const char* name : samples) {
    TERef made;
    sound->events.CreateItem(made);
    auto* event = made.As<TFXEventSettings>();
    event->sample.SetTargetByName((std::string("[SOUNDS]") + name).c_str());
    event->volumeDelta = 0.1f;
    event->frequency = frequency;
    // A twentieth of the frequency, in whole numbers: 22050 gives 1102. A frequency of -1 gets no
    // variation, as there is no real value to vary.
    event->frequencyDelta = frequency > 0 ? frequency / 20 : 0;
    sound->events.Add(event);
  }
  sound->events.maxSimultaneous = 4;
  return held;
}

// Gives the resource its "[library]NAME" name and puts it in the library. An empty reference fails
// here, so the makers need no check of their own. An `id` of 0 means that any id will do.
int AddResource(TKZResourcePackLibrary* library, TERef made, const char* name, int32_t id = 0) {
  auto* resource = made.As<TEResource>();
  if (!resource) return Fail(std::string("cannot make ") + name);
  resource->SetName(
      ("[" + std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], kEffectPackNumber)) + "]" + name).c_str());
  if (Failed(library->AddResource(resource, name))) return Fail(std::string("cannot add ") + name);
  // Others refer to the sound lists by id, so a list that comes out with another id stops the
  // writing instead of leaving links to the wrong sound.
  if (id != 0 && resource->GetId() != id) return Fail(std::string("unexpected id of ") + name);
  return 0;
}

}  // namespace

// The result is 1029 bytes: a 5-byte head with the count 64 stored low byte first, then 64
// rectangles of four floats. Row 0, column 1 gives 0.125, 0, 0.25, 0.125, that is left, top,
// right, bottom.
std::vector<uint8_t> ParticleFrameTable() {
  constexpr int32_t kCells = 8;
  std::vector<uint8_t> bytes = {'C', 'P', 'T', kCells * kCells, 0};
  for (int32_t row = 0; row < kCells; ++row)
    for (int32_t column = 0; column < kCells; ++column) {
      const float rect[4] = {static_cast<float>(column) / kCells, static_cast<float>(row) / kCells,
                             static_cast<float>(column + 1) / kCells, static_cast<float>(row + 1) / kCells};
      // The floats go in as they lie in memory, so the table has the byte order of the machine
      // that writes it.
      const auto* at = reinterpret_cast<const uint8_t*>(rect);
      bytes.insert(bytes.end(), at, at + sizeof(rect));
    }
  return bytes;
}

// The pack is saved before the map is read, so a failure while making it leaves the map file as it
// was.
int WriteSampleEffects(const char* mapPath) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kEffectPackNumber);
  pack.SetPackName("SampleEffects");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kEffectPackPath).c_str());
  TKZResourcePackLibrary* library = pack.GetBuiltInLibrary(kBuiltInLibraryNumbers[0]);
  if (!library) return Fail("no library");
  if (int result = AddResource(library, NewEffects(), kEffectsName)) return result;
  // Position i picks both the name kSoundEventNames[i] and the id SoundEventListId(i), so a new
  // list belongs at the end, together with its name. Only list 1, the thunder, gets a set
  // frequency; the others pass -1.
  const std::vector<std::vector<const char*>> lists = {
      {"FootstepGrass", "FootstepStone", "FootstepWood"}, {"Thunder", "ThunderFar"}, {"Impact", "Impact"}, {"Hit"},
      {"BurningLoop"}, {"FootstepGrass"}, {"FootstepStone"}, {"FootstepWater"}};
  for (size_t i = 0; i < lists.size(); ++i)
    if (int result = AddResource(library, NewSoundEvents(lists[i], i == 1 ? 22050 : -1), kSoundEventNames[i],
                                 SoundEventListId(static_cast<int32_t>(i))))
      return result;
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kEffectPackPath);
  TERef held;
  if (!ReadMapWithBase(mapPath, held)) return Fail(std::string("cannot read the map ") + mapPath);
  auto* map = held.As<TKZMap>();
  if (!SaveMapWithPack(map, mapPath, kEffectPackNumber, "SampleEffects", kEffectPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace sample
