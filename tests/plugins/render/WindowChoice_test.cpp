/*
 * Checks how a window request and a frame's answers become the window to render with, the one kept
 * in the bitmap and the one reported back. Each table row builds a fake frame and a request,
 * passes both to chooseWindow and compares the returned choice. The fake also counts its
 * questions, so a row can tell whether the pixel range was asked for.
 */
#include "WindowChoice.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using render::WindowChoice;
using render::WindowRequest;
using render::WindowSource;

// A frame that answers with fixed windows and counts what it was asked.
class FakeFrame : public render::FrameSource {
public:
  FakeFrame(bool grey, bool hasFileWindow, double fileCentre, double fileWidth, double minMaxCentre,
            double minMaxWidth)
      : m_grey(grey), m_hasFile(hasFileWindow), m_file{fileCentre, fileWidth}, m_minMax{minMaxCentre, minMaxWidth} {}
  int32_t columns() const override { return 1; }
  int32_t rows() const override { return 1; }
  bool grey() const override { return m_grey; }
  // Without a file window the outputs stay as they were, so the caller must go by the returned
  // false.
  bool fileWindow(double& centre, double& width) override {
    ++fileAsked;
    if (!m_hasFile) return false;
    centre = m_file[0], width = m_file[1];
    return true;
  }
  void minMaxWindow(double& centre, double& width) override {
    ++minMaxAsked;
    centre = m_minMax[0], width = m_minMax[1];
  }
  bool render(double, double, TDisplayBitmap&) override { return true; }
  int fileAsked = 0, minMaxAsked = 0;

private:
  bool m_grey, m_hasFile;
  double m_file[2], m_minMax[2];
};

struct Case {
  const char* name;
  WindowSource source;
  int32_t recordCentre, recordWidth;
  bool pet, grey, hasFileWindow;
  double rendered[2];   // centre and width the frame is rendered with
  int32_t shown[2];     // kept in the bitmap
  // When false, the report pair is not compared and its zeros are filler. The PET row without a
  // file window has true, so there the zeros are expected.
  bool reported;
  int32_t report[2];
  bool asksMinMax;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ChooseWindow : public testing::TestWithParam<Case> {};

TEST_P(ChooseWindow, RendersShowsAndReports) {
  const Case& c = GetParam();
  // The halves pin down how doubles become integers: 40.5 is shown as 40 and -500.5 as -500, so
  // neither flooring nor rounding halves away from zero would pass. 3e9 exceeds INT32_MAX,
  // 2147483647.
  FakeFrame frame(c.grey, c.hasFileWindow, 40.5, 400.25, -500.5, 3e9);
  WindowRequest request;
  request.source = c.source;
  request.centre = c.recordCentre;
  request.width = c.recordWidth;
  request.pet = c.pet;
  const WindowChoice choice = render::chooseWindow(request, frame);
  EXPECT_DOUBLE_EQ(choice.centre, c.rendered[0]);
  EXPECT_DOUBLE_EQ(choice.width, c.rendered[1]);
  EXPECT_EQ(choice.shownCentre, c.shown[0]);
  EXPECT_EQ(choice.shownWidth, c.shown[1]);
  EXPECT_EQ(choice.reported, c.reported);
  if (c.reported) {
    EXPECT_EQ(choice.reportedCentre, c.report[0]);
    EXPECT_EQ(choice.reportedWidth, c.report[1]);
  }
  EXPECT_EQ(frame.minMaxAsked, c.asksMinMax ? 1 : 0);
}

// File rows put 7 and 7 in the record; no expected value is 7, so a record read by mistake shows
// up. Given rows use the record: 0 and 0 ask for the pixel range, while a width of -7 beside
// centre 50 is raised to 1.
constexpr WindowSource kFile = WindowSource::File;
constexpr WindowSource kGiven = WindowSource::Given;

// The pixel range of the fake frame is -500.5 / 3e9: its width saturates.
INSTANTIATE_TEST_SUITE_P(
    Table, ChooseWindow,
    testing::Values(
        Case{"file_window", kFile, 7, 7, false, true, true, {40.5, 400.25}, {40, 400}, true, {40, 400}, false},
        Case{"no_file_window_pixel_range", kFile, 7, 7, false, true, false, {-500.5, 3e9}, {-500, INT32_MAX}, true,
             {-500, INT32_MAX}, true},
        Case{"pet_without_window_left_to_loader", kFile, 7, 7, true, true, false, {-500.5, 3e9}, {-500, INT32_MAX},
             true, {0, 0}, true},
        Case{"pet_with_file_window", kFile, 7, 7, true, true, true, {40.5, 400.25}, {40, 400}, true, {40, 400},
             false},
        Case{"given_zero_is_pixel_range", kGiven, 0, 0, false, true, true, {-500.5, 3e9}, {-500, INT32_MAX}, false,
             {0, 0}, true},
        Case{"given_window", kGiven, 50, 300, false, true, true, {50, 300}, {50, 300}, false, {0, 0}, false},
        Case{"given_width_below_one", kGiven, 50, -7, false, true, true, {50, 1}, {50, 1}, false, {0, 0}, false},
        Case{"colour_file", kFile, 7, 7, false, false, true, {0, 0}, {128, 256}, true, {128, 256}, false},
        Case{"colour_given", kGiven, 50, 300, false, false, true, {0, 0}, {0, 0}, false, {0, 0}, false}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
