/*
 * Draws a random exit from the hole and collects its grid nodes.
 */
#include "game/Machines/GnomeHole.h"

#include "base/Math/ERandom.h"
#include "kz/Grid/KZMoveLists.h"

TKZEntity* TGnomeHoleOE::PickRandomExit() const {
  // Also keeps the modulo below from dividing by zero.
  if (exits.empty()) return nullptr;
  return exits[static_cast<size_t>(RandomInt()) % exits.size()].As<TKZEntity>();
}

void TGnomeHoleOE::AppendNodes(TKZNodeList* out) const {
  if (!out) return;
  // A hole node on layer -1 is left out.
  if (holeNode.layer != -1) out->Add(holeNode);
  for (const TKZNode& node : areaNodes) out->Add(node);
}

void RegisterGnomeHoleClasses() { RegisterObjectClass<TGnomeHoleOE>(); }
