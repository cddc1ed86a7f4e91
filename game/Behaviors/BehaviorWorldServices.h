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
class TKZWorld;

struct TBehaviorWorldServices {
  // The avatar of the world's player nearest to the point (the first of
  // equal distances) and its distance; null when no player has one.
  TCharacterE* (*nearestPlayerAvatar)(TKZWorld* world, const TEVector3& point, float* distance) = nullptr;
  // The avatar of the world's first player; null without one.
  TCharacterE* (*firstPlayerAvatar)(TKZWorld* world) = nullptr;
  // Whether the world's speech manager is saying a line of the character.
  bool (*isSpeaking)(TCharacterE* character) = nullptr;
  // Stops the world's current line when it is the character's.
  void (*stopSpeechOf)(TCharacterE* character) = nullptr;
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

// The convenience forms the behaviours call.
TCharacterE* NearestPlayerAvatar(TKZWorld* world, const TEVector3& point, float* distance);
TCharacterE* FirstPlayerAvatar(TKZWorld* world);
bool IsCharacterSpeaking(TCharacterE* character);
void StopSpeechOf(TCharacterE* character);
