#include "RenderRecords.h"

#include <gtest/gtest.h>

// The scout record is filled by byte position; the layout must not drift.
TEST(RenderRecords, ScoutRecordKeepsItsByteLayout) {
  EXPECT_EQ(sizeof(TImageGeometry), 44u);
  EXPECT_EQ(offsetof(TScoutTarget, HighlightWidth), 16u);
  EXPECT_EQ(offsetof(TScoutTarget, Modality), 36u);
  EXPECT_EQ(offsetof(TScoutTarget, Text1), 300u);
  EXPECT_EQ(offsetof(TScoutTarget, ImageNumber), 580u);
  EXPECT_EQ(offsetof(TScoutLineRecord, Reference.Modality), 115272u);
  EXPECT_EQ(offsetof(TScoutLineRecord, Reference.Text1), 115536u);
  EXPECT_EQ(offsetof(TScoutLineRecord, Reference.Marker2), 115812u);
  EXPECT_LE(sizeof(TScoutLineRecord), 7375128u);  // the caller's buffer
}
