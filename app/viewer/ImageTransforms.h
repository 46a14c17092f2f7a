#pragma once
// The record of the flips and rotations applied to an image: eight 16-bit
// entries read as four pairs (mark, kind). A fresh record holds 1..8; every
// operation permutes the entries, so the pair whose mark is 1 names one of the
// eight orientations (its kind 2: plain, any other: mirrored).
//
// An operation on an image changes its record, every frame bitmap, the header's
// columns and rows and the record's bitmap size after a quarter turn, and the
// orientation its conversion record keeps for frames converted later.
#include "TransformRecord.h"

#include <cstdint>

class TImageStore;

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

// Applies the operation to one image of the store; nothing for a missing one.
void TransformImage(TImageStore& store, int32_t slot, int32_t image, TImageTransform operation);

// Inverts one image: its Inverted mark (1 becomes 0, anything else 1) and every
// frame.
void InvertImage(TImageStore& store, int32_t slot, int32_t image);

// Whether the orientation holds a quarter turn, so that a fresh conversion's
// width and height are exchanged.
bool HasQuarterTurn(const int16_t history[8]);
