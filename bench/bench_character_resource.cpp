// Reading 200 character resources from their stored forms, against walking
// the same bytes alone (each chunk's directory decoded and every byte of its
// data summed): the reading's cost over touching the data.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "base/Object/EObjectList.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "kz/Entity/KZEntity.h"

namespace {

constexpr int kResources = 200;

std::vector<std::vector<uint8_t>> Forms() {
  static const bool registered = (RegisterEntityClasses(), RegisterCharacterClasses(), true);
  (void)registered;
  std::vector<std::vector<uint8_t>> forms;
  for (int i = 0; i < kResources; ++i) {
    TCharacterR resource;
    resource.walkSpeed = 1.0f + static_cast<float>(i % 7);
    resource.mana = static_cast<float>(i);
    resource.reactionSpeed = static_cast<uint8_t>(i % 11);
    resource.faceFXFile = "Face.fxa";
    resource.bossProperties.extraCameraColliders.colliders[i % 20].bone.SetBoneName("Bone");
    TEMemoryStream target;
    {
      TEWriteStorageStream writer(&target);
      resource.Serialize(&writer);
    }
    forms.emplace_back(target.GetBuffer(), target.GetBuffer() + target.GetSize());
  }
  return forms;
}

void BM_ReadCharacterResources(benchmark::State& state) {
  const std::vector<std::vector<uint8_t>> forms = Forms();
  for (auto _ : state) {
    for (const std::vector<uint8_t>& form : forms) {
      TCharacterR resource;
      TEDataReadStream source(form.data(), static_cast<int32_t>(form.size()));
      TEReadStorageStream reader(&source);
      resource.Serialize(&reader);
      benchmark::DoNotOptimize(resource.walkSpeed);
    }
  }
  state.SetItemsProcessed(state.iterations() * kResources);
}
BENCHMARK(BM_ReadCharacterResources)->Unit(benchmark::kMicrosecond);

// Reference: the top directory of each form decoded and its data summed.
void BM_WalkCharacterResourceBytes(benchmark::State& state) {
  const std::vector<std::vector<uint8_t>> forms = Forms();
  for (auto _ : state) {
    uint64_t sum = 0;
    for (const std::vector<uint8_t>& form : forms) {
      size_t at = 1;
      uint32_t entries = form[0] & 0x7f;
      uint32_t wide = 0;
      if (form[0] & 0x80) {
        wide = static_cast<uint32_t>(form[1]) | static_cast<uint32_t>(form[2]) << 8 |
               static_cast<uint32_t>(form[3]) << 16 | static_cast<uint32_t>(form[4]) << 24;
        at = 5;
      }
      for (uint32_t i = 0; i < entries; ++i, at += 2) sum += form[at] + form[at + 1];
      at += static_cast<size_t>(wide) * 8;
      for (; at < form.size(); ++at) sum += form[at];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kResources);
}
BENCHMARK(BM_WalkCharacterResourceBytes)->Unit(benchmark::kMicrosecond);

// Floors of the reading, second figures beside the reference above: the
// resources' construction and destruction alone, and the reading alone into
// resources constructed just before (so that the reading finds them in the
// cache as the whole reading does) and destroyed after, timed around each
// reading by the steady clock.
void BM_ConstructCharacterResources(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kResources; ++i) {
      TCharacterR resource;
      benchmark::DoNotOptimize(resource.walkSpeed);
    }
  }
  state.SetItemsProcessed(state.iterations() * kResources);
}
BENCHMARK(BM_ConstructCharacterResources)->Unit(benchmark::kMicrosecond);

void BM_ReadIntoConstructedCharacterResources(benchmark::State& state) {
  const std::vector<std::vector<uint8_t>> forms = Forms();
  for (auto _ : state) {
    std::chrono::steady_clock::duration spent{};
    for (const std::vector<uint8_t>& form : forms) {
      TCharacterR resource;
      benchmark::ClobberMemory();
      const auto start = std::chrono::steady_clock::now();
      TEDataReadStream source(form.data(), static_cast<int32_t>(form.size()));
      TEReadStorageStream reader(&source);
      resource.Serialize(&reader);
      benchmark::DoNotOptimize(resource.walkSpeed);
      spent += std::chrono::steady_clock::now() - start;
    }
    state.SetIterationTime(std::chrono::duration<double>(spent).count());
  }
  state.SetItemsProcessed(state.iterations() * kResources);
}
BENCHMARK(BM_ReadIntoConstructedCharacterResources)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A reading stream that finds nothing: every value takes the value an
// absent id gives, every embedded chunk (and the resource's data chunk) is
// entered, no object is created. Reading a resource through it runs every
// field routine and every embedded object's once, with no directory, lookup
// or byte behind them: the cost of the field calls themselves.
class TEmptyReadStream final : public TEStorageStream {
 public:
  TEmptyReadStream() { mode_ = kStorageModeRead; }
  HRESULT BeginChunk(TEObject*, int32_t) override { return 0; }
  HRESULT EndChunk(int32_t) override { return 0; }
  void SerializeObjectList(TEObjectList*, TEObject*, int32_t) override {}
  void SerializeObject(TERef& field, TEObject*, int32_t) override { field.ReleaseRef(); }
  void SerializeObjectListOfKind(TEObjectList*, uint32_t, TEObject*, int32_t) override {}
  void SerializeObjectOfKind(TERef& field, uint32_t, TEObject*, int32_t) override { field.ReleaseRef(); }
  void SerializeEmbedded(TEObject* object, TEObject* newContext, int32_t) override {
    if (!object) return;
    TEObject* saved = context;
    context = newContext;
    object->Serialize(this);
    context = saved;
  }
  void SerializeEmbeddedList(TEObjectList* list, TEObject* newContext, int32_t) override {
    if (!list) return;
    for (int32_t i = 0; i < list->GetCount(); ++i) SerializeEmbedded(list->GetItem(i), newContext, i);
  }
  void SerializeEnum(void* field, int32_t width, int32_t id) override { SerializeEnumDefault(field, width, 0, id); }
  void SerializeEnumDefault(void* field, int32_t width, uint32_t value, int32_t) override {
    if (width == 1) *static_cast<uint8_t*>(field) = static_cast<uint8_t>(value);
    if (width == 2) *static_cast<uint16_t*>(field) = static_cast<uint16_t>(value);
    if (width == 4) *static_cast<uint32_t*>(field) = value;
  }
  void SerializeByte(uint8_t& field, int32_t) override { field = 0; }
  void SerializeByteDefault(uint8_t& field, uint8_t value, int32_t) override { field = value; }
  void Serialize8Bytes(uint64_t& field, int32_t) override { field = 0; }
  void Serialize8BytesDefault(uint64_t& field, uint32_t low, uint32_t high, int32_t) override {
    field = (static_cast<uint64_t>(high) << 32) | low;
  }
  void SerializeInt(int32_t& field, int32_t) override { field = 0; }
  void SerializeIntDefault(int32_t& field, int32_t value, int32_t) override { field = value; }
  void SerializeUInt(uint32_t& field, int32_t) override { field = 0; }
  void SerializeUIntDefault(uint32_t& field, uint32_t value, int32_t) override { field = value; }
  void SerializeFloat(float& field, int32_t) override { field = 0.0f; }
  void SerializeVector3(TEVector3& field, int32_t) override { field = {}; }
  void SerializeVector3Default(TEVector3& field, const TEVector3* value, int32_t) override {
    field = value ? *value : TEVector3{};
  }
  void SerializeVector2(TEVector2& field, int32_t) override { field = {}; }
  void SerializeVector2Default(TEVector2& field, const TEVector2* value, int32_t) override {
    field = value ? *value : TEVector2{};
  }
  void SerializeQuat(TEQuaternion& field, int32_t) override { field = {0.0f, 0.0f, 0.0f, 1.0f}; }
  void SerializeFloatDefault(float& field, float value, int32_t) override { field = value; }
  void SerializeBool(bool& field, int32_t) override { field = false; }
  void SerializeChar(char& field, int32_t) override { field = 0; }
  void SerializeBoolDefault(bool& field, bool value, int32_t) override { field = value; }
  void SerializeBytes(void*, int32_t, int32_t, const char*) override {}
  HRESULT SerializeBlock(TEStream*, int32_t) override { return -1; }
  void SerializeString(TEString& field, int32_t) override { field.Clear(); }
  void SerializeStringList(TEStrings& field, int32_t) override { field.SetCount(0); }
  bool HasValue(int32_t) override { return false; }
};

// Construction, every field routine through the stream above, destruction.
void BM_VisitCharacterResourceFields(benchmark::State& state) {
  Forms();  // the classes registered as for the reading
  for (auto _ : state) {
    for (int i = 0; i < kResources; ++i) {
      TCharacterR resource;
      TEmptyReadStream stream;
      resource.Serialize(&stream);
      benchmark::DoNotOptimize(resource.walkSpeed);
    }
  }
  state.SetItemsProcessed(state.iterations() * kResources);
}
BENCHMARK(BM_VisitCharacterResourceFields)->Unit(benchmark::kMicrosecond);

}  // namespace
