// The sample's texts: every "*.txt" of tools/SampleLanguage, one text a line
// ("<area>@<scene id>@<text id>", a tab, the UTF-8 text; '#' starts a comment
// line), become the language files the system pack loads, one spreadsheet
// per area in its enciphered form.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sample {

struct LanguageText {
  std::string scene, id, text;
  std::string source;  // the file it came from
};
// The texts of each area (upper case), in the order read.
using LanguageAreas = std::map<std::string, std::vector<LanguageText>>;

// Adds the lines of one file; false, with the line's number in the error,
// for a line without a tab, a key without three non-empty parts, a key the
// same file gave before or a line that is not UTF-8. A key an earlier file
// gave keeps that file's text (said in *warning, as is a differing text).
bool ParseLanguageLines(const std::string& text, const std::string& source, LanguageAreas* areas, std::string* error,
                        std::string* warning = nullptr);
// The sample's second language: every text generated from the English one
// (marked at both ends, so that a switch shows on every caption and the
// printf formats stay whole).
inline constexpr const char* kSecondLanguage = "FRENCH";
std::string SecondLanguageText(const std::string& text);
// The spreadsheet of one area: its name row, the header (English and the
// second language) and one row a text.
std::string LanguageSheet(const std::string& area, const std::vector<LanguageText>& texts);
// The system pack's language file (game-folder relative, ".8ld") that holds
// an area, or "" when the pack loads none for it.
std::string LanguageFileOfArea(const std::string& area);
// The language file a pack carries (game-folder relative, a plain sheet)
// that takes the texts of a source file, or "" when the source's texts go to
// the system pack's files: the pause menu's texts are the interface pack's
// own language file, mounted from inside that pack.
std::string CarriedLanguageFileOfSource(const std::string& source);
// Reads every "*.txt" of the folder in name order and writes each area's
// file under the game folder (the carried files too, for the pack that
// carries them to take in). 0 on success.
int WriteSampleLanguage(const std::string& folder);

}  // namespace sample
