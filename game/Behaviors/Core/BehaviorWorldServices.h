// What the flight, speech and death behaviours ask of the game's world and
// of the formations: filled at start-up by the world (its players and its
// speech manager) and by the formations' module. Unset entries answer
// "none" and change nothing.
//
// Simulation thread only; no locks. Every answer comes from simulation
// state (the players' list, the speech request the simulation made), never
// from local playback.
#pragma once

#include <cstdint>

#include "base/Math/EMath.h"

class TCharacterE;
class TGroupE;
class TSpeechService;
class TKZEntity;
class TKZWorld;

struct TBehaviorWorldServices {
  // The world's players in order, and the avatar (main character) of the
  // player at the index; null when it has none.
  int32_t (*playerCount)(TKZWorld* world) = nullptr;
  TCharacterE* (*playerAvatar)(TKZWorld* world, int32_t index) = nullptr;
  // Whether the world's speech manager is saying a line of the character.
  bool (*isSpeaking)(TCharacterE* character) = nullptr;
  // Stops the world's current line when it is the character's.
  void (*stopSpeechOf)(TCharacterE* character) = nullptr;
  // Whether the world's speech manager says a line now; the manager the
  // talks speak through.
  bool (*speechActive)(TKZWorld* world) = nullptr;
  TSpeechService* (*worldSpeech)(TKZWorld* world) = nullptr;
  // The world's gnome holes in list order; null out of range.
  int32_t (*gnomeHoleCount)(TKZWorld* world) = nullptr;
  TKZEntity* (*gnomeHole)(TKZWorld* world, int32_t index) = nullptr;
  // The world's global subdued-carrying flag (off in a new world), and
  // switching it.
  bool (*globalSubduedCarrying)(TKZWorld* world) = nullptr;
  void (*setGlobalSubduedCarrying)(TKZWorld* world, bool allowed) = nullptr;
};

void SetBehaviorWorldServices(const TBehaviorWorldServices& services);
const TBehaviorWorldServices& GetBehaviorWorldServices();

// The formation of a character's group as the behaviours tell it of its
// members; a group without a formation ignores every notice.
struct TBehaviorFormationServices {
  // A member panics: the formation's panic level rises.
  void (*addMemberPanic)(TGroupE* group, TCharacterE* member) = nullptr;
  // A member died; a member's body left the formation.
  void (*memberDied)(TGroupE* group, TCharacterE* member) = nullptr;
  void (*memberLeft)(TGroupE* group, TCharacterE* member) = nullptr;
};

void SetBehaviorFormationServices(const TBehaviorFormationServices& services);
const TBehaviorFormationServices& GetBehaviorFormationServices();

// The avatar of the world's player nearest to the point (the first of
// equal distances) and its distance (-1 without one); null when no player
// has an avatar.
TCharacterE* NearestPlayerAvatar(TKZWorld* world, const TEVector3& point, float* distance);
// The avatar of the world's first player; null without one.
TCharacterE* FirstPlayerAvatar(TKZWorld* world);
bool IsCharacterSpeaking(TCharacterE* character);
// Off without a world or without the world's answer.
bool IsGlobalSubduedCarryingAllowed(TKZWorld* world);
void StopSpeechOf(TCharacterE* character);
