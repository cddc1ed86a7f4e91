// The lobby service's message reader and request handler over hostile bytes:
// a message that reads is answered within the bounds, and its match lists
// and friends lists (read from any offsets) never run past the message.
#include <cstddef>
#include <cstdint>

#include "platform/LobbyFlow.h"
#include "platform/LobbyWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  plat::LobbyMessage message;
  if (!plat::DecodeLobbyMessage(input, size, &message)) return 0;
  if (message.numbers.size() > plat::kLobbyWireMaxItems || message.texts.size() > plat::kLobbyWireMaxItems) __builtin_trap();
  for (const auto& text : message.texts)
    if (text.size() > plat::kLobbyMaxText) __builtin_trap();
  std::vector<plat::LobbyMatch> matches;
  if (plat::GetLobbyMatches(message, 0, 0, &matches) && matches.size() > plat::kLobbyMaxRows) __builtin_trap();
  plat::GetLobbyMatches(message, 1, 0, &matches);
  std::vector<plat::LobbyFriend> friends;
  for (size_t number = 0; number < 2; ++number)
    if (plat::GetLobbyFriends(message, number, 0, &friends) && friends.size() > plat::kLobbyMaxRows) __builtin_trap();
  plat::LobbyBackEndMemory backEnd;
  backEnd.CreateAccount("known", "pw", "e", "q", "a");
  uint32_t id = 0;
  backEnd.CreateMatch("known", {{1020, "1"}}, {"udp://127.0.0.1:1"}, &id);
  const plat::LobbyMessage reply = plat::AnswerLobbyRequest(backEnd, message);
  const std::vector<uint8_t> bytes = plat::EncodeLobbyMessage(reply);
  plat::LobbyMessage again;
  if (!plat::DecodeLobbyMessage(bytes.data(), bytes.size(), &again)) __builtin_trap();
  return 0;
}
