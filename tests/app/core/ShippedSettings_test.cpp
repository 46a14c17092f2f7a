// The settings files that ship in the program folder.
#include "CoreTestFiles.h"
#include "MonitorList.h"
#include "OverlayLayoutFile.h"
#include "OverlayTexts.h"
#include "Settings.h"
#include "SysUtils.h"
#include "TIniFile.h"
#include "TSettingsFile.h"
#include "TStringList.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <utility>

namespace {

const std::string DataDir = XLUMO_DATA_DIR;

// Starts with one empty part, so n separators give n + 1 parts and empty fields are kept, also at
// the end: "a,,b," gives four. The check for eight fields below depends on this, since the last
// fields of a layout key may be empty.
std::vector<std::string> split(const std::string& s, char separator) {
  std::vector<std::string> parts(1);
  for (char c : s) {
    if (c == separator) parts.emplace_back();
    else parts.back() += c;
  }
  return parts;
}

TEST(ShippedSettings, DefaultQorboIniHoldsTheKeyAndTheDefaults) {
  CoreTempFolder tmp;
  // The download folder is derived from the cache folder, so the variable must be set before the
  // settings are loaded; BaseDir is compared with it at the end.
  setenv("XDG_CACHE_HOME", (tmp / "cache").c_str(), 1);
  const TSettingsFile settings(tmp / "user", tmp / "etc", DataDir);
  // The user folder starts without files, so ProvideIniFiles has to fill it with copies of the
  // shipped ones, byte for byte.
  settings.ProvideIniFiles();
  for (const std::string name : {"qorbo.ini", "overlay.ini", "vorlagen.ini"})
    EXPECT_EQ(ReadTextFile(tmp / ("user/" + name)), ReadTextFile(DataDir + "/" + name)) << name;
  // The mode is octal: the owner may read and write, and nobody else has access.
  EXPECT_EQ(FileMode(tmp / "user/qorbo.ini"), 0600);

  // Loading fills the global settings variables that the rest of the test reads.
  settings.LoadSettings(nullptr);
  EXPECT_EQ(ContentKey, "7C19E04BA35D82F6E1B0C47A9D3528EF");
  EXPECT_EQ(Language, "Deutsch");
  // The variables and their expected values are matched by position, so a new setting needs an
  // entry at the same place in both lists. The switches below work the same way.
  EXPECT_EQ(std::vector<int32_t>({Lut, VPstart, VPCTMR, VPOTH, colAktiveScanline, colScanline, colAnnotationMove,
                                  colAnnotation, colTmpRahmen, SyncType, EdgeDivisor, EdgeMatrixBase, MaxDownloads,
                                  NeverUseProxy, MonitorCount, MaxFileSizeMB, LowSpeedSeconds}),
            std::vector<int32_t>({0, 3, 3, 0, 65280, 32896, 55295, 3145645, 65535, 1, 12, 1, 10, 0, 0, 4096, 60}));
  EXPECT_EQ(std::vector<bool>({UseLinearInter, SyncCW, SyncZoomMove, ScoutOrientation4, ScoutAllLines,
                               ScoutImageInImage, ScoutHidden, ScoutScanlinesAllImages, RedrawScoutsAsynchrone,
                               UpAppStart, AutoLoadFromWP}),
            std::vector<bool>({true, false, false, false, true, true, false, false, true, true, true}));
  EXPECT_FLOAT_EQ(SmoothOn, 200.0f);
  EXPECT_EQ(UpServer, "");
  EXPECT_EQ(UpdateKey, "");
  EXPECT_EQ(BaseDir, tmp / "cache/xlumo/portal");
}

// Every modality of the sample medium and of common CDs has a layout for the screen
// and one for paper, each with the patient's identification, and no text in the upper
// left quarter's corner where the scout inset stands. They leave room in the table of
// 30 for at least 4 layouts of the user's own (a full table refused every new one).
TEST(ShippedSettings, OverlayLayoutsForScreenAndPrint) {
  const std::vector<std::string> modalities = {"CT", "MR", "CR", "DX", "MG", "XA",
                                               "RF", "US", "NM", "PT", "OT", "SC"};
  // Multi-frame images give their number of frames; grey images their window.
  const std::set<std::string> multiFrame = {"XA", "RF", "US", "NM", "OT", "SC"};
  // XA, RF and NM are in both sets, so their layouts must show the number of frames as well as the
  // window.
  const std::set<std::string> windowed = {"CT", "MR", "CR", "DX", "MG", "XA", "RF", "NM", "PT"};
  const TIniFile ini(DataDir + "/overlay.ini");
  TStringList sections;
  ini.ReadSections(&sections);
  std::set<std::string> names;
  for (int i = 0; i < sections.Count(); ++i) names.insert(sections[i]);
  std::set<std::string> expected;
  // Twelve modalities with two layouts each make 24 sections, within the 26 that the limit below
  // allows.
  for (const std::string& m : modalities) expected.insert({m, m + "_p"});
  EXPECT_EQ(names, expected);
  EXPECT_LE(sections.Count(), kOverlayLayoutCount - 4);

  std::array<TOverlayLayout, kOverlayLayoutCount> table;
  ReadOverlayLayouts(DataDir + "/overlay.ini", table);
  for (const std::string& m : modalities)
    for (const bool forPrint : {false, true}) {
      const std::string name = forPrint ? m + "_p" : m;
      SCOPED_TRACE(name);
      const TOverlayLayout* layout = FindOverlayLayout(table, m, forPrint);
      // The pointer is used right after this, so a missing layout has to end the test here and not
      // merely be noted.
      ASSERT_NE(layout, nullptr);
      EXPECT_EQ(layout->Name, name);
      EXPECT_GT(layout->FontSize, 0);
      std::set<std::pair<int32_t, int32_t>> tags;
      for (const TOverlayItem& item : layout->Items) {
        // An item whose group or element is 0 marks the end of the used entries in the fixed-size
        // list.
        if (item.Group == 0 || item.Element == 0) break;
        tags.insert({item.Group, item.Element});
        EXPECT_TRUE(item.Row >= 0 && item.Row <= layout->Rows && item.Col >= 0 && item.Col <= layout->Cols)
            << item.Desc;
        EXPECT_FALSE(item.Desc.empty());
        if (item.UpperHalf == 1 && item.LeftHalf == 1) {
          // Items anchored in the upper left quarter must start beyond the first quarter of the
          // columns. With 40 columns, column 10 gives 40 and fails, while 11 gives 44 and passes;
          // multiplying avoids the rounding of a division.
          EXPECT_GT(item.Col * 4, layout->Cols) << item.Desc;
        }
      }
      // Name, ID, birth date, institution, study date and time, series and image.
      const std::pair<int32_t, int32_t> identification[] = {{0x10, 0x10}, {0x10, 0x20}, {0x10, 0x30}, {0x08, 0x80},
                                                             {0x08, 0x20}, {0x08, 0x30}, {0x20, 0x11}, {0x20, 0x13}};
      for (const auto& tag : identification)
        EXPECT_EQ(tags.count(tag), 1u) << std::hex << tag.first << "," << tag.second;
      // Both sides are 0 or 1, so the check works in both directions: a modality outside the set
      // must not have the tag either.
      EXPECT_EQ(tags.count({0x28, 0x08}), multiFrame.count(m));
      // Window centre and width come as a pair: the sum is 2 for a windowed modality and 0 for the
      // others, and a layout with just one of the two fails.
      EXPECT_EQ(tags.count({0x28, 0x1050}) + tags.count({0x28, 0x1051}), 2 * windowed.count(m));
    }
  // Every key of every section reads as written: eight fields, known styles and formats.
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    int items = 0;
    // Keys are numbered from A0, and the walk ends at the first number that is missing. The raw
    // text is read here because the parsed table no longer shows how many fields a key had.
    for (; ini.ValueExists(name, "A" + std::to_string(items)); ++items) {
      const std::string key = "A" + std::to_string(items);
      const auto fields = split(ini.ReadString(name, key, ""), ',');
      ASSERT_EQ(fields.size(), 8u) << key;
      EXPECT_TRUE(fields[4] == "0" || fields[4] == "1") << key;
      EXPECT_TRUE(fields[6].empty() || fields[6] == "BOLD") << key;
      EXPECT_TRUE(fields[7].empty() || fields[7] == "DD.MM.YYYY" || fields[7] == "HH:MM:SS") << key;
    }
    // Eight is also the number of identification tags required above.
    EXPECT_GE(items, 8);
  }
}

TEST(ShippedSettings, PrintTemplates) {
  const TIniFile ini(DataDir + "/vorlagen.ini");
  // The codes have gaps at 4 and 10. A missing orientation is read as 0, which is not in the set
  // and so fails too.
  const std::set<int> layoutCodes = {1, 2, 3, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15};
  TStringList sections;
  ini.ReadSections(&sections);
  ASSERT_GE(sections.Count(), 3);
  for (int i = 0; i < sections.Count(); ++i) {
    const std::string name = sections[i];
    SCOPED_TRACE(name);
    // The sections have to stand in the file in the order of their numbers, from 0 and without a
    // gap, because i is the position in the file.
    EXPECT_EQ(name, "VORLAGE_" + std::to_string(i));
    EXPECT_FALSE(ini.ReadString(name, "Name", "").empty());
    EXPECT_EQ(ini.ReadString(name, "Image", ""), name + ".bmp");
    const int alignment = ini.ReadInteger(name, "Alignment", -1);
    EXPECT_TRUE(alignment == 1 || alignment == 2);
    int areas = 0;
    // Viewports are numbered from 1 while areas counts from 0, hence the + 1. The first viewport
    // without a left edge ends the loop.
    for (; ini.ValueExists(name, "VP_" + std::to_string(areas + 1) + "->Left"); ++areas) {
      const std::string vp = "VP_" + std::to_string(areas + 1) + "->";
      // The default -1 makes a missing edge fail the checks below: a right or bottom edge of -1 is
      // not greater than its opposite, and a top edge of -1 is below 0.
      const double left = ini.ReadFloat(name, vp + "Left", -1), right = ini.ReadFloat(name, vp + "Right", -1);
      const double top = ini.ReadFloat(name, vp + "Top", -1), bottom = ini.ReadFloat(name, vp + "Bottom", -1);
      EXPECT_TRUE(left >= 0 && left < right && right <= 1) << vp;
      EXPECT_TRUE(top >= 0 && top < bottom && bottom <= 1) << vp;
      EXPECT_EQ(layoutCodes.count(ini.ReadInteger(name, vp + "Orientation", 0)), 1u) << vp;
    }
    EXPECT_GE(areas, 1);
  }
}

}  // namespace
