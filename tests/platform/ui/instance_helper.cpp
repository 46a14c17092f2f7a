// A program that starts like the viewer for the single-instance tests.
//   instance_helper serve LOG       takes the lock, shows the instance window, logs what it gets
//   instance_helper lockonly READY  takes the lock and waits without a window
//   instance_helper start LOG ARGS  a second start: hands ARGS over; checks LOG after each
// The instance window closes when it receives the text "quit".
#include "TApplication.h"
#include "TForm.h"
#include "WinApi.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class TNEWDATAFORM : public TForm {
public:
  TNEWDATAFORM(TComponent* owner, std::string log) : TForm(owner), m_log(std::move(log)) {
    SetBorderStyle(bsNone);
    SetCaption("xLumo");
  }
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_COPYDATA) {
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(m.LParam);
      const std::string text = CopyDataText(cds);
      std::ofstream(m_log, std::ios::app) << cds->cbData << " " << cds->dwData << " " << text << "\n";
      if (text == "quit") PostMessage(Handle(), WM_CLOSE, 0, 0);
    }
    TForm::WndProc(m);
  }

private:
  std::string m_log;
};

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  const std::string file = argv[2];
  CreateMutex(nullptr, TRUE, "xLumo");
  const bool running = GetLastError() != 0;

  if (mode == "start") {
    if (!running) return 30;
    HWND h = FindWindow("TNEWDATAFORM", "xLumo");
    if (!h) return 10;
    for (int i = 3; i < argc; ++i) {
      std::string arg = argv[i];
      COPYDATASTRUCT cds;
      cds.dwData = 0;
      cds.cbData = static_cast<DWORD>(arg.size() + 1);
      cds.lpData = arg.data();
      SendMessage(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
      // Handed over means handled: the running instance has logged it already.
      if (arg != "quit" && readAll(file).find(" " + arg + "\n") == std::string::npos) return 40;
    }
    return 0;
  }
  if (running) return 20;
  if (mode == "lockonly") {  // still starting: the lock is taken, no window exists yet
    std::ofstream(file) << "ready";
    for (;;) Sleep(1000);
  }
  Application->Initialize(argc, argv);
  TNEWDATAFORM* form = nullptr;
  Application->CreateForm(form, file);
  std::ofstream(file + ".ready") << "ready";
  Application->Run();
  return 0;
}
