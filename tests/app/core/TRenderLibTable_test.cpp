/*
 * Checks a table of function pointers that is filled from libraries loaded at run time and called
 * through wrapper methods. The normal path is to load a library from a folder, bind its entries by
 * name, call through the wrappers and then unload, which puts the entries back to null. A wrapper
 * tested on a null entry returns kRenderCallFailed, or false for the two window functions, instead
 * of jumping through the pointer. The tests run this with no library, with two complete ones and
 * with one that exports only part of the entries, and also follow the entries into an image store.
 */
#include "TRenderLibTable.h"

#include "DicomFiles.h"
#include "TImageStore.h"
#include "WinApi.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace {

// The libraries stay loaded for the whole test process, as in the program:
// what they keep for the process outlives a table that is unloaded.
const HMODULE kKeepLoaded[] = {LoadLibrary(XLUMO_BIN_DIR "/CalyxorV.so"), LoadLibrary(XLUMO_BIN_DIR "/Calyxor0.so")};

// Every call through the table with dummy arguments.
std::vector<std::pair<const char*, std::function<int16_t(const TRenderLibTable&)>>> allCalls() {
  // Each call takes the table as its argument, so the same list runs against an empty table and
  // against a partly bound one. Null arguments are enough, because an unbound entry has to fail
  // before they matter. P_SetDefaultColors, P_SetLUTIndex and P_FreeOffisDataset are not in the
  // list, so a test that needs them calls them itself.
  return {
      {"P_GetDOHeaderInfoEx", [](const TRenderLibTable& t) { return t.P_GetDOHeaderInfoEx(nullptr, nullptr, 0); }},
      {"PV_DO2LEAD", [](const TRenderLibTable& t) { return t.PV_DO2LEAD(nullptr, nullptr, nullptr, nullptr); }},
      {"P_ChangeCW", [](const TRenderLibTable& t) { return t.P_ChangeCW(nullptr, nullptr, nullptr, nullptr); }},
      {"P_GetDOString", [](const TRenderLibTable& t) {
         char text[16] = {};
         return t.P_GetDOString(nullptr, 0x0010, 0x0010, text, sizeof text);
       }},
      {"P_GetDOSeq",
       [](const TRenderLibTable& t) { return t.P_GetDOSeq(nullptr, 0, 0, 0, nullptr, nullptr, nullptr); }},
      {"P_GetDOInt", [](const TRenderLibTable& t) { return t.P_GetDOInt(nullptr, 0, 0, nullptr); }},
      {"P_Density", [](const TRenderLibTable& t) { return t.P_Density(nullptr, nullptr, nullptr, nullptr); }},
      {"P_IsScout", [](const TRenderLibTable& t) { return t.P_IsScout(nullptr); }},
      {"P_AddScanLines", [](const TRenderLibTable& t) {
         return t.P_AddScanLines(nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, nullptr);
       }},
      {"P_GetPatOrientation",
       [](const TRenderLibTable& t) { return t.P_GetPatOrientation(nullptr, nullptr, nullptr); }},
      {"P_GetDOImVrLittleEndian", [](const TRenderLibTable& t) { return t.P_GetDOImVrLittleEndian(nullptr); }},
      {"P_ReadLUT", [](const TRenderLibTable& t) { return t.P_ReadLUT(1, "/nonexistent/crtlutL.dat"); }},
  };
}

TEST(RenderLibTable, WithoutALibraryEveryCallFails) {
  TRenderLibTable table;
  dicomfiles::TempFolder folder;
  // The folder is new and holds no library, so both loads fail and BindEntries finds nothing to
  // bind. The failed loads must leave the table callable.
  EXPECT_FALSE(table.LoadRenderLibrary(folder.Path(), "CalyxorV.dll"));
  EXPECT_FALSE(table.LoadDownloadLibrary(folder.Path()));
  EXPECT_EQ(table.BindEntries(), 0);
  for (const auto& [name, call] : allCalls()) EXPECT_EQ(call(table), kRenderCallFailed) << name;
  EXPECT_EQ(table.P_SetDefaultColors(0, 0, 0), kRenderCallFailed);
  EXPECT_EQ(table.P_SetLUTIndex(0), kRenderCallFailed);
  EXPECT_EQ(table.P_FreeOffisDataset(nullptr), kRenderCallFailed);
  EXPECT_FALSE(table.SetLayeredWindowAttributes(nullptr, 0, 255, LWA_ALPHA));
  EXPECT_FALSE(table.AlphaBlend(nullptr, 0, 0, 1, 1, nullptr, 0, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0}));
}

// An empty or relative folder is refused and the library handle stays null. With such a path the
// loader's search order or the current folder would decide which file gets loaded.
TEST(RenderLibTable, LoadsOnlyByAbsolutePath) {
  TRenderLibTable table;
  EXPECT_FALSE(table.LoadRenderLibrary("", "CalyxorV.dll"));
  EXPECT_FALSE(table.LoadRenderLibrary("bin", "CalyxorV.dll"));
  EXPECT_EQ(table.hRenderLib, nullptr);
}

class BothLibraries : public testing::TestWithParam<const char*> {};

TEST_P(BothLibraries, BindsEveryEntryByName) {
  TRenderLibTable table;
  ASSERT_TRUE(table.LoadRenderLibrary(XLUMO_BIN_DIR, GetParam()));
  // The download library is not part of this build's program folder yet.
  const bool download = table.LoadDownloadLibrary(XLUMO_BIN_DIR);
  // The 17 are the render entries listed below, and DownloadFileFromURL makes 18 when its library
  // loads. The two window functions are not in this count, since BindPlatformEntries sets them. A
  // new entry changes both numbers and needs a row in the list.
  EXPECT_EQ(table.BindEntries(), download ? 18 : 17);
  const TRenderLibTable::TEntries& e = table.Entries;
  // The count alone would not tell which entry is null, so each one is paired with its name for
  // the failure message.
  const std::vector<std::pair<const char*, bool>> bound = {
      {"P_GetDOHeaderInfoEx", e.P_GetDOHeaderInfoEx != nullptr},
      {"PV_DO2LEAD", e.PV_DO2LEAD != nullptr},
      {"P_GetDOString", e.P_GetDOString != nullptr},
      {"P_GetDOSeq", e.P_GetDOSeq != nullptr},
      {"P_GetDOInt", e.P_GetDOInt != nullptr},
      {"P_Density", e.P_Density != nullptr},
      {"P_IsScout", e.P_IsScout != nullptr},
      {"P_AddScanLines", e.P_AddScanLines != nullptr},
      {"P_GetPatOrientation", e.P_GetPatOrientation != nullptr},
      {"InsertScale", e.InsertScale != nullptr},
      {"P_SetDefaultColors", e.P_SetDefaultColors != nullptr},
      {"P_NormalizeColors", e.P_NormalizeColors != nullptr},
      {"P_ChangeCW", e.P_ChangeCW != nullptr},
      {"P_ReadLUT", e.P_ReadLUT != nullptr},
      {"P_SetLUTIndex", e.P_SetLUTIndex != nullptr},
      {"P_GetDOImVrLittleEndian", e.P_GetDOImVrLittleEndian != nullptr},
      {"P_FreeOffisDataset", e.P_FreeOffisDataset != nullptr},
  };
  for (const auto& [name, isBound] : bound) EXPECT_TRUE(isBound) << name;
  EXPECT_EQ(e.DownloadFileFromURL != nullptr, download);

  // A real call through the table, on a file the test writes.
  dicomfiles::TempFolder folder;
  ASSERT_TRUE(dicomfiles::write(dicomfiles::Image{}, folder / "ct.dcm"));
  std::ifstream in(folder / "ct.dcm", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The handle gets the address of the vector's buffer, so bytes must stay alive and unchanged for
  // as long as the handle is used.
  TDatasetHandle handle{bytes.data(), bytes.size(), nullptr};
  char text[64] = {};
  EXPECT_GT(table.P_GetDOString(&handle, 0x0010, 0x0010, text, sizeof text), 0);
  EXPECT_STREQ(text, "Doe^John");
  EXPECT_EQ(table.P_IsScout(&handle), 0);
  // The dataset is freed before Unload, because afterwards the entry is null and the call could no
  // longer reach the library. Parse being null again shows that the handle keeps nothing from the
  // parse.
  EXPECT_EQ(table.P_FreeOffisDataset(&handle), RL_OK);
  EXPECT_EQ(handle.Parse, nullptr);

  table.Unload();
  EXPECT_EQ(table.hRenderLib, nullptr);
  EXPECT_EQ(table.Entries.P_GetDOString, nullptr);
  EXPECT_EQ(table.P_GetDOString(&handle, 0x0010, 0x0010, text, sizeof text), kRenderCallFailed);
}

// The first eight characters, CalyxorV or Calyxor0, become the test's name, because GoogleTest
// does not accept the dot of the file ending there.
INSTANTIATE_TEST_SUITE_P(ProgramFolder, BothLibraries, testing::Values("CalyxorV.dll", "Calyxor0.dll"),
                         [](const auto& i) { return std::string(i.param).substr(0, 8); });

// A library that exports only some entries still loads. BindEntries returns 2, for P_GetDOString
// and P_FreeOffisDataset, and every call in the list except P_GetDOString must fail as if no
// library were there.
TEST(RenderLibTable, EntriesALibraryLacksStayNullAndTheirCallsFail) {
  TRenderLibTable table;
  ASSERT_TRUE(table.LoadRenderLibrary(XLUMO_TEST_BIN_DIR, "partial_render.so"));
  EXPECT_EQ(table.BindEntries(), 2);
  char text[16] = {};
  EXPECT_EQ(table.P_GetDOString(nullptr, 0x0010, 0x0010, text, sizeof text), 7);
  EXPECT_STREQ(text, "partial");
  EXPECT_EQ(table.P_FreeOffisDataset(nullptr), RL_OK);
  for (const auto& [name, call] : allCalls()) {
    // This entry is bound and returns 7, the length of "partial", so it would break the check for
    // failure.
    if (std::string(name) == "P_GetDOString") continue;
    EXPECT_EQ(call(table), kRenderCallFailed) << name;
  }
  table.Unload();
}

TEST(RenderLibTable, WiresTheStoreFromTheTable) {
  TRenderLibTable table;
  ASSERT_TRUE(table.LoadRenderLibrary(XLUMO_BIN_DIR, "CalyxorV.dll"));
  table.BindEntries();
  TImageStore store;
  table.WireStore(store);
  EXPECT_EQ(store.RenderEntries.P_GetDOString, table.Entries.P_GetDOString);
  EXPECT_EQ(store.RenderEntries.P_FreeOffisDataset, table.Entries.P_FreeOffisDataset);
  // Without this check the comparison above would also pass if both pointers were null.
  EXPECT_NE(store.RenderEntries.P_FreeOffisDataset, nullptr);
  table.Unload();
  // Wiring again after Unload is what puts null into the store's entries, so that the store does
  // not keep addresses from an unloaded library.
  table.WireStore(store);
  EXPECT_EQ(store.RenderEntries.P_GetDOString, nullptr);
  EXPECT_EQ(store.RenderEntries.P_FreeOffisDataset, nullptr);
}

// The window functions have their own pair of bind and clear calls, and no render library is
// needed for them. The bound pointers must equal the functions that the program links directly,
// and after the clear both wrappers return false.
TEST(RenderLibTable, WindowEntriesBindToTheWindowLayer) {
  TRenderLibTable table;
  table.BindPlatformEntries();
  EXPECT_NE(table.hUser32, nullptr);
  EXPECT_NE(table.hMsimg32, nullptr);
  EXPECT_EQ(table.Entries.SetLayeredWindowAttributes, &::SetLayeredWindowAttributes);
  EXPECT_EQ(table.Entries.AlphaBlend, &::AlphaBlend);
  table.ClearPlatformEntries();
  EXPECT_EQ(table.Entries.SetLayeredWindowAttributes, nullptr);
  EXPECT_EQ(table.Entries.AlphaBlend, nullptr);
  EXPECT_FALSE(table.SetLayeredWindowAttributes(nullptr, 0, 100, LWA_ALPHA));
  EXPECT_FALSE(table.AlphaBlend(nullptr, 0, 0, 1, 1, nullptr, 0, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0}));
}

}  // namespace
