/*
 * Applies flips, mirrorings, quarter turns and inversion to one stored image and keeps its
 * descriptions in step. TransformImage permutes the record's eight entries, runs the operation on
 * the allocated frames, exchanges columns and rows after a quarter turn, and finally copies frame
 * 0's orientation into the conversion record. InvertImage follows the same path with the Inverted
 * mark in place of the permutation. HasQuarterTurn reads the permuted entries back.
 */
#include "ImageTransforms.h"

#include "TImageStore.h"

#include <algorithm>
#include <utility>

namespace {

// New entry k takes old entry kSources[operation][k] (0-based).
constexpr int kSources[4][8] = {
    {6, 5, 4, 3, 2, 1, 0, 7},  // flip
    {2, 1, 0, 7, 6, 5, 4, 3},  // mirror
    {6, 7, 0, 1, 2, 3, 4, 5},  // rotate right
    {2, 3, 4, 5, 6, 7, 0, 1},  // rotate left
};

// The fill of the area a turn uncovers: palette entry 254.
constexpr uint32_t kRotationFill = 0x010000FE;

bool allocated(const TDisplayBitmap* bitmap) {
  return bitmap && (bitmap->Flags & DISPLAY_BITMAP_ALLOCATED) && bitmap->Data;
}

// Frames converted later take the orientation frame 0 has now.
void keepOrientation(TImageStore& store, int32_t slot, int32_t image) {
  // With no conversion record or no allocated frame 0, the stored orientation stays as it was.
  TFrameBitmaps* frames = store.FrameBitmaps(slot, image);
  TConvertParams* convert = store.ConvertParams(slot, image);
  const TDisplayBitmap* first = frames ? frames->Frame(0) : nullptr;
  if (!convert || !allocated(first)) return;
  convert->Rotation = static_cast<uint8_t>(first->Rotation);
  convert->Mirrored = static_cast<uint8_t>(first->Mirrored);
  convert->Inverted = static_cast<uint8_t>(first->Inverted);
}

// Every allocated frame of the image through the operation.
template <class F>
void eachFrame(TImageStore& store, int32_t slot, int32_t image, F&& operation) {
  TFrameBitmaps* frames = store.FrameBitmaps(slot, image);
  if (!frames) return;
  for (int32_t f = 0; f < frames->Count(); ++f)
    if (TDisplayBitmap* bitmap = frames->Frame(f); allocated(bitmap)) operation(bitmap);
}

}  // namespace

void PermuteTransformHistory(int16_t history[8], TImageTransform operation) {
  if (operation < itFlip || operation > itRotateLeft) return;
  int16_t old[8];
  // The copy is needed because writing in place would overwrite entries that later steps still
  // read. A fresh record turned right becomes 7, 8, 1, 2, 3, 4, 5, 6.
  std::copy(history, history + 8, old);
  for (int k = 0; k < 8; ++k) history[k] = old[kSources[operation][k]];
}

void ResetTransformHistory(int16_t history[8]) {
  for (int k = 0; k < 8; ++k) history[k] = static_cast<int16_t>(k + 1);
}

void TransformImage(TImageStore& store, int32_t slot, int32_t image, TImageTransform operation) {
  TImageRecord* record = store.ImageRecords(slot, image);
  // The range check comes before any change, since the operation indexes kSources.
  if (!record || operation < itFlip || operation > itRotateLeft) return;
  PermuteTransformHistory(record->TransformHistory, operation);
  eachFrame(store, slot, image, [&](TDisplayBitmap* bitmap) {
    switch (operation) {
      case itFlip: FlipDisplayBitmap(bitmap); break;
      case itMirror: MirrorDisplayBitmap(bitmap); break;
      case itRotateRight: RotateDisplayBitmap(bitmap, 9000, true, kRotationFill); break;
      case itRotateLeft: RotateDisplayBitmap(bitmap, 27000, true, kRotationFill); break;
    }
  });
  if (operation == itRotateRight || operation == itRotateLeft) {
    if (THeaderInfo* header = store.HeaderInfos(slot, image)) std::swap(header->Columns, header->Rows);
    // The record keeps the same bitmap size; the file's own size stays.
    std::swap(record->BitmapColumns, record->BitmapRows);
  }
  // This runs after the frames have changed, because it reads the new orientation from frame 0.
  keepOrientation(store, slot, image);
}

void InvertImage(TImageStore& store, int32_t slot, int32_t image) {
  TImageRecord* record = store.ImageRecords(slot, image);
  if (!record) return;
  record->Inverted = record->Inverted == 1 ? 0 : 1;
  eachFrame(store, slot, image, [](TDisplayBitmap* bitmap) { InvertDisplayBitmap(bitmap); });
  keepOrientation(store, slot, image);
}

bool HasQuarterTurn(const int16_t history[8]) {
  bool turned = false;
  for (int pair = 0; pair < 4; ++pair) {
    // Marks stay at even positions under all four permutations, so looking at the first entry of a
    // pair is enough.
    if (history[2 * pair] != 1) continue;
    const bool plain = history[2 * pair + 1] == 2;
    // The meaning of the kind alternates between pairs. After one right turn the mark 1 is in pair
    // 1 with kind 2, which gives true; after a flip of a fresh record it is in pair 3 with kind 8,
    // which gives false.
    turned = (pair % 2 == 0) ? !plain : plain;
  }
  return turned;
}
