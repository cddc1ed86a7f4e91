// The program's match driver, standing in for the multiplayer menus: from
// its command-line options it hosts or joins a quick match once the game
// waits for one, submits a script of tick-stamped client commands through the
// local player, logs (tick, total checksum, entity records) of every closed
// tick, and tells the program to quit at a given tick or once the match has
// ended. A driven run's network traces (the out-of-sync check's among them)
// go to the debug output.
//
// Options: "--quick-host" or "--quick-join"; "--net-script FILE" (lines
// "TICK ENTITY EVENT", decimal, '#' starts a comment); "--checksum-log
// FILE"; "--quit-tick N"; "--flip-bit-at N" or "--flip-bit-at N:ENTITY" (read
// by the test entity of test builds: the bit flips in the test entity's
// position, or in that of the entity with the id); "--net-port N" (the UDP
// port the host listens on and the joiner searches, 1-65535; the kit's
// default otherwise); "--net-time-scale N" (the session clock runs N times
// real time, 1-1000, so a test plays many ticks in little time; each tick
// still lasts 1/30 s of session time); "--player-name NAME" (the local
// player's name in the match, as the menus give the profile's). Files are
// engine paths (relative ones to the game folder).
//
// Threads: the close observer runs on the network thread; everything else on
// the main thread. The lock guards the log and the tick counters.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class TKZNetworkControlThread;
class TKZSimulationData;

struct TKZNetMatchOptions {
  enum Role : int32_t { kNone = 0, kHost = 1, kJoin = 2 };
  Role role = kNone;
  std::string scriptPath;
  std::string logPath;
  int32_t quitTick = -1;
  int32_t flipBitAt = -1;
  int32_t flipEntity = -1;  // -1: the test entity
  int32_t port = 0;       // 0: the kit's default
  int32_t timeScale = 1;
  std::string playerName;  // empty: the program's default
};

// False, with the reason, for an option without its value, a value that is
// not a decimal number from 0 to 2^31 - 1 (a port 1-65535, a time scale
// 1-1000; a flip tick may add ":" and an entity id of that range), or both
// roles.
bool ParseNetMatchOptions(const std::string& commandLine, TKZNetMatchOptions* out, std::string* error);

struct TKZNetScriptEntry {
  int32_t tick = 0;
  int32_t entityId = 0;
  int32_t eventNumber = 0;
};

// The program's exit code for a driven run whose match never ran: the other
// player left (or its link was lost) before the first tick closed.
constexpr int32_t kNetMatchNotPlayedExitCode = 6;
// The exit code of a driven run whose "--net-script" file is missing,
// unreadable or not understood: no match is played and no log written.
constexpr int32_t kNetScriptFailedExitCode = 7;

// At most this many script lines are read.
constexpr int32_t kMaxNetScriptEntries = 100000;

// Reads a script text. False (nothing kept, `badLine` the 1-based line) for a
// line that is not three decimal numbers (the tick 0 or more), ticks that go
// down, or more than kMaxNetScriptEntries entries.
bool ParseNetScript(const char* text, size_t length, std::vector<TKZNetScriptEntry>* out, int32_t* badLine);

class TKZNetMatchDriver {
 public:
  TKZNetMatchDriver(TKZNetworkControlThread& thread, const TKZNetMatchOptions& options,
                    std::vector<TKZNetScriptEntry> script);
  ~TKZNetMatchDriver();
  TKZNetMatchDriver(const TKZNetMatchDriver&) = delete;
  TKZNetMatchDriver& operator=(const TKZNetMatchDriver&) = delete;

  // Posts the quick host or join (once); false when there is nothing to post
  // or the post was refused.
  bool PostRole();
  // Submits, as client entity-event commands through the first local player,
  // every script entry whose tick the match has closed; notes a match that
  // ran and was then aborted ("AbortGameMessage" set) or that an earlier poll
  // saw running and whose network is back in "Idle" as ended. A driven run
  // (one with a role) whose network went online and then, before any tick
  // closed, shows an abort text (or had one cleared since) or a lost peer
  // link has lost its peer before the match ran: that is logged once and
  // ends the run as a failure.
  void Poll();
  // The quit tick was closed, the match ended (its game-ends command ran,
  // or Poll saw it aborted or back in "Idle" after it had run), or the peer
  // left before the first tick.
  bool ShouldQuit();
  // A run with a role (a quick host or join); without one the driver only
  // logs the checksums of the match the menus start, and the run goes on
  // past its end (to its score window) until it is closed.
  bool IsDriven() const { return options_.role != TKZNetMatchOptions::kNone; }
  // Writes the log, one "TICK CHECKSUM RECORDS" line per closed tick
  // (checksum as 8 hexadecimal digits, then the number of entity records it
  // covers), through a side file renamed over the target.
  bool WriteLog(const std::string& path);

  int32_t GetNewestClosedTick();
  bool HasMatchEnded();
  // Poll saw the peer leave before the match's first tick closed.
  bool HasPeerLeftBeforeFirstTick();
  int32_t GetSubmittedCount() const { return static_cast<int32_t>(next_); }
  struct ClosedTick {
    int32_t tick = 0;
    uint32_t total = 0;
    int32_t records = 0;
  };
  std::vector<ClosedTick> GetLog();

 private:
  void NoteLeaveBeforeFirstTick();
  static void OnClose(void* self, int32_t tick, uint32_t total, int32_t records, TKZSimulationData* data);

  TKZNetworkControlThread& thread_;
  TKZNetMatchOptions options_;
  std::vector<TKZNetScriptEntry> script_;
  size_t next_ = 0;
  bool posted_ = false;
  bool seenRunning_ = false;  // a poll saw closed ticks while the network was not idle
  bool seenOnline_ = false;   // a poll of a driven run saw the network online
  int32_t clearedAbortsAtStart_ = 0;
  std::mutex lock_;
  std::vector<ClosedTick> log_;                   // under lock_
  int32_t newestClosed_ = -1;                     // under lock_
  bool matchEnded_ = false;                       // under lock_
  bool leftEarly_ = false;                        // under lock_
};
