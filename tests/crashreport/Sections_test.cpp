// The sections as a report shows them: system settings from scripted answers, locale
// names under a German locale, and the chain of the focused control.
#include "ActiveControl.h"
#include "LocaleApi.h"
#include "LocaleInfo.h"
#include "SystemInfo.h"
#include "SystemParameters.h"
#include "TApplication.h"
#include "TEdit.h"
#include "TForm.h"
#include "TPanel.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Stands in for the system's answers as long as it lives: the constructor installs it and keeps
// the backend it replaced, the destructor puts that one back. Nested instances must therefore end
// in reverse order.
class ScriptedParameters : public ISystemParametersBackend {
public:
  ScriptedParameters() { previous = SetSystemParametersBackend(this); }
  ~ScriptedParameters() override { SetSystemParametersBackend(previous); }
  // The type behind pv depends on the action, so each case casts to the structure that belongs to
  // it and the caller must pass a matching buffer.
  BOOL Get(UINT action, UINT, void* pv) override {
    switch (action) {
      case SPI_GETSTICKYKEYS:
        static_cast<STICKYKEYS*>(pv)->dwFlags = SKF_AVAILABLE | SKF_STICKYKEYSON;
        return TRUE;
      case SPI_GETMENUDROPALIGNMENT:
        *static_cast<BOOL*>(pv) = TRUE;
        return TRUE;
      case SPI_GETWORKAREA:
        *static_cast<RECT*>(pv) = RECT{0, 0, 1920, 1040};
        return TRUE;
      default:
        return FALSE;  // no wallpaper among them
    }
  }

private:
  ISystemParametersBackend* previous;
};

TEST(SystemSettingsSection, StickyKeysEmptyWallpaperAndRightAlignedMenus) {
  ScriptedParameters scripted;
  const std::string r = GetSystemSettingsInfo();
  // Settings whose query failed are still listed, with an empty string or an empty set, so the
  // layout of the report does not depend on what the system can answer.
  EXPECT_EQ(r.find("+ Accessibility: SpiAccessibilityInfo\r\n"), 0u) << r;
  EXPECT_TRUE(contains(r, "\r\n  + StickyKeys: spiStickyKeys\r\n    - flags: Set = [skfAvailable, skfStickyKeysOn]"))
      << r;
  EXPECT_TRUE(contains(r, "\r\n  - DesktopWallPaper: String = \"\"\r\n")) << r;
  EXPECT_TRUE(contains(r, "\r\n  - MenuDropAlignment: Enum = Right\r\n")) << r;
  EXPECT_TRUE(contains(r, "+ WorkArea: spiWorkArea\r\n    + Rect: spiRect\r\n      - Bottom: Integer = 1040")) << r;
  EXPECT_TRUE(contains(r, "\r\n  + HighConstrast: spiHighContrast\r\n    - DefaultScheme: String = \"\"\r\n"
                          "    - flags: Set = []\r\n"))
      << r;
  // The groups in name order, each once.
  size_t at = 0;
  for (const char* g : {"Desktop", "Icon", "Input", "Menu", "Power", "ScreenSaver", "UIEffects", "Windows", "Windows9x"}) {
    // A line break directly before the plus sign finds top-level groups only, and the colon keeps
    // "Windows" from matching "Windows9x". Each search starts behind the last hit, which is what
    // proves the order. Accessibility is not in the list because it opens the text with no line
    // break before it.
    const size_t next = r.find(std::string("\r\n+ ") + g + ":", at);
    ASSERT_NE(next, std::string::npos) << g;
    at = next + 1;
  }
}

TEST(SystemSettingsSection, TheRecordAnswersWhatLinuxKnowsAndFailsTheRest) {
  // No scripted backend is installed here, so the answers come from the application's own
  // environment, which has to be initialized first.
  Application->Initialize();
  RECT area;
  EXPECT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
  EXPECT_GT(area.right - area.left, 0);
  UINT lines = 0;
  EXPECT_TRUE(SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  LOGFONT lf{};
  EXPECT_TRUE(SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof lf, &lf, 0));
  // In a LOGFONT a negative height means the height of the characters, a positive one that of the
  // whole cell.
  EXPECT_LT(lf.lfHeight, 0);
  EXPECT_NE(lf.lfFaceName[0], 0);
  STICKYKEYS sk{sizeof sk, 0};
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETSTICKYKEYS, sizeof sk, &sk, 0));
}

// A German locale compiled into a folder of the test and set for this process.
class GermanLocale : public testing::Test {
protected:
  // Nothing is saved or changed before the locale has been compiled. When the test is skipped at
  // that point, TearDown still runs but finds an empty list and leaves the environment alone.
  void SetUp() override {
    const std::string cmd = "localedef -i de_DE -f UTF-8 " + folder.path() + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "localedef cannot compile de_DE";
    save("LOCPATH");
    save("LC_ALL");
    setenv("LOCPATH", folder.path().c_str(), 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
  }
  // A variable that was unset before is removed again and not set to an empty text, since the two
  // can mean different things to the C library.
  void TearDown() override {
    for (auto& [name, value] : saved) {
      if (value.first) setenv(name.c_str(), value.second.c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  // Copies the text, because the pointer from getenv may no longer hold after the setenv that
  // follows. The flag records whether the variable existed at all.
  void save(const char* name) {
    const char* v = std::getenv(name);
    saved.emplace_back(name, std::make_pair(v != nullptr, v ? std::string(v) : std::string()));
  }
  TempFolder folder;
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved;
};

TEST_F(GermanLocale, DayNamesMondayFirstAndAnEmptyThirteenthMonth) {
  // 1031 is 0x407, the Windows identifier for German in Germany. ILanguage below shows the same
  // number as its hexadecimal digits, 407.
  EXPECT_EQ(GetUserDefaultLCID(), 1031u);
  const std::string r = GetLocaleReport();
  EXPECT_TRUE(contains(r, "+ DayNames: TLocaleDayNames\r\n  - SName1: String = \"Montag\"\r\n")) << r;
  EXPECT_TRUE(contains(r, "  - SName7: String = \"Sonntag\"\r\n")) << r;
  EXPECT_TRUE(contains(r, "+ MonthNames: TLocaleMonthNames\r\n  - SName01: String = \"Januar\"")) << r;
  // Windows has room for a thirteenth month, for calendars that need it. Here its line stays
  // empty, and the next property must follow directly.
  EXPECT_TRUE(contains(r, "  - SName13: String = \"\"\r\n- NUO_ICurrency")) << r;
  EXPECT_TRUE(contains(r, "- ILanguage: Integer = 407\r\n")) << r;
  EXPECT_TRUE(contains(r, "- ICountry: Integer = 49\r\n")) << r;
  EXPECT_TRUE(contains(r, "- SDecimal: String = \",\"\r\n")) << r;
  EXPECT_TRUE(contains(r, "- SShortDate: String = \"dd.MM.yyyy\"\r\n")) << r;
  // Windows counts the days of the week from Monday as 0.
  EXPECT_TRUE(contains(r, "- IFirstDayOfWeek: Integer = 0\r\n")) << r;
  // 1024 and 2048 are the constants LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT, which stand
  // beside the real identifier and do not change with the locale.
  EXPECT_TRUE(contains(r, "- UserLocale: Integer = 1031\r\n- UserLocaleConstant: Integer = 1024")) << r;
  EXPECT_TRUE(contains(r, "- SystemLocaleConstant: Integer = 2048\r\n")) << r;
}

TEST(LocaleApi, BufferSizesAndUnknownLocales) {
  // Asking with no buffer returns the size needed, terminator included, so even a one-character
  // separator gives 2.
  const int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, nullptr, 0);
  ASSERT_GE(n, 2);
  // Filled with 'x' so that the zero at the end can only come from the call.
  std::string buf(static_cast<size_t>(n), 'x');
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf.data(), n), n);
  EXPECT_EQ(buf.back(), '\0');
  // One character too few fails with 0, the same answer as for an unknown locale or an unknown
  // kind of information.
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf.data(), n - 1), 0);
  EXPECT_EQ(GetLocaleInfoA(0x7777, LOCALE_SDECIMAL, nullptr, 0), 0);
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, 0x7777, nullptr, 0), 0);
}

struct PictureCase {
  const char* name;
  const char* strftime;
  const char* picture;
};
// Lets a failure show the case's name; otherwise the test library would print the raw bytes of the
// structure.
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }
class WindowsPicture : public testing::TestWithParam<PictureCase> {};
TEST_P(WindowsPicture, FromStrftime) {
  // The namespace is needed, as the fixture has the same name as the function under test.
  EXPECT_EQ(uidetail::WindowsPicture(GetParam().strftime), GetParam().picture);
}
// Letter case matters in the pictures: MM is the month and mm the minute, HH counts 24 hours and
// hh twelve. %T is spelled out in full, %-d loses its leading zero and so becomes a single d, and
// a percent sign with nothing behind it is kept.
INSTANTIATE_TEST_SUITE_P(Table, WindowsPicture,
                         testing::Values(PictureCase{"german_date", "%d.%m.%Y", "dd.MM.yyyy"},
                                         PictureCase{"us_date", "%m/%d/%y", "MM/dd/yy"},
                                         PictureCase{"time", "%T", "HH:mm:ss"},
                                         PictureCase{"twelve_hours", "%I:%M:%S %p", "hh:mm:ss tt"},
                                         PictureCase{"no_padding", "%-d. %B %Y", "d. MMMM yyyy"},
                                         PictureCase{"trailing_percent", "%d%", "dd%"}),
                         [](const auto& i) { return std::string(i.param.name); });

// A shown form with a focused edit in a panel.
class FocusedEdit : public testing::Test {
protected:
  // The form owns both controls, but the edit's parent is the panel. The chain in the report
  // follows the parents, which is why the panel appears between the two. Its empty name shows that
  // unnamed controls are listed too.
  void SetUp() override {
    Application->Initialize();
    form = new TForm(nullptr);
    form->Name = "ViewerForm";
    form->SetBounds(10, 10, 300, 200);
    panel = new TPanel(form);
    panel->Name = "";
    panel->SetParent(form);
    panel->SetBounds(0, 0, 300, 200);
    edit = new TEdit(form);
    edit->Name = "PasswordEdit";
    edit->SetParent(panel);
    edit->SetBounds(10, 10, 100, 20);
    form->NotifyLoaded();
    form->Show();
    edit->SetFocus();
  }
  // A test that frees the form itself must set the pointer to null, or it would be freed twice
  // here.
  void TearDown() override {
    if (form) form->Free();
  }
  // The thread is joined before the function returns, so writing to the local string through the
  // reference is fine.
  static std::string offMainThread() {
    std::string text;
    std::thread([&] { text = GetActiveControlReport(); }).join();
    return text;
  }
  TForm* form = nullptr;
  TPanel* panel = nullptr;
  TEdit* edit = nullptr;
};

TEST_F(FocusedEdit, ThreeLinesInnermostFirstLiveAndFromTheRecord) {
  const std::string expected =
      "TEdit \t\"PasswordEdit\" \t[]\r\n"
      "TPanel \t\"\" \t[]\r\n"
      "TForm \t\"ViewerForm\" \t[]\r\n";
  EXPECT_EQ(GetActiveControlReport(), expected);
  // Another thread must get the same text as the main thread.
  EXPECT_EQ(offMainThread(), expected);
}

TEST_F(FocusedEdit, AFormBeingDestroyedShowsDestroying) {
  std::string during;
  // The handler runs while the main thread is inside Free and waits there for the other thread.
  // The report must therefore not wait for the main thread, or both would hang.
  form->OnDestroy = [&](TObject*) { during = offMainThread(); };
  form->Free();
  form = nullptr;
  EXPECT_EQ(during,
            "TEdit \t\"PasswordEdit\" \t[]\r\n"
            "TPanel \t\"\" \t[]\r\n"
            "TForm \t\"ViewerForm\" \t[Destroying]\r\n");
}

TEST(ComponentState, FlagsJoinedInBitOrder) {
  EXPECT_EQ(ComponentStateToText(0), "[]");
  // The names come from the lowest bit upwards: 0x1 is Loading, 0x8 is Destroying, and 0x400 below
  // is DesignInstance.
  EXPECT_EQ(ComponentStateToText(0x1 | 0x8), "[Loading, Destroying]");
  EXPECT_EQ(ComponentStateToText(0x400), "[DesignInstance]");
  // The comma is written only when something already stands on the left.
  EXPECT_EQ(JoinStateName("", "Loading"), "Loading");
  EXPECT_EQ(JoinStateName("Loading", "Reading"), "Loading, Reading");
}

}  // namespace
