// The lobby back end over ENet on localhost: LobbyBackEndRemote is the kit's
// client (each call one request and its reply, kUnreachable after a
// time-out or a lost connection); LobbyService answers the requests of its
// clients from an in-memory back end (tools/vtlobby runs one).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/LobbyBackEnd.h"

namespace plat {

class LobbyBackEndRemote : public LobbyBackEnd {
 public:
  LobbyBackEndRemote(std::string server, uint16_t port, uint32_t timeoutMs = 2000);
  ~LobbyBackEndRemote() override;
  LobbyBackEndRemote(const LobbyBackEndRemote&) = delete;
  LobbyBackEndRemote& operator=(const LobbyBackEndRemote&) = delete;

  bool Connect() override;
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
  LobbyResult Invite(const std::string& from, const std::string& to, uint32_t matchId) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class LobbyService {
 public:
  // Listens on 127.0.0.1:port (0: a free port).
  explicit LobbyService(uint16_t port);
  ~LobbyService();
  LobbyService(const LobbyService&) = delete;
  LobbyService& operator=(const LobbyService&) = delete;

  bool Listening() const;
  uint16_t Port() const;
  // Answers what has arrived, waiting up to `waitMs` for the first event.
  void Serve(uint32_t waitMs);
  LobbyBackEndMemory& BackEnd();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
