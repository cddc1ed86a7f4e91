/*
 * Measures sounds, decodes them to PCM and supplies the memory blocks that decoded data lives in.
 * Wave data is first tried with a header walk of its own; other kinds, and waves that walk cannot
 * serve, go through libsndfile, which reads memory by way of the callbacks below. A plain 8 or
 * 16-bit PCM wave is handed out in place, so the caller's bytes must outlive the result, while
 * other sounds become 16-bit samples in a MemoryBlock. The allocation hooks are shared by the
 * whole process, and each block keeps the free hook it was built with.
 */
#include <sndfile.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/Audio/Audio.h"
#include "platform/Audio/AudioDecode.h"
#include "platform/Path.h"

namespace plat::audio {

namespace {
// Built byte by byte as little-endian, so the address need not be aligned. The top byte is widened
// to unsigned first, since shifting it as an int could run into the sign bit.
uint32_t Word(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Half(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Sound data in memory, read through libsndfile's virtual input.
struct Memory {
  // Borrowed, not owned: the bytes must stay valid until the sound file opened on them is closed.
  const uint8_t* data;
  sf_count_t size;
  sf_count_t at;
};
sf_count_t Length(void* user) { return static_cast<Memory*>(user)->size; }
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  Memory* m = static_cast<Memory*>(user);
  sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m->at + offset : m->size + offset;
  // A position equal to the size is allowed and makes the next read return 0. A refused seek
  // leaves the position as it was.
  if (to < 0 || to > m->size) return -1;
  m->at = to;
  return to;
}
sf_count_t Read(void* out, sf_count_t count, void* user) {
  Memory* m = static_cast<Memory*>(user);
  if (count < 0) return 0;
  // Seek keeps the position within the size, so this is never negative. With 100 bytes, position
  // 90 and a count of 20, 10 bytes are read.
  const sf_count_t left = m->size - m->at;
  const sf_count_t n = count < left ? count : left;
  std::memcpy(out, m->data + m->at, static_cast<size_t>(n));
  m->at += n;
  return n;
}
// The files are opened for reading only; this just fills the write entry of libsndfile's table.
sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
sf_count_t Tell(void* user) { return static_cast<Memory*>(user)->at; }

int64_t Milliseconds(const SF_INFO& info) {
  if (info.samplerate <= 0 || info.frames < 0) return -1;
  // Multiplied before dividing to keep the fraction of a second: 22050 frames at 44100 Hz give
  // 500. The result is rounded down.
  return static_cast<int64_t>(info.frames) * 1000 / info.samplerate;
}
}  // namespace

namespace {
// aligned_alloc wants a multiple of the alignment, so 20 bytes become 32.
void* DefaultAllocate(size_t size) { return std::aligned_alloc(16, (size + 15) / 16 * 16); }
std::atomic<AllocateHook> g_allocate{&DefaultAllocate};
std::atomic<FreeHook> g_free{&std::free};
}  // namespace

void SetMemoryHooks(AllocateHook allocate, FreeHook release) {
  // One null hook resets both, so a custom allocator is not installed alongside the default free
  // or the reverse.
  const bool both = allocate && release;
  g_allocate.store(both ? allocate : &DefaultAllocate);
  g_free.store(both ? release : &std::free);
}

MemoryBlock::MemoryBlock(size_t size) {
  // The pair is read together: a change of hooks in between is not torn
  // apart for this block (the allocation is retried with the new pair).
  for (;;) {
    const AllocateHook allocate = g_allocate.load();
    release = g_free.load();
    // An empty request still asks for one byte. A failed allocation leaves data null without
    // throwing, so users of a block must check it.
    data = allocate(size ? size : 1);
    if (g_allocate.load() == allocate && g_free.load() == release) break;
    if (data) release(data);
  }
}

MemoryBlock::~MemoryBlock() {
  if (data) release(data);
}

// Walks the chunks until it reaches the data chunk. The output is written only on success, and the
// length field in the RIFF header is not consulted.
bool ReadWaveInfo(const void* data, int64_t size, WaveInfo* out) {
  if (!data || size < 12 || !out) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
  WaveInfo info;
  bool haveFormat = false;
  int64_t at = 12;
  while (at + 8 <= size) {
    const uint32_t chunk = Word(bytes + at + 4);
    const int64_t body = at + 8;
    if (std::memcmp(bytes + at, "fmt ", 4) == 0) {
      // The fields read below end 16 bytes into the chunk, so both its stated size and the bytes
      // present must cover them.
      if (chunk < 16 || body + 16 > size) return false;
      info.format = Half(bytes + body);
      info.channels = Half(bytes + body + 2);
      const uint32_t rate = Word(bytes + body + 4);
      info.bits = Half(bytes + body + 14);
      // MeasureSoundData divides by the rate and by a frame size made from the channels, so
      // neither may be zero. The upper limit also keeps the rate within int32_t.
      if (rate == 0 || rate > 1000000 || info.channels == 0) return false;
      info.rate = static_cast<int32_t>(rate);
      haveFormat = true;
    } else if (std::memcmp(bytes + at, "data", 4) == 0) {
      if (!haveFormat) return false;
      const int64_t left = size - body;
      info.dataOffset = static_cast<int32_t>(body);
      // A chunk that claims 1000 bytes when 600 remain is reported as 600.
      info.dataBytes = static_cast<int32_t>(chunk < left ? chunk : left);
      *out = info;
      return true;
    }
    // Chunks are padded to an even length: one at 12 with 5 bytes of content has its body at 20,
    // and the next begins at 26.
    at = body + chunk + (chunk & 1);
  }
  return false;
}

int64_t MeasureSoundData(const char* hint, const void* data, int64_t size) {
  if (!hint || !data || size <= 0 || strcasecmp(hint, ".xma") == 0) return -1;
  if (strcasecmp(hint, ".wav") == 0) {
    WaveInfo info;
    if (ReadWaveInfo(data, size, &info)) {
      // Bits are rounded up to whole bytes, so 12 bits take 2. A missing bit depth counts as one
      // byte, which keeps the divisor above zero.
      const int64_t frame = static_cast<int64_t>(info.channels) * (info.bits > 0 ? (info.bits + 7) / 8 : 1);
      // For 16-bit stereo at 44100 Hz, 88200 bytes are 22050 frames, or 500 milliseconds.
      return static_cast<int64_t>(info.dataBytes) / frame * 1000 / info.rate;
    }
  }
  // Also reached by a ".wav" whose header walk failed. The hint is not passed on: libsndfile
  // identifies the format from the bytes.
  SF_VIRTUAL_IO io = {&Length, &Seek, &Read, &Write, &Tell};
  Memory memory{static_cast<const uint8_t*>(data), size, 0};
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
  if (!file) return -1;
  const int64_t length = Milliseconds(info);
  sf_close(file);
  return length;
}

bool DecodeSoundData(const char* hint, const void* data, int64_t size, DecodedSound* out) {
  if (!hint || !data || size <= 0 || !out || strcasecmp(hint, ".xma") == 0) return false;
  WaveInfo wave;
  if (strcasecmp(hint, ".wav") == 0 && ReadWaveInfo(data, size, &wave) && wave.format == 1 &&
      (wave.bits == 8 || wave.bits == 16) && (wave.channels == 1 || wave.channels == 2)) {
    const int32_t frame = wave.channels * wave.bits / 8;
    out->channels = wave.channels;
    out->bits = wave.bits;
    out->rate = wave.rate;
    out->bytes = static_cast<const uint8_t*>(data) + wave.dataOffset;
    // Drops a trailing partial frame: 1003 bytes of 16-bit stereo become 1000.
    out->size = wave.dataBytes / frame * frame;
    return out->size > 0;
  }
  SF_VIRTUAL_IO io = {&Length, &Seek, &Read, &Write, &Tell};
  Memory memory{static_cast<const uint8_t*>(data), size, 0};
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
  if (!file) return false;
  // Frames as the header gives them, bounded by what the bytes could hold.
  const bool usable = info.channels >= 1 && info.channels <= 2 && info.samplerate > 0 && info.frames > 0 &&
                      info.frames <= static_cast<sf_count_t>(size) * 64;
  // Stays 0 when the header is unusable or the block could not be allocated, so both end in the
  // same failure path after the file is closed.
  sf_count_t got = 0;
  if (usable) {
    out->pcm = std::make_unique<MemoryBlock>(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels) * 2);
    if (out->pcm->data) got = sf_readf_short(file, static_cast<int16_t*>(out->pcm->data), info.frames);
  }
  sf_close(file);
  if (got <= 0) {
    out->pcm.reset();
    return false;
  }
  out->channels = info.channels;
  out->bits = 16;
  out->rate = info.samplerate;
  out->bytes = out->pcm->data;
  // Sized by the frames actually decoded, which may be fewer than the header promised.
  out->size = static_cast<int64_t>(got) * info.channels * 2;
  return true;
}

bool HostSoundPath(const char* path, std::string* host) {
  if (!path || !*path) return false;
  // A letter and a colon mark an engine path. Reading the second character is fine because the
  // first is not the terminator.
  const bool drive = std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  if (!drive) {
    *host = path;
    return true;
  }
  return ResolveHostPath(path, host);
}

int64_t MeasureSoundFile(const char* path) {
  std::string host;
  if (!HostSoundPath(path, &host)) return -1;
  SF_INFO info{};
  SNDFILE* file = sf_open(host.c_str(), SFM_READ, &info);
  if (!file) return -1;
  const int64_t length = Milliseconds(info);
  sf_close(file);
  return length;
}

}  // namespace plat::audio
