#pragma once
// Helpers of the suites that drive the form classes without a display.
#include "MessageBox.h"
#include "TApplication.h"

#include <QElapsedTimer>

#include <functional>
#include <string>
#include <vector>

// Handles events until the condition holds; false after a wide time-out.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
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
  ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
  ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;
  int Show(HWND, const std::string& text, const std::string& caption, UINT type) override {
    boxes.push_back({text, caption, type});
    return answer;
  }
  int answer;
  std::vector<Box> boxes;

private:
  IMessageBoxBackend* previous;
};
