/*
 * Starts xdg-open for a page and watches the started child from a timer until it ends or WatchTime
 * has passed. Open appends to FChildren and switches the timer on, Poll removes entries and
 * switches it off once the list is empty. The destructor hands the children still listed to
 * reapInBackground.
 */
#include "THelpOpener.h"

#include "QVCommandLine.h"
#include "SysUtils.h"
#include "TTimer.h"

#include <sys/wait.h>

#include <cerrno>

namespace {

constexpr unsigned kPollMilliseconds = 100;

}  // namespace

THelpOpener::THelpOpener() : FTimer(std::make_unique<TTimer>(nullptr)) {
  FTimer->SetEnabled(false);
  FTimer->SetInterval(kPollMilliseconds);
  FTimer->OnTimer = [this](TObject*) { Poll(); };
}

THelpOpener::~THelpOpener() {
  FTimer->SetEnabled(false);
  for (const TChild& child : FChildren) reapInBackground(child.Pid);
}

int THelpOpener::Open(const std::string& Page, const std::string& Folder) {
  if (!FileExists(Page)) {
    Fail(Page);
    return 2;
  }
  pid_t pid = 0;
  if (spawnProgram({"xdg-open", Page}, Folder, pid) != 0) {
    Fail(Page);
    return 31;
  }
  FChildren.push_back({pid, std::chrono::steady_clock::now(), Page});
  FTimer->SetEnabled(true);
  return 33;
}

void THelpOpener::Poll() {
  std::vector<std::string> failed;
  // i advances only past a child still running within WatchTime; otherwise the erase moves the
  // next entry to place i.
  for (size_t i = 0; i < FChildren.size();) {
    const TChild& child = FChildren[i];
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(child.Pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (done == 0) {
      if (std::chrono::steady_clock::now() - child.Started < WatchTime) {
        ++i;
        continue;
      }
      reapInBackground(child.Pid);
    } else if (done == child.Pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
      // Reached after a non-zero exit or death by a signal; a waitpid error drops the child
      // without a report.
      failed.push_back(child.Page);
    }
    FChildren.erase(FChildren.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (FChildren.empty()) FTimer->SetEnabled(false);
  // The boxes come last: they run a message loop that polls again.
  for (const std::string& page : failed) Fail(page);
}

void THelpOpener::Fail(const std::string& Page) {
  if (OnFailed) OnFailed(Page);
}
