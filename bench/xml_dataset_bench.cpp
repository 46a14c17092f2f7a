// Building and reading a content index of n entries through the XML dataset:
// time per entry for 200 and 2000 entries, and their ratio (about 1 when the
// cost grows linearly with the number of entries).
#include "BenchMode.h"
#include "IQVDataElement.h"
#include "QVTagAddress.h"
#include "QVXMLDataset.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each entry holds ten fields, so a run with 200 entries handles 2000 elements and the time per
// entry is the cost of ten of them.
const char* const kFields[] = {"patient/name", "patient/id",    "patient/birthdate",
                               "study/uid",    "study/date",    "study/description",
                               "series/uid",   "series/number", "image/uid",
                               "image/file"};

// An address joins "dicom" at index i with a field at index 0, so only the first part tells the
// entries apart. The unique_ptr owns the element throughout: addElement gets a lent pointer, and
// the element is freed at the end of each pass.
void build(QVXMLDataset& dataset, int entries) {
  for (int i = 0; i < entries; ++i)
    for (const char* field : kFields) {
      const QVTagAddress address =
          QVTagAddress(std::string("dicom"), i) + QVTagAddress(std::string(field), 0);
      std::unique_ptr<IQVDataElement> element(dataset.createElement(address));
      element->setString("value " + std::to_string(i));
      dataset.addElement(element.get());
    }
}

// Must form the same addresses as build. A missing element adds 0 bytes instead of being
// dereferenced, and the sum gives the caller a result that depends on each value read.
size_t read(QVXMLDataset& dataset, int entries) {
  size_t bytes = 0;
  for (int i = 0; i < entries; ++i)
    for (const char* field : kFields) {
      std::unique_ptr<IQVDataElement> element(dataset.getElement(
          QVTagAddress(std::string("dicom"), i) + QVTagAddress(std::string(field), 0)));
      bytes += element ? element->getString().size() : 0;
    }
  return bytes;
}

// The rate flag gives entries * iterations / seconds, and kInvert turns that into seconds per
// entry: 200 entries at 0.01 s per iteration give 0.00005, printed later as 50.00 us.
void perEntry(benchmark::State& state) {
  state.counters["per_entry"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Build(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Made anew in each iteration, so that build starts from an empty dataset; its construction
    // and destruction are part of the measured time.
    QVXMLDataset dataset(TQVFilename("content.xml"));
    build(dataset, entries);
    benchmark::DoNotOptimize(dataset.getDocument());
  }
  perEntry(state);
}

void BM_Read(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  QVXMLDataset dataset(TQVFilename("content.xml"));
  // Filled before the loop, so only reading is timed.
  build(dataset, entries);
  for (auto _ : state) benchmark::DoNotOptimize(read(dataset, entries));
  perEntry(state);
}

BENCHMARK(BM_Build)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps the time per entry of every run for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto counter = run.counters.find("per_entry");
      // Aggregates such as the mean of repeated runs are left out. With repetitions the last run
      // overwrites the earlier ones.
      if (run.run_type == Run::RT_Iteration && counter != run.counters.end())
        m_perEntry[run.run_name.function_name][run.run_name.args] = counter->second.value;
    }
  }

  void printRatios() const {
    for (const auto& [name, byArgs] : m_perEntry) {
      const auto small = byArgs.find("200");
      const auto large = byArgs.find("2000");
      // A command-line filter can leave out one of the two sizes; without both there is no ratio.
      if (small == byArgs.end() || large == byArgs.end()) continue;
      std::printf("%s: %.2f us per entry at 200, %.2f us at 2000, ratio 2000/200 = %.2f\n",
                  name.c_str(), small->second * 1e6, large->second * 1e6,
                  large->second / small->second);
    }
  }

private:
  std::map<std::string, std::map<std::string, double>> m_perEntry;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> arguments = bench::benchmarkArguments(argc, argv);
  // The count leaves out the last element of the vector.
  int count = static_cast<int>(arguments.size()) - 1;
  benchmark::Initialize(&count, arguments.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
