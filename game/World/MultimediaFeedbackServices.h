// What the game gives the multimedia feedback items below it: the world's
// players and their cameras, the shake, face and deformation links, the
// characters' faces and deformations, and the physics side's particle
// explosion post.
#pragma once

void InstallMultimediaFeedbackServices();
