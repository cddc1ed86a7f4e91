// Random command sequences through a player control's ExecuteCommands, over
// several ticks, offline and with a match flag set, with QA cheats allowed
// or not (first byte: bit 0 the match flag, bit 1 cheats allowed, bits 2-3
// the control mode, bits 4-6 how many minions the player has, of every
// colour, some riding). Each later record picks a command class and reads its
// fields from the next bytes; each tick also runs the minion steps and the
// roster. Whatever runs: with a match flag or without cheats no cheat flag
// changes, the held states stay one per held command id, every swept minion
// is a member in the sweeping state, and a detached control and a reset
// sweep hold nothing.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/Storage/EObjectCopy.h"
#include "base/System/EBaseLibrary.h"
#include "game/Characters/Core/Character.h"
#include "game/Commands/ClientCommands.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerRoster.h"
#include "kz/Network/KZNetworkThread.h"

namespace {

constexpr uint32_t kClasses[] = {
    0x460801, 0x460802, 0x460803, 0x460809, 0x46080a, 0x46080b, 0x46080e, 0x460812, 0x46080c, 0x460813,
    0x460815, 0x460816, 0x460818, 0x460819, 0x460821, 0x46081c, 0x460822, 0x460823, 0x460824, 0x460828,
    0x460829, 0x46082b, 0x460831, 0x460833, 0x460836, 0x460838, 0x46083d, 0x46083e, 0x460841, 0x46083f,
    0x460840, 0x460810, 0x460814, 0x46081d, 0x460820, 0x460830, 0x46bccf, 0x460811, 0x46be1c, 0x46081e,
    0x46081f, 0x46080c, 0x460816};
constexpr size_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (StartupBaseLibrary(), RegisterClientCommandClasses(), RegisterPlayerClasses(), true);
  (void)registered;
  if (size < 1 || size > (1 << 14)) return 0;
  const bool online = (data[0] & 1) != 0;
  const bool cheats = (data[0] & 2) != 0;
  SetNetworkGameFlags(online, false);
  SetConsoleScriptsAllowed(cheats);
  {
    TERef avatarHeld;
    avatarHeld.Adopt(new TAvatarE);
    TPlayerE player;
    player.control.SetAvatar(avatarHeld.As<TCharacterE>());
    player.control.controlMode = (data[0] >> 2) & 3;
    player.AddMember(avatarHeld.As<TCharacterE>());
    player.SetLeader(avatarHeld.As<TCharacterE>());
    TCharacterR kinds[4];
    std::vector<TERef> minions;
    for (int32_t i = 0; i < ((data[0] >> 4) & 7); ++i) {
      kinds[i % 4].minionColour = 1 << (i % 4);
      TERef held;
      held.Adopt(new TMinionE);
      auto* minion = held.As<TMinionE>();
      minion->BindResource(&kinds[i % 4]);
      minion->flags |= TKZEntity::kFlagActive;
      minion->worldTransform.position = {static_cast<float>(i), 0.0f, static_cast<float>(i % 3)};
      if (i % 3 == 2) minion->riddenCharacter = avatarHeld;
      player.AddMember(minion);
      minions.push_back(held);
    }
    int64_t now = 0;
    size_t at = 1;
    while (at + 2 <= size) {
      TKZClientCommandList list;
      const int32_t count = data[at++] % 6;
      for (int32_t i = 0; i < count && at + 2 <= size; ++i) {
        const uint32_t classId = kClasses[data[at] % kClassCount];
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        at += 2;
        TERef command;
        if (Failed(CreateObjectByClassId(classId, command))) abort();
        ReadObjectFromMemory(command.Get(), data + at, static_cast<int32_t>(length));
        at += length;
        list.Add(command.Get());
      }
      player.control.ExecuteCommands(&list);
      player.control.Update(0, 33333);
      now += 33333;
      player.control.UpdateMinionSteps(now);
      roster::UpdateRoster(player, 33333);
      if (player.control.GetInputStateCount() > 3) abort();  // move, sweep, aim at most
      TPlayerSweepManager& sweep = player.sweepManager;
      if (sweep.GetSweptCount() > static_cast<int32_t>(minions.size())) abort();
      for (int32_t i = 0; i < sweep.GetSweptCount(); ++i) {
        TMinionE* swept = sweep.GetSwept(i);
        if (!swept || swept->commandState != TMinionE::kCommandSweep || !swept->inSweep) abort();
      }
    }
    if ((online || !cheats) && (player.cheatManager.flags[0] != 0 || player.cheatManager.flags[1] != 0)) abort();
    player.control.Detach();
    if (player.control.GetInputStateCount() != 0 || player.control.GetAvatar() != nullptr) abort();
    player.sweepManager.Reset();
    if (player.sweepManager.GetSweptCount() != 0) abort();
    for (TERef& held : minions)
      if (held.As<TMinionE>()->inSweep) abort();
    for (TERef& held : minions) {
      held.As<TMinionE>()->riddenCharacter.ReleaseRef();
      held.As<TMinionE>()->group.ReleaseRef();
    }
    avatarHeld.As<TCharacterE>()->group.ReleaseRef();
  }
  SetNetworkGameFlags(false, false);
  SetConsoleScriptsAllowed(false);
  return 0;
}
