// The match search's result table as the back end fills it: whatever rows,
// ids and cells arrive, the rows read are at most the kit's row bound, each
// host name within the text bound, and the row chosen to join is one of
// them hosted by someone other than the player.
//
// Input: the player's name length (one byte) and name, then rows: a length
// byte and that many bytes of host name, a byte of row id; a page may hand
// out more rows than the kit allows and cells of any length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/App/States/MultiplayerStates.h"
#include "platform/LobbyFlow.h"

namespace {

class FuzzPage : public plat::LobbyPage {
 public:
  uint32_t Id() const override { return plat::kLobbyPageBrowseResult; }
  bool HasAction(uint32_t) const override { return false; }
  bool SelectMenuItem(uint32_t) override { return false; }
  bool SelectRow(uint32_t) override { return false; }
  bool SetField(uint32_t, std::string_view) override { return false; }
  size_t RowCount() const override { return rows.size(); }
  const plat::LobbyRow* Row(size_t index) const override { return index < rows.size() ? &rows[index] : nullptr; }
  std::string Cell(size_t row, size_t column) const override {
    return row < rows.size() && column < rows[row].cells.size() ? rows[row].cells[column] : std::string();
  }
  std::vector<plat::LobbyRow> rows;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  size_t at = 0;
  auto take = [&](size_t count) {
    const size_t n = count < size - at ? count : size - at;
    std::string text(reinterpret_cast<const char*>(input + at), n);
    at += n;
    return text;
  };
  if (size == 0) return 0;
  const size_t nameLength = input[at++];
  const std::string player = take(nameLength);
  FuzzPage page;
  while (at < size) {
    const size_t length = static_cast<size_t>(input[at++]) * 3;  // past the text bound too
    std::string host = take(length);
    const uint32_t id = at < size ? input[at++] : 0;
    page.rows.push_back({id, 0, {host, std::string(length, 'x')}});
  }
  const std::vector<TSearchResultRow> rows = ReadSearchResults(page);
  if (rows.size() > plat::kLobbyMaxRows || rows.size() > page.rows.size()) __builtin_trap();
  for (const TSearchResultRow& row : rows)
    if (row.host.size() > plat::kLobbyMaxText) __builtin_trap();
  if (const TSearchResultRow* chosen = FirstJoinableRow(rows, player)) {
    if (chosen->host == player) __builtin_trap();
    for (const TSearchResultRow* before = rows.data(); before != chosen; ++before)
      if (before->host != player) __builtin_trap();
  }
  return 0;
}
