// The settings files that ship in the program folder.
#include "CoreTestFiles.h"
#include "MonitorList.h"
#include "Settings.h"
#include "SysUtils.h"
#include "TIniFile.h"
#include "TSettingsFile.h"
#include "TStringList.h"

#include <gtest/gtest.h>

#include <set>

namespace {

const std::string DataDir = XLUMO_DATA_DIR;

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
  setenv("XDG_CACHE_HOME", (tmp / "cache").c_str(), 1);
  const TSettingsFile settings(tmp / "user", tmp / "etc", DataDir);
  settings.ProvideIniFiles();
  for (const std::string name : {"qorbo.ini", "overlay.ini", "vorlagen.ini"})
    EXPECT_EQ(ReadTextFile(tmp / ("user/" + name)), ReadTextFile(DataDir + "/" + name)) << name;
  EXPECT_EQ(FileMode(tmp / "user/qorbo.ini"), 0600);

  settings.LoadSettings(nullptr);
  EXPECT_EQ(ContentKey, "7C19E04BA35D82F6E1B0C47A9D3528EF");
  EXPECT_EQ(Language, "Deutsch");
  EXPECT_EQ(std::vector<int32_t>({Lut, VPstart, VPCTMR, VPOTH, colAktiveScanline, colScanline, colAnnotationMove,
                                  colAnnotation, colTmpRahmen, SyncType, EdgeDivisor, EdgeMatrixBase, MaxDownloads,
                                  NeverUseProxy, MonitorCount, MaxFileSizeMB}),
            std::vector<int32_t>({0, 3, 3, 0, 65280, 32896, 55295, 3145645, 65535, 1, 12, 1, 10, 0, 0, 4096}));
  EXPECT_EQ(std::vector<bool>({UseLinearInter, SyncCW, SyncZoomMove, ScoutOrientation4, ScoutAllLines,
                               ScoutImageInImage, ScoutHidden, ScoutScanlinesAllImages, RedrawScoutsAsynchrone,
                               UpAppStart, AutoLoadFromWP}),
            std::vector<bool>({true, false, false, false, true, true, false, false, true, true, true}));
  EXPECT_FLOAT_EQ(SmoothOn, 200.0f);
  EXPECT_EQ(UpServer, "");
  EXPECT_EQ(UpdateKey, "");
  EXPECT_EQ(BaseDir, tmp / "cache/xlumo/portal");
}

TEST(ShippedSettings, OverlayLayoutsForScreenAndPrint) {
  const TIniFile ini(DataDir + "/overlay.ini");
  TStringList sections;
  ini.ReadSections(&sections);
  std::set<std::string> names;
  for (int i = 0; i < sections.Count(); ++i) names.insert(sections[i]);
  EXPECT_EQ(names, (std::set<std::string>{"CT", "MR", "CR", "CT_p", "MR_p", "CR_p"}));

  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const int cols = ini.ReadInteger(name, "Cols", 0), rows = ini.ReadInteger(name, "Rows", 0);
    EXPECT_GT(cols, 0);
    EXPECT_GT(rows, 0);
    EXPECT_GT(ini.ReadInteger(name, "FontSize", 0), 0);
    int items = 0;
    for (; ini.ValueExists(name, "A" + std::to_string(items)); ++items) {
      const std::string key = "A" + std::to_string(items);
      const auto fields = split(ini.ReadString(name, key, ""), ',');
      ASSERT_EQ(fields.size(), 8u) << key;
      const int row = StrToIntDef(fields[0], -1), col = StrToIntDef(fields[1], -1);
      EXPECT_TRUE(row >= 0 && row <= rows && col >= 0 && col <= cols) << key;
      EXPECT_GT(StrToIntDef(fields[2], 0), 0) << key;
      EXPECT_GT(StrToIntDef(fields[3], 0), 0) << key;
      EXPECT_TRUE(fields[4] == "0" || fields[4] == "1") << key;
      EXPECT_TRUE(fields[6].empty() || fields[6] == "BOLD") << key;
      EXPECT_TRUE(fields[7].empty() || fields[7] == "DD.MM.YYYY" || fields[7] == "HH:MM:SS") << key;
      EXPECT_FALSE(ini.ReadString(name, key + "Desc", "").empty()) << key;
    }
    EXPECT_GE(items, 6);
  }
}

TEST(ShippedSettings, PrintTemplates) {
  const TIniFile ini(DataDir + "/vorlagen.ini");
  const std::set<int> layoutCodes = {1, 2, 3, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15};
  TStringList sections;
  ini.ReadSections(&sections);
  ASSERT_GE(sections.Count(), 3);
  for (int i = 0; i < sections.Count(); ++i) {
    const std::string name = sections[i];
    SCOPED_TRACE(name);
    EXPECT_EQ(name, "VORLAGE_" + std::to_string(i));
    EXPECT_FALSE(ini.ReadString(name, "Name", "").empty());
    EXPECT_EQ(ini.ReadString(name, "Image", ""), name + ".bmp");
    const int alignment = ini.ReadInteger(name, "Alignment", -1);
    EXPECT_TRUE(alignment == 1 || alignment == 2);
    int areas = 0;
    for (; ini.ValueExists(name, "VP_" + std::to_string(areas + 1) + "->Left"); ++areas) {
      const std::string vp = "VP_" + std::to_string(areas + 1) + "->";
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
