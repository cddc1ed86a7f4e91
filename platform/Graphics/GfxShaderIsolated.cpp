// Translation in a child process with a time limit, cached per machine by
// the request's hash (GfxShaderTranslate.h). The child is kept between
// requests (starting the HLSL front end costs more than most translations);
// one that dies or overruns the limit is replaced by a fresh one at the next
// request.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Graphics/GfxShaderSource.h"
#include "platform/Graphics/GfxShaderTranslate.h"

extern char** environ;

namespace plat::gfx {

namespace {

constexpr char kTranslatorName[] = "vorthane2-shader-translator";

// Creates the folder and those on its way; whether it exists afterwards.
bool MakeFolders(const std::string& path) {
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The cache folder (made when missing), or empty when there is none to use.
std::string CacheFolder() {
  std::string folder;
  if (const char* chosen = std::getenv("VT_SHADER_CACHE"); chosen && *chosen) {
    folder = chosen;
  } else if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') {
    folder = std::string(cache) + "/vorthane2/shaders";
  } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
    folder = std::string(home) + "/.cache/vorthane2/shaders";
  }
  return !folder.empty() && MakeFolders(folder) ? folder : std::string();
}

// The translator beside the running program, else the one the build made.
std::string TranslatorPath() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    std::string beside(self, static_cast<size_t>(length));
    beside = beside.substr(0, beside.rfind('/') + 1) + kTranslatorName;
    if (access(beside.c_str(), X_OK) == 0) return beside;
  }
#ifdef VT_SHADER_TRANSLATOR
  return VT_SHADER_TRANSLATOR;
#else
  return std::string();
#endif
}

bool ReadWhole(const std::string& path, std::string* out) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out->clear();
  char chunk[65536];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) out->append(chunk, static_cast<size_t>(got));
  close(fd);
  return got == 0;
}

// A side file of this process, written, flushed and renamed over the path;
// the folder is synced after.
bool ReplaceWhole(const std::string& path, const std::string& bytes) {
  static std::atomic<uint32_t> counter{0};
  const std::string side = path + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ".new";
  const int fd = open(side.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool written = done == bytes.size() && fsync(fd) == 0;
  close(fd);
  if (!written || rename(side.c_str(), path.c_str()) != 0) {
    unlink(side.c_str());
    return false;
  }
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

enum class Asked { kAnswered, kEnded, kTimedOut, kNotStarted };

// The kept translator: a child whose standard input and output are one end
// of a socket pair (sends never raise SIGPIPE when it has died).
class Translator {
 public:
  ~Translator() { Stop(false); }

  Asked Ask(const std::string& request, std::string* answer, std::string* why) {
    if (pid_ < 0 && !Start(why)) return Asked::kNotStarted;
    const uint32_t size = static_cast<uint32_t>(request.size());
    std::string frame = {static_cast<char>(size), static_cast<char>(size >> 8), static_cast<char>(size >> 16),
                         static_cast<char>(size >> 24)};
    frame += request;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTranslateTimeLimitMs);
    if (!Send(frame)) return Ended(why);
    uint8_t header[4];
    const int got = Receive(header, 4, deadline);
    if (got == 0) return TimedOut(why);
    if (got < 0) return Ended(why);
    const uint32_t length =
        header[0] | header[1] << 8 | header[2] << 16 | static_cast<uint32_t>(header[3]) << 24;
    if (length > (64u << 20)) return Ended(why);
    answer->assign(length, '\0');
    const int rest = Receive(answer->data(), length, deadline);
    if (rest == 0) return TimedOut(why);
    if (rest < 0) return Ended(why);
    return Asked::kAnswered;
  }

 private:
  bool Start(std::string* why) {
    const std::string program = TranslatorPath();
    int ends[2];
    if (program.empty() || access(program.c_str(), X_OK) != 0 ||
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      *why = "the shader translator cannot be started: " + (program.empty() ? kTranslatorName : program);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (spawned != 0) {
      close(ends[0]);
      *why = "the shader translator cannot be started: " + program;
      return false;
    }
    pid_ = pid;
    socket_ = ends[0];
    return true;
  }

  // Closes the socket (a live child then ends by itself) and reaps the child.
  int Stop(bool kill) {
    int status = 0;
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
    if (pid_ > 0) {
      if (kill) ::kill(pid_, SIGKILL);
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    pid_ = -1;
    return status;
  }

  Asked Ended(std::string* why) {
    const int status = Stop(true);
    *why = WIFSIGNALED(status) ? "the shader translator ended with signal " + std::to_string(WTERMSIG(status))
                               : "the shader translator ended without an answer (exit " +
                                     std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
    return Asked::kEnded;
  }

  Asked TimedOut(std::string* why) {
    Stop(true);
    *why = "the shader translator took longer than " + std::to_string(kTranslateTimeLimitMs / 1000) + " s";
    return Asked::kTimedOut;
  }

  bool Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = send(socket_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // 1 with all the bytes, 0 at the deadline, -1 when the child has gone.
  int Receive(void* data, size_t size, std::chrono::steady_clock::time_point deadline) {
    auto* at = static_cast<char*>(data);
    while (size > 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
              .count();
      if (left <= 0) return 0;
      pollfd ready{socket_, POLLIN, 0};
      const int polled = poll(&ready, 1, static_cast<int>(left));
      if (polled < 0 && errno == EINTR) continue;
      if (polled < 0) return -1;
      if (polled == 0) return 0;
      const ssize_t got = recv(socket_, at, size, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return -1;
      at += got;
      size -= static_cast<size_t>(got);
    }
    return 1;
  }

  pid_t pid_ = -1;
  int socket_ = -1;
};

// The answer's request is this one.
bool Answers(const ShaderTranslationAnswer& answer, const std::string& request, uint64_t hash) {
  return answer.requestSize == request.size() && answer.requestHash == hash;
}

bool Deliver(const ShaderTranslationAnswer& answer, TranslatedShader* out, std::string* log) {
  if (answer.translated) {
    *out = answer.shader;
    log->clear();
  } else {
    *out = {};
    *log = answer.log;
  }
  return answer.translated;
}

}  // namespace

// Raised whenever the same request is translated differently.
constexpr const char* kTranslationRevision = "3";

bool TranslateShaderIsolated(const ext::ShaderSource& source, bool vertex, TranslatedShader* out,
                             std::string* log) {
  static std::mutex lock;
  static Translator translator;
  const std::string request = ShaderTranslationRequest(source, vertex);
  const uint64_t hash = ShaderRequestHash(request);
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  const std::string folder = CacheFolder();
  // The name carries the translation's revision: answers of an earlier
  // translator (whose programs may not link) are not taken.
  const std::string cached = folder.empty() ? std::string() : folder + "/" + name + "-" + kTranslationRevision + ".vts";
  std::string bytes;
  ShaderTranslationAnswer answer;
  if (!cached.empty() && ReadWhole(cached, &bytes) &&
      ParseShaderAnswer(bytes.data(), bytes.size(), &answer) && Answers(answer, request, hash))
    return Deliver(answer, out, log);

  std::lock_guard<std::mutex> guard(lock);
  std::string why;
  Asked asked = translator.Ask(request, &bytes, &why);
  // A child that ended may have been harmed by an earlier text: the request
  // is tried once more in a fresh one before the text is blamed.
  if (asked == Asked::kEnded) asked = translator.Ask(request, &bytes, &why);
  if (asked == Asked::kAnswered &&
      !(ParseShaderAnswer(bytes.data(), bytes.size(), &answer) && Answers(answer, request, hash))) {
    asked = Asked::kEnded;
    why = "the shader translator's answer does not read";
  }
  if (asked == Asked::kNotStarted || asked == Asked::kTimedOut) {
    *out = {};
    *log = why;
    return false;
  }
  if (asked == Asked::kEnded) {
    // The same text would end it again, so the refusal is kept.
    answer = {};
    answer.requestSize = static_cast<uint32_t>(request.size());
    answer.requestHash = hash;
    answer.log = why;
    bytes = SerializeShaderAnswer(answer);
  }
  if (!cached.empty()) ReplaceWhole(cached, bytes);
  return Deliver(answer, out, log);
}

}  // namespace plat::gfx
