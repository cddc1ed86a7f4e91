// The projectile services the characters' projectile skills launch through.
#pragma once

// Installs them (the items' class registration calls it).
void InstallSkillProjectileServices();
