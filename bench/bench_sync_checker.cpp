// Closing one tick of the out-of-sync check with 1,000 reporting entities and
// two clients of 8 commands each, against zlib's crc32 over the same bytes
// (the records once and the simulation data's bytes twice, as the close
// checksums them).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kz/Core/KZClient.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Network/KZNetSyncChecker.h"

namespace {

// Both benchmarks build the same fixture, one recorded tick plus a list of entity records. The
// first hands the simulation data to the checker once, registers the records with the timer
// paused, and times the close alone. The second runs the data through a collecting stream before
// its loop, copies the records into a byte vector, and times three zlib passes over those two
// buffers. A field added to one side has to be added to the other, or the byte counts stop being
// comparable.
constexpr int32_t kSyncCheckerEntities = 1000;

// Collects the bytes a checksum stream would feed.
class ByteCollector : public TKZNetStorageStream {
 public:
  ByteCollector() : TKZNetStorageStream(kStorageModeWrite) {}
  void SerializeByte(uint8_t& f, int32_t) override { Add(&f, 1); }
  void Serialize8Bytes(uint64_t& f, int32_t) override { Add(&f, 8); }
  void SerializeInt(int32_t& f, int32_t) override { Add(&f, 4); }
  void SerializeUInt(uint32_t& f, int32_t) override { Add(&f, 4); }
  void SerializeFloat(float& f, int32_t) override { Add(&f, 4); }
  // Writes one byte, 0 or 1, whatever a bool looks like in memory.
  void SerializeBool(bool& f, int32_t) override {
    const uint8_t b = f ? 1 : 0;
    Add(&b, 1);
  }
  void SerializeChar(char& f, int32_t) override { Add(&f, 1); }
  // A null pointer or a length of zero or less adds nothing; a negative length cast to size_t
  // would become a huge one.
  void SerializeBytes(void* d, int32_t n, int32_t, const char*) override {
    if (d && n > 0) Add(d, static_cast<size_t>(n));
  }
  // Adds the characters alone, with no length and no terminator.
  void SerializeString(TEString& f, int32_t) override { Add(f.CStr(), std::strlen(f.CStr())); }
  std::vector<uint8_t> bytes;

 private:
  void Add(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
};

struct SyncCheckerFixture {
  TERef data;
  std::vector<TKZNetSyncChecker::Record> records;
  // Each new object goes straight into a TERef, and the raw pointer is used just to fill it. The
  // client and command references end with their loop pass, so the lists must keep the objects
  // alive.
  SyncCheckerFixture() {
    auto* d = new TKZSimulationData;
    data.Adopt(d);
    d->tickNumber = 100;
    d->randomSeed = 12345;
    for (int32_t c = 0; c < 2; ++c) {
      TERef client;
      auto* cd = new TKZClientSimulationData;
      client.Adopt(cd);
      cd->clientId = c;
      cd->focus = TEVector3{1.0f, 2.0f, 3.0f};
      for (int32_t k = 0; k < 8; ++k) {
        TERef command;
        auto* e = new TKZClientEntityEventCommand;
        command.Adopt(e);
        e->entityId = k;
        e->eventNumber = c;
        cd->commands.Add(e);
      }
      d->clientData.Add(cd);
    }
    records.resize(kSyncCheckerEntities);
    for (int32_t i = 0; i < kSyncCheckerEntities; ++i) {
      records[i].entityId = i;
      // Gives each record its own values: record 2 holds 14 to 20, and the last one ends at 6999,
      // all exact as floats.
      for (int32_t w = 0; w < 7; ++w) records[i].transform[w] = static_cast<float>(i * 7 + w);
      records[i].classId = 0x4000100;
    }
  }
};

void BM_SyncCheckerCloseTick(benchmark::State& state) {
  SyncCheckerFixture fixture;
  TKZNetSyncChecker checker;
  checker.RecordTick(fixture.data.As<TKZSimulationData>());
  int32_t tick = 0;
  for (auto _ : state) {
    // Registering 1,000 records is setup for the close, so it stays out of the measured time.
    state.PauseTiming();
    for (const auto& r : fixture.records) checker.RegisterState(r);
    state.ResumeTiming();
    checker.CloseTick(tick++);
  }
  benchmark::DoNotOptimize(checker.GetEntries().back().total);
}
BENCHMARK(BM_SyncCheckerCloseTick);

void BM_SyncCheckerReferenceZlib(benchmark::State& state) {
  SyncCheckerFixture fixture;
  ByteCollector collector;
  auto* d = fixture.data.As<TKZSimulationData>();
  collector.SerializeInt(d->randomSeed, 0);
  collector.SerializeInt(d->tickNumber, 0);
  // The stream takes a uint64_t by reference, so the cast value needs a variable of its own.
  uint64_t duration = static_cast<uint64_t>(d->tickDuration);
  collector.Serialize8Bytes(duration, 0);
  for (int32_t i = 0; i < d->clientData.GetCount(); ++i) {
    auto* cd = static_cast<TKZClientSimulationData*>(d->clientData.GetItem(i));
    collector.SerializeInt(cd->clientId, 0);
    collector.SerializeVector3(cd->focus, 0);
    WriteCommandList(&cd->commands, &collector);
  }
  const std::vector<uint8_t>& dataBytes = collector.bytes;
  std::vector<uint8_t> recordBytes(fixture.records.size() * sizeof(TKZNetSyncChecker::Record));
  std::memcpy(recordBytes.data(), fixture.records.data(), recordBytes.size());
  for (auto _ : state) {
    uLong c = crc32(0, dataBytes.data(), static_cast<uInt>(dataBytes.size()));
    // The records start again from 0, and the data's second pass continues from their checksum.
    c = crc32(0, recordBytes.data(), static_cast<uInt>(recordBytes.size()));
    c = crc32(c, dataBytes.data(), static_cast<uInt>(dataBytes.size()));
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_SyncCheckerReferenceZlib);

}  // namespace
