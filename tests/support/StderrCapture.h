/*
 * Points descriptor 2 at an unlinked temporary file, so writes that bypass stdio are caught too,
 * until text() or the destructor puts the saved descriptor back.
 */
#pragma once
// What the process writes to its standard error while the object lives.
#include <cstdio>
#include <fcntl.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

class StderrCapture {
public:
  StderrCapture() {
    std::fflush(stderr);
    m_saved = dup(STDERR_FILENO);
    char name[] = "/tmp/xlumo_stderr_XXXXXX";
    m_file = mkstemp(name);
    unlink(name);
    dup2(m_file, STDERR_FILENO);
  }
  ~StderrCapture() {
    restore();
    if (m_file >= 0) close(m_file);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Ends the capture: later output goes to the original stderr, and a second call returns the same
  // bytes.
  std::string text() {
    restore();
    std::string out;
    char buffer[256];
    // Writing through the duplicate left the shared offset at the end.
    lseek(m_file, 0, SEEK_SET);
    for (ssize_t n; (n = read(m_file, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    return out;
  }

private:
  void restore() {
    if (m_saved < 0) return;
    std::fflush(stderr);
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
    m_saved = -1;
  }
  int m_saved = -1;
  int m_file = -1;
};
