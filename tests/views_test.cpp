// SPDX-License-Identifier: MIT
// The row addresses of the frame views: padded, bottom-up and tight rows.
#include <gtest/gtest.h>

#include <cstdint>

#include "image/views.h"

namespace zelmar {
namespace {

TEST(FrameViews, RowsFollowTheStride) {
  uint32_t buffer[40] = {};
  // Padded rows: 4 pixels in 32 bytes.
  const SourceView padded{reinterpret_cast<const uint8_t*>(buffer), 32, 4, 5};
  EXPECT_EQ(padded.row(0), buffer);
  EXPECT_EQ(padded.row(3), buffer + 24);
  // Bottom-up rows: row 0 is the last in memory.
  const DestinationView bottomUp{reinterpret_cast<uint8_t*>(buffer + 32), -32, 4, 5};
  EXPECT_EQ(bottomUp.row(0), buffer + 32);
  EXPECT_EQ(bottomUp.row(4), buffer);
}

TEST(FrameViews, TightViewsHaveNothingBetweenRows) {
  uint32_t buffer[21] = {};
  const SourceView source = tightSource(buffer, 7, 3);
  const DestinationView destination = tightDestination(buffer, 7, 3);
  EXPECT_EQ(source.stride, 28);
  EXPECT_EQ(destination.stride, 28);
  EXPECT_EQ(source.width, 7);
  EXPECT_EQ(source.height, 3);
  EXPECT_EQ(source.row(2), buffer + 14);
  EXPECT_EQ(destination.row(2), buffer + 14);
}

}  // namespace
}  // namespace zelmar
