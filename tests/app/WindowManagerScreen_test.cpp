// The real program under a window manager (Openbox on Xvfb): the tool windows that its
// toolbar opens stay above the viewer window when the viewer or its toolbar is clicked,
// a second press of a tool's button brings the tool to the front, and the windows
// carry their titles. Screenshots are kept in the build folder's screenshots folder.
#include "WindowManagerSession.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WindowManagerXvfb, ToolWindowsStayAboveTheirViewerAndTheCineButtonRaisesItsWindow) {
  SKIP_WITHOUT_WINDOW_MANAGER();
  for (const TMonitorCase& c : {kOneMonitor, kSecondOfTwo}) {
    SCOPED_TRACE(c.Name);
    const auto button = [&](int Index) { return c.Button(Index); };
    // The cine, presets and print windows open one after the other; then a click on the
    // viewer, one on an empty spot of the toolbar, and the cine button once more.
    const std::string actions = Click(button(2), 55, "cine") + Click(button(1), 55, "presets") +
                                Click(button(5), 55, "print") + Click(c.ViewerX, c.ViewerY, "viewer") +
                                Click(c.ToolbarLeft + 1300, 55, "toolbar") + Click(button(2), 55, "again");
    WindowManagerSession session(c.Screen, c.Settings, actions);
    session.Run();
    session.Prefix = std::string(c.ToolbarLeft == 267 ? "one_" : "two_");
    ASSERT_EQ(session.status, 0);
    const QImage start = session.Shot("start");
    const QImage print = session.Shot("print");
    ASSERT_FALSE(start.isNull() || print.isNull()) << session.Output();

    // Each window took the focus when it opened, over a part of the screen that it changed.
    const QRect cine = session.Geometry("cine"), presets = session.Geometry("presets"),
                printDialog = session.Geometry("print");
    for (const auto& [name, rect] : {std::pair{"cine", cine}, {"presets", presets}, {"print", printDialog}}) {
      EXPECT_GT(rect.width(), 100) << name << " has no window of its own in front";
      EXPECT_GT(Differing(start, session.Shot(name), rect), 0.3) << name << " did not show";
    }
    // Clicks on the viewer and on its toolbar give the viewer the focus and leave all
    // three as they were after the last one opened.
    const QRect viewer = session.Geometry("viewer");
    EXPECT_GE(viewer.width(), 1900) << "the click did not focus the viewer window";
    EXPECT_EQ(session.Text("toolbar.id"), session.Text("viewer.id"));
    for (const char* after : {"viewer", "toolbar"}) {
      const QImage shot = session.Shot(after);
      for (const QRect& rect : {cine, presets, printDialog})
        EXPECT_LT(Differing(print, shot, rect), 0.02) << "after the click on the " << after << ", window at "
                                                      << rect.x() << "," << rect.y() << " went behind the viewer";
    }
    // The cine button again: its window comes to the front, as it was when it opened,
    // and takes the focus.
    EXPECT_EQ(session.Text("again.id"), session.Text("cine.id"));
    EXPECT_LT(Differing(session.Shot("cine"), session.Shot("again"), cine), 0.02);

    // Titles: the viewer window is "xLumo"; the cine window has its own.
    EXPECT_NE(session.Text("viewer.title").find("= \"xLumo\""), std::string::npos) << session.Text("viewer.title");
    const std::string cineTitle = session.Text("cine.title");
    EXPECT_NE(cineTitle.find("= \""), std::string::npos) << cineTitle;
    EXPECT_EQ(cineTitle.find("= \"\""), std::string::npos) << cineTitle;
    EXPECT_EQ(cineTitle.find("\"xlumo\""), std::string::npos) << cineTitle;
  }
}

}  // namespace
