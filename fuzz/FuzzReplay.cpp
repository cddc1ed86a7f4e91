// A plain driver for a fuzz target: feeds the empty input, then every file of
// the folders (or the files) named on the command line, in name order, to
// LLVMFuzzerTestOneInput, each in a buffer of exactly its size. Linked into the
// sanitizer build, it replays the seed corpora without a libFuzzer build; a
// crash or a sanitizer report ends the process as it would under libFuzzer.
//
// After the replay it runs a fixed number of mutations of every seed: bit
// flips, byte inserts and deletes, truncations, splices of two seeds and
// boundary 32-bit values at 4-byte positions. The generator is seeded from the
// seed's file name and bytes and the mutation's number, so a run repeats
// exactly. Each mutation is written to "<target>.last-input" (in $VT_FUZZ_OUT,
// else $TMPDIR, else the working folder) before it runs, and the file is
// removed when every mutation has passed: whatever ends the process (a
// sanitizer report, a signal, a hang killed by the test's time-out), the
// input that did it stays there. Where the process can still act (a signal,
// an address-sanitizer report) it is also copied to
// "crash-<target>-<seed>-m<number>" and that name is printed. Either file
// replays by naming it on the command line and can be added to the corpus.
// VT_FUZZ_MUTATIONS sets the number of mutations per target (0 turns them
// off).
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// Present when a sanitizer runtime is linked: called before it ends the process.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));

namespace {

struct Seed {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Mutations per target, spread over its seeds; each seed gets at least
// kMinPerSeed. Sized so a target's mutations take a few seconds under ASan.
constexpr size_t kDefaultMutations = 1000;
constexpr size_t kMinPerSeed = 16;
constexpr size_t kMaxMutantSize = 1u << 20;

// The input being run and where it goes if the process dies on it.
const uint8_t* g_current = nullptr;
size_t g_currentSize = 0;
char g_crashPath[4096] = {};
volatile sig_atomic_t g_written = 0;

void WriteCurrent() {
  if (g_written || g_crashPath[0] == '\0' || !g_current) return;
  g_written = 1;
  const int fd = ::open(g_crashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  size_t done = 0;
  while (done < g_currentSize) {
    const ssize_t n = ::write(fd, g_current + done, g_currentSize - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  static const char kNote[] = "failing input written to ";
  (void)!::write(2, kNote, sizeof kNote - 1);
  (void)!::write(2, g_crashPath, std::strlen(g_crashPath));
  (void)!::write(2, "\n", 1);
}

void OnFatalSignal(int signal) {
  WriteCurrent();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

std::string OutputFolder() {
  for (const char* name : {"VT_FUZZ_OUT", "TMPDIR"})
    if (const char* value = std::getenv(name); value && *value) return value;
  std::error_code error;
  const auto here = std::filesystem::current_path(error);
  return error ? std::string(".") : here.string();
}

// The file that holds the mutation being run.
class LastInput {
 public:
  explicit LastInput(const std::string& path) : path_(path) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd_ < 0) std::fprintf(stderr, "cannot write %s: failing inputs are not kept\n", path_.c_str());
  }
  ~LastInput() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  void Keep(const std::vector<uint8_t>& bytes) {
    if (fd_ < 0) return;
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    (void)!::ftruncate(fd_, static_cast<off_t>(bytes.size()));
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

// Runs one input in a buffer of exactly its size (so that reading past the
// input is caught), noting where it is written should the process die.
void RunBytes(const std::vector<uint8_t>& bytes, const std::string& crashName) {
  std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), data.get());
  if (!crashName.empty())
    std::snprintf(g_crashPath, sizeof g_crashPath, "%s/%s", OutputFolder().c_str(), crashName.c_str());
  else
    g_crashPath[0] = '\0';
  g_current = data.get();
  g_currentSize = bytes.size();
  LLVMFuzzerTestOneInput(data.get(), bytes.size());
  g_current = nullptr;
  g_currentSize = 0;
}

bool ReadFile(const std::filesystem::path& file, std::vector<Seed>& seeds) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", file.c_str());
    return false;
  }
  Seed seed;
  seed.name = file.filename().string();
  seed.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  seeds.push_back(std::move(seed));
  return true;
}

// SplitMix64: small, fast and the same on every platform.
struct Random {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t Below(size_t bound) { return bound == 0 ? 0 : static_cast<size_t>(Next() % bound); }
};

uint64_t Hash(const std::string& name, const std::vector<uint8_t>& bytes) {
  uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a
  for (const char c : name) h = (h ^ static_cast<uint8_t>(c)) * 0x100000001B3ull;
  for (const uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
  return h;
}

void Mutate(std::vector<uint8_t>& bytes, const std::vector<Seed>& seeds, Random& random) {
  static constexpr uint32_t kInteresting[] = {0u,          0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u,
                                              0x7FFFu,     0x8000u,     0xFFFFu,     0x10000u,
                                              0x40000000u, 1u,          0xFFFFFFFEu, 0x100u};
  const size_t steps = 1 + random.Below(4);
  for (size_t step = 0; step < steps; ++step) {
    switch (random.Below(7)) {
      case 0:  // bit flip
        if (!bytes.empty()) bytes[random.Below(bytes.size())] ^= static_cast<uint8_t>(1u << random.Below(8));
        break;
      case 1:  // byte insert
        if (bytes.size() < kMaxMutantSize)
          bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(random.Below(bytes.size() + 1)),
                       static_cast<uint8_t>(random.Next()));
        break;
      case 2:  // byte delete
        if (!bytes.empty()) bytes.erase(bytes.begin() + static_cast<ptrdiff_t>(random.Below(bytes.size())));
        break;
      case 3:  // truncation
        bytes.resize(random.Below(bytes.size() + 1));
        break;
      case 4: {  // splice: this seed's head, another seed's tail
        const Seed& other = seeds[random.Below(seeds.size())];
        const size_t head = random.Below(bytes.size() + 1);
        const size_t from = random.Below(other.bytes.size() + 1);
        bytes.resize(head);
        const size_t room = kMaxMutantSize - std::min(kMaxMutantSize, bytes.size());
        const size_t take = std::min(room, other.bytes.size() - from);
        bytes.insert(bytes.end(), other.bytes.begin() + static_cast<ptrdiff_t>(from),
                     other.bytes.begin() + static_cast<ptrdiff_t>(from + take));
        break;
      }
      case 5:    // boundary value at a 4-byte position
      case 6: {  // (twice as likely: counts, sizes and offsets are 32-bit fields)
        if (bytes.size() < 4) break;
        const size_t at = random.Below((bytes.size() - 4) / 4 + 1) * 4;
        const uint32_t value = kInteresting[random.Below(std::size(kInteresting))];
        for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
        break;
      }
    }
  }
}

size_t MutationBudget() {
  const char* value = std::getenv("VT_FUZZ_MUTATIONS");
  if (!value || !*value) return kDefaultMutations;
  return static_cast<size_t>(std::strtoull(value, nullptr, 10));
}

// The target's name: the one VT_FUZZ_TARGET picks where targets share a
// binary, else the binary's own.
std::string TargetName(const char* argv0) {
  if (const char* chosen = std::getenv("VT_FUZZ_TARGET"); chosen && *chosen) return std::string("fuzz_") + chosen;
  return argv0 ? std::filesystem::path(argv0).filename().string() : std::string("fuzz");
}

}  // namespace

int main(int argc, char** argv) {
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(WriteCurrent);
  for (const int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(signal, OnFatalSignal);
  const std::string target = TargetName(argc > 0 ? argv[0] : nullptr);
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  RunBytes({}, "");
  std::vector<Seed> seeds;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) {
      if (!std::filesystem::exists(path, error)) continue;  // no corpus yet
      if (!ReadFile(path, seeds)) return 1;
      continue;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(path, error))
      if (entry.is_regular_file()) files.push_back(entry.path());
    if (error) {
      std::fprintf(stderr, "cannot list %s\n", path.c_str());
      return 1;
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
      if (!ReadFile(file, seeds)) return 1;
  }
  for (const Seed& seed : seeds) RunBytes(seed.bytes, "");
  const size_t runs = seeds.size() + 1;

  size_t mutations = 0;
  const size_t budget = MutationBudget();
  if (budget > 0 && !seeds.empty()) {
    const size_t perSeed = std::max(kMinPerSeed, budget / seeds.size());
    LastInput last(OutputFolder() + "/" + target + ".last-input");
    std::printf("mutating: the input being run is kept in %s\n", last.Path().c_str());
    std::fflush(stdout);
    for (const Seed& seed : seeds) {
      const uint64_t base = Hash(seed.name, seed.bytes);
      for (size_t m = 0; m < perSeed; ++m) {
        Random random{base ^ (0xD1B54A32D192ED03ull * (m + 1))};
        std::vector<uint8_t> mutant = seed.bytes;
        Mutate(mutant, seeds, random);
        last.Keep(mutant);
        RunBytes(mutant, "crash-" + target + "-" + seed.name + "-m" + std::to_string(m));
        ++mutations;
      }
    }
  }
  std::printf("%zu inputs replayed, %zu mutations run\n", runs, mutations);
  return 0;
}
