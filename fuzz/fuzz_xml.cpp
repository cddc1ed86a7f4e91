// Parses arbitrary bytes as XML text. The first byte picks the character table
// and whether the Workbook rule applies. Checks that only produced codes come
// back, that a failed parse gives the empty node, and that every item of the
// tree is where its counts say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "base/Text/EXml.h"

namespace {

// Walks the tree without recursion.
void CheckTree(const XmlTreeNode& top) {
  std::vector<XmlTreeNode> pending{top};
  while (!pending.empty()) {
    XmlTreeNode node = pending.back();
    pending.pop_back();
    const int32_t total = node.ElementCount();
    if (total != node.ChildCount() + node.AttributeCount() + node.TextCount() + node.VerbatimCount()) abort();
    int32_t seen[4] = {0, 0, 0, 0};
    for (int32_t i = 0; i < total; ++i) {
      XmlElement element = node.ElementAt(i);
      if (element.kind < 0 || element.kind > 3) abort();
      ++seen[element.kind];
      switch (element.kind) {
        case kXmlElementChild:
          if (element.child.IsEmpty() || !element.child.Name()) abort();
          pending.push_back(element.child);
          break;
        case kXmlElementAttribute:
          if (!element.attributeName || !*element.attributeName) abort();
          break;
        case kXmlElementText:
          if (!element.text || !*element.text) abort();
          break;
        default:
          if (!element.sectionValue || !element.opener || !element.closer) abort();
          break;
      }
    }
    if (seen[0] != node.ChildCount() || seen[1] != node.AttributeCount() || seen[2] != node.TextCount() ||
        seen[3] != node.VerbatimCount()) {
      abort();
    }
    if (node.ElementAt(total).kind != kXmlElementNone) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  const uint8_t mode = data[0];
  std::vector<char> text(data + 1, data + size);
  text.push_back(0);

  const bool utf8 = IsXmlUtf8();
  SetXmlUtf8(mode & 1);
  XmlReadResult result;
  XmlTreeNode node = ParseXmlText(text.data(), &result, (mode & 2) ? kXmlFirstTag : nullptr);
  SetXmlUtf8(utf8);

  const int32_t e = result.error;
  const bool produced = e == 0 || e == 1 || e == 4 || e == 5 || e == 7 || e == 8 || e == 9 || e == 13;
  if (!produced) abort();
  if (node.IsEmpty() != (e != 0 && e != 1)) abort();
  if (e == 0 && (result.line != 0 || result.column != 0)) abort();
  if (e != 0 && e != 13 && (result.line < 1 || result.column < 1)) abort();
  if (!node.IsEmpty()) {
    CheckTree(node);
    if ((mode & 2) && (!node.Name() || strcasecmp(node.Name(), kXmlFirstTag) != 0)) abort();
    if (mode & 4) FreeXmlTree(node);
  }
  GuessUtf8(data, static_cast<int32_t>(size));
  return 0;
}
