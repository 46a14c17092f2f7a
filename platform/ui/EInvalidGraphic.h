#pragma once
// A bitmap file or operation the drawing layer cannot carry out.
#include <stdexcept>
#include <string>

class EInvalidGraphic : public std::runtime_error {
public:
  explicit EInvalidGraphic(const std::string& message) : std::runtime_error(message) {}
};
