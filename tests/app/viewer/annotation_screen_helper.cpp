// Draws a distance and an angle with real pointer events on the X server of the
// environment and writes a grab of the whole screen:
// annotation_screen_helper IMAGE.dcm SHOT.png. The viewport stands at desktop
// (100, 100), 400 x 300; xdotool clicks. Run under xvfb-run by the screen test.
#include "Dicom.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "ViewerFlags.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

void pump(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) Application->ProcessMessages();
}

// Runs xdotool with the arguments while the events keep flowing.
bool xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) Application->ProcessMessages();
  pump(200);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A click at a desktop point, after a move there.
std::vector<std::string> clickAt(int x, int y) {
  return {"mousemove", "--sync", std::to_string(x), std::to_string(y), "sleep", "0.1", "click", "1", "sleep", "0.1"};
}

std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: annotation_screen_helper IMAGE.dcm SHOT.png\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  Application->Initialize(argc, argv);
  auto* form = new TNEWDATAFORM(nullptr);
  NEWDATAFORM = form;
  if (form->Store.AllocStore() != kStoreOk || !form->RenderLib.LoadRenderLibrary(XLUMO_BIN_DIR, "CalyxorV.dll"))
    return 3;
  form->RenderLib.BindEntries();
  form->RenderLib.WireStore(form->Store);
  form->Loader.LoadSeries(nullptr, 0, 0, {{argv[1], false}});

  auto* viewport = new TFORM_MAIN(nullptr, 1, 1, 100, 100, 400, 300);
  viewport->FSeriesSlot = 0;
  viewport->Show();
  viewport->FormShow(viewport);
  viewport->RedrawViewport();
  pump(500);

  int failed = 0;
  viewport->SetTool(tlDistance);
  failed += !xdotool(joined({clickAt(150, 150), {"mousemove", "200", "170", "sleep", "0.1"}, clickAt(250, 190)}));
  viewport->SetTool(tlAngle);
  failed += !xdotool(joined({clickAt(150, 350), clickAt(300, 350), {"mousemove", "320", "300", "sleep", "0.1"},
                             clickAt(302, 348), {"mousemove", "300", "280", "sleep", "0.1"}, clickAt(300, 250)}));
  viewport->SetTool(tlNormal);
  viewport->RedrawViewport();
  pump(500);
  const TImageRecord* record = form->Store.ImageRecords(0, 1);
  for (const std::string& entry : record->Annotations) std::printf("%s\n", entry.c_str());
  const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(argv[2], "PNG");
  delete viewport;
  NEWDATAFORM = nullptr;
  delete form;
  return failed ? 5 : saved ? 0 : 4;
}
