/*
 * Turns a folder of tab-separated text lines into spreadsheet language files. WriteSampleLanguage
 * parses the sources in sorted order into one map from area to texts, regroups the texts by the
 * file they are bound for, then writes one XML sheet per file, plain for the carried files and
 * enciphered for the others. Reading order matters, because the first file to give a key keeps it.
 * A bad line or an area without a file stops the run before anything is written, while a clash of
 * areas or a failed write can come after earlier files are out.
 */
#include "tools/SampleLanguage.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <strings.h>
#include <utility>

#include "base/Storage/EDataBuffer.h"
#include "base/Storage/EFileName.h"
#include "base/Storage/EFileReplace.h"
#include "base/System/ETypes.h"
#include "base/Text/ELanguageFile.h"
#include "game/Settings/System/ResourcePacks.h"

namespace sample {
namespace {

// Tests the form of each sequence: the lead byte gives the length and the bytes after it must look
// like 10xxxxxx. For C3 A9, C3 shifted right by 5 is 6, so the length is 2, and A9 masked with C0
// is 80, which passes. A9 on its own matches no lead pattern, gets length 0 and fails.
bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text fails here, which also keeps the loop below within
    // bounds.
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

// Changes ASCII letters only; the bytes of longer UTF-8 characters are all above 7F and pass
// through unchanged.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// One pass over the source characters, so the ampersands that the replacements bring in are not
// escaped again.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Cell(const std::string& text) { return "<Cell><Data ss:Type=\"String\">" + Escaped(text) + "</Data></Cell>"; }

}  // namespace

// Stops at the first bad line. The lines before it have already been added, so after false `areas`
// may be partly filled.
bool ParseLanguageLines(const std::string& text, const std::string& source, LanguageAreas* areas, std::string* error,
                        std::string* warning) {
  std::istringstream lines(text);
  std::string line;
  int32_t number = 0;
  const auto fail = [&](const std::string& why) {
    *error = source + ": line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    // Counted before blank and comment lines are skipped, so that the number in a message matches
    // the one an editor shows.
    ++number;
    // The text is read in binary mode, so a CRLF line still ends in its carriage return; a line
    // with nothing else then counts as empty.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // The first tab divides the line; later tabs belong to the text, and the text may be empty.
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) return fail("no tab between the key and the text");
    const std::string key = line.substr(0, tab);
    const std::string value = line.substr(tab + 1);
    const size_t first = key.find('@');
    const size_t second = first == std::string::npos ? first : key.find('@', first + 1);
    // Exactly two separators with something before, between and after them. "A@B@C" has them at 1
    // and 3 and passes; "A@@C" has them at 1 and 2 and fails for its empty scene; "A@B@" fails
    // because nothing follows the second.
    if (second == std::string::npos || first == 0 || second == first + 1 || second + 1 >= key.size() ||
        key.find('@', second + 1) != std::string::npos)
      return fail("the key \"" + key + "\" is not <area>@<scene id>@<text id>");
    if (!IsUtf8(line)) return fail("the line is not UTF-8");
    // Areas are folded to upper case to share one map entry; scene and text ids keep their
    // spelling and are compared without case below.
    const std::string area = Upper(key.substr(0, first));
    LanguageText entry{key.substr(first + 1, second - first - 1), key.substr(second + 1), value, source};
    std::vector<LanguageText>& texts = (*areas)[area];
    const LanguageText* earlier = nullptr;
    for (const LanguageText& old : texts)
      if (strcasecmp(old.scene.c_str(), entry.scene.c_str()) == 0 && strcasecmp(old.id.c_str(), entry.id.c_str()) == 0)
        earlier = &old;
    // A repeat within one source is an error, but a repeat across sources is allowed and the
    // earlier text stays.
    if (earlier && earlier->source == source) return fail("the key \"" + key + "\" is given twice");
    if (earlier) {
      // Equal texts pass silently; the warning is for a text that gets dropped.
      if (warning && earlier->text != value)
        *warning += source + ": line " + std::to_string(number) + ": \"" + key + "\" keeps the text of " +
                    earlier->source + "\n";
      continue;
    }
    texts.push_back(std::move(entry));
  }
  return true;
}

// "Play %d" becomes "~ Play %d ~"; an empty text stays empty, so no marks appear where there is no
// caption.
std::string SecondLanguageText(const std::string& text) { return text.empty() ? text : "~ " + text + " ~"; }

std::string LanguageSheet(const std::string& area, const std::vector<LanguageText>& texts) {
  std::string sheet =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
      "<Worksheet ss:Name=\"Texts\"><Table>\n";
  sheet += "<Row>" + Cell(area) + "</Row>\n";
  sheet += "<Row>" + Cell("NOTE") + Cell("SCENE ID") + Cell("TEXT ID") + Cell("TEXT / SPEECH") + Cell("ENGLISH") +
           Cell(kSecondLanguage) + "</Row>\n";
  // The source text fills two columns, TEXT / SPEECH and ENGLISH, before the generated one; the
  // cells must follow the order of the header row.
  for (const LanguageText& text : texts)
    sheet += "<Row>" + Cell("") + Cell(text.scene) + Cell(text.id) + Cell(text.text) + Cell(text.text) +
             Cell(SecondLanguageText(text.text)) + "</Row>\n";
  return sheet + "</Table></Worksheet></Workbook>\n";
}

std::string LanguageFileOfArea(const std::string& area) {
  // The system texts of the menus share the system quests' file; any other
  // area goes to the file of its own name.
  const int32_t wanted = Upper(area) == "SYSTEM_RPK" ? static_cast<int32_t>(TSystemResourcePack::kSystemQuests) : -1;
  for (int32_t i = 0; i < TSystemResourcePack::kTextCount; ++i) {
    const TSystemPackText& text = GetSystemPackText(i);
    // With `wanted` set, only that index passes and names are ignored. With -1, no index equals it
    // and the name decides, compared without case.
    if (i != wanted && (wanted >= 0 || strcasecmp(text.name, area.c_str()) != 0)) continue;
    std::string path = text.loosePath;
    const size_t dot = path.rfind('.');
    // Only the last extension is replaced. Without a dot the search gives npos, substr keeps the
    // whole path and the new extension is appended.
    return path.substr(0, dot) + ".8ld";
  }
  return std::string();
}

// Decided by the source's exact file name, not by area, so texts of one area can end up in
// different files.
std::string CarriedLanguageFileOfSource(const std::string& source) {
  return source == "fe-pause.txt" ? "Language\\Resources\\Interface.xml" : std::string();
}

int WriteSampleLanguage(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code code;
  for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code))
    if (it->path().extension() == ".txt" && it->is_regular_file(code)) files.push_back(it->path());
  // Directory iteration has no fixed order; sorting settles which file keeps a repeated key.
  std::sort(files.begin(), files.end());
  LanguageAreas areas;
  for (const fs::path& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    std::string error, warning;
    // An empty source is accepted: inserting nothing sets the fail bit of `whole`, not of `in`, so
    // `in` still tells whether the file was opened.
    const bool parsed = in && ParseLanguageLines(whole.str(), path.filename().string(), &areas, &error, &warning);
    // Printed before the failure check, so that warnings from the lines ahead of a bad one still
    // appear. Each warning brings its own newline.
    if (!warning.empty()) std::fprintf(stderr, "vtpack: language: %s", warning.c_str());
    if (!parsed) {
      std::fprintf(stderr, "vtpack: language: %s\n", in ? error.c_str() : ("cannot read " + path.string()).c_str());
      return 1;
    }
  }
  // Each file's sheets: the carried files plain, the system pack's enciphered.
  std::map<std::string, std::vector<std::pair<std::string, std::vector<LanguageText>>>> sheetsOfFile;
  for (const auto& [area, texts] : areas) {
    for (const LanguageText& text : texts) {
      // The source is asked first, so a carried file takes its texts even when the system pack has
      // a file for their area.
      std::string file = CarriedLanguageFileOfSource(text.source);
      if (file.empty()) file = LanguageFileOfArea(area);
      if (file.empty()) {
        std::fprintf(stderr, "vtpack: language: the system pack loads no file for the area %s\n", area.c_str());
        return 1;
      }
      auto& sheets = sheetsOfFile[file];
      // The outer loop goes area by area, so an area's sheet, if this file has it, is the last
      // one.
      if (sheets.empty() || sheets.back().first != area) sheets.emplace_back(area, std::vector<LanguageText>());
      sheets.back().second.push_back(text);
    }
  }
  for (const auto& [file, sheets] : sheetsOfFile) {
    // LanguageSheet writes a single area, so a file can take only one. SYSTEM_RPK and an area
    // named like the system quests' entry could both lead to the same file and are refused here.
    if (sheets.size() != 1) {
      std::fprintf(stderr, "vtpack: language: %s would hold more than one area\n", file.c_str());
      return 1;
    }
    const auto& [area, texts] = sheets.front();
    const std::string sheet = LanguageSheet(area, texts);
    // The carried path ends in .xml and the system ones in .8ld, so no file mixes the two kinds
    // and its first text can speak for all.
    const bool carried = !CarriedLanguageFileOfSource(texts.front().source).empty();
    TEDataBuffer image;
    const std::string path = "C:\\" + file;
    TEString folderPath;
    if (Succeeded(ExtractFilePath(folderPath, path.c_str()))) MakeDirectoryPath(folderPath.CStr());
    // In the enciphered case the file is replaced only once the cipher has succeeded.
    const bool written =
        carried ? Succeeded(ReplaceFileContents(path.c_str(), sheet.data(), static_cast<int32_t>(sheet.size())))
                : Succeeded(EncipherLanguageText(sheet.c_str(), static_cast<int32_t>(sheet.size()), 3, image)) &&
                      Succeeded(ReplaceFileContents(path.c_str(), image.GetData(), image.GetSize()));
    if (!written) {
      std::fprintf(stderr, "vtpack: language: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s: language file of %s, %d texts\n", path.c_str(), area.c_str(), static_cast<int>(texts.size()));
  }
  return 0;
}

}  // namespace sample
