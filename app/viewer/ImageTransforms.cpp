#include "ImageTransforms.h"

#include <algorithm>

namespace {

// New entry k takes old entry kSources[operation][k] (0-based).
constexpr int kSources[4][8] = {
    {6, 5, 4, 3, 2, 1, 0, 7},  // flip
    {2, 1, 0, 7, 6, 5, 4, 3},  // mirror
    {6, 7, 0, 1, 2, 3, 4, 5},  // rotate right
    {2, 3, 4, 5, 6, 7, 0, 1},  // rotate left
};

}  // namespace

void PermuteTransformHistory(int16_t history[8], TImageTransform operation) {
  if (operation < itFlip || operation > itRotateLeft) return;
  int16_t old[8];
  std::copy(history, history + 8, old);
  for (int k = 0; k < 8; ++k) history[k] = old[kSources[operation][k]];
}

void ResetTransformHistory(int16_t history[8]) {
  for (int k = 0; k < 8; ++k) history[k] = static_cast<int16_t>(k + 1);
}
