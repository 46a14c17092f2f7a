// Real pointer events on a viewport on the X server of the environment, sent by
// xdotool; run under xvfb-session by the screen tests. The viewport stands at
// desktop (100, 100), 400 x 300.
//   interaction_screen_helper annotate IMAGE.dcm SHOT.png: draws a distance and
//     an angle, prints the entries and writes a grab of the whole screen;
//   interaction_screen_helper zoom IMAGE.dcm OUT.txt: holds the left button for
//     a second with the zoom-in tool and writes the zoom in percent before,
//     right after the release and half a second later.
#include "ScreenHelper.h"
#include "TImage.h"
#include "ViewerFlags.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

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
  PumpFor(200);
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
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc != 4 || (mode != "annotate" && mode != "zoom")) {
    std::fprintf(stderr, "usage: interaction_screen_helper annotate IMAGE.dcm SHOT.png | zoom IMAGE.dcm OUT.txt\n");
    return 2;
  }
  TScreenViewport screen(argc, argv, argv[2]);
  TFORM_MAIN* viewport = screen.Viewport;
  if (!viewport) return 3;
  PumpFor(500);

  int failed = 0;
  bool saved = true;
  const TImageRecord* record = screen.Form->Store.ImageRecords(0, 1);
  if (mode == "annotate") {
    viewport->SetTool(tlDistance);
    failed += !xdotool(joined({clickAt(150, 150), {"mousemove", "200", "170", "sleep", "0.1"}, clickAt(250, 190)}));
    viewport->SetTool(tlAngle);
    failed += !xdotool(joined({clickAt(150, 350), clickAt(300, 350), {"mousemove", "320", "300", "sleep", "0.1"},
                               clickAt(302, 348), {"mousemove", "300", "280", "sleep", "0.1"}, clickAt(300, 250)}));
    viewport->SetTool(tlNormal);
    viewport->RedrawViewport();
    PumpFor(500);
    for (const std::string& entry : record->Annotations) std::printf("%s\n", entry.c_str());
    saved = TScreenViewport::SaveScreen(argv[3]);
  } else {
    const int32_t width = viewport->ImagePanel(1)->Width();
    const auto percent = [&] { return PercentOf(record->ZoomIncrement, width) + record->FitPercent; };
    viewport->SetTool(tlZoomIn);
    const int32_t before = percent();
    failed += !xdotool({"mousemove", "--sync", "300", "250", "sleep", "0.2", "mousedown", "1", "sleep", "1.0", "mouseup",
                        "1"});
    // On a loaded machine the press may reach the viewport late: wait until
    // the zoom has not changed for a while before taking it as released.
    int32_t released = percent();
    for (int i = 0; i < 20; ++i) {
      PumpFor(300);
      if (percent() == released) break;
      released = percent();
    }
    PumpFor(500);
    FILE* out = std::fopen(argv[3], "w");
    saved = out && std::fprintf(out, "%d %d %d\n", before, released, percent()) > 0;
    if (out) saved = std::fclose(out) == 0 && saved;
  }
  return failed ? 5 : saved ? 0 : 4;
}
