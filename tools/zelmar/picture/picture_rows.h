// SPDX-License-Identifier: MIT
// Where a reader puts the rows it decodes: into the whole picture, or, when
// a RowReceiver takes them, handed on in order as they are made, so that
// the picture is never all in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "picture/picture.h"

namespace zelmar::cli {

// Takes a picture's rows in order while its reader decodes them.
class RowReceiver {
 public:
  virtual ~RowReceiver() = default;
  // Called once, before any row, when the reader can give the rows in
  // order: decoded holds the picture's size (picture.width and height, no
  // pixels), its format, alpha, grey and orientation, and its metadata (an
  // EXIF block that only follows the pixels is never there: such a file is
  // not offered). Returns true to take the rows; false to have the whole
  // picture in decoded.picture, as when there is no receiver. May throw:
  // the reading stops and the exception reaches the reader's caller.
  virtual bool takesRows(const DecodedPicture& decoded) = 0;
  // The next count rows, width pixels apart, each the bytes the whole
  // picture would hold in that row. The rows are the reader's scratch, and
  // the receiver may change them. May throw, as takesRows.
  virtual void takeRows(uint32_t* rows, int32_t count) = 0;
};

class PictureRows {
 public:
  // decoded.picture becomes width x height (a size that passed
  // sizeProblem) with no rows yet. When the rows will come in order
  // (inOrder) and receiver takes them, they are handed on instead of kept.
  PictureRows(DecodedPicture& decoded, int32_t width, int32_t height,
              RowReceiver* receiver = nullptr, bool inOrder = false);
  // Room for rows [y, y + count), one after the other, to be filled now:
  // every row before y exists (0 where nothing was written) and the rows
  // come 0. Handing on, y must not be before the rows last asked for.
  uint32_t* rows(int32_t y, int32_t count);
  uint32_t* row(int32_t y) { return rows(y, 1); }
  // Every row, for rows written out of order; never while handing on.
  void allocateAll();
  // The picture is complete: the rows not yet written are 0 (and are
  // handed on with the last ones).
  void finish();
  bool handsOn() const { return receiver_ != nullptr; }

 private:
  void handOnPending();
  void handOnBlankRowsUntil(int32_t y);

  int32_t width_, height_;
  std::optional<GrowingPicture> whole_;
  RowReceiver* receiver_ = nullptr;
  std::vector<uint32_t> pending_;  // rows asked for and not yet handed on
  int32_t pendingY_ = 0, pendingCount_ = 0;
  int32_t handedOn_ = 0;  // rows [0, handedOn_) are with the receiver
};

}  // namespace zelmar::cli
