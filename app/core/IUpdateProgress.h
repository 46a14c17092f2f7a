#pragma once
// What the staging of update files tells its progress window.
#include <cstdint>
#include <string>

class IUpdateProgress {
public:
  virtual ~IUpdateProgress() = default;
  // The gauge value: 100 per file, its maximum once all files are in.
  virtual void ShowProgress(int32_t Value) = 0;
  // The file just fetched: where from and where to.
  virtual void ShowFile(const std::string& Url, const std::string& Target) = 0;
};
