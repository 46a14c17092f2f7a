#pragma once
// Helpers shared by the platform/ui tests.
#include "MessageBox.h"
#include "TApplication.h"

#include <QElapsedTimer>

#include <functional>
#include <string>
#include <vector>

// Handles events until the condition holds; false after the wide time-out.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    Application->ProcessMessages();
  }
  return true;
}

// Answers message boxes without a display and records them.
class ScriptedMessageBoxes : public IMessageBoxBackend {
public:
  struct Box {
    std::string text, caption;
    UINT type;
  };
  explicit ScriptedMessageBoxes(int answer = IDOK) : answer(answer) { previous = SetMessageBoxBackend(this); }
  ~ScriptedMessageBoxes() override { SetMessageBoxBackend(previous); }
  int Show(HWND, const std::string& text, const std::string& caption, UINT type) override {
    boxes.push_back({text, caption, type});
    return answer;
  }
  int answer;
  std::vector<Box> boxes;

private:
  IMessageBoxBackend* previous;
};

// A temporary folder of its own, removed with its content.
class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
  std::string m_path;
};
