-- The sample timer's "OnTick": counts its ticks in a map global and, at the
-- third, enables the late timer.
local ticks = GetGlobalInt("SampleTicks", 0) + 1
SetGlobalInt("SampleTicks", ticks)
if ticks == 3 then
  SetTimerEnabled("SAMPLE_LATE_TIMER", true)
end
-- Progression and the sample quest: the first tick sets the gate and opens
-- the quest, each of the first three ticks counts; the counter's own script
-- completes the counting task at its threshold.
if ticks == 1 then
  SetProgressionEvent("SAMPLE_GATE")
  SetProgressionEvent("SAMPLE_MAP_SEEN")
  SetQuestEnabled("SampleQuest", true)
  SetQuestTaskEnabled("SampleQuest", "OpenTheGate")
  SetQuestTaskEnabled("SampleQuest", "CountThree")
  SetMarkerQuestTask("SAMPLE_QUEST_MARKER", "SampleQuest", "OpenTheGate")
  SetQuestTaskCompleted("SampleQuest", "OpenTheGate")
  -- The first tutorial message (SAMPLE_FIRST_STEPS of
  -- "TutorialMessages.rpk") stays on screen until the avatar's first steps
  -- close it.
  DisplayTutorialMsg("PLAYER1", 8409088, 0)
end
-- Once the quest's first task is done the gate wing swings open, a quarter
-- turn about the up axis at 45 degrees a second; its finish script moves
-- the quest marker on. The shrine's enumerator is read then: the enemies
-- about the shrine are the characters in it that are neither minions nor
-- the avatar.
if not GetGlobalBool("SampleWingOrdered", false) and GetQuestTaskCompleted("SampleQuest", "OpenTheGate") then
  SetGlobalBool("SampleWingOrdered", true)
  RotateObject("SAMPLE_GATE_WING", 0, 1, 0, 90, 45, "Sample wing opened")
  RefreshEnumeratedEntities("#1132", "SEEKER")
  local enemies = 0
  for i = 0, GetEnumeratedEntityCount("#1132", "SEEKER") - 1 do
    local entity = GetEnumeratedEntity("#1132", "SEEKER", i)
    if IsTypeCharacter(entity) and not IsTypeMinion(entity) and not IsTypeAvatar(entity) then
      enemies = enemies + 1
    end
  end
  SetGlobalInt("SampleEnumeratedEnemies", enemies)
end
if ticks <= 3 then
  IncreaseProgressionEvent("SAMPLE_COUNTER")
end
-- The second tick pulls the sample lever.
if ticks == 2 then
  Trigger("SAMPLE_LEVER")
end
-- The second tick also reads the sample troop formation's morale (its
-- march keeps the morale it has).
if ticks == 2 then
  SetGlobalBool("SampleTroopHighMorale", FormationHasHighMorale("#1069") and GetFormationBreakFraction("#1069") == 0)
end
-- The second tick pushes the plateau's faller off the ledge toward the
-- captive (6 m/s out and 3 m/s up: it clears the slope below the edge).
if ticks == 2 then
  MakeCharacterPlummetTowards("FALLER", "CAPTIVE", 6.708, 0.4636)
end
-- The same tick pushes the slider off the plateau's southern edge, down
-- onto the chute below the cliff.
if ticks == 2 then
  MakeCharacterPlummetTowards("SLIDER", "CHUTE", 6.708, 0.4636)
end
-- The fourth tick moves the scripted walkers: the patrol walks the path
-- loop from its nearest waypoint (the first marker, #1195), each rally
-- mover walks to the nearest rally point of the path pack's kind (named as
-- the game names it, with its library's number), and the troop formation
-- takes a break point (which falls off again over time).
if ticks == 4 then
  PatrolGroupToTarget("SCRIPT_PATROL", "#1195", 1, 0, 2.0, false, true)
  MoveCharacterToNearestRallyPoint("#1914", "[4495]PATH_RALLY_POINT", 1, 0, 2.0, false)
  MoveCharacterToNearestRallyPoint("#1915", "[4495]PATH_RALLY_POINT", 1, 0, 2.0, false)
  AddFormationBreakPoints("#1069", 1)
end
-- The fourth tick kicks the rock east of the hill, which has settled by
-- then, level towards its marker: it rolls west and comes to rest.
if ticks == 4 then
  KickPhysicsDriverTowards("SAMPLE_ROCK", "SAMPLE_ROCK_TARGET", 12000, true)
end
-- The sixth tick bursts the urn north of the crates into its shards.
if ticks == 6 then
  TriggerComponent("SAMPLE_URN", "BURST")
end
-- The fifth tick counts the script targets, damages the first to death and
-- counts the living ones; the layer state it sets reads back.
if ticks == 5 then
  SetGlobalInt("SampleTargetCount", GetGroupCount("SCRIPT_TARGETS"))
  DamageEntity(GetGroupCharacter("SCRIPT_TARGETS", 0), 1000000, true, GetGroupCharacter("SCRIPT_TARGETS", 1), 0)
  SetGlobalInt("SampleTargetsAlive", GetGroupAliveCount("SCRIPT_TARGETS"))
  SetLayerState("SampleTargets", 1)
  SetGlobalBool("SampleTargetsRead", GetLayerState("SampleTargets") == 1 and GetGroupCharacter("SCRIPT_TARGETS", 2) == nil)
end
return true
