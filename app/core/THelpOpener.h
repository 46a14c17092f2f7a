#pragma once
// The help page opened through the desktop's handler (xdg-open), as the shell opens
// a document. A handler that cannot start, or that ends with an error within the
// first seconds (no program for the page, a page it cannot read), is a failure
// reported through OnFailed; a handler still running then has shown the page, and
// its later end is only reaped.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTimer;

class THelpOpener {
public:
  THelpOpener();
  ~THelpOpener();
  THelpOpener(const THelpOpener&) = delete;
  THelpOpener& operator=(const THelpOpener&) = delete;

  // The shell's result: 33 when the handler started, 2 when the page does not
  // exist, 31 when no handler starts. OnFailed is called for 2 and 31 as well.
  int Open(const std::string& Page, const std::string& Folder);

  std::function<void(const std::string& Page)> OnFailed;
  // How long an error of the handler still counts as "cannot be opened".
  std::chrono::milliseconds WatchTime{10000};

private:
  struct TChild {
    pid_t Pid;
    std::chrono::steady_clock::time_point Started;
    std::string Page;
  };
  void Poll();
  void Fail(const std::string& Page);

  std::vector<TChild> FChildren;
  std::unique_ptr<TTimer> FTimer;
};
