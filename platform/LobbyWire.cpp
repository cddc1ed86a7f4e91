/*
 * Turns lobby messages into bytes and back, and maps match lists, friend lists and whole requests
 * onto them. A message is an op with a list of numbers and a list of texts; the Put and Get
 * functions walk both lists side by side, so each pair has to agree on the order of items.
 * AnswerLobbyRequest checks the shape of a decoded request, calls the in-memory back end and
 * builds the reply, with the result code as its first number. The readers fill a local value and
 * hand it over only when everything fits, so a failed read leaves the caller's output untouched.
 */
#include "platform/LobbyWire.h"

#include "platform/LobbyFlow.h"

namespace plat {

namespace {

// Low byte first, whatever the machine's own order: 300 (0x012C) is written as 2C 01.
void LobbyPutU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// A cursor over received bytes that never passes end. Take compares the count with what remains
// before moving, so a failed read leaves the position alone.
struct LobbyReader {
  const uint8_t* at;
  const uint8_t* end;
  bool Take(size_t count, const uint8_t** bytes) {
    if (static_cast<size_t>(end - at) < count) return false;
    *bytes = at;
    at += count;
    return true;
  }
  bool U16(uint16_t* value) {
    const uint8_t* b;
    if (!Take(2, &b)) return false;
    *value = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
  }
};

}  // namespace

// Layout: op byte, 16-bit number count, four bytes per number, 16-bit text count, then a 16-bit
// length and the bytes of each text. One number and the text "ab" take 1 + 2 + 4 + 2 + 2 + 2 = 13
// bytes.
std::vector<uint8_t> EncodeLobbyMessage(const LobbyMessage& message) {
  std::vector<uint8_t> out;
  out.push_back(message.op);
  // Surplus numbers and texts are cut off, not reported, and the count written is the shortened
  // one; the decoder rejects larger counts. kLobbyWireMaxItems must fit in 16 bits for the cast to
  // keep it.
  const size_t numbers = message.numbers.size() < kLobbyWireMaxItems ? message.numbers.size() : kLobbyWireMaxItems;
  LobbyPutU16(out, static_cast<uint16_t>(numbers));
  for (size_t i = 0; i < numbers; ++i)
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(message.numbers[i] >> shift));
  const size_t texts = message.texts.size() < kLobbyWireMaxItems ? message.texts.size() : kLobbyWireMaxItems;
  LobbyPutU16(out, static_cast<uint16_t>(texts));
  for (size_t i = 0; i < texts; ++i) {
    const std::string& text = message.texts[i];
    // Cuts at kLobbyMaxText bytes, the longest text the decoder accepts: of 300 bytes the first
    // 256 are sent.
    const size_t length = text.size() < kLobbyMaxText ? text.size() : kLobbyMaxText;
    LobbyPutU16(out, static_cast<uint16_t>(length));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
  }
  return out;
}

bool DecodeLobbyMessage(const uint8_t* bytes, size_t size, LobbyMessage* message) {
  if (!bytes || size == 0) return false;
  // The op byte is taken directly, so the reader starts behind it; the size check above guarantees
  // that it exists.
  LobbyReader reader{bytes + 1, bytes + size};
  LobbyMessage read;
  read.op = bytes[0];
  uint16_t count = 0;
  if (!reader.U16(&count) || count > kLobbyWireMaxItems) return false;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* b;
    if (!reader.Take(4, &b)) return false;
    // Each byte is widened to unsigned first, because a top byte of 128 or more shifted by 24 as
    // an int would run into the sign bit.
    read.numbers.push_back(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
  }
  if (!reader.U16(&count) || count > kLobbyWireMaxItems) return false;
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t length = 0;
    const uint8_t* b;
    if (!reader.U16(&length) || length > kLobbyMaxText || !reader.Take(length, &b)) return false;
    read.texts.emplace_back(reinterpret_cast<const char*>(b), length);
  }
  // Bytes left over after the last text make the whole message invalid.
  if (reader.at != reader.end) return false;
  *message = std::move(read);
  return true;
}

// Per match: numbers id, open, field count, field ids..., url count, player
// count; texts name, field values..., urls..., players...
void PutLobbyMatches(const std::vector<LobbyMatch>& matches, LobbyMessage* message) {
  // The list starts with its row count, at most 64. One open match with id 7, field 1020 = "a",
  // one URL and one player gives numbers 1, 7, 1, 1, 1020, 1, 1 and texts name, "a", URL, player.
  const size_t count = matches.size() < kLobbyMaxRows ? matches.size() : kLobbyMaxRows;
  message->numbers.push_back(static_cast<uint32_t>(count));
  for (size_t m = 0; m < count; ++m) {
    const LobbyMatch& match = matches[m];
    message->numbers.push_back(match.id);
    message->numbers.push_back(match.open ? 1 : 0);
    message->numbers.push_back(static_cast<uint32_t>(match.fields.size()));
    message->texts.push_back(match.name);
    for (const auto& [id, value] : match.fields) {
      message->numbers.push_back(id);
      message->texts.push_back(value);
    }
    message->numbers.push_back(static_cast<uint32_t>(match.hostUrls.size()));
    message->numbers.push_back(static_cast<uint32_t>(match.players.size()));
    for (const auto& url : match.hostUrls) message->texts.push_back(url);
    for (const auto& player : match.players) message->texts.push_back(player);
  }
}

// number and text say where the list starts in each array. Each count is checked against what is
// left before it is used, which keeps both positions within their arrays and the unsigned
// subtractions from wrapping.
bool GetLobbyMatches(const LobbyMessage& message, size_t number, size_t text, std::vector<LobbyMatch>* matches) {
  const auto& n = message.numbers;
  const auto& t = message.texts;
  std::vector<LobbyMatch> read;
  if (number >= n.size() || n[number] > kLobbyMaxRows) return false;
  const uint32_t count = n[number++];
  for (uint32_t m = 0; m < count; ++m) {
    LobbyMatch match;
    if (n.size() - number < 3 || text >= t.size()) return false;
    match.id = n[number];
    match.open = n[number + 1] != 0;
    const uint32_t fields = n[number + 2];
    number += 3;
    match.name = t[text++];
    if (fields > n.size() - number || fields > t.size() - text) return false;
    // If a field id occurs twice, the later value replaces the earlier one.
    for (uint32_t f = 0; f < fields; ++f) match.fields[n[number++]] = t[text++];
    if (n.size() - number < 2) return false;
    const uint32_t urls = n[number], players = n[number + 1];
    number += 2;
    // The counts are tested one after the other instead of as a sum: 4294967295 URLs plus 1 player
    // would wrap to 0 in 32 bits and pass.
    if (urls > t.size() - text || players > t.size() - text - urls) return false;
    for (uint32_t u = 0; u < urls; ++u) match.hostUrls.push_back(t[text++]);
    for (uint32_t p = 0; p < players; ++p) match.players.push_back(t[text++]);
    read.push_back(std::move(match));
  }
  *matches = std::move(read);
  return true;
}

// Writes no count, unlike the match list: one number and one text per friend. Nothing else may
// therefore follow the friends in either list.
void PutLobbyFriends(const std::vector<LobbyFriend>& friends, LobbyMessage* message) {
  const size_t count = friends.size() < kLobbyMaxRows ? friends.size() : kLobbyMaxRows;
  for (size_t i = 0; i < count; ++i) {
    message->numbers.push_back(friends[i].online ? 1u : 0u);
    message->texts.push_back(friends[i].name);
  }
}

bool GetLobbyFriends(const LobbyMessage& message, size_t number, size_t text, std::vector<LobbyFriend>* friends) {
  const auto& n = message.numbers;
  const auto& t = message.texts;
  if (number > n.size() || text > t.size()) return false;
  const size_t count = n.size() - number;
  // The number of friends is whatever remains after the start positions, so both lists must have
  // the same remainder. Starting at number 1 and text 0, 4 numbers need exactly 3 texts.
  if (count != t.size() - text || count > kLobbyMaxRows) return false;
  std::vector<LobbyFriend> read;
  for (size_t i = 0; i < count; ++i) {
    if (t[text + i].empty()) return false;
    // Only the lowest bit means online; the other bits are ignored, so 3 reads as online and 2 as
    // offline.
    read.push_back({t[text + i], (n[number + i] & 1u) != 0});
  }
  *friends = std::move(read);
  return true;
}

LobbyMessage AnswerLobbyRequest(LobbyBackEndMemory& backEnd, const LobbyMessage& request) {
  LobbyMessage reply;
  reply.op = request.op;
  const auto& n = request.numbers;
  const auto& t = request.texts;
  // Inserts at the front, so the result code is number 0 even if something was added to the reply
  // before it.
  auto result = [&](LobbyResult r) { reply.numbers.insert(reply.numbers.begin(), static_cast<uint32_t>(r)); };
  switch (static_cast<LobbyOp>(request.op)) {
    case LobbyOp::kConnect:
      // Answered without the back end: a reply alone shows that the service is there.
      result(LobbyResult::kOk);
      break;
    case LobbyOp::kCreateAccount:
      result(t.size() == 5 ? backEnd.CreateAccount(t[0], t[1], t[2], t[3], t[4]) : LobbyResult::kRefused);
      break;
    case LobbyOp::kLogin:
      result(t.size() == 2 ? backEnd.Login(t[0], t[1]) : LobbyResult::kRefused);
      break;
    case LobbyOp::kLogout:
      // The reply is kOk even if the form is wrong and nobody was logged out.
      if (t.size() == 1) backEnd.Logout(t[0]);
      result(LobbyResult::kOk);
      break;
    case LobbyOp::kCreateMatch: {
      // numbers: field ids; texts: host, field values..., urls...
      if (t.empty() || n.size() > t.size() - 1) {
        result(LobbyResult::kRefused);
        break;
      }
      std::map<uint32_t, std::string> fields;
      // Field i's value is text 1 + i, since text 0 is the host. With 2 field ids the check above
      // asks for at least 3 texts, and those from the fourth on are URLs.
      for (size_t i = 0; i < n.size(); ++i) fields[n[i]] = t[1 + i];
      const std::vector<std::string> urls(t.begin() + 1 + static_cast<std::ptrdiff_t>(n.size()), t.end());
      uint32_t id = 0;
      result(backEnd.CreateMatch(t[0], fields, urls, &id));
      // The id is sent whatever the result; the client reads it only after kOk.
      reply.numbers.push_back(id);
      break;
    }
    case LobbyOp::kDeleteMatch:
      result(n.size() == 1 ? backEnd.DeleteMatch(n[0]) : LobbyResult::kRefused);
      break;
    case LobbyOp::kFindMatches: {
      // An empty filter passes this check, as 0 ids match 0 values.
      if (n.size() != t.size()) {
        result(LobbyResult::kRefused);
        break;
      }
      std::map<uint32_t, std::string> filter;
      for (size_t i = 0; i < n.size(); ++i) filter[n[i]] = t[i];
      result(LobbyResult::kOk);
      PutLobbyMatches(backEnd.FindMatches(filter), &reply);
      break;
    }
    case LobbyOp::kJoinMatch: {
      LobbyMatch joined;
      const LobbyResult r = n.size() == 1 && t.size() == 1 ? backEnd.JoinMatch(n[0], t[0], &joined) : LobbyResult::kRefused;
      result(r);
      // A joined match travels as a list of one, so the client reads it with the same function as
      // search results.
      if (r == LobbyResult::kOk) PutLobbyMatches({joined}, &reply);
      break;
    }
    case LobbyOp::kSetParticipation:
      result(n.size() == 2 ? backEnd.SetParticipation(n[0], n[1] != 0) : LobbyResult::kRefused);
      break;
    case LobbyOp::kReport:
      if (t.size() != 1 || n.empty()) {
        result(LobbyResult::kRefused);
        break;
      }
      // Number 0 is the play time in seconds and the rest are the statistics, converted back to
      // signed values; there may be none.
      result(backEnd.Report(t[0], std::vector<int32_t>(n.begin() + 1, n.end()), n[0]));
      break;
    case LobbyOp::kInvitations: {
      if (t.size() != 1) {
        result(LobbyResult::kRefused);
        break;
      }
      auto invitations = backEnd.Invitations(t[0]);
      // The client discards a reply with more than kLobbyMaxRows invitations entirely, so a longer
      // list is shortened here and its first 64 still arrive.
      if (invitations.size() > kLobbyMaxRows) invitations.resize(kLobbyMaxRows);
      result(LobbyResult::kOk);
      for (const auto& [id, from] : invitations) {
        reply.numbers.push_back(id);
        reply.texts.push_back(from);
      }
      break;
    }
    case LobbyOp::kInvite:
      // numbers: match id; texts: from, to. Only into a match the back end
      // handed out, and only to an account.
      if (t.size() == 2 && n.size() == 1 && backEnd.HasMatch(n[0]) && backEnd.HasAccount(t[1])) {
        result(backEnd.Invite(t[0], t[1], n[0]));
      } else {
        result(LobbyResult::kRefused);
      }
      break;
    case LobbyOp::kFriends:
      // texts: the player; reply numbers: result, the flags; texts: the names.
      if (t.size() != 1 || !n.empty()) {
        result(LobbyResult::kRefused);
        break;
      }
      result(LobbyResult::kOk);
      PutLobbyFriends(backEnd.Friends(t[0]), &reply);
      break;
    default:
      // An unknown op gets an answer too, so the client need not wait for its time-out.
      result(LobbyResult::kRefused);
      break;
  }
  return reply;
}

}  // namespace plat
