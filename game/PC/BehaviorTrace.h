// The behaviour trace of a run: with "--behavior-trace FILE" every world step
// notes, for each character of the world in id order, what its behaviour
// manager holds as the step begins (the state the step before left), and the
// file is written when the frames end. One line per character and step:
//
//   TICK ENTITY RESOURCES BEHAVIORS MODE RUNNING SYNC X Z ACTION
//
// RESOURCES is the behaviour resources of the character's kind, BEHAVIORS the
// manager's behaviours made from them, MODE the manager's mode ("-" without
// one, a space in its name written as '_'), RUNNING the running behaviour's class id (-1 without one), SYNC
// the value the character hands the out-of-sync check, X and Z where it
// stands (centimetres, rounded) and ACTION the id of its current action's
// resource (-1 none). After them, one line
// per group of those characters, in id order:
//
//   group TICK GROUP LEADER MEMBER:COLOUR:PERCENT:COMMAND ...
//
// LEADER the leader's id (-1 none), then the members in joining order, a
// minion with its colour type, level percent and command state, any other
// member with -1 for each. And, as the simulation posts them, one line per
// image command posted to a player entity of the world (its view: camera
// shakes and the like):
//
//   player TICK PLAYER COMMAND SIZE
//
// Lines starting with '#' are comments. Stations of one match write the
// same lines for the steps both ran.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "kz/World/KZWorldTickHook.h"

class TBehaviorTrace {
 public:
  TBehaviorTrace() = default;
  ~TBehaviorTrace();
  TBehaviorTrace(const TBehaviorTrace&) = delete;
  TBehaviorTrace& operator=(const TBehaviorTrace&) = delete;

  // Hooks into the world steps, ahead of the hook already there (which
  // still runs after it); Stop gives that hook its place back.
  void Start();
  void Stop();
  // The lines so far.
  std::string GetText();
  // Writes the lines (an engine path, relative ones to the game folder),
  // replacing the file whole; false when it cannot be written.
  bool Write(const std::string& path);

 private:
  static void OnStep(void* self, TKZWorld* world, TKZSimulationData* data);
  static void OnPost(void* self, TKZEntity* entity, int32_t command, int32_t size);

  std::mutex lock_;
  std::string text_;
  bool started_ = false;
  TKZWorldTickHook next_ = nullptr;
  void* nextContext_ = nullptr;
  TKZEntityCommandObserver nextObserver_ = nullptr;
  void* nextObserverContext_ = nullptr;
};
