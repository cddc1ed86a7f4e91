// XML reader on a generated 2 MB language spreadsheet: ParseXmlText of the
// text in memory, and ParseXmlFile (read and parse), against just reading the
// same file into memory with the C runtime. Throughput is in bytes/s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Text/EXml.h"
#include "platform/Path.h"

namespace {

// 2 << 20 is 2,097,152 bytes. It is a lower bound: the finished text runs past it by part of a row
// and the closing tags.
constexpr size_t kTargetSize = 2 << 20;

// Rows of an exported language sheet: ids, a native text and two
// translations, some with entities, rich text and placed cells.
std::string MakeSpreadsheet() {
  std::string text =
      "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
      "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
      " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
      " <Worksheet ss:Name=\"Texts\">\n  <Table ss:ExpandedColumnCount=\"5\">\n"
      "   <Row><Cell><Data ss:Type=\"String\">CONFIG</Data></Cell></Row>\n"
      "   <Row><Cell><Data ss:Type=\"String\">SCENE ID</Data></Cell><Cell><Data ss:Type=\"String\">TEXT ID</Data>"
      "</Cell><Cell><Data ss:Type=\"String\">TEXT / SPEECH</Data></Cell><Cell><Data ss:Type=\"String\">GERMAN"
      "</Data></Cell><Cell><Data ss:Type=\"String\">FRENCH</Data></Cell></Row>\n";
  // The size is tested before each row, so the last row is written whole and the XML stays well
  // formed.
  for (int32_t row = 0; text.size() < kTargetSize; ++row) {
    const std::string id = std::to_string(row);
    text += "   <Row ss:AutoFitHeight=\"0\">\n";
    // Integer division groups the rows: 0 to 49 share SCENE_0, and row 50 starts SCENE_1.
    text += "    <Cell><Data ss:Type=\"String\">SCENE_" + std::to_string(row / 50) + "</Data></Cell>\n";
    text += "    <Cell><Data ss:Type=\"String\">TEXT_" + id + "</Data></Cell>\n";
    // Rows 0, 7, 14 and so on hold nested markup with its own default namespace, a named entity
    // and a numeric one. The others hold plain text with escaped angle brackets.
    if (row % 7 == 0) {
      text += "    <Cell><ss:Data ss:Type=\"String\" xmlns=\"http://www.w3.org/TR/REC-html40\"><B>Minions</B>"
              "<Font> &amp; their master &#8230;</Font></ss:Data></Cell>\n";
    } else {
      text += "    <Cell><Data ss:Type=\"String\">The minions gather at the tower, line " + id +
              " &lt;ready&gt;</Data></Cell>\n";
    }
    // The explicit index names the column this cell would take anyway, as three cells come before
    // it. The escaped bytes are two-byte UTF-8 sequences.
    text += "    <Cell ss:Index=\"4\"><Data ss:Type=\"String\">Die Schergen sammeln sich am Turm, Zeile " + id +
            " \xC3\xA4\xC3\xB6\xC3\xBC</Data></Cell>\n";
    text += "    <Cell><Data ss:Type=\"String\">Les sbires se rassemblent \xC3\xA0 la tour</Data></Cell>\n";
    text += "   </Row>\n";
  }
  text += "  </Table>\n </Worksheet>\n</Workbook>\n";
  return text;
}

struct XmlFixture {
  // Initialised before the constructor body runs, so the text is complete when it is written to
  // disk.
  std::string text = MakeSpreadsheet();
  std::string folder;
  std::string hostPath;

  XmlFixture() {
    char pattern[] = "/tmp/vt-bench-xml-XXXXXX";
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array and is
    // copied to folder only afterwards.
    if (!mkdtemp(pattern)) std::abort();
    folder = pattern;
    hostPath = folder + "/sheet.xml";
    FILE* file = std::fopen(hostPath.c_str(), "wb");
    if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size()) std::abort();
    std::fclose(file);
    // Maps drive X to the temporary folder, so the path "X:\sheet.xml" in BM_ParseXmlFile leads to
    // the file just written.
    plat::SetDriveMapping('X', folder.c_str());
    SetXmlUtf8(true);
  }
  ~XmlFixture() {
    // The file goes first, because rmdir removes only an empty folder.
    std::remove(hostPath.c_str());
    rmdir(folder.c_str());
  }
};

XmlFixture& XmlShared() {
  // Built on the first call and shared by the benchmarks. Each one fetches it before its loop, so
  // generating and writing the sheet is not timed.
  static XmlFixture fixture;
  return fixture;
}

void BM_ParseXmlText(benchmark::State& state) {
  XmlFixture& f = XmlShared();
  for (auto _ : state) {
    XmlReadResult result;
    // The tree lives for one iteration, so the time includes destroying it as well as building it.
    XmlTreeNode book = ParseXmlText(f.text.c_str(), &result);
    if (result.error != kXmlErrorNone) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(book.ChildCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.text.size()));
}

void BM_ParseXmlFile(benchmark::State& state) {
  XmlFixture& f = XmlShared();
  for (auto _ : state) {
    XmlReadResult result;
    XmlTreeNode book = ParseXmlFile("X:\\sheet.xml", &result);
    if (result.error != kXmlErrorNone) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(book.ChildCount());
  }
  // The file was written in binary mode from this text, so the text's size is also the number of
  // bytes read per iteration.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.text.size()));
}

// Reference: the whole file into a buffer one byte longer, as the reader does.
void BM_ReadFileIntoMemory(benchmark::State& state) {
  XmlFixture& f = XmlShared();
  for (auto _ : state) {
    FILE* file = std::fopen(f.hostPath.c_str(), "rb");
    // Allocated anew in each iteration, so the reference time includes allocating and zero-filling
    // the buffer.
    std::vector<char> buffer(f.text.size() + 1);
    // A failed open counts as 0 bytes and so takes the same error path as a short read.
    const size_t n = file ? std::fread(buffer.data(), 1, f.text.size(), file) : 0;
    if (file) std::fclose(file);
    if (n != f.text.size()) state.SkipWithError("read failed");
    // n is at most the text's size, so the extra byte keeps this index inside the buffer.
    buffer[n] = 0;
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.text.size()));
}

}  // namespace

BENCHMARK(BM_ParseXmlText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseXmlFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileIntoMemory)->Unit(benchmark::kMillisecond);
