// SPDX-License-Identifier: MIT
#include "picture/picture_rows.h"

#include <algorithm>
#include <stdexcept>

namespace zelmar::cli {

PictureRows::PictureRows(DecodedPicture& decoded, int32_t width, int32_t height,
                         RowReceiver* receiver, bool inOrder)
    : width_(width), height_(height) {
  decoded.picture.width = width;
  decoded.picture.height = height;
  decoded.picture.pixels.clear();
  // The receiver is asked last, once the size is set and only when the rows come in order. Exactly
  // one of receiver_ and whole_ is set from here on, and the other methods choose their path by
  // whole_.
  if (receiver && inOrder && receiver->takesRows(decoded))
    receiver_ = receiver;
  else
    whole_.emplace(decoded.picture, width, height);
}

uint32_t* PictureRows::rows(int32_t y, int32_t count) {
  if (whole_) {
    // The last row is made first, since growing may move the pixels; the pointer to row y is taken
    // only afterwards.
    whole_->row(y + count - 1);
    return whole_->row(y);
  }
  if (y < pendingY_ + pendingCount_ && pendingCount_ > 0)
    throw std::logic_error("picture rows asked for out of order");
  handOnPending();
  handOnBlankRowsUntil(y);
  pending_.assign(size_t(count) * size_t(width_), 0u);
  pendingY_ = y;
  pendingCount_ = count;
  return pending_.data();
}

void PictureRows::allocateAll() {
  if (!whole_) throw std::logic_error("every row asked for while handing rows on");
  whole_->allocateAll();
}

void PictureRows::finish() {
  if (whole_) {
    whole_->finish();
    return;
  }
  handOnPending();
  handOnBlankRowsUntil(height_);
}

void PictureRows::handOnPending() {
  if (pendingCount_ == 0) return;
  const int32_t count = pendingCount_;
  // Cleared before the call, so that rows whose takeRows throws are not handed on a second time.
  pendingCount_ = 0;
  receiver_->takeRows(pending_.data(), count);
  handedOn_ = pendingY_ + count;
}

void PictureRows::handOnBlankRowsUntil(int32_t y) {
  while (handedOn_ < y) {
    // Zeroed again for each row, because the receiver may have changed the scratch.
    pending_.assign(size_t(width_), 0u);
    receiver_->takeRows(pending_.data(), 1);
    ++handedOn_;
  }
}

}  // namespace zelmar::cli
