#include "kz/Network/KZNetMatchDriver.h"

#include <cstdio>
#include <cstring>

#include "base/Storage/EFileReplace.h"
#include "base/System/EDebug.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Network/KZNetPlayerTable.h"
#include "kz/Network/KZNetSyncChecker.h"
#include "kz/Network/KZNetSystem.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "platform/Window.h"

namespace {

// The kit's connection statuses that mean the other station is gone (the
// game's connection check ends a running match on the same two).
constexpr int32_t kNetStatusPeerLinkLost = 4004;
constexpr int32_t kNetStatusConnectionLost = 4040;

// A decimal number 0 .. 2^31 - 1 (a leading '-' allowed when `negative`).
bool ParseNumber(const std::string& text, int32_t* out, bool negative = false) {
  size_t at = 0;
  bool minus = false;
  if (negative && !text.empty() && text[0] == '-') {
    minus = true;
    at = 1;
  }
  if (at >= text.size() || text.size() - at > 10) return false;
  int64_t value = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
    value = value * 10 + (text[at] - '0');
  }
  if (value > 0x7FFFFFFF) return false;
  *out = static_cast<int32_t>(minus ? -value : value);
  return true;
}

}  // namespace

bool ParseNetMatchOptions(const std::string& commandLine, TKZNetMatchOptions* out, std::string* error) {
  TKZNetMatchOptions options;
  const std::vector<std::string> arguments = plat::SplitCommandLine(commandLine);
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--quick-host" || a == "--quick-join") {
      const auto role = a == "--quick-host" ? TKZNetMatchOptions::kHost : TKZNetMatchOptions::kJoin;
      if (options.role != TKZNetMatchOptions::kNone && options.role != role)
        return fail("--quick-host and --quick-join exclude each other");
      options.role = role;
      continue;
    }
    const bool text = a == "--net-script" || a == "--checksum-log" || a == "--player-name";
    const bool number =
        a == "--quit-tick" || a == "--flip-bit-at" || a == "--net-port" || a == "--net-time-scale";
    if (!text && !number) continue;
    if (i + 1 >= arguments.size() || arguments[i + 1].empty()) return fail(a + " needs a value");
    const std::string& value = arguments[++i];
    if (a == "--net-script") options.scriptPath = value;
    if (a == "--checksum-log") options.logPath = value;
    if (a == "--player-name") options.playerName = value;
    int32_t parsed = 0;
    if (a == "--flip-bit-at") {
      // TICK, or TICK:ENTITY.
      const size_t colon = value.find(':');
      int32_t entity = -1;
      if (!ParseNumber(value.substr(0, colon), &parsed) ||
          (colon != std::string::npos && !ParseNumber(value.substr(colon + 1), &entity)))
        return fail(a + " needs a tick, or a tick, \":\" and an entity id, each from 0 to 2147483647");
      options.flipBitAt = parsed;
      options.flipEntity = entity;
      continue;
    }
    if (number && !ParseNumber(value, &parsed)) return fail(a + " needs a number from 0 to 2147483647");
    if (a == "--quit-tick") options.quitTick = parsed;
    if (a == "--net-port") {
      if (parsed < 1 || parsed > 65535) return fail("--net-port needs a port from 1 to 65535");
      options.port = parsed;
    }
    if (a == "--net-time-scale") {
      if (parsed < 1 || parsed > 1000) return fail("--net-time-scale needs a number from 1 to 1000");
      options.timeScale = parsed;
    }
  }
  *out = options;
  return true;
}

bool ParseNetScript(const char* text, size_t length, std::vector<TKZNetScriptEntry>* out, int32_t* badLine) {
  std::vector<TKZNetScriptEntry> entries;
  int32_t line = 0;
  size_t at = 0;
  while (at < length) {
    size_t end = at;
    while (end < length && text[end] != '\n') ++end;
    ++line;
    std::string content(text + at, end - at);
    at = end + 1;
    if (const size_t hash = content.find('#'); hash != std::string::npos) content.resize(hash);
    std::vector<std::string> words;
    std::string word;
    for (char c : content) {
      if (c == ' ' || c == '\t' || c == '\r') {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word.push_back(c);
      }
    }
    if (!word.empty()) words.push_back(word);
    if (words.empty()) continue;
    TKZNetScriptEntry entry;
    const bool ok = words.size() == 3 && ParseNumber(words[0], &entry.tick) &&
                    ParseNumber(words[1], &entry.entityId, true) && ParseNumber(words[2], &entry.eventNumber, true) &&
                    (entries.empty() || entries.back().tick <= entry.tick) &&
                    static_cast<int32_t>(entries.size()) < kMaxNetScriptEntries;
    if (!ok) {
      if (badLine) *badLine = line;
      return false;
    }
    entries.push_back(entry);
  }
  *out = std::move(entries);
  return true;
}

TKZNetMatchDriver::TKZNetMatchDriver(TKZNetworkControlThread& thread, const TKZNetMatchOptions& options,
                                     std::vector<TKZNetScriptEntry> script)
    : thread_(thread),
      options_(options),
      script_(std::move(script)),
      clearedAbortsAtStart_(thread.GetClearedAbortCount()) {
  // A driven run is a test's: its network traces (the out-of-sync check's
  // among them) go to the debug output.
  AddDebugChannel("Network", true, kDebugNoFastSlot);
  if (TKZNetSystem* system = thread_.GetNetSystem()) system->GetSyncChecker().SetCloseObserver(&OnClose, this);
}

TKZNetMatchDriver::~TKZNetMatchDriver() {
  if (TKZNetSystem* system = thread_.GetNetSystem()) system->GetSyncChecker().SetCloseObserver(nullptr, nullptr);
}

void TKZNetMatchDriver::OnClose(void* self, int32_t tick, uint32_t total, int32_t records,
                                TKZSimulationData* data) {
  auto* driver = static_cast<TKZNetMatchDriver*>(self);
  bool ends = false;
  for (int32_t i = 0; data && i < data->clientData.GetCount(); ++i) {
    auto* client = static_cast<TKZClientSimulationData*>(data->clientData.GetItem(i));
    for (int32_t k = 0; client && k < client->commands.GetCount(); ++k)
      ends = ends || (client->commands.GetItem(k) && client->commands.GetItem(k)->IsKindOf(TKZGameEndsCommand::kClassId));
  }
  std::lock_guard<std::mutex> guard(driver->lock_);
  // A tick not after the last one logged is a new session's (the match the
  // menus start after the title's offline world): the log starts over.
  if (!driver->log_.empty() && tick <= driver->log_.back().tick) {
    driver->log_.clear();
    driver->newestClosed_ = -1;
  }
  driver->log_.push_back({tick, total, records});
  if (tick > driver->newestClosed_) driver->newestClosed_ = tick;
  driver->matchEnded_ = driver->matchEnded_ || ends;
}

bool TKZNetMatchDriver::PostRole() {
  if (posted_ || options_.role == TKZNetMatchOptions::kNone) return false;
  posted_ = true;
  const int32_t command =
      options_.role == TKZNetMatchOptions::kHost ? kNetworkCommandQuickHost : kNetworkCommandQuickJoin;
  return thread_.PostCommand(command, nullptr, 0);
}

int32_t TKZNetMatchDriver::GetNewestClosedTick() {
  std::lock_guard<std::mutex> guard(lock_);
  return newestClosed_;
}

void TKZNetMatchDriver::Poll() {
  const int32_t closed = GetNewestClosedTick();
  // A match that ran and was aborted (the peer left or the link was lost) has
  // ended as well: the game shows its results screen, which nobody dismisses
  // in a driven run, so the driver quits instead of waiting for the quit tick.
  // The abort text lasts only until the network goes back to "Idle" (which
  // clears it), and that can happen on the network thread before this poll
  // comes round: a match seen running that has gone back to idle has ended
  // too, whatever ended it.
  if (closed < 0 && options_.role != TKZNetMatchOptions::kNone) NoteLeaveBeforeFirstTick();
  if (closed >= 0) {
    const bool idle = thread_.IsIdle();
    TEString abort;
    thread_.GetPropertyStore().GetString(TKZPropertyStore::KeyOf("AbortGameMessage"), abort);
    if (!abort.IsEmpty() || (idle && seenRunning_)) {
      std::lock_guard<std::mutex> guard(lock_);
      matchEnded_ = true;
    }
    if (!idle) seenRunning_ = true;
  }
  TKZNetPlayerTable& players = thread_.GetPlayers();
  while (next_ < script_.size() && script_[next_].tick <= closed) {
    TKZNetLocalPlayer* local = players.GetFirstLocalPlayer();
    if (!local) return;
    TERef held;
    auto* command = new TKZClientEntityEventCommand;
    held.Adopt(command);
    command->entityId = script_[next_].entityId;
    command->eventNumber = script_[next_].eventNumber;
    if (Failed(players.SubmitClientCommand(local, command)))
      DebugPrintf("Script command for tick %d could not be submitted", kDebugWarning, script_[next_].tick);
    ++next_;
  }
}

// Before the first tick closes an abort is not a match end, yet a driven run
// that has gone looking for its match cannot go on once the other player is
// gone: nobody starts another search, so without this the run would wait for
// its quit tick for ever. The abort text counts while it stands and after
// the return to "Idle" cleared it; the network merely going offline does
// not, as the program's own leave does that too.
void TKZNetMatchDriver::NoteLeaveBeforeFirstTick() {
  if (thread_.IsNetworked()) seenOnline_ = true;
  if (!seenOnline_) return;
  TEString abort;
  thread_.GetPropertyStore().GetString(TKZPropertyStore::KeyOf("AbortGameMessage"), abort);
  const int32_t status = thread_.GetConnectionStatus();
  const bool linkLost = status == kNetStatusPeerLinkLost || status == kNetStatusConnectionLost;
  const bool cleared = thread_.GetClearedAbortCount() != clearedAbortsAtStart_;
  if (abort.IsEmpty() && !linkLost && !cleared) return;
  std::lock_guard<std::mutex> guard(lock_);
  if (leftEarly_) return;
  leftEarly_ = true;
  DebugPrintf("The other player left before the match's first tick (%s); the driven run ends", kDebugError,
              !abort.IsEmpty() ? abort.CStr() : linkLost ? "link lost" : "match aborted");
}

bool TKZNetMatchDriver::HasPeerLeftBeforeFirstTick() {
  std::lock_guard<std::mutex> guard(lock_);
  return leftEarly_;
}

bool TKZNetMatchDriver::HasMatchEnded() {
  std::lock_guard<std::mutex> guard(lock_);
  return matchEnded_;
}

bool TKZNetMatchDriver::ShouldQuit() {
  std::lock_guard<std::mutex> guard(lock_);
  return (IsDriven() && (matchEnded_ || leftEarly_)) || (options_.quitTick >= 0 && newestClosed_ >= options_.quitTick);
}

std::vector<TKZNetMatchDriver::ClosedTick> TKZNetMatchDriver::GetLog() {
  std::lock_guard<std::mutex> guard(lock_);
  return log_;
}

bool TKZNetMatchDriver::WriteLog(const std::string& path) {
  std::string text;
  for (const ClosedTick& closed : GetLog()) {
    char line[48];
    std::snprintf(line, sizeof line, "%d %08X %d\n", closed.tick, closed.total, closed.records);
    text += line;
  }
  TEFileReplacement file(path.c_str());
  return Succeeded(file.Create()) && Succeeded(file.Write(text.data(), static_cast<int32_t>(text.size()))) &&
         Succeeded(file.Commit());
}
