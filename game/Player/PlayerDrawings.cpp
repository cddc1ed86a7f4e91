/*
 * Works on the seven lists of drawings kind by kind through three templates: one moves a list, one
 * appends under a cap and one ages. TakeAll carries everything over without a cap, while
 * AppendLimited leaves its source untouched and drops what does not fit. A new kind of drawing has
 * to be added to each method here, or it would be left behind, uncapped or never aged.
 */
#include "game/Player/PlayerDrawings.h"

#include <algorithm>

#include "base/System/EDebug.h"
#include "game/Player/PlayerControl.h"

namespace {

template <class T>
void MoveAll(std::vector<T>& to, std::vector<T>& from) {
  to.insert(to.end(), from.begin(), from.end());
  from.clear();
}

template <class T>
void AppendUpTo(std::vector<T>& to, const std::vector<T>& batch, int32_t limit, const char* warning) {
  // A list already at or over the limit gets room 0, as the unsigned subtraction would otherwise
  // wrap to a huge number. With 1990 markers, a limit of 2000 and a batch of 25, the first 10
  // join, 15 are dropped and one warning is logged.
  const size_t room = to.size() < static_cast<size_t>(limit) ? static_cast<size_t>(limit) - to.size() : 0;
  const size_t taken = std::min(room, batch.size());
  to.insert(to.end(), batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(taken));
  if (taken < batch.size()) DebugWrite(kDebugWarning, warning);
}

// The time left counts in microseconds: a lifetime that is no number goes
// at once, one beyond the range lasts the longest count.
template <class T>
void AgeAll(std::vector<T>& list, int64_t elapsed) {
  list.erase(std::remove_if(list.begin(), list.end(),
                            [elapsed](T& drawing) {
                              // This test comes first because -1 would otherwise count as a
                              // negative time and be removed.
                              if (drawing.lifetime == TPlayerDebugDrawings::kPermanent) return false;
                              int64_t left = 0;
                              if (!SecondsToMicroseconds(drawing.lifetime, &left)) return true;
                              // An elapsed time of zero or less takes nothing off. A lifetime of
                              // 0.5 s after 16,000 microseconds leaves 484,000, written back as
                              // 0.484 s.
                              left = elapsed > 0 && left > elapsed ? left - elapsed : elapsed > 0 ? 0 : left;
                              drawing.lifetime = static_cast<float>(static_cast<double>(left) * 0.000001);
                              return left <= 0;
                            }),
             list.end());
}

}  // namespace

bool TPlayerDebugDrawings::IsEmpty() const {
  return markers.empty() && quads.empty() && boxes.empty() && spheres.empty() && capsules.empty() && lines.empty() &&
         circles.empty();
}

void TPlayerDebugDrawings::Clear() {
  markers.clear();
  quads.clear();
  boxes.clear();
  spheres.clear();
  capsules.clear();
  lines.clear();
  circles.clear();
}

void TPlayerDebugDrawings::TakeAll(TPlayerDebugDrawings& from) {
  MoveAll(markers, from.markers);
  MoveAll(quads, from.quads);
  MoveAll(boxes, from.boxes);
  MoveAll(spheres, from.spheres);
  MoveAll(capsules, from.capsules);
  MoveAll(lines, from.lines);
  MoveAll(circles, from.circles);
}

void TPlayerDebugDrawings::AppendLimited(const TPlayerDebugDrawings& batch) {
  AppendUpTo(markers, batch.markers, kLimit, "Too many debug markers to render!");
  AppendUpTo(quads, batch.quads, kLimit, "Too many debug quads to render!");
  AppendUpTo(boxes, batch.boxes, kLimit, "Too many debug boxes to render!");
  AppendUpTo(spheres, batch.spheres, kLimit, "Too many debug spheres to render!");
  AppendUpTo(capsules, batch.capsules, kLimit, "Too many debug capsules to render!");
  AppendUpTo(lines, batch.lines, kLineLimit, "Too many debug lines to render!");
  AppendUpTo(circles, batch.circles, kLimit, "Too many debug circles to render!");
}

void TPlayerDebugDrawings::Age(int64_t elapsed) {
  // Markers carry no lifetime, so they stay until cleared or taken.
  AgeAll(quads, elapsed);
  AgeAll(boxes, elapsed);
  AgeAll(spheres, elapsed);
  AgeAll(capsules, elapsed);
  AgeAll(lines, elapsed);
  AgeAll(circles, elapsed);
}
