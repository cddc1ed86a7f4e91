// Random streams of the tower and travel windows' commands (dungeon choice,
// graveyard, buyables, forge, item rack, spells, audiences, quests, tower
// events) through two players' command executors alike, over 50 ticks. The
// first bytes seed the tower: minions of each colour, fallen minions, gold
// and the graveyard switch. Whatever the commands say (indices outside the
// lists, costs not met), nothing crashes and the two towers stay equal byte
// for byte after every tick: a failing command is dropped on both alike.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "base/System/EBaseLibrary.h"
#include "game/Characters/Core/Character.h"
#include "game/Commands/ClientCommands.h"
#include "game/Player/Player.h"
#include "kz/Network/KZNetworkThread.h"

namespace {

constexpr uint32_t kWindowClasses[] = {0x460821, 0x460836, 0x460824, 0x46080a, 0x460809, 0x460839,
                                       0x460837, 0x46083d, 0x460842, 0x460826};
constexpr size_t kWindowClassCount = sizeof(kWindowClasses) / sizeof(kWindowClasses[0]);
constexpr int32_t kTicks = 50;

struct Station {
  TERef avatar;
  TPlayerE player;
};

void Seed(Station& station, const uint8_t* seed) {
  station.avatar.Adopt(new TAvatarE);
  station.player.control.SetAvatar(station.avatar.As<TCharacterE>());
  station.player.AddMember(station.avatar.As<TCharacterE>());
  station.player.SetLeader(station.avatar.As<TCharacterE>());
  TTower& tower = station.player.GetTower().tower;
  for (int32_t colour = 0; colour < 4; ++colour)
    for (int32_t i = 0; i < (seed[colour] & 7); ++i) {
      TERef record;
      record.Adopt(new TMinionData);
      auto* minion = record.As<TMinionData>();
      minion->minionType = 1 << colour;
      minion->level = static_cast<uint8_t>(1 + (seed[colour] >> 4));
      (i % 2 ? tower.deadMinions : tower.minions).Add(minion);
    }
  tower.gold = seed[4] * 10;
  tower.resurrectionEnabled = seed[5] & 1;
}

std::vector<uint8_t> Bytes(TEObject& object) {
  TEMemoryStream out;
  if (Failed(WriteObjectToStream(&object, &out))) abort();
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (StartupBaseLibrary(), RegisterClientCommandClasses(), RegisterPlayerClasses(), true);
  (void)registered;
  if (size < 6 || size > (1 << 14)) return 0;
  SetNetworkGameFlags((data[5] & 2) != 0, false);
  {
    Station stations[2];
    for (Station& station : stations) Seed(station, data);
    size_t at = 6;
    for (int32_t tick = 0; tick < kTicks; ++tick) {
      TKZClientCommandList lists[2];
      const int32_t count = at < size ? data[at++] % 5 : 0;
      for (int32_t i = 0; i < count && at + 2 <= size; ++i) {
        const uint32_t classId = kWindowClasses[data[at] % kWindowClassCount];
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        at += 2;
        for (TKZClientCommandList& list : lists) {
          TERef command;
          if (Failed(CreateObjectByClassId(classId, command))) abort();
          ReadObjectFromMemory(command.Get(), data + at, static_cast<int32_t>(length));
          list.Add(command.Get());
        }
        at += length;
      }
      for (int32_t s = 0; s < 2; ++s) {
        stations[s].player.control.ExecuteCommands(&lists[s]);
        stations[s].player.control.Update(0, 33333);
      }
      if (Bytes(stations[0].player.GetTower().tower) != Bytes(stations[1].player.GetTower().tower)) abort();
    }
    for (Station& station : stations) {
      station.player.control.Detach();
      station.avatar.As<TCharacterE>()->group.ReleaseRef();
    }
  }
  SetNetworkGameFlags(false, false);
  return 0;
}
