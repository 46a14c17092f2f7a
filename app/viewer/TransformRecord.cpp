#include "TransformRecord.h"

namespace {

// Per marked pair, plain and mirrored: flip, mirror, rotation.
constexpr int16_t kNet[4][2][3] = {
    {{0, 0, 0}, {0, 1, -90}},
    {{0, 0, 90}, {0, 1, 0}},
    {{1, 1, 0}, {0, 1, 90}},
    {{0, 0, -90}, {1, 0, 0}},
};

// Per marked pair, plain and mirrored: where top, bottom, left and right take
// their letter from (0 top, 1 bottom, 2 left, 3 right).
constexpr int kLetterSource[4][2][4] = {
    {{0, 1, 2, 3}, {2, 3, 0, 1}},
    {{2, 3, 1, 0}, {0, 1, 3, 2}},
    {{1, 0, 3, 2}, {3, 2, 1, 0}},
    {{3, 2, 0, 1}, {1, 0, 2, 3}},
};

}  // namespace

TTransformState TransformStateOf(const int16_t (&history)[8]) {
  TTransformState state;
  for (int32_t pair = 1; pair <= 4; ++pair) {
    if (history[2 * pair - 2] != 1) continue;
    state.Pair = pair;
    state.Mirrored = history[2 * pair - 1] != 2;
    break;
  }
  return state;
}

void NetTransformOf(const int16_t (&history)[8], int16_t (&net)[3]) {
  const TTransformState s = TransformStateOf(history);
  for (int k = 0; k < 3; ++k) net[k] = s.Pair == 0 ? 0 : kNet[s.Pair - 1][s.Mirrored][k];
}

void RotateLabelLetters(const int16_t (&history)[8], char& top, char& bottom, char& left, char& right) {
  const TTransformState s = TransformStateOf(history);
  if (s.Pair == 0) return;
  const char old[4] = {top, bottom, left, right};
  const int* from = kLetterSource[s.Pair - 1][s.Mirrored];
  top = old[from[0]];
  bottom = old[from[1]];
  left = old[from[2]];
  right = old[from[3]];
}
