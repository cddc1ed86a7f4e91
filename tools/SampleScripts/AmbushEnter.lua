-- The ambush volume's "OnEnter" (its filter takes only the avatar): the
-- first entry springs the ambush. A walker joins the ambush group at its
-- gate marker; the group's count is read, its first walker is damaged to
-- death and the living are counted; the second walker is teleported to the
-- ambush spot and shimmers; the volume switches itself off. The avatar's
-- first steps have done what the first tutorial message asked: it closes as
-- completed.
CloseTutorialMsg("PLAYER1", 8409088, true)
if GetGlobalBool("SampleAmbushSprung", false) then
  return true
end
SetGlobalBool("SampleAmbushSprung", true)
local first = GetGroupCharacter("SCRIPT_AMBUSH", 0)
local second = GetGroupCharacter("SCRIPT_AMBUSH", 1)
SetGlobalInt("SampleAmbushCount", GetGroupCount("SCRIPT_AMBUSH"))
DamageEntity(first, 1000000, true, second, 0)
SetGlobalInt("SampleAmbushAlive", GetGroupAliveCount("SCRIPT_AMBUSH"))
TeleportCharacterToEntity(second, "SCRIPT_AMBUSH_SPOT")
EnableShimmer(second)
SpawnChar("[22159]SCRIPT_WALKER", "SCRIPT_AMBUSH", "SCRIPT_AMBUSH_GATE")
Disable("SCRIPT_AMBUSH_VOLUME")
return true
