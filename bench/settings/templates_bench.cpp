// Reads a generated vorlagen.ini of 100 templates with 49 viewports each (about
// 1 MB, the largest file the editor writes) into the print-template table, as
// the template page of the print dialog does when it opens: once after the file
// changed (parsed anew) and once unchanged (the parse kept). Prints the times
// against the goal of 50 ms and against reading the file's bytes alone.
#include "BenchProcess.h"
#include "PrintTemplateFile.h"
#include "TIniFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

using namespace bench;

namespace {

constexpr int kTemplates = 100;
constexpr int kViewports = 49;
// A quick run (XLUMO_BENCH_QUICK=1): one round.
const int kRounds = orQuick(9, 1);
constexpr double kGoalMs = 50;

const char* const kWords[] = {"Left",            "Top",           "Bottom",          "Right",
                              "ShowScout",       "ShowScale",     "ShowText",        "ShowAnnotations",
                              "ShowOrientation", "ShowPalette",   "Orientation"};

// The file as the editor writes it: 7 x 7 viewports per page.
std::string templatesFile() {
  std::string text;
  for (int n = 0; n < kTemplates; ++n) {
    text += "[VORLAGE_" + std::to_string(n) + "]\nName=Vorlage " + std::to_string(n) + "\nImage=VORLAGE_" +
            std::to_string(n) + ".bmp\nalignment=1\nClippingX=21\nClippingY=28\nScoutLinks=0\xC2\xA6" "1;\n";
    for (int k = 1; k <= kViewports; ++k) {
      const int col = (k - 1) % 7, row = (k - 1) / 7;
      const std::string values[] = {std::to_string(col / 7.0),       std::to_string(row / 7.0),
                                    std::to_string((row + 1) / 7.0), std::to_string((col + 1) / 7.0),
                                    "1", "1", "1", "1", "1", "0", "5"};
      for (size_t w = 0; w < std::size(kWords); ++w)
        text += "VP_" + std::to_string(k) + "->" + kWords[w] + "=" + values[w] + "\n";
    }
    text += "\n";
  }
  return text;
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Past the tick of the clock that stamps files, so that a parse may be kept.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

template <typename Prepare, typename Round>
double best(Prepare prepare, Round round) {
  double result = 1e300;
  for (int i = 0; i < kRounds; ++i) {
    prepare();
    const auto start = Clock::now();
    round();
    result = std::min(result, ms(Clock::now() - start));
  }
  return result;
}

}  // namespace

int main() {
  char folderTemplate[] = "/tmp/xlumo_templates_bench_XXXXXX";
  if (!mkdtemp(folderTemplate)) return 1;
  const std::string folder = folderTemplate;
  const std::string path = folder + "/vorlagen.ini";
  const std::string text = templatesFile();
  writeFile(path, text);

  TPrintTemplateTable table;
  bool complete = true;
  const auto readTable = [&] {
    ReadPrintTemplates(path, table);
    complete = complete && table[kTemplates - 1].Name == "Vorlage 99" &&
               !table[kTemplates - 1].Areas[kViewports].IsEmpty();
  };
  // Each round sees a file changed on disk: rewritten with the same bytes.
  const double changed = best(
      [&] {
        writeFile(path, text);
        settle();
      },
      readTable);
  const double unchanged = best(settle, readTable);
  const double bytesOnly = best(settle, [&] {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != text.size()) complete = false;
  });
  const TIniFile ini(path);
  const double oneValue = best(settle, [&] {
    for (int i = 0; i < 1000; ++i)
      if (ini.ReadString("VORLAGE_50", "VP_49->Orientation", "") != "5") complete = false;
  }) / 1000;

  std::printf("vorlagen.ini: %d templates x %d viewports, %.2f MB\n", kTemplates, kViewports,
              static_cast<double>(text.size()) / (1024.0 * 1024.0));
  std::printf("  read after a change (parsed anew) %8.2f ms   goal %.0f ms: %s\n", changed, kGoalMs,
              changed <= kGoalMs ? "met" : "MISSED");
  std::printf("  read of an unchanged file         %8.2f ms   goal %.0f ms: %s\n", unchanged, kGoalMs,
              unchanged <= kGoalMs ? "met" : "MISSED");
  std::printf("  file bytes alone (baseline)       %8.2f ms\n", bytesOnly);
  std::printf("  one value of the kept parse       %8.2f us\n", oneValue * 1000);
  std::printf("  ratio changed / bytes alone       %8.1f\n", changed / bytesOnly);
  std::printf("  ratio unchanged / bytes alone     %8.1f\n", unchanged / bytesOnly);
  std::printf("  ratio goal / changed              %8.1f\n", kGoalMs / changed);

  std::remove(path.c_str());
  rmdir(folder.c_str());
  if (!complete) {
    std::printf("templates_bench: the table was not read whole\n");
    return 1;
  }
  return 0;
}
