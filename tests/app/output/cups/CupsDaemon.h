#pragma once
// A print server of the test program's own: cupsd in a temporary folder, reachable only
// through a domain socket in a 0700 folder, with one raw queue "xlumo-test" whose jobs
// the test backend writes into a file. Started once per program; stopped by its pid.
#include "RunProgram.h"

#include <gtest/gtest.h>

#include <string>

class CupsDaemon : public testing::Environment {
public:
  void SetUp() override;
  void TearDown() override;

  // Why the tests skip (cupsd not installed); empty when the server runs.
  static const std::string& SkipReason();
  static const std::string& Socket();
  // The file the queue's jobs are written to.
  static const std::string& OutputFile();
  // The end of cupsd's error_log, for failure messages.
  static std::string Log();
  // Runs a CUPS tool (lpadmin, cupsdisable ...) against the server; its exit status.
  static int Tool(const std::string& Name, std::vector<std::string> Args, std::string* Output = nullptr);
  // Adds (again) the queue "xlumo-test", enabled and empty.
  static void ResetQueue();
};

// Fails the test with the server's log when the condition does not hold within 10 s;
// pending window messages are handled meanwhile.
bool WaitForServer(const std::function<bool()>& Done, const std::string& What);
