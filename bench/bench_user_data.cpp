// The user-data manager's lookup by entity id and identifier over 10,000 live
// variables (1,000 entities with ten each), against a std::unordered_map keyed
// by the same (entity id, identifier) pairs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Text/EString.h"
#include "kz/World/KZUserData.h"

namespace {

// Multiplied by kPerEntity this gives 1,000 * 10 = 10,000 live variables; the same ten identifiers
// repeat under each entity, so neither half of the key is unique alone.
constexpr int32_t kUserDataEntities = 1000;
constexpr int32_t kPerEntity = 10;

struct Lookup {
  int32_t entityId;
  std::string identifier;
  uint32_t hash;
};

// Yields each (entity id, identifier) pair exactly once: the shuffle only swaps elements. On
// 10,000 entries, step 1 swaps with 7919 and step 2 with 15838 % 10000 = 5838.
std::vector<Lookup> MakeLookups() {
  std::vector<Lookup> lookups;
  for (int32_t e = 0; e < kUserDataEntities; ++e)
    for (int32_t v = 0; v < kPerEntity; ++v) {
      std::string identifier = "VARIABLE_" + std::to_string(v);
      // Has to come before the push_back below, which moves the string away.
      const uint32_t hash = HashStringDjb2(identifier.c_str());
      lookups.push_back({e, std::move(identifier), hash});
    }
  // A fixed shuffle so that neither side walks its table in order.
  for (size_t i = 0; i < lookups.size(); ++i) std::swap(lookups[i], lookups[(i * 7919) % lookups.size()]);
  return lookups;
}

void BM_UserDataManagerLookup(benchmark::State& state) {
  const std::vector<Lookup> lookups = MakeLookups();
  TKZUserDataMap map;
  for (const Lookup& l : lookups) {
    TERef variable;
    CreateUserDataVariable(variable, TKZUserDataFloat::kClassId);
    variable.As<TKZUserDataVariable>()->identifier = l.identifier.c_str();
    map.Insert(l.entityId, l.hash, variable.As<TKZUserDataVariable>());
  }
  size_t i = 0;
  for (auto _ : state) {
    // The index wraps by modulo, so any iteration count cycles through all pairs in the shuffled
    // order.
    const Lookup& l = lookups[i++ % lookups.size()];
    benchmark::DoNotOptimize(map.FindUserData(l.identifier.c_str(), l.entityId, l.hash));
  }
}
BENCHMARK(BM_UserDataManagerLookup);

struct PairHash {
  size_t operator()(const std::pair<int32_t, std::string>& key) const {
    // The id is multiplied before the XOR so that it reaches the high bits too; unmultiplied, ids
    // below 1,000 would alter only the low ten bits of the string's hash.
    return std::hash<std::string>()(key.second) ^ (static_cast<size_t>(key.first) * 0x9E3779B97F4A7C15ull);
  }
};

void BM_UnorderedMapLookup(benchmark::State& state) {
  const std::vector<Lookup> lookups = MakeLookups();
  std::unordered_map<std::pair<int32_t, std::string>, TERef, PairHash> map;
  for (const Lookup& l : lookups) {
    TERef variable;
    CreateUserDataVariable(variable, TKZUserDataFloat::kClassId);
    map.emplace(std::make_pair(l.entityId, l.identifier), variable);
  }
  std::vector<std::pair<int32_t, std::string>> keys;
  // Keys are built ahead of the loop so that the timed find constructs no strings.
  for (const Lookup& l : lookups) keys.emplace_back(l.entityId, l.identifier);
  size_t i = 0;
  for (auto _ : state) {
    const auto it = map.find(keys[i++ % keys.size()]);
    benchmark::DoNotOptimize(it == map.end() ? nullptr : it->second.Get());
  }
}
BENCHMARK(BM_UnorderedMapLookup);

}  // namespace
