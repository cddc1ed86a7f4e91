// The lobby back end's messages between the kit and the localhost lobby
// service: an operation byte, a list of 32-bit numbers and a list of texts.
// Every reader is bounded: texts of at most kLobbyMaxText bytes, at most
// kLobbyWireMaxItems numbers and texts, at most kLobbyMaxRows matches or
// invitations in a reply; anything else is refused whole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/LobbyBackEnd.h"

namespace plat {

inline constexpr size_t kLobbyWireMaxItems = 2048;

enum class LobbyOp : uint8_t {
  kConnect = 1,
  kCreateAccount,
  kLogin,
  kLogout,
  kCreateMatch,
  kDeleteMatch,
  kFindMatches,
  kJoinMatch,
  kSetParticipation,
  kReport,
  kInvitations,
  kInvite,
  kFriends,
};

struct LobbyMessage {
  uint8_t op = 0;
  std::vector<uint32_t> numbers;
  std::vector<std::string> texts;
};

// Layout: op, u16 number count, the numbers (little-endian u32), u16 text
// count, each text as u16 length and bytes.
std::vector<uint8_t> EncodeLobbyMessage(const LobbyMessage& message);
// False when the bytes are cut short, run on, or break a bound.
bool DecodeLobbyMessage(const uint8_t* bytes, size_t size, LobbyMessage* message);

// Match lists in a message (numbers from `number`, texts from `text`); the
// reader refuses more than kLobbyMaxRows matches and counts that overrun.
void PutLobbyMatches(const std::vector<LobbyMatch>& matches, LobbyMessage* message);
bool GetLobbyMatches(const LobbyMessage& message, size_t number, size_t text, std::vector<LobbyMatch>* matches);

// A friends list in a message: one flag word per friend (bit 0 online) from
// numbers[number], one name per friend from texts[text], both to the end. The
// reader refuses lists whose counts differ, more than kLobbyMaxRows friends
// and empty names.
void PutLobbyFriends(const std::vector<LobbyFriend>& friends, LobbyMessage* message);
bool GetLobbyFriends(const LobbyMessage& message, size_t number, size_t text, std::vector<LobbyFriend>* friends);

// The service's side: answers one request against the back end.
LobbyMessage AnswerLobbyRequest(LobbyBackEndMemory& backEnd, const LobbyMessage& request);

}  // namespace plat
