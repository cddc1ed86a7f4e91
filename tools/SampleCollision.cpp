#include "tools/SampleCollision.h"

#include <cstdio>

namespace sample {

namespace {

// A box's eight corners as "v" lines, then its six faces as quads (the
// corners numbered from `first`, 1-based), in group `name`.
std::string BoxGroup(const char* name, const float lo[3], const float hi[3], int first) {
  std::string text;
  char line[96];
  for (int i = 0; i < 8; ++i) {
    std::snprintf(line, sizeof line, "v %g %g %g\n", (i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1],
                  (i & 4) ? hi[2] : lo[2]);
    text += line;
  }
  text += std::string("g ") + name + "\n";
  static const int kFaces[6][4] = {{1, 3, 4, 2}, {5, 6, 8, 7}, {1, 2, 6, 5}, {3, 7, 8, 4}, {1, 5, 7, 3}, {2, 4, 8, 6}};
  for (const auto& face : kFaces) {
    std::snprintf(line, sizeof line, "f %d/1 %d/1 %d/1 %d/1\n", face[0] + first - 1, face[1] + first - 1,
                  face[2] + first - 1, face[3] + first - 1);
    text += line;
  }
  return text;
}

}  // namespace

std::string CrateCollisionText() {
  const float lo[3] = {-0.5f, 0.0f, -0.5f}, hi[3] = {0.5f, 1.0f, 0.5f};
  return "# Crate\n" + BoxGroup("Crate", lo, hi, 1);
}

std::string WallCollisionText() {
  // Three blocks 2 m high and 0.3 m thick along x, and a ridge on top (a
  // triangular prism: five face directions, so a convex piece).
  std::string text = "# Breakable wall\n";
  const float edges[4] = {0.0f, 1.5f, 3.0f, 4.0f};
  const char* names[3] = {"Piece01", "Piece02", "Piece03"};
  for (int i = 0; i < 3; ++i) {
    const float lo[3] = {edges[i], 0.0f, -0.15f}, hi[3] = {edges[i + 1], 2.0f, 0.15f};
    text += BoxGroup(names[i], lo, hi, 1 + 8 * i);
  }
  text +=
      "v 0 2 -0.15\nv 4 2 -0.15\nv 0 2 0.15\nv 4 2 0.15\nv 0 2.4 0\nv 4 2.4 0\n"
      "g Piece04\nf 25 26 28 27\nf 25 29 30 26\nf 27 28 30 29\nf 25 27 29\nf 26 30 28\n";
  return text;
}

}  // namespace sample
