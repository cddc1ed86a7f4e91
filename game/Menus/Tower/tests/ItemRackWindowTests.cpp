// The item rack on an interface tree of its panel, with the player's pieces
// from a test source: the kind it opens on, the events and their records to
// the rack object, the selection direction and the one equip command.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/Commands/ClientCommands.h"
#include "game/Menus/Tower/ItemRackWindow.h"
#include "game/Menus/Core/tests/ClientWindowFixture.h"
#include "kz/Core/KZClient.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Gauge.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/ListBox.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/Panel.h"

namespace itemrackwindowtests {

// One event to the rack object, with its payload kept as raw bytes. The tests read fields by byte
// offset, so a change in a payload's layout shows up here as a wrong word.
struct Event {
  int32_t code;
  std::vector<uint8_t> data;
};

// Sorts commands into two logs: entity events with their payload, and equip commands as operation,
// piece id and the first and fourth values. The entity must be 66, the id that Open passes. The
// logs are separate, so the order between an event and an equip is not recorded.
class Players : public IKZLocalPlayers {
 public:
  void* BindPlayer(TKZClient*, void*, int32_t& index) override {
    index = 0;
    return this;
  }
  void LeavePlayer(TKZClient*, int32_t) override {}
  HRESULT SubmitClientCommand(void*, TKZClientCommand* command) override {
    if (auto* e = dynamic_cast<TKZClientEntityEventCommand*>(command)) {
      EXPECT_EQ(e->entityId, 66);
      const uint8_t* bytes = e->GetPayload();
      // The bytes are copied out, so the log does not depend on the command's lifetime.
      events.push_back({e->eventNumber, std::vector<uint8_t>(bytes, bytes + e->GetPayloadSize())});
    } else if (auto* r = dynamic_cast<TItemRackCommand*>(command)) {
      equips.push_back({r->operation, r->item.resourceId, r->item.values[0], r->item.values[3]});
    }
    return S_OK;
  }
  bool SetFirstPlayerName(const char*, int32_t) override { return false; }
  bool GetFirstPlayerName(TEString&) override { return false; }
  std::vector<Event> events;
  std::vector<std::vector<int32_t>> equips;
};

// Copies four bytes instead of casting the pointer, as an offset into a byte vector need not be
// aligned for an int32_t. The caller must make sure that at + 4 lies within the data.
int32_t Word(const std::vector<uint8_t>& data, size_t at) {
  int32_t value = 0;
  std::memcpy(&value, data.data() + at, 4);
  return value;
}

// Brown goes to minions[0] and blue to minions[3], the slots that the equip log and event 5 are
// checked against. The one bonus shown has its gauge at brown plus blue: Piece(12, 2, 1) stands at
// 3 of 6.
TRackPiece Piece(int32_t id, int32_t brown = 0, int32_t blue = 0) {
  TRackPiece p;
  p.id = id;
  p.minions[0] = brown;
  p.minions[3] = blue;
  p.name = "piece " + std::to_string(id);
  p.bonuses[0].shown = true;
  p.bonuses[0].nameKey = "SYSTEM_RPK@ITEM_BONUSES@MINION_CAP";
  p.bonuses[0].value = "+2";
  p.bonuses[0].gaugeMax = 6;
  p.bonuses[0].gaugePosition = brown + blue;
  return p;
}

// Indexing the maps creates an empty entry for a type the test did not set. An unset kind
// therefore reads as a success with no pieces and a default worn piece, not as a failure.
class Source : public TRackSource {
 public:
  bool ReadRack(int32_t type, TRackCampaign* out) override {
    out->pieces = stored[type];
    out->worn = worn[type];
    return true;
  }
  std::map<int32_t, std::vector<TRackPiece>> stored;
  std::map<int32_t, TRackPiece> worn;
};

// The tests set stored and worn first and then call Open, which reads the source. The panels are
// nested as the tests address them, since Deep goes down one level of children per name.
class ItemRack : public menustest::ClientWindowTest {
 protected:
  void SetUp() override {
    StartClient(&players);
    auto* root = Make<TintPanel>("ItemRackPnl");
    Make<TintLabel>("NameLbl", root);
    Make<TintPanel>("ConfirmPnl", root);
    Make<TintListBox>("ItemsLB", Make<TintPanel>("ListPnl", root));
    auto* bottom = Make<TintPanel>("BottomPnl", root);
    Make<TintButton>("BackBtn", bottom);
    Make<TintButton>("EquipBtn", bottom);
    auto* top = Make<TintPanel>("TopPnl", root);
    Make<TintButton>("PreviousTypeBtn", top);
    Make<TintButton>("NextTypeBtn", top);
    auto* stats = Make<TintPanel>("StatsPnl", root);
    for (const char* colour : {"Brown", "Red", "Green", "Blue"}) {
      // The joined name is a temporary string that lives until the end of the full expression, so
      // its c_str() stays valid for the whole Make call.
      Make<TintLabel>((std::string(colour) + "SLbl").c_str(), stats);
      Make<TintLabel>((std::string(colour) + "VLbl").c_str(), stats);
      Make<TintGuage>((std::string(colour) + "SG").c_str(), stats);
    }
    Make<TintMemo>("SpecialMemo", Make<TintPanel>("PlanPnl", root));
    BindRoots();
    window = std::make_unique<TItemRackWindow>();
    ASSERT_EQ(window->BindComponents(&manager), 0);
  }
  void TearDown() override {
    window.reset();
    StopClient();
  }
  void Open() { window->Open(client.As<TKZClient>(), nullptr, &source, 66); }
  // Stops at null on the first name that is not a direct child and carries it to the end. Callers
  // use the result unchecked, so a path must match the tree built in SetUp.
  TintComponent* Deep(std::initializer_list<const char*> path) {
    TintComponent* at = roots.front().As<TintComponent>();
    for (const char* name : path) at = at ? at->FindChild(name) : nullptr;
    return at;
  }
  void Select(int32_t row) {
    window->GetList()->Select(row);
    TintComponent* sender = window->GetList();
    window->GetList()->changeListeners.CallAll(&sender);
  }
  std::vector<int32_t> Codes() {
    std::vector<int32_t> out;
    for (const Event& e : players.events) out.push_back(e.code);
    return out;
  }

  Players players;
  Source source;
  std::unique_ptr<TItemRackWindow> window;
};

// The worn piece 12 is not among the stored 10 and 11, so it is added after them as row 2 and
// selected. Accepting it must then send that piece and close the window.
TEST_F(ItemRack, ArmourOpensWithTheWornPieceSelectedAndEquipSendsOneCommand) {
  source.stored[16] = {Piece(10), Piece(11, 1)};
  source.worn[16] = Piece(12, 2, 1);
  Open();
  ASSERT_TRUE(window->IsShown());
  EXPECT_EQ(window->GetItemType(), 16);
  EXPECT_EQ(window->GetPieces().size(), 3u) << "the worn piece is listed too";
  EXPECT_EQ(window->GetList()->GetSelected(), 2) << "and selected";
  EXPECT_EQ(Codes(), (std::vector<int32_t>{5, 1, 4}));
  const Event& listed = players.events[0];
  // Eight words of four bytes: the type at 0, the piece id at 12 and the minion counts from 16 on.
  // Blue is the fourth count, so it lies at 16 + 3 x 4 = 28.
  ASSERT_EQ(listed.data.size(), 32u);
  EXPECT_EQ((std::vector<int32_t>{Word(listed.data, 0), Word(listed.data, 12), Word(listed.data, 16), Word(listed.data, 28)}),
            (std::vector<int32_t>{16, 12, 2, 1})) << "event 5 carries the worn armour";
  EXPECT_EQ(Word(players.events[1].data, 0), 16);
  // On opening this word is -1 although row 2 is selected; after a move in the list it holds the
  // row moved to.
  EXPECT_EQ(Word(players.events[1].data, 36), -1);
  EXPECT_EQ(static_cast<TintGuage*>(Deep({"StatsPnl", "BrownSG"}))->GetPosition(), 3);
  EXPECT_FALSE(Deep({"StatsPnl", "RedSLbl"})->IsVisible());

  players.events.clear();
  auto* equip = static_cast<TintButton*>(Deep({"BottomPnl", "EquipBtn"}));
  equip->clickListeners.CallAll(&equip);
  EXPECT_EQ(players.equips, (std::vector<std::vector<int32_t>>{{1, 12, 2, 1}}));
  EXPECT_EQ(Codes(), std::vector<int32_t>{2});
  EXPECT_FALSE(window->IsShown());
}

// The first Open finds nothing and stays hidden. The second passes over the empty kinds and
// settles on type 32. Two events 5 come first this time, so event 1 is at index 2 and not at 1.
TEST_F(ItemRack, HelmetsOnlyOpenHelmetsAndAnEmptyRackDoesNotOpen) {
  Open();
  EXPECT_FALSE(window->IsShown()) << "nothing in any kind";
  source.stored[32] = {Piece(20)};
  players.events.clear();
  Open();
  EXPECT_TRUE(window->IsShown());
  EXPECT_EQ(window->GetItemType(), 32);
  ASSERT_EQ(Codes(), (std::vector<int32_t>{5, 5, 1, 4}));
  EXPECT_EQ(Word(players.events[2].data, 0), 32) << "event 1 says 32";
}

// The flag tells direction, with the ends joined. From 4 to 0 counts as down, a step past the last
// row, though the number falls; 3 to 2 is a plain step up. The first move, to the last row, counts
// as up.
TEST_F(ItemRack, TheDirectionMarksAMoveUpAndTheKindButtonsWalk) {
  source.stored[1] = {Piece(1), Piece(2), Piece(3), Piece(4), Piece(5)};
  Open();
  ASSERT_EQ(window->GetItemType(), 1);
  struct Move {
    int32_t to;
    uint8_t up;
  } moves[] = {{4, 1}, {0, 0}, {2, 0}, {3, 0}, {2, 1}};
  for (const Move& m : moves) {
    // Cleared for each move, so that the size check below proves one event per selection.
    players.events.clear();
    Select(m.to);
    ASSERT_EQ(players.events.size(), 1u);
    EXPECT_EQ(players.events[0].data[4], m.up) << m.to;
    EXPECT_EQ(Word(players.events[0].data, 36), m.to);
  }
  auto* next = static_cast<TintButton*>(Deep({"TopPnl", "NextTypeBtn"}));
  next->clickListeners.CallAll(&next);
  EXPECT_EQ(window->GetItemType(), 16);
  // Each button's text names the kind it leads to, so both change with every step. Wrapping the
  // expected key in std::string makes the comparison one of characters, not of addresses.
  EXPECT_EQ(static_cast<TintButton*>(Deep({"TopPnl", "PreviousTypeBtn"}))->text.GetKey().CStr(),
            std::string("SYSTEM_RPK@ITEMRACK_WINDOW@PREVBTN_WEAPONS"));
  EXPECT_EQ(static_cast<TintButton*>(Deep({"TopPnl", "NextTypeBtn"}))->text.GetKey().CStr(),
            std::string("SYSTEM_RPK@ITEMRACK_WINDOW@NEXTBTN_HELMETS"));
  // From 16 back to 1, then round the end to 32. Types 16 and 32 have no pieces here: the kind
  // buttons visit empty kinds, while Open passes over them.
  window->PreviousKind();
  window->PreviousKind();
  EXPECT_EQ(window->GetItemType(), 32);
}

}  // namespace itemrackwindowtests
