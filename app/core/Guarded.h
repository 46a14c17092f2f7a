#pragma once
// Runs one step whose failure must not end the work around it: one call into a
// plugin while a file is read, or one step of opening a study.
template <typename F>
void guarded(F&& step) noexcept {
  try {
    step();
  } catch (...) {
  }
}
