// The program lists of the shader source folders: "programs.txt", one
// program a line, "vs|ps NAME SOURCE [DEFINE]..." ('#' starts a comment).
// The pack tool builds the shader library from them; the tests hold them
// against the names the engine registers.
#pragma once
#include <string>
#include <vector>

struct ProgramLine {
  bool vertex = false;
  std::string name, source;
  std::vector<std::string> defines;
};

// The words of a line; double quotes group words.
std::vector<std::string> SplitWords(const std::string& line);

// The lines of the folder's "programs.txt", appended to `out`; false with
// the reason when the file cannot be read or a line is malformed.
bool ReadProgramList(const std::string& folder, std::vector<ProgramLine>* out, std::string* error);
