-- The voice timer's "OnTick": the level's own music and a scripted enemy
-- (the ambience is the ambient start marker's). The third tick plays the
-- level's song (the title's has faded by then), spawns an enemy of the
-- sample's enemy kind on the script targets' plateau, 6 m north of the
-- first target, and dresses a minion in an outfit; the fourth stuns the
-- enemy.
local ticks = GetGlobalInt("SampleVoiceTicks", 0) + 1
SetGlobalInt("SampleVoiceTicks", ticks)
if ticks == 3 then
  PlaySong("Sample/Level.wav", 2)
  SpawnObject("33574935", "#1928", 0, 0, 6, nil, "SCRIPT_SPAWN")
  -- The plain brown minion (#3EA) puts on the knight's outfit at once.
  WearOutfit("#3EA", 1, true)
end
if ticks == 4 then
  TriggerCharacterEffect("SCRIPT_SPAWN", EFFECT_STUN)
end
return true
