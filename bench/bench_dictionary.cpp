// Text lookup by key: a dictionary's FindItem (lower the key, djb2 hash,
// compare within the hash) and the manager's Lookup (the same under the lock,
// plus copying the text) against std::unordered_map<std::string, ...> doing
// the same lowering and a find.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Text/EDictionary.h"
#include "base/Text/ELocalizedString.h"

namespace {

// Times four ways of finding a text among 20,000 keys, all on one shared fixture that holds the
// same entries in the engine's dictionary and in a standard map. A benchmark fetches the fixture
// and the key list before its timed loop, so building them is not measured. It then walks the keys
// in order, one lookup per iteration, wrapping at the end.
constexpr int32_t kDictionaryItems = 20000;

// Keys as callers write them (mixed case), with the texts they map to.
const std::vector<std::string>& Keys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> list;
    // The entry number ends the key, so no two are equal and the map's emplace drops none; i = 100
    // gives "Core@Scene3@TextEntry100", since 100 % 97 is 3.
    for (int32_t i = 0; i < kDictionaryItems; ++i)
      list.push_back("Core@Scene" + std::to_string(i % 97) + "@TextEntry" + std::to_string(i));
    return list;
  }();
  return keys;
}

// Works on a copy, so the map benchmarks pay for a new string on each lookup; bytes outside A-Z
// stay as they are.
std::string Lowered(const std::string& key) {
  std::string lowered = key;
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

struct DictionaryFixture {
  TEDictionaryManager* manager = new TEDictionaryManager;
  TEDictionary* dictionary = new TEDictionary;
  std::unordered_map<std::string, std::u16string> reference;

  DictionaryFixture() {
    dictionary->SetOwner(manager);
    dictionary->SetNative(true);
    for (const std::string& key : Keys()) {
      auto* item = new TEDictionaryItem;
      // Stored in lower case because FindItem lowers the key it is given before comparing.
      LowerAsciiInto(item->key, key.c_str());
      item->native.SetWideText(u"A line of text the player reads");
      dictionary->AddItem(item);
      // Gives up the creator's reference; the dictionary's own keeps the item for the lookups.
      item->Release();
      reference.emplace(Lowered(key), u"A line of text the player reads");
    }
    manager->AddDictionary(dictionary);
  }
};

DictionaryFixture& Data() {
  static DictionaryFixture fixture;
  return fixture;
}

void BM_DictionaryFindItem(benchmark::State& state) {
  DictionaryFixture& f = Data();
  const auto& keys = Keys();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.dictionary->FindItem(keys[i].c_str()));
    if (++i == keys.size()) i = 0;
  }
}

void BM_ManagerLookup(benchmark::State& state) {
  DictionaryFixture& f = Data();
  const auto& keys = Keys();
  TELocalizedString out;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.manager->Lookup(keys[i].c_str(), out));
    if (++i == keys.size()) i = 0;
  }
}

void BM_UnorderedMapFind(benchmark::State& state) {
  DictionaryFixture& f = Data();
  const auto& keys = Keys();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.reference.find(Lowered(keys[i])));
    if (++i == keys.size()) i = 0;
  }
}

void BM_UnorderedMapFindAndCopy(benchmark::State& state) {
  DictionaryFixture& f = Data();
  const auto& keys = Keys();
  std::u16string out;
  size_t i = 0;
  for (auto _ : state) {
    auto found = f.reference.find(Lowered(keys[i]));
    // Each key was inserted through the same Lowered, so the find succeeds and the copy is
    // measured every time.
    if (found != f.reference.end()) out = found->second;
    benchmark::DoNotOptimize(out.data());
    if (++i == keys.size()) i = 0;
  }
}

}  // namespace

BENCHMARK(BM_DictionaryFindItem);
BENCHMARK(BM_UnorderedMapFind);
BENCHMARK(BM_ManagerLookup);
BENCHMARK(BM_UnorderedMapFindAndCopy);
