/*
 * Loads each of two builds of the render library with dlopen, checks that a list of entry names
 * resolves and that two other names do not, and calls two entries that take no arguments.
 */
#include "RenderRecords.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

const char* const kEntries[] = {
    "P_GetDOHeaderInfoEx", "P_GetPatOrientation", "InsertScale",        "PV_DO2LEAD",
    "P_ChangeCW",          "P_GetDOString",       "P_GetDOSeq",         "P_GetDOInt",
    "P_IsScout",           "P_AddScanLines",      "P_ReadLUT",          "P_SetLUTIndex",
    "P_SetDefaultColors",  "P_NormalizeColors",   "P_Density",          "P_FreeOffisDataset",
    "P_GetDOImVrLittleEndian"};

class Library : public testing::TestWithParam<const char*> {};

TEST_P(Library, ExportsEveryEntryTheProgramBinds) {
  const std::string path = std::string(XLUMO_BIN_DIR) + "/" + GetParam();
  // RTLD_NOW makes an unresolved function fail the load here instead of at its first call;
  // RTLD_LOCAL keeps the symbols of one build out of the lookups of the other.
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name : kEntries) EXPECT_NE(dlsym(lib, name), nullptr) << name;
  auto insertScale = reinterpret_cast<InsertScale_t>(dlsym(lib, "InsertScale"));
  auto normalize = reinterpret_cast<P_NormalizeColors_t>(dlsym(lib, "P_NormalizeColors"));
  ASSERT_TRUE(insertScale && normalize);
  EXPECT_EQ(insertScale(), 0);
  EXPECT_EQ(normalize(), 0);
  EXPECT_EQ(dlsym(lib, "platform_bitmap_internal_should_not_exist"), nullptr);
  EXPECT_EQ(dlsym(lib, "_Z18FreeDisplayBitmapP14TDisplayBitmap"), nullptr);  // only the entries are exported
  dlclose(lib);
}

// Test names may not hold a dot, so the first eight characters are kept: CalyxorV.so becomes
// CalyxorV.
INSTANTIATE_TEST_SUITE_P(Builds, Library, testing::Values("CalyxorV.so", "Calyxor0.so"),
                         [](const auto& i) { return std::string(i.param).substr(0, 8); });

}  // namespace
