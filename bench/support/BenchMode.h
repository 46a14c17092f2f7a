#pragma once
// The quick run of a benchmark (XLUMO_BENCH_QUICK=1): one round on small inputs,
// as the test suite runs every benchmark, so that none stops working unseen. Its
// figures mean nothing.
#include <cstdlib>
#include <vector>

namespace bench {

inline bool quickRun() {
  const char* quick = std::getenv("XLUMO_BENCH_QUICK");
  return quick && *quick && *quick != '0';
}

// The figure of a full run, or the one of a quick run.
template <class T>
T orQuick(T full, T quick) {
  return quickRun() ? quick : full;
}

// The arguments of a Google Benchmark program, with a short time per benchmark in
// a quick run; ends with a null pointer, as argv does.
inline std::vector<char*> benchmarkArguments(int argc, char** argv) {
  static char shortTime[] = "--benchmark_min_time=0.01";
  std::vector<char*> arguments(argv, argv + argc);
  if (quickRun()) arguments.push_back(shortTime);
  arguments.push_back(nullptr);
  return arguments;
}

}  // namespace bench
