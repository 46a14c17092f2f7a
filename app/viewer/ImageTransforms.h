#pragma once
// The record of the flips and rotations applied to an image: eight 16-bit
// entries read as four pairs (mark, kind). A fresh record holds 1..8; every
// operation permutes the entries, so the pair whose mark is 1 names one of the
// eight orientations (its kind 2: plain, any other: mirrored).
#include <cstdint>

enum TImageTransform : int32_t {
  itFlip = 0,         // top to bottom
  itMirror = 1,       // left to right
  itRotateRight = 2,  // a quarter turn clockwise
  itRotateLeft = 3,   // three quarter turns clockwise
};

// Permutes the eight entries as the operation does.
void PermuteTransformHistory(int16_t history[8], TImageTransform operation);

// The entries of a fresh image.
void ResetTransformHistory(int16_t history[8]);
