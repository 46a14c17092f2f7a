#pragma once
// Reading an image's TransformHistory: four pairs of a mark and a kind, where
// the pair marked 1 gives the quarter turn (pair 1 none, 2 right, 3 half,
// 4 left) and its kind 2 a plain, any other kind a mirrored state.
#include <cstdint>

struct TTransformState {
  int32_t Pair = 0;       // 1..4; 0 when no pair carries the mark 1
  bool Mirrored = false;
};

// The first pair marked 1, tested in order 1 to 4.
TTransformState TransformStateOf(const int16_t (&history)[8]);

// Flip top to bottom (0/1), mirror left to right (0/1) and rotation (0, 90 or
// -90 degrees, clockwise positive) that show the image as its history says.
void NetTransformOf(const int16_t (&history)[8], int16_t (&net)[3]);

// Moves the first characters of the four labels top, bottom, left and right
// to where the image's flips and rotations put them.
void RotateLabelLetters(const int16_t (&history)[8], char& top, char& bottom, char& left, char& right);
