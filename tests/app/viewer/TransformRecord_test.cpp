// Reading the transform record: every sequence of flips, mirrors and turns,
// applied to the record by its permutations, must move the orientation letters
// and give a net transform as the same operations move the picture.
#include "Dicom.h"
#include "TImageRecord.h"
#include "TransformRecord.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The values index the rows of kPermutation, the digits of a sequence code and the string "FMRL",
// so the order must stay the same in all of them.
enum Op { Flip, Mirror, RotateRight, RotateLeft };

// New entry k takes the old entry listed (1-based).
constexpr int kPermutation[4][8] = {
    {7, 6, 5, 4, 3, 2, 1, 8},  // flip top to bottom
    {3, 2, 1, 8, 7, 6, 5, 4},  // mirror left to right
    {7, 8, 1, 2, 3, 4, 5, 6},  // a quarter turn right
    {3, 4, 5, 6, 7, 8, 1, 2},  // a quarter turn left
};

// The letters at the top, bottom, left and right edge of the picture.
struct Letters {
  char t, b, l, r;
  bool operator==(const Letters& o) const { return t == o.t && b == o.b && l == o.l && r == o.r; }
};
std::ostream& operator<<(std::ostream& os, const Letters& x) { return os << x.t << x.b << x.l << x.r; }

// Copies the entries first, because a permutation reads places it has already overwritten. A right
// turn of the fresh record takes old entry 7 into the first place and gives 7 8 1 2 3 4 5 6.
void apply(int16_t (&h)[8], Op op) {
  int16_t old[8];
  std::copy(std::begin(h), std::end(h), old);
  for (int k = 0; k < 8; ++k) h[k] = old[kPermutation[op][k] - 1];
}

// Where the picture's edges go.
Letters apply(Letters x, Op op) {
  // Each place names the edge its letter comes from: a right turn brings the left letter to the
  // top, so A P R L becomes R L P A.
  switch (op) {
    case Flip: return {x.b, x.t, x.l, x.r};
    case Mirror: return {x.t, x.b, x.r, x.l};
    case RotateRight: return {x.l, x.r, x.b, x.t};
    case RotateLeft: return {x.r, x.l, x.t, x.b};
  }
  return x;
}

// Four different letters, so that each of the eight states reads differently.
const Letters kAxial{'A', 'P', 'R', 'L'};

Letters rotated(const int16_t (&h)[8]) {
  TImageRecord record;
  std::copy(std::begin(h), std::end(h), record.TransformHistory);
  // Four labels at offsets 0, 8, 16 and 24; the zero fill ends each one after its single letter.
  char labels[32] = {};
  labels[0] = kAxial.t;
  labels[8] = kAxial.b;
  labels[16] = kAxial.l;
  labels[24] = kAxial.r;
  TFORM_MAIN::RotateOrientationLetters(record, labels);
  return {labels[0], labels[8], labels[16], labels[24]};
}

TEST(TransformRecord, EverySequenceMovesLettersAndNetTransformLikeThePicture) {
  // Lengths 0 to 4 give 1 + 4 + 16 + 64 + 256 = 341 sequences.
  for (int length = 0; length <= 4; ++length) {
    int sequences = 1;
    for (int k = 0; k < length; ++k) sequences *= 4;
    for (int code = 0; code < sequences; ++code) {
      int16_t h[8] = {1, 2, 3, 4, 5, 6, 7, 8};
      Letters picture = kAxial;
      std::string name;
      // The code is read as base-4 digits, lowest first: length 2 with code 6 gives 2, then 1, a
      // right turn followed by a mirror, named "RM".
      for (int k = 0, c = code; k < length; ++k, c /= 4) {
        const Op op = static_cast<Op>(c % 4);
        apply(h, op);
        picture = apply(picture, op);
        name += "FMRL"[op];
      }
      EXPECT_EQ(rotated(h), picture) << name;
      // The net transform: flip, then mirror, then the turn.
      int16_t net[3];
      NetTransformOf(h, net);
      // The order matters. Flip then right has the net mirror and -90: mirroring gives A P L R and
      // the left turn R L A P, while turning first would give L R P A.
      Letters shown = kAxial;
      if (net[0]) shown = apply(shown, Flip);
      if (net[1]) shown = apply(shown, Mirror);
      // A half turn arrives as flip plus mirror with turn 0, so only the quarter turns need a
      // case.
      if (net[2] == 90) shown = apply(shown, RotateRight);
      if (net[2] == -90) shown = apply(shown, RotateLeft);
      EXPECT_EQ(shown, picture) << name;
    }
  }
}

struct StateCase {
  const char* name;
  // Applied from first to last to a fresh record.
  std::vector<Op> ops;
  std::array<int16_t, 8> entries;
  // Flip, mirror, then the turn in degrees, positive to the right.
  std::array<int16_t, 3> net;
  Letters letters;
};
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class TransformStates : public testing::TestWithParam<StateCase> {};

TEST_P(TransformStates, RecordNetTransformAndLetters) {
  const StateCase& c = GetParam();
  int16_t h[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (Op op : c.ops) apply(h, op);
  // Wrapped in std::array to compare by value; the outer parentheses keep the macro from splitting
  // at the commas.
  EXPECT_EQ((std::array<int16_t, 8>{h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7]}), c.entries);
  int16_t net[3];
  NetTransformOf(h, net);
  EXPECT_EQ((std::array<int16_t, 3>{net[0], net[1], net[2]}), c.net);
  EXPECT_EQ(rotated(h), c.letters);
}

// The eight states: four turns, plain and mirrored.
INSTANTIATE_TEST_SUITE_P(
    Table, TransformStates,
    testing::Values(
        StateCase{"fresh", {}, {1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, 0}, {'A', 'P', 'R', 'L'}},
        StateCase{"right", {RotateRight}, {7, 8, 1, 2, 3, 4, 5, 6}, {0, 0, 90}, {'R', 'L', 'P', 'A'}},
        StateCase{"half", {RotateRight, RotateRight}, {5, 6, 7, 8, 1, 2, 3, 4}, {1, 1, 0}, {'P', 'A', 'L', 'R'}},
        StateCase{"left", {RotateLeft}, {3, 4, 5, 6, 7, 8, 1, 2}, {0, 0, -90}, {'L', 'R', 'A', 'P'}},
        StateCase{"flip", {Flip}, {7, 6, 5, 4, 3, 2, 1, 8}, {1, 0, 0}, {'P', 'A', 'R', 'L'}},
        StateCase{"mirror", {Mirror}, {3, 2, 1, 8, 7, 6, 5, 4}, {0, 1, 0}, {'A', 'P', 'L', 'R'}},
        StateCase{"flip_then_right", {Flip, RotateRight}, {1, 8, 7, 6, 5, 4, 3, 2}, {0, 1, -90}, {'R', 'L', 'A', 'P'}},
        StateCase{"mirror_then_right", {Mirror, RotateRight}, {5, 4, 3, 2, 1, 8, 7, 6}, {0, 1, 90},
                  {'L', 'R', 'P', 'A'}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(TransformRecord, TwoRightTurnsOrTwoFlipsUndoTheirPairs) {
  // Each list must lead back to the fresh record; four right turns shift the entries by two places
  // each, a full round of eight.
  for (const std::vector<Op>& ops : {std::vector<Op>{RotateRight, RotateRight, RotateRight, RotateRight},
                                     std::vector<Op>{RotateRight, RotateLeft}, std::vector<Op>{Flip, Flip},
                                     std::vector<Op>{Mirror, Mirror}}) {
    int16_t h[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (Op op : ops) apply(h, op);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(h[k], k + 1);
  }
}

}  // namespace
