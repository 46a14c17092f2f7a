#pragma once
// Helpers that the data model's suites share.
#include "QVException.h"
#include "QVTagAddress.h"

#include <cstdint>
#include <string>

inline QVTagAddress path(const std::string& text, int32_t index = 0) { return QVTagAddress(text, index); }

// What the call threw as QVException, or "(nothing thrown)".
template <typename F>
std::string thrown(F call) {
  try {
    call();
  } catch (const QVException& e) {
    return e.what();
  }
  return "(nothing thrown)";
}
