// Archives against memcpy of the same payload:
//  - an object of 50 int/float fields (200 bytes of payload), written and read
//    back in written order and in reverse;
//  - a 10,000-item int list (40,000 bytes), the list class's own archive form;
//  - 10,000 ints filed as separate values of one chunk, read forwards and
//    backwards (the reader's lookup cursor makes the forward read cheap);
//  - CloneObject against the archive write alone.
// Bytes processed are the payload bytes, so MB/s compare directly.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/Object/EList.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"

namespace {

// Times archives by pushing objects through Serialize over one memory stream that is rewound for
// each pass. The object's SerializeFields serves both directions, because the storage stream
// passed in decides whether fields are written or filled. Read benchmarks write their archive once
// before the loop, so only reading is timed, while the clone benchmarks make and drop a whole
// object per iteration. Register has to run before anything is cloned, and both clone benchmarks
// call it first.
constexpr int32_t kFields = 50;
constexpr int32_t kListItems = 10000;

// 25 ints and 25 floats, interleaved, filed under ids 1..50.
class FieldRecord : public TEObject {
  TE_CLASS_INFO(FieldRecord, TEObject, 0x7FA401)

 public:
  FieldRecord() {
    // Fills 25 pairs: n = 0 gives 1 and 0.5, n = 24 gives 169 and 24.5.
    for (int32_t n = 0; n < kFields / 2; ++n) {
      ints[n] = n * 7 + 1;
      floats[n] = static_cast<float>(n) + 0.5f;
    }
  }
  // An id depends on n alone and not on the order of the calls, so both branches file a value
  // under the same id. For n = 0 the int is 1 and the float 2, for n = 24 they are 49 and 50. The
  // reverse branch therefore asks for 50, 49, 48 and so on down to 1.
  void SerializeFields(TEStorageStream* stream) override {
    if (reverse) {
      for (int32_t n = kFields / 2 - 1; n >= 0; --n) {
        stream->SerializeFloat(floats[n], 2 * n + 2);
        stream->SerializeInt(ints[n], 2 * n + 1);
      }
      return;
    }
    for (int32_t n = 0; n < kFields / 2; ++n) {
      stream->SerializeInt(ints[n], 2 * n + 1);
      stream->SerializeFloat(floats[n], 2 * n + 2);
    }
  }

  int32_t ints[kFields / 2];
  float floats[kFields / 2];
  // Set only on objects that are read into. The writing side leaves it false, so archives are laid
  // out in ascending id order.
  bool reverse = false;
};

// 10,000 ints, each a value of its own under its index.
class IntValues : public TEObject {
  TE_CLASS_INFO(IntValues, TEObject, 0x7FA402)

 public:
  IntValues() {
    for (int32_t n = 0; n < kListItems; ++n) values[n] = n + 1;
  }
  // Ids start at 0 here and run to 9,999, each equal to the array index. Reading and writing must
  // keep that pairing or values land in the wrong slots.
  void SerializeFields(TEStorageStream* stream) override {
    if (reverse) {
      for (int32_t n = kListItems - 1; n >= 0; --n) stream->SerializeInt(values[n], n);
      return;
    }
    for (int32_t n = 0; n < kListItems; ++n) stream->SerializeInt(values[n], n);
  }
  // Stored inline, which makes one instance larger than 40,000 bytes.
  int32_t values[kListItems];
  bool reverse = false;
};

void Register() {
  // The lambda runs on the first call only, since a function static is initialised once. Later
  // calls, such as repeated runs of a clone benchmark, register nothing again.
  static const bool done = [] {
    RegisterObjectClass<FieldRecord>();
    RegisterObjectClass<IntValues>();
    RegisterObjectClass<TEIntList>();
    return true;
  }();
  (void)done;
}

// The caller owns the returned list and hands it to a TERef through Adopt. Its values are 0, 3, 6
// and so on up to 29,997.
TEIntList* MakeIntList() {
  TEIntList* list = new TEIntList;
  for (int32_t n = 0; n < kListItems; ++n) list->Add(n * 3);
  return list;
}

// ---- memcpy reference -----------------------------------------------------

void BM_MemcpyPayload(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    // Together with ClobberMemory this makes the copied bytes count as used. Without them the
    // compiler could drop the memcpy, as nothing else reads the target.
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyPayload)->Arg(kFields * 4)->Arg(kListItems * 4);

// ---- archive write / read ---------------------------------------------------

void Write(TEObject* object, TEMemoryStream& out) {
  // Back to the start, so a repeated call writes over the previous archive instead of after it.
  out.SetPosition(0);
  // The writer is local, so setting it up and tearing it down is part of the timed work.
  TEWriteStorageStream writer(&out);
  object->Serialize(&writer);
}

void Read(TEObject* object, TEMemoryStream& in) {
  // Rewinding lets one archive serve every iteration. The fresh reader below means no lookup
  // position is carried over from the previous pass.
  in.SetPosition(0);
  TEReadStorageStream reader(&in);
  object->Serialize(&reader);
}

void BM_Write50Fields(benchmark::State& state) {
  FieldRecord record;
  TEMemoryStream out;
  for (auto _ : state) {
    Write(&record, out);
    benchmark::DoNotOptimize(out.GetBuffer());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFields * 4);
}
BENCHMARK(BM_Write50Fields);

void BM_Read50Fields(benchmark::State& state) {
  FieldRecord record, back;
  // Argument 0 reads in written order and 1 in reverse. Only the target is switched, so both cases
  // read an identically ordered archive.
  back.reverse = state.range(0) != 0;
  TEMemoryStream archive;
  Write(&record, archive);
  for (auto _ : state) {
    Read(&back, archive);
    benchmark::DoNotOptimize(back.ints);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFields * 4);
  state.SetLabel(back.reverse ? "reverse" : "written order");
}
BENCHMARK(BM_Read50Fields)->Arg(0)->Arg(1);

void BM_WriteIntList(benchmark::State& state) {
  TERef list;
  list.Adopt(MakeIntList());
  TEMemoryStream out;
  for (auto _ : state) {
    Write(list.Get(), out);
    benchmark::DoNotOptimize(out.GetBuffer());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kListItems * 4);
}
BENCHMARK(BM_WriteIntList);

void BM_ReadIntList(benchmark::State& state) {
  TERef list, back;
  list.Adopt(MakeIntList());
  back.Adopt(new TEIntList);
  TEMemoryStream archive;
  Write(list.Get(), archive);
  for (auto _ : state) {
    Read(back.Get(), archive);
    benchmark::DoNotOptimize(back.Get());
  }
  // Checked once after the loop. It catches a failed read and also a list that grew with each
  // repeated read instead of being replaced.
  if (static_cast<TEIntList*>(back.Get())->GetCount() != kListItems) state.SkipWithError("list not read back");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kListItems * 4);
}
BENCHMARK(BM_ReadIntList);

void BM_WriteIntValues(benchmark::State& state) {
  TERef values;
  values.Adopt(new IntValues);
  TEMemoryStream out;
  for (auto _ : state) {
    Write(values.Get(), out);
    benchmark::DoNotOptimize(out.GetBuffer());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kListItems * 4);
}
BENCHMARK(BM_WriteIntValues);

void BM_ReadIntValues(benchmark::State& state) {
  TERef values, back;
  values.Adopt(new IntValues);
  // A typed pointer kept beside the reference. The object belongs to back, so the pointer holds
  // only while back does.
  IntValues* reader = new IntValues;
  back.Adopt(reader);
  reader->reverse = state.range(0) != 0;
  TEMemoryStream archive;
  Write(values.Get(), archive);
  for (auto _ : state) {
    Read(reader, archive);
    benchmark::DoNotOptimize(reader->values);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kListItems * 4);
  state.SetLabel(reader->reverse ? "reverse" : "written order");
}
BENCHMARK(BM_ReadIntValues)->Arg(0)->Arg(1);

// ---- clone against the write alone -------------------------------------------

void BM_Clone50Fields(benchmark::State& state) {
  Register();
  FieldRecord record;
  for (auto _ : state) {
    // Declared inside the loop, so releasing each clone is timed along with making it.
    TERef clone;
    CloneObject(&record, clone);
    benchmark::DoNotOptimize(clone.Get());
  }
  // The payload is counted once per clone, as in BM_Write50Fields, so the two rates can be set
  // side by side.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFields * 4);
}
BENCHMARK(BM_Clone50Fields);

void BM_CloneIntList(benchmark::State& state) {
  Register();
  TERef list;
  list.Adopt(MakeIntList());
  for (auto _ : state) {
    TERef clone;
    CloneObject(list.Get(), clone);
    benchmark::DoNotOptimize(clone.Get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kListItems * 4);
}
BENCHMARK(BM_CloneIntList);

}  // namespace
