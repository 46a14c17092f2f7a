/*
 * Keeps one process-wide set of grey lookup tables and the index of the chosen one, both guarded
 * by a single mutex. Reading a file replaces the whole set, selecting moves the index, and
 * applying writes the chosen table out as 256 grey colours.
 */
#include "DisplayLut.h"

#include "RenderRecords.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

namespace render {

namespace {

struct Tables {
  std::mutex mutex;
  std::vector<std::array<uint8_t, 256>> tables;
  size_t current = 0;
};

Tables& state() {
  static Tables t;
  return t;
}

}  // namespace

std::string libraryFolder() {
  Dl_info info{};
  // The function's own address makes dladdr name the binary that holds this code, wherever the
  // process was started.
  if (dladdr(reinterpret_cast<void*>(&libraryFolder), &info) == 0 || !info.dli_fname) return ".";
  std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

int16_t readDisplayLuts(int32_t kind, const char* fileName) {
  if (kind != 1 || !fileName || !*fileName) return RL_ERR_ARGUMENT;
  std::string path = fileName;
  if (path.find('/') == std::string::npos) path = libraryFolder() + "/" + path;
  std::ifstream in(path, std::ios::binary);
  if (!in) return RL_ERR_FILE;
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.size() < 6 || std::memcmp(data.data(), "XLUT", 4) != 0 || data[4] != 1) return RL_ERR_FILE;
  const size_t count = data[5];
  // The size must match exactly, so two tables need 6 + 2 * 256 = 518 bytes and the copies below
  // stay inside data.
  if (count < 1 || count > 16 || data.size() != 6 + count * 256) return RL_ERR_FILE;
  std::vector<std::array<uint8_t, 256>> tables(count);
  for (size_t t = 0; t < count; ++t) std::memcpy(tables[t].data(), data.data() + 6 + t * 256, 256);
  // Locking only after parsing means a failed read leaves the former tables in force.
  std::lock_guard<std::mutex> lock(state().mutex);
  state().tables = std::move(tables);
  if (state().current >= count) state().current = 0;
  return RL_OK;
}

int16_t selectDisplayLut(int32_t index) {
  std::lock_guard<std::mutex> lock(state().mutex);
  // With no tables loaded the bound is still 1, so index 0 is accepted and selects the identity.
  if (index < 0 || static_cast<size_t>(index) >= std::max<size_t>(state().tables.size(), 1)) return RL_ERR_ARGUMENT;
  state().current = static_cast<size_t>(index);
  return RL_OK;
}

void applyDisplayLut(TDisplayColor* colors) {
  std::lock_guard<std::mutex> lock(state().mutex);
  const bool table = state().current < state().tables.size();
  for (int i = 0; i < 256; ++i) {
    const auto v = table ? state().tables[state().current][static_cast<size_t>(i)] : static_cast<uint8_t>(i);
    colors[i] = TDisplayColor{v, v, v, 0};
  }
}

}  // namespace render
