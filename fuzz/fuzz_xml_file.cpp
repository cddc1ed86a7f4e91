// XML files read the way the language loader reads them: LoadXmlFile guesses
// the character table from the first 200 bytes and switches UTF-16 detection
// on; ParseXmlFile detects UTF-16 (converted to the ANSI code page), skips a
// UTF-8 byte-order mark and parses. The first input byte picks the first-tag
// rule and whether detection is off for the direct parse. Whatever the bytes,
// only the documented codes come back, a failed parse gives no tree, and a
// file without a byte-order mark or UTF-16 text parses as its text does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/Text/EXml.h"
#include "fuzz/FuzzFolder.h"
#include "platform/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  fuzzfolder::Prepare();
  const uint8_t mode = data[0];
  const uint8_t* bytes = data + 1;
  const size_t length = size - 1;
  fuzzfolder::WriteFile("sheet.xml", bytes, length);
  const bool utf8 = IsXmlUtf8();
  const bool detection = IsXmlUtf16Detection();

  XmlReadResult loaded;
  std::optional<XmlTreeNode> tree = LoadXmlFile("F:\\sheet.xml", &loaded);
  if (tree.has_value() != (loaded.error == 0)) abort();
  if (tree) FreeXmlTree(*tree);

  SetXmlUtf16Detection((mode & 1) == 0);
  const char* firstTag = (mode & 2) ? kXmlFirstTag : nullptr;
  XmlReadResult parsed;
  XmlTreeNode node = ParseXmlFile("F:\\sheet.xml", &parsed, firstTag);
  const int32_t e = parsed.error;
  const bool known = e == 0 || e == 1 || e == 2 || e == 4 || e == 5 || e == 7 || e == 8 || e == 9 || e == 11 ||
                     e == 13 || e == 15;
  if (!known) abort();
  if (node.IsEmpty() != (e != 0 && e != 1)) abort();
  if (length == 0 && e != 2) abort();

  // Plain text (no mark, not taken as UTF-16) reads as ParseXmlText reads it.
  const bool marked = length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
  const bool wide = IsXmlUtf16Detection() && plat::IsTextUnicode(bytes, static_cast<int32_t>(length));
  if (length > 0 && !marked && !wide) {
    std::vector<char> text(bytes, bytes + length);
    text.push_back(0);
    XmlReadResult direct;
    XmlTreeNode same = ParseXmlText(text.data(), &direct, firstTag);
    if (direct.error != e || direct.line != parsed.line || direct.column != parsed.column) abort();
    if (same.ElementCount() != node.ElementCount()) abort();
    if (!same.IsEmpty()) FreeXmlTree(same);
  }
  if (!node.IsEmpty()) FreeXmlTree(node);
  SetXmlUtf8(utf8);
  SetXmlUtf16Detection(detection);
  return 0;
}
