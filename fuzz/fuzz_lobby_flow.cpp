// The lobby kit's page flow under arbitrary call sequences: whatever is fired,
// selected or written, one step always settles the flow (never stuck busy),
// the page is one the flow knows, and tables and cells stay bounded.
//
// Input: a sequence of (operation, argument) byte pairs, then free text used
// as field values.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/LobbyBackEnd.h"
#include "platform/LobbyFlow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  static const uint32_t kActions[] = {2000, 2001, 2002, 2003, 2004, 2005, 2007, 2008, 2013, 2014,
                                      2015, 2021, 2022, 2023, 2029, 2030, 2037, 2039, 2040, 2042, 2019};
  static const uint32_t kItems[] = {5000, 5001, 5004, 5005, 5006, 5008, 5011};
  plat::LobbyBackEndMemory backEnd;
  backEnd.CreateAccount("known", "pw", "e", "q", "a");
  backEnd.CreateAccount("other", "pw", "e", "q", "a");  // a friend to list and invite
  plat::LobbySetup setup;
  setup.fields = plat::LobbyGameFields();
  setup.singleThreaded = true;
  auto kit = plat::CreateLobbyKit(setup, backEnd);
  if (!kit) __builtin_trap();
  plat::LobbyFlow& flow = kit->Flow();
  for (size_t i = 0; i + 1 < size; i += 2) {
    const uint8_t op = input[i];
    const uint8_t arg = input[i + 1];
    plat::LobbyPage& page = *flow.CurrentPage();
    switch (op % 8) {
      case 0: flow.FireAction(kActions[arg % (sizeof kActions / sizeof kActions[0])]); break;
      case 1: page.SelectMenuItem(kItems[arg % (sizeof kItems / sizeof kItems[0])]); break;
      case 2: page.SelectRow(arg); break;
      case 3: {
        const size_t length = arg < size - i - 2 ? arg : size - i - 2;
        page.SetField(1000 + arg % 8, std::string(reinterpret_cast<const char*>(input + i + 2), length));
        break;
      }
      case 4: page.SetField(1000 + arg % 2, arg & 1 ? "pw" : "known"); break;
      case 5: backEnd.reachable = (arg & 1) == 0; break;
      case 6: backEnd.failNext.push_back(static_cast<plat::LobbyResult>(arg % 5)); break;
      default: backEnd.Invite("x", "known", arg); break;
    }
    flow.Step();
    if (flow.IsBusy()) __builtin_trap();
    plat::LobbyPage& now = *flow.CurrentPage();
    if (now.Id() < 4000 || now.Id() > 4040) __builtin_trap();
    if (now.RowCount() > plat::kLobbyMaxRows) __builtin_trap();
    for (size_t r = 0; r < now.RowCount(); ++r)
      for (size_t c = 0; c < 4; ++c)
        if (now.Cell(r, c).size() > plat::kLobbyMaxText) __builtin_trap();
    uint32_t note = 0;
    if (flow.PendingNotification(&note) && note != plat::kLobbyNoteInvitation) __builtin_trap();
    if (op & 0x80) flow.RemoveNotification();
  }
  return 0;
}
