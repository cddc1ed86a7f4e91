/*
 * Keeps accounts, matches and invitations in ordered maps and answers lobby requests straight from
 * them. Most calls first ask TakeFailure, which can put a scripted result in place of the real
 * one; Invitations and Invite look only at reachable, and Logout at neither. Nothing here locks,
 * so callers must make their calls one at a time.
 */
#include "platform/LobbyBackEnd.h"

#include <algorithm>

namespace plat {

// While unreachable, the queue is left untouched for later calls. A queued kOk is used up but
// returns false, so that call runs for real: with {kOk, kError} the first call does its work and
// the second fails.
bool LobbyBackEndMemory::TakeFailure(LobbyResult* result) {
  if (!reachable) {
    *result = LobbyResult::kUnreachable;
    return true;
  }
  if (failNext.empty()) return false;
  *result = failNext.front();
  failNext.erase(failNext.begin());
  return *result != LobbyResult::kOk;
}

LobbyResult LobbyBackEndMemory::CreateAccount(const std::string& name, const std::string& password, const std::string& email,
                                              const std::string& question, const std::string& answer) {
  LobbyResult failed;
  if (TakeFailure(&failed)) return failed;
  // The email, question and answer only have to be non-empty; they are not kept.
  if (name.empty() || password.empty() || email.empty() || question.empty() || answer.empty()) return LobbyResult::kRefused;
  if (accounts_.count(name)) return LobbyResult::kRefused;
  accounts_[name] = Account{password};
  return LobbyResult::kOk;
}

LobbyResult LobbyBackEndMemory::Login(const std::string& name, const std::string& password) {
  LobbyResult failed;
  if (TakeFailure(&failed)) return failed;
  auto it = accounts_.find(name);
  if (it == accounts_.end()) return LobbyResult::kNoAccount;
  if (it->second.password != password) return LobbyResult::kRefused;
  // A count, not a flag: after two logins and one logout the account still shows as online in
  // Friends.
  ++it->second.signedIn;
  return LobbyResult::kOk;
}

void LobbyBackEndMemory::Logout(const std::string& name) {
  auto it = accounts_.find(name);
  // The test for > 0 keeps the unsigned count from wrapping when a logout has no login to match.
  if (it != accounts_.end() && it->second.signedIn > 0) --it->second.signedIn;
}

LobbyResult LobbyBackEndMemory::CreateMatch(const std::string& host, const std::map<uint32_t, std::string>& fields,
                                            const std::vector<std::string>& hostUrls, uint32_t* id) {
  LobbyResult failed;
  if (TakeFailure(&failed)) return failed;
  LobbyMatch match;
  // Ids count up from 1, which leaves 0 free for callers to mean "no match".
  match.id = nextMatch_++;
  match.name = host;
  match.fields = fields;
  match.hostUrls = hostUrls;
  match.players.push_back(host);
  matches_[match.id] = match;
  if (id) *id = match.id;
  return LobbyResult::kOk;
}

LobbyResult LobbyBackEndMemory::DeleteMatch(uint32_t id) {
  LobbyResult failed;
  if (TakeFailure(&failed)) return failed;
  // erase gives the number removed, so deleting the same id twice is refused. Invitations to the
  // match stay listed.
  return matches_.erase(id) ? LobbyResult::kOk : LobbyResult::kRefused;
}

std::vector<LobbyMatch> LobbyBackEndMemory::FindMatches(const std::map<uint32_t, std::string>& filter) {
  std::vector<LobbyMatch> found;
  LobbyResult failed;
  // A failure looks the same to the caller as a search that found nothing.
  if (TakeFailure(&failed)) return found;
  for (const auto& [id, match] : matches_) {
    if (!match.open) continue;
    bool agrees = true;
    for (const auto& [field, value] : filter) {
      if (value.empty() || value == "ANY") continue;
      auto it = match.fields.find(field);
      // A field the match lacks counts as a mismatch: a filter of 1107 = "3" passes only matches
      // that hold exactly "3" there.
      if (it == match.fields.end() || it->second != value) agrees = false;
    }
    if (agrees) found.push_back(match);
  }
  return found;
}

LobbyResult LobbyBackEndMemory::JoinMatch(uint32_t id, const std::string& player, LobbyMatch* joined) {
  LobbyResult failed;
  if (TakeFailure(&failed)) return failed;
  auto it = matches_.find(id);
  if (it == matches_.end()) return LobbyResult::kMatchGone;
  // Only the open flag decides; the number of players is not looked at.
  if (!it->second.open) return LobbyResult::kMatchFull;
  it->second.players.push_back(player);
  if (joined) *joined = it->second;
  return LobbyResult::kOk;
}

LobbyResult LobbyBackEndMemory::SetParticipation(uint32_t id, bool open) {
  LobbyResult failed;
  if (TakeFailure(&failed)) return failed;
  auto it = matches_.find(id);
  if (it == matches_.end()) return LobbyResult::kRefused;
  it->second.open = open;
  return LobbyResult::kOk;
}

LobbyResult LobbyBackEndMemory::Report(const std::string& player, const std::vector<int32_t>&, uint32_t seconds) {
  LobbyResult failed;
  if (TakeFailure(&failed)) return failed;
  if (!accounts_.count(player)) return LobbyResult::kRefused;
  reportedSeconds += seconds;
  return LobbyResult::kOk;
}

std::vector<std::pair<uint32_t, std::string>> LobbyBackEndMemory::Invitations(const std::string& player) {
  auto it = invitations_.find(player);
  // Does not go through TakeFailure, so the kit's regular polling cannot use up results queued for
  // other calls.
  if (!reachable || it == invitations_.end()) return {};
  return it->second;
}

std::vector<LobbyFriend> LobbyBackEndMemory::Friends(const std::string& player) {
  std::vector<LobbyFriend> friends;
  LobbyResult failed;
  if (TakeFailure(&failed)) return friends;
  for (const auto& [name, account] : accounts_)
    if (name != player) friends.push_back({name, account.signedIn > 0});
  return friends;
}

LobbyResult LobbyBackEndMemory::Invite(const std::string& from, const std::string& to, uint32_t matchId) {
  if (!reachable) return LobbyResult::kUnreachable;
  // Creates the list on a name's first invitation, whether or not such an account exists.
  auto& list = invitations_[to];
  const std::pair<uint32_t, std::string> invitation{matchId, from};
  if (std::find(list.begin(), list.end(), invitation) == list.end()) list.push_back(invitation);
  return LobbyResult::kOk;
}

}  // namespace plat
