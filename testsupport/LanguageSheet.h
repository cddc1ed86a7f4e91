// Language spreadsheets for tests: an area with texts by scene and text id,
// in the XML form the dictionaries read. A text's key is
// "area@scene@id" in lower case.
#pragma once
#include <initializer_list>
#include <string>

namespace testsupport {

struct SheetText {
  std::string scene, id, text;
};

inline std::string Sheet(const std::string& area, std::initializer_list<SheetText> texts) {
  auto cell = [](const std::string& text) { return "<Cell><Data ss:Type=\"String\">" + text + "</Data></Cell>"; };
  std::string sheet =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n<Worksheet><Table>\n";
  sheet += "<Row>" + cell(area) + "</Row>\n";
  sheet += "<Row>" + cell("NOTE") + cell("SCENE ID") + cell("TEXT ID") + cell("TEXT / SPEECH") + cell("GERMAN") + "</Row>\n";
  for (const SheetText& t : texts) sheet += "<Row>" + cell("") + cell(t.scene) + cell(t.id) + cell(t.text) + cell(t.text) + "</Row>\n";
  return sheet + "</Table></Worksheet></Workbook>\n";
}

}  // namespace testsupport
