// The lobby back end under the lobby kit's page flow: accounts, matches with
// their fields and host URLs, friends and invitations. Calls are synchronous
// (the kit's worker thread, or Step in single-threaded mode, makes them).
// LobbyBackEndMemory keeps everything in memory, for tests and as the state
// of the localhost service.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace plat {

enum class LobbyResult : uint8_t {
  kOk,
  kNoAccount,     // the login went nowhere: no such account
  kRefused,       // wrong password, name taken, values that do not agree
  kError,         // the back end failed the request
  kUnreachable,   // no connection to the back end
  kMatchFull,     // the match takes no further player
  kMatchGone,     // no such match (any longer)
};

struct LobbyMatch {
  uint32_t id = 0;
  std::string name;  // the host's player name
  std::map<uint32_t, std::string> fields;
  std::vector<std::string> hostUrls;
  std::vector<std::string> players;
  bool open = true;
};

// A friend of the signed-in player. In this back end every other account is
// a friend, online while signed in.
struct LobbyFriend {
  std::string name;
  bool online = false;
};

class LobbyBackEnd {
 public:
  virtual ~LobbyBackEnd() = default;
  virtual bool Connect() = 0;
  virtual LobbyResult CreateAccount(const std::string& name, const std::string& password, const std::string& email,
                                    const std::string& question, const std::string& answer) = 0;
  virtual LobbyResult Login(const std::string& name, const std::string& password) = 0;
  virtual void Logout(const std::string& name) = 0;
  // Creates the match; its id in *id.
  virtual LobbyResult CreateMatch(const std::string& host, const std::map<uint32_t, std::string>& fields,
                                  const std::vector<std::string>& hostUrls, uint32_t* id) = 0;
  virtual LobbyResult DeleteMatch(uint32_t id) = 0;
  // Open matches whose fields agree with the filter ("ANY" or absent: any).
  virtual std::vector<LobbyMatch> FindMatches(const std::map<uint32_t, std::string>& filter) = 0;
  virtual LobbyResult JoinMatch(uint32_t id, const std::string& player, LobbyMatch* joined) = 0;
  virtual LobbyResult SetParticipation(uint32_t id, bool open) = 0;
  virtual LobbyResult Report(const std::string& player, const std::vector<int32_t>& stats, uint32_t seconds) = 0;
  // Invitations to `player`: (match id, inviting player).
  virtual std::vector<std::pair<uint32_t, std::string>> Invitations(const std::string& player) = 0;
  // The player's friends, by name.
  virtual std::vector<LobbyFriend> Friends(const std::string& player) = 0;
  // Invites `to` into the match `matchId` on behalf of `from`.
  virtual LobbyResult Invite(const std::string& from, const std::string& to, uint32_t matchId) = 0;
};

class LobbyBackEndMemory : public LobbyBackEnd {
 public:
  bool Connect() override { return reachable; }
  LobbyResult CreateAccount(const std::string& name, const std::string& password, const std::string& email,
                            const std::string& question, const std::string& answer) override;
  LobbyResult Login(const std::string& name, const std::string& password) override;
  void Logout(const std::string& name) override;
  LobbyResult CreateMatch(const std::string& host, const std::map<uint32_t, std::string>& fields,
                          const std::vector<std::string>& hostUrls, uint32_t* id) override;
  LobbyResult DeleteMatch(uint32_t id) override;
  std::vector<LobbyMatch> FindMatches(const std::map<uint32_t, std::string>& filter) override;
  LobbyResult JoinMatch(uint32_t id, const std::string& player, LobbyMatch* joined) override;
  LobbyResult SetParticipation(uint32_t id, bool open) override;
  LobbyResult Report(const std::string& player, const std::vector<int32_t>& stats, uint32_t seconds) override;
  std::vector<std::pair<uint32_t, std::string>> Invitations(const std::string& player) override;
  std::vector<LobbyFriend> Friends(const std::string& player) override;
  // Any match id and names (tests seed invitations with it); the same
  // inviter's second invitation into one match is not listed twice.
  LobbyResult Invite(const std::string& from, const std::string& to, uint32_t matchId) override;
  bool HasAccount(const std::string& name) const { return accounts_.count(name) != 0; }
  bool HasMatch(uint32_t id) const { return matches_.count(id) != 0; }

  // Test controls: whether Connect and every call succeed; the next calls'
  // results (taken first to last) in place of the real ones.
  bool reachable = true;
  std::vector<LobbyResult> failNext;
  uint32_t reportedSeconds = 0;

 private:
  bool TakeFailure(LobbyResult* result);
  struct Account {
    std::string password;
    uint32_t signedIn = 0;  // logins not yet logged out
  };
  std::map<std::string, Account> accounts_;
  std::map<uint32_t, LobbyMatch> matches_;
  std::map<std::string, std::vector<std::pair<uint32_t, std::string>>> invitations_;
  uint32_t nextMatch_ = 1;
};

}  // namespace plat
