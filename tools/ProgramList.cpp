/*
 * Reads the whole list into memory, cuts each line at its comment, splits what is left with
 * SplitWords and appends one entry for each line that has words, stopping at the first malformed
 * one.
 */
#include "tools/ProgramList.h"

#include <fstream>
#include <sstream>

// Quotes only switch blanks between separating and literal, so a"b c"d is the single word ab cd.
// The flag `any` records that a word has begun even if it has no letters, which keeps "" as an
// empty word.
std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

bool ReadProgramList(const std::string& folder, std::vector<ProgramLine>* out, std::string* error) {
  const std::string path = folder + "/programs.txt";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::istringstream lines(text.str());
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    // Blank and comment-only lines still count in `number`, so the error names the line as an
    // editor shows it.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    const std::vector<std::string> words = SplitWords(line);
    if (words.empty()) continue;
    if (words.size() < 3 || (words[0] != "vs" && words[0] != "ps")) {
      *error = path + " line " + std::to_string(number) + ": expected vs|ps NAME SOURCE [DEFINE]...";
      // Entries of the lines before the bad one stay in `out`.
      return false;
    }
    ProgramLine program;
    program.vertex = words[0] == "vs";
    program.name = words[1];
    program.source = words[2];
    program.defines.assign(words.begin() + 3, words.end());
    out->push_back(program);
  }
  return true;
}
