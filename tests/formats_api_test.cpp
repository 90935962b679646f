// SPDX-License-Identifier: MIT
// The formats through the public API alone: which options and calls each
// format takes and the code of what it refuses, the checks of every plane
// (pointers, strides, overlaps, alignment), the previous release's options,
// and what equal sizes and the row input give. The planes are laid out here
// from zelmar.h's Formats table, not from the library's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "zelmar/zelmar.h"

namespace {

// Drives the public calls over a table of pixel formats and checks the returned codes and the
// bytes written. kFormats gives each format's plane count, channels and subsampling, and
// PlaneFrame turns a row of it into canary-filled buffers with chosen padding, direction and
// offset. A test usually sets options with optionsOf, gets a scaler from make, fills a source from
// a seed and passes both frames through scalePlanes. Accepted calls are judged by comparing rows
// without padding, refused ones by comparing whole storage before and after. Each scaler belongs
// to the test that made it and serves several calls there, so a refused call must leave it usable
// for the next.
constexpr uint8_t kCanary = 0xA7;

// The shifts are powers of two by which a plane is smaller than the frame. For the pair formats
// the unit is the pair and not the pixel: 4 channels with an xShift of 1 make a 15-pixel row 8
// pairs, or 32 bytes.
struct FormatInfo {
  int32_t format;
  const char* name;
  int planes;  // pointers and strides the caller passes
  int channels[3];
  int xShift[3];
  int yShift[3];
  bool pairs;  // YUY2, UYVY: one plane of 4-byte pairs of pixels
};

// Braces shorter than the array leave the rest at zero, so {4} stands for {4, 0, 0}. Those entries
// describe no plane: loops over planes have to stop at the planes member.
const FormatInfo kFormats[] = {
    {ZELMAR_FORMAT_BGRX, "BGRX", 1, {4}, {0}, {0}, false},
    {ZELMAR_FORMAT_BGRA, "BGRA", 1, {4}, {0}, {0}, false},
    {ZELMAR_FORMAT_RGBX, "RGBX", 1, {4}, {0}, {0}, false},
    {ZELMAR_FORMAT_RGBA, "RGBA", 1, {4}, {0}, {0}, false},
    {ZELMAR_FORMAT_RGB24, "RGB24", 1, {3}, {0}, {0}, false},
    {ZELMAR_FORMAT_BGR24, "BGR24", 1, {3}, {0}, {0}, false},
    {ZELMAR_FORMAT_GRAY8, "GRAY8", 1, {1}, {0}, {0}, false},
    {ZELMAR_FORMAT_I420, "I420", 3, {1, 1, 1}, {0, 1, 1}, {0, 1, 1}, false},
    {ZELMAR_FORMAT_YV12, "YV12", 3, {1, 1, 1}, {0, 1, 1}, {0, 1, 1}, false},
    {ZELMAR_FORMAT_I422, "I422", 3, {1, 1, 1}, {0, 1, 1}, {0, 0, 0}, false},
    {ZELMAR_FORMAT_I444, "I444", 3, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, false},
    {ZELMAR_FORMAT_NV12, "NV12", 2, {1, 2}, {0, 1}, {0, 1}, false},
    {ZELMAR_FORMAT_NV21, "NV21", 2, {1, 2}, {0, 1}, {0, 1}, false},
    {ZELMAR_FORMAT_YUY2, "YUY2", 1, {4}, {1}, {0}, true},
    {ZELMAR_FORMAT_UYVY, "UYVY", 1, {4}, {1}, {0}, true},
};

// YUY2 and UYVY also have 4 in channels[0], so the channel count alone would class them with the
// 32-bit formats.
bool is32Bit(const FormatInfo& f) { return f.channels[0] == 4 && !f.pairs; }

// Returns a reference into the static table. A format without a row ends the process, so that a
// test cannot go on with another format's layout.
const FormatInfo& formatInfo(int32_t format) {
  for (const FormatInfo& f : kFormats)
    if (f.format == format) return f;
  std::abort();
}

// Rounds up, so an odd size keeps its last sample: 33 with shift 1 gives (33 + 1) >> 1 = 17, and
// with shift 0 it stays 33.
int32_t halved(int32_t size, int shift) { return (size + (1 << shift) - 1) >> shift; }

// The width is halved before the channels are counted. A 33-pixel row takes 17 * 2 = 34 bytes in
// NV12's second plane and 17 * 4 = 68 bytes in YUY2.
std::size_t rowBytesOf(const FormatInfo& f, int p, int32_t width) {
  return std::size_t(halved(width, f.xShift[p])) * std::size_t(f.channels[p]);
}

// Only yShift counts here: 25 rows of I420 have 13 chroma rows, while I422, which halves the width
// alone, keeps all 25.
int32_t rowsOf(const FormatInfo& f, int p, int32_t height) { return halved(height, f.yShift[p]); }

// How every plane of a frame sits in memory: bytes of padding after each
// row, rows upward in memory, and the plane's start that many bytes into
// its storage (1 for an odd address).
struct RowLayout {
  // The tests fill this struct by position, as in {12, true} or {3, false, 1}, so a change in the
  // order of the fields changes their layouts without an error where the types still convert.
  std::size_t pad = 0;
  bool upward = false;
  std::size_t offset = 0;
  bool wordRows = false;  // strides rounded up to whole 4-byte words
};

// The planes of one frame of a format, each in storage of its own filled
// with the canary (or in storage the caller gives).
class PlaneFrame {
 public:
  // Computes one stride per plane, allocates the plane and points row 0 at its first or its last
  // row in memory. Width and height must be at least 1, since the size is worked out from rows -
  // 1.
  PlaneFrame(const FormatInfo& f, int32_t width, int32_t height, RowLayout layout = {})
      : format_(f) {
    for (int p = 0; p < f.planes; ++p) {
      rowBytes_[p] = rowBytesOf(f, p, width);
      rows_[p] = rowsOf(f, p, height);
      std::size_t magnitude = rowBytes_[p] + layout.pad;
      // Rounds up to a multiple of 4: 17 pixels of RGB24 are 51 bytes and get a stride of 52.
      if (layout.wordRows) magnitude = (magnitude + 3) / 4 * 4;
      // The last row in memory gets no padding, so the storage ends with that row's last byte.
      // Code that touches a full stride there leaves the vector.
      storage_[p].assign(layout.offset + magnitude * std::size_t(rows_[p] - 1) + rowBytes_[p],
                         kCanary);
      uint8_t* base = storage_[p].data() + layout.offset;
      // With upward rows, row 0 has the highest address and the negative stride leads down to the
      // base. Three rows with a stride of 40 bytes put row 0 at base + 80 and row 2 at base.
      row0_[p] = layout.upward ? base + magnitude * std::size_t(rows_[p] - 1) : base;
      stride_[p] = layout.upward ? -ptrdiff_t(magnitude) : ptrdiff_t(magnitude);
      sources_[p] = row0_[p];
    }
  }

  const FormatInfo& format() const { return format_; }
  int planes() const { return format_.planes; }
  const uint8_t* const* sources() const { return sources_.data(); }
  uint8_t* const* destinations() const { return row0_.data(); }
  const ptrdiff_t* strides() const { return stride_.data(); }
  // Lets a test put in a bad stride. rowBytesOfPlane and fillRows walk by the same values, so a
  // stride has to be put back before either is called.
  ptrdiff_t* strides() { return stride_.data(); }
  uint8_t* row0(int p) const { return row0_[p]; }
  // Changes both pointer arrays, because sources() and destinations() read different ones. No
  // bytes move and storage_ keeps the old plane, so snapshot() does not show what is written
  // through the new pointer.
  void setRow0(int p, uint8_t* at) { row0_[p] = at, sources_[p] = at; }
  std::size_t rowBytes(int p) const { return rowBytes_[p]; }
  int32_t rows(int p) const { return rows_[p]; }
  const std::vector<uint8_t>& storage(int p) const { return storage_[p]; }

  // Every row's bytes, row 0 first, without padding.
  std::vector<uint8_t> rowBytesOfPlane(int p) const {
    // Following the signed stride from row 0 makes the result independent of padding, direction
    // and offset, so frames of different layouts can be compared directly.
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < rows_[p]; ++y) {
      const uint8_t* r = row0_[p] + ptrdiff_t(y) * stride_[p];
      out.insert(out.end(), r, r + rowBytes_[p]);
    }
    return out;
  }
  // Random numbers are drawn for row bytes alone, in order of plane, row and byte. The same seed
  // therefore gives the same picture in any layout, and the padding keeps its canary.
  void fillRows(uint32_t seed) {
    std::mt19937 rng(seed);
    for (int p = 0; p < format_.planes; ++p)
      for (int32_t y = 0; y < rows_[p]; ++y) {
        uint8_t* r = row0_[p] + ptrdiff_t(y) * stride_[p];
        for (std::size_t i = 0; i < rowBytes_[p]; ++i) r[i] = uint8_t(rng());
      }
  }
  // All the storage, padding included, for checks that nothing changed.
  std::vector<std::vector<uint8_t>> snapshot() const {
    // Copies the storage of the planes in use. It reads neither pointers nor strides, so it also
    // works while a test has set those to bad values.
    return {storage_.begin(), storage_.begin() + format_.planes};
  }

 private:
  FormatInfo format_;
  std::array<std::vector<uint8_t>, 3> storage_;
  // These point into the vectors above. A copied PlaneFrame would get its own vectors but keep
  // pointers into the original's, so frames are built in place and passed by reference.
  std::array<uint8_t*, 3> row0_{};
  std::array<const uint8_t*, 3> sources_{};
  std::array<ptrdiff_t, 3> stride_{};
  std::array<std::size_t, 3> rowBytes_{};
  std::array<int32_t, 3> rows_{};
};

// Lets ScalerPtr end a scaler with zelmarDestroy, also when a failed ASSERT leaves the test early.
struct ScalerDeleter {
  void operator()(ZelmarScaler* s) const { zelmarDestroy(s); }
};
using ScalerPtr = std::unique_ptr<ZelmarScaler, ScalerDeleter>;

// The defaults come first, because filling them in afterwards would overwrite the format.
ZelmarOptions optionsOf(int32_t format) {
  ZelmarOptions o;
  zelmarInitOptions(&o);
  o.format = format;
  return o;
}

// Uses EXPECT since ASSERT needs a function that returns void. After a failed creation the result
// can be empty, so a caller has to test it before use.
ScalerPtr make(int32_t dw, int32_t dh, int32_t sw, int32_t sh, const ZelmarOptions& o) {
  ZelmarScaler* s = nullptr;
  const ZelmarError e = zelmarCreate(dw, dh, sw, sh, &o, &s);
  EXPECT_EQ(e, ZELMAR_OK) << zelmarDescribeError(e);
  return ScalerPtr(s);
}

ZelmarError scalePlanes(ZelmarScaler* s, const PlaneFrame& src, const PlaneFrame& dst) {
  return zelmarScalePlanes(s, src.sources(), src.strides(), dst.destinations(), dst.strides());
}

// zelmarCreate, zelmarMemoryNeeded and zelmarPlacePicture agree on the code.
ZelmarError createCode(const ZelmarOptions& o, const std::string& what) {
  // Starts at null so that the check below can tell whether a refused zelmarCreate stored a
  // scaler.
  ZelmarScaler* s = nullptr;
  const ZelmarError e = zelmarCreate(48, 36, 33, 25, &o, &s);
  if (e != ZELMAR_OK) {
    EXPECT_EQ(s, nullptr) << what;
  }
  // Runs after a refusal too, then with the null pointer expected above.
  zelmarDestroy(s);
  uint64_t bytes = 1;
  EXPECT_EQ(zelmarMemoryNeeded(48, 36, 33, 25, &o, &bytes), e) << what;
  ZelmarPicture picture;
  EXPECT_EQ(zelmarPlacePicture(48, 36, 33, 25, &o, &picture), e) << what;
  return e;
}

// Tries each case with every format and works out the expected code from two facts: whether the
// format is a 32-bit one, and which code the case gives for the others.
TEST(FormatsApi, OptionValuesEachFormatTakes) {
  struct Case {
    const char* what;
    std::function<void(ZelmarOptions&)> change;
    ZelmarError forOthers;  // the code for the formats other than the 32-bit ones
  };
  // A case changes at most one field of fresh defaults, so a refusal can be put down to that
  // field.
  const Case cases[] = {
      {"defaults", [](ZelmarOptions&) {}, ZELMAR_OK},
      {"engine geometry", [](ZelmarOptions& o) { o.geometry = ZELMAR_GEOMETRY_ENGINE; },
       ZELMAR_ERROR_FORMAT},
      {"scalar", [](ZelmarOptions& o) { o.arithmetic = ZELMAR_ARITHMETIC_SCALAR; },
       ZELMAR_ERROR_FORMAT},
      {"scalar integer", [](ZelmarOptions& o) { o.arithmetic = ZELMAR_ARITHMETIC_SCALAR_INTEGER; },
       ZELMAR_ERROR_FORMAT},
      {"fourth byte opaque", [](ZelmarOptions& o) { o.fourthByte = ZELMAR_FOURTH_BYTE_OPAQUE; },
       ZELMAR_ERROR_FORMAT},
      {"fourth byte engine", [](ZelmarOptions& o) { o.fourthByte = ZELMAR_FOURTH_BYTE_ENGINE; },
       ZELMAR_ERROR_FORMAT},
      {"straight alpha", [](ZelmarOptions& o) { o.alpha = ZELMAR_ALPHA_STRAIGHT; },
       ZELMAR_ERROR_FORMAT},
      {"premultiplied alpha", [](ZelmarOptions& o) { o.alpha = ZELMAR_ALPHA_PREMULTIPLIED; },
       ZELMAR_ERROR_FORMAT},
      {"centre siting", [](ZelmarOptions& o) { o.chromaSiting = ZELMAR_CHROMA_CENTRE; }, ZELMAR_OK},
      {"top left siting", [](ZelmarOptions& o) { o.chromaSiting = ZELMAR_CHROMA_TOP_LEFT; },
       ZELMAR_OK},
      {"BT.2020 full", [](ZelmarOptions& o) { o.colourMatrix = ZELMAR_MATRIX_BT2020_FULL; },
       ZELMAR_OK},
      {"siting -1", [](ZelmarOptions& o) { o.chromaSiting = -1; }, ZELMAR_ERROR_CHROMA},
      {"siting 3", [](ZelmarOptions& o) { o.chromaSiting = 3; }, ZELMAR_ERROR_CHROMA},
      {"siting max", [](ZelmarOptions& o) { o.chromaSiting = std::numeric_limits<int32_t>::max(); },
       ZELMAR_ERROR_CHROMA},
      {"matrix -1", [](ZelmarOptions& o) { o.colourMatrix = -1; }, ZELMAR_ERROR_CHROMA},
      {"matrix 6", [](ZelmarOptions& o) { o.colourMatrix = 6; }, ZELMAR_ERROR_CHROMA},
      {"matrix min", [](ZelmarOptions& o) { o.colourMatrix = std::numeric_limits<int32_t>::min(); },
       ZELMAR_ERROR_CHROMA},
  };
  for (const FormatInfo& f : kFormats)
    for (const Case& c : cases) {
      ZelmarOptions o = optionsOf(f.format);
      c.change(o);
      const std::string what = std::string(f.name) + ", " + c.what;
      // Only ZELMAR_ERROR_FORMAT is lifted for the 32-bit formats. The scalar case is thus
      // ZELMAR_OK for BGRA and ZELMAR_ERROR_FORMAT for NV12, while siting 3 gives
      // ZELMAR_ERROR_CHROMA for both.
      const ZelmarError expected =
          is32Bit(f) && c.forOthers == ZELMAR_ERROR_FORMAT ? ZELMAR_OK : c.forOthers;
      EXPECT_EQ(createCode(o, what), expected) << what;
    }
  for (const int32_t format : {-1, 15, 16, 255, std::numeric_limits<int32_t>::max(),
                               std::numeric_limits<int32_t>::min()}) {
    ZelmarOptions o = optionsOf(format);
    EXPECT_EQ(createCode(o, "format " + std::to_string(format)), ZELMAR_ERROR_FORMAT) << format;
    // Two fields are wrong from here on, and the code has to stay that of the format. This fixes
    // the order in which the options are checked.
    o.chromaSiting = 9;  // the format is named first
    EXPECT_EQ(createCode(o, "format and siting"), ZELMAR_ERROR_FORMAT) << format;
  }
}

// zelmarScale takes the formats of one plane, YUY2 and UYVY among them;
// the row input those but YUY2 and UYVY. A refused call writes nothing.
TEST(FormatsApi, CallsEachFormatTakes) {
  // Uses one scaler for the frame call and then for the row input, and compares zelmarScaleOnce,
  // which takes no scaler, with the frame made first.
  const int32_t sw = 21, sh = 13, dw = 30, dh = 17;
  for (const FormatInfo& f : kFormats) {
    const ZelmarOptions o = optionsOf(f.format);
    ScalerPtr s = make(dw, dh, sw, sh, o);
    ASSERT_TRUE(s) << f.name;
    PlaneFrame src(f, sw, sh), dst(f, dw, dh);
    src.fillRows(1);
    const auto before = dst.snapshot();
    // For a format of several planes this passes plane 0 alone, which cannot describe the frame,
    // so the call must be refused.
    const ZelmarError scaled =
        zelmarScale(s.get(), src.row0(0), src.strides()[0], dst.row0(0), dst.strides()[0]);
    EXPECT_EQ(scaled, f.planes == 1 ? ZELMAR_OK : ZELMAR_ERROR_FORMAT) << f.name;
    if (scaled != ZELMAR_OK) {
      EXPECT_EQ(dst.snapshot(), before) << f.name;
    }
    PlaneFrame rowsDst(f, dw, dh);
    const auto rowsBefore = rowsDst.snapshot();
    const ZelmarError begun = zelmarBeginRows(s.get(), rowsDst.row0(0), rowsDst.strides()[0]);
    // YUY2 and UYVY have one plane and pass the call above, but not this one, so the plane count
    // is not enough to tell what is expected.
    EXPECT_EQ(begun, f.planes == 1 && !f.pairs ? ZELMAR_OK : ZELMAR_ERROR_FORMAT) << f.name;
    if (begun != ZELMAR_OK) {
      EXPECT_EQ(rowsDst.snapshot(), rowsBefore) << f.name;
      // The refused begin must not have opened a frame: a push straight after it gets the code for
      // rows out of turn.
      int32_t made = -1;
      EXPECT_EQ(zelmarPushRows(s.get(), src.row0(0), src.strides()[0], 1, &made), ZELMAR_ERROR_ROWS)
          << f.name;
    }
    // zelmarScaleOnce is zelmarScale's frame.
    PlaneFrame once(f, dw, dh);
    EXPECT_EQ(zelmarScaleOnce(src.row0(0), sw, sh, src.strides()[0], once.row0(0), dw, dh,
                              once.strides()[0], &o),
              f.planes == 1 ? ZELMAR_OK : ZELMAR_ERROR_FORMAT)
        << f.name;
    // Formats of several planes were refused in both calls, so there are no frames to compare.
    if (f.planes == 1) {
      EXPECT_EQ(once.rowBytesOfPlane(0), dst.rowBytesOfPlane(0)) << f.name;
    }
  }
}

// Every plane's pointers and strides are checked, source and destination,
// before anything is written.
TEST(FormatsApi, EachPlaneIsChecked) {
  // Breaks one pointer or stride at a time, expects its code, then puts the good value back. Both
  // row directions are tried, since a stride's sign must not hide that it is too short.
  const int32_t sw = 23, sh = 15, dw = 31, dh = 19;
  for (const FormatInfo& f : kFormats) {
    ScalerPtr s = make(dw, dh, sw, sh, optionsOf(f.format));
    ASSERT_TRUE(s) << f.name;
    for (const bool upward : {false, true}) {
      PlaneFrame src(f, sw, sh, {0, upward}), dst(f, dw, dh, {upward ? 8u : 0u, upward});
      src.fillRows(2);
      const auto before = dst.snapshot();
      // Captures the frames by reference, so each call tests whatever the lines before it have
      // just changed. The snapshot reads dst's storage directly and holds even while a destination
      // pointer is null.
      auto refused = [&](ZelmarError code, const std::string& what) {
        EXPECT_EQ(scalePlanes(s.get(), src, dst), code) << f.name << ": " << what;
        EXPECT_EQ(dst.snapshot(), before) << f.name << ": " << what;
      };
      for (int p = 0; p < f.planes; ++p) {
        const std::string plane = " of plane " + std::to_string(p) + (upward ? " upward" : "");
        for (PlaneFrame* frame : {&src, &dst}) {
          const std::string side = frame == &src ? "source" : "destination";
          const ptrdiff_t good = frame->strides()[p];
          // One byte less than a row needs: 23 pixels of BGRX take 92 bytes, which makes this 91.
          // That is no multiple of 4 either, so for the 32-bit formats the test also requires the
          // stride code to come before the alignment code.
          const ptrdiff_t shortBy1 = ptrdiff_t(frame->rowBytes(p)) - 1;
          frame->strides()[p] = upward ? -shortBy1 : shortBy1;
          refused(ZELMAR_ERROR_STRIDE, side + " stride a byte short" + plane);
          frame->strides()[p] = 0;
          refused(ZELMAR_ERROR_STRIDE, side + " stride 0" + plane);
          // The low 32 bits of this value are zero, so it would turn into 0 if it were cut to 32
          // bits. The shift needs a ptrdiff_t of 64 bits.
          frame->strides()[p] = ptrdiff_t(1) << 32;
          refused(ZELMAR_ERROR_STRIDE, side + " stride 2^32" + plane);
          // Without this the next check would face two faults at once, and the accepted call at
          // the end of the loop would fail.
          frame->strides()[p] = good;
          uint8_t* row0 = frame->row0(p);
          frame->setRow0(p, nullptr);
          refused(ZELMAR_ERROR_NULL_BUFFER, "null " + side + plane);
          frame->setRow0(p, row0);
        }
      }
      // Here the array of pointers itself is null, not an entry in it as in the checks above. The
      // next call does the same with an array of strides.
      EXPECT_EQ(
          zelmarScalePlanes(s.get(), nullptr, src.strides(), dst.destinations(), dst.strides()),
          ZELMAR_ERROR_NULL_BUFFER);
      EXPECT_EQ(
          zelmarScalePlanes(s.get(), src.sources(), src.strides(), dst.destinations(), nullptr),
          ZELMAR_ERROR_NULL_BUFFER);
      EXPECT_EQ(zelmarScalePlanes(nullptr, src.sources(), src.strides(), dst.destinations(),
                                  dst.strides()),
                ZELMAR_ERROR_NULL_ARGUMENT);
      EXPECT_EQ(dst.snapshot(), before) << f.name;
      // The scaler is still usable, and the tight strides pass.
      EXPECT_EQ(scalePlanes(s.get(), src, dst), ZELMAR_OK) << f.name;
    }
  }
}

// A chroma stride of (w + 1) / 2 - 1 bytes is refused where (w + 1) / 2 is
// the plane's width, and one of (w + 1) / 2 passes.
TEST(FormatsApi, ChromaStridesOfRoundedUpWidths) {
  const int32_t w = 33, h = 9;
  ScalerPtr s = make(w, h, w, h, optionsOf(ZELMAR_FORMAT_I420));
  ASSERT_TRUE(s);
  PlaneFrame src(formatInfo(ZELMAR_FORMAT_I420), w, h), dst(formatInfo(ZELMAR_FORMAT_I420), w, h);
  // Confirms the premise: 33 luma samples give (33 + 1) / 2 = 17 chroma samples, so the 16 bytes
  // tried below are just one too few.
  ASSERT_EQ(src.strides()[1], 17);
  for (int p = 1; p < 3; ++p) {
    dst.strides()[p] = (w + 1) / 2 - 1;
    EXPECT_EQ(scalePlanes(s.get(), src, dst), ZELMAR_ERROR_STRIDE) << p;
    // Put back before the next plane is tried, so that plane 2 is refused for its own stride, and
    // so that the last call passes.
    dst.strides()[p] = (w + 1) / 2;
  }
  EXPECT_EQ(scalePlanes(s.get(), src, dst), ZELMAR_OK);
}

// Any source plane overlapping any destination plane is refused, and
// planes that only touch pass.
TEST(FormatsApi, AnySourcePlaneOverlappingAnyDestinationPlane) {
  // Takes every pair of a source and a destination plane in turn and puts just those two into one
  // buffer. The other planes stay in storage of their own, so only that pair can cause a refusal.
  const int32_t sw = 19, sh = 11, dw = 26, dh = 15;
  for (const FormatInfo& f : kFormats) {
    ScalerPtr s = make(dw, dh, sw, sh, optionsOf(f.format));
    ASSERT_TRUE(s) << f.name;
    for (int sp = 0; sp < f.planes; ++sp)
      for (int dp = 0; dp < f.planes; ++dp)
        for (const bool touching : {false, true}) {
          const std::string what = std::string(f.name) + " source plane " + std::to_string(sp) +
                                   " destination plane " + std::to_string(dp) +
                                   (touching ? " touching" : " overlapping");
          PlaneFrame src(f, sw, sh), dst(f, dw, dh);
          src.fillRows(3);
          // The source plane, then the destination plane in the same
          // storage: right after its last byte, or 4 bytes before it.
          const std::size_t srcBytes = src.storage(sp).size(), dstBytes = dst.storage(dp).size();
          std::vector<uint8_t> shared(srcBytes + dstBytes, kCanary);
          std::memcpy(shared.data(), src.storage(sp).data(), srcBytes);
          src.setRow0(sp, shared.data());
          // A step back of 4 makes the source's last 4 bytes the destination's first 4. For BGRX
          // the source has 19 * 4 * 11 = 836 bytes and the destination starts at 832, still a
          // multiple of 4, so the refusal is for the overlap and not for alignment.
          dst.setRow0(dp, shared.data() + srcBytes - (touching ? 0 : 4));
          const std::vector<uint8_t> sharedBefore = shared;
          const auto before = dst.snapshot();
          const ZelmarError e = scalePlanes(s.get(), src, dst);
          EXPECT_EQ(e, touching ? ZELMAR_OK : ZELMAR_ERROR_OVERLAP) << what;
          // Two comparisons are needed: the moved destination plane lies in the shared buffer, the
          // others in dst's own storage.
          if (!touching) {
            EXPECT_EQ(shared, sharedBefore) << what;
            EXPECT_EQ(dst.snapshot(), before) << what;
          }
        }
  }
}

// The 32-bit formats need addresses and strides that are multiples of 4;
// the others take any, with the bytes of aligned buffers.
TEST(FormatsApi, AlignmentOnlyForThe32BitFormats) {
  // The filter goes with the sizes, so that enlarging and reducing with the cubic filter and
  // enlarging with the linear one are all tried at odd addresses.
  struct Sizes {
    int32_t dw, dh, sw, sh, filter;
  };
  for (const FormatInfo& f : kFormats)
    for (const Sizes z :
         {Sizes{29, 14, 17, 11, ZELMAR_FILTER_CUBIC}, Sizes{23, 13, 41, 27, ZELMAR_FILTER_CUBIC},
          Sizes{31, 20, 22, 15, ZELMAR_FILTER_LINEAR}}) {
      const int32_t sw = z.sw, sh = z.sh, dw = z.dw, dh = z.dh;
      ZelmarOptions o = optionsOf(f.format);
      o.filter = z.filter;
      o.letterbox = 1;
      // The frames are 29, 23 and 31 pixels wide, so a picture of 20 leaves columns for the fill
      // colour, and filling is tested at odd addresses along with scaling.
      o.pictureWidth = 20;
      o.fillColour = 0x20A0F0;
      ScalerPtr s = make(dw, dh, sw, sh, o);
      ASSERT_TRUE(s) << f.name;
      // The reference frames have whole-word strides, which every format accepts: a GRAY8 row of
      // 29 bytes gets a stride of 32.
      const RowLayout words{0, false, 0, true};
      PlaneFrame src(f, sw, sh, words), dst(f, dw, dh, words);
      src.fillRows(4);
      ASSERT_EQ(scalePlanes(s.get(), src, dst), ZELMAR_OK) << f.name;

      struct Shift {
        std::size_t offset, pad;
        bool upward;
      };
      // For the 32-bit formats the first shift spoils the address and keeps the stride a multiple
      // of 4, and {0, 1, false} spoils the stride and keeps the first address. Either alone must
      // be enough for a refusal.
      for (const Shift shift : {Shift{1, 0, false}, Shift{2, 1, false}, Shift{3, 3, true},
                                Shift{0, 1, false}, Shift{0, 2, true}}) {
        const std::string what = std::string(f.name) + " " + std::to_string(sw) + "x" +
                                 std::to_string(sh) + " offset " + std::to_string(shift.offset) +
                                 " pad " + std::to_string(shift.pad);
        for (const int side : {0, 1, 2}) {  // the source odd, the destination, both
          // RowLayout takes the padding first and the offset last, while Shift holds the offset
          // first.
          const RowLayout odd{shift.pad, shift.upward, shift.offset};
          PlaneFrame oddSrc(f, sw, sh, side != 1 ? odd : words);
          PlaneFrame oddDst(f, dw, dh, side != 0 ? odd : words);
          // The seed must be the one used for src: the outputs are compared with dst, which was
          // made from those bytes.
          oddSrc.fillRows(4);
          const auto before = oddDst.snapshot();
          const ZelmarError e = scalePlanes(s.get(), oddSrc, oddDst);
          if (is32Bit(f)) {
            EXPECT_EQ(e, ZELMAR_ERROR_ALIGNMENT) << what << " side " << side;
            EXPECT_EQ(oddDst.snapshot(), before) << what;
            continue;
          }
          ASSERT_EQ(e, ZELMAR_OK) << what << " side " << side;
          for (int p = 0; p < f.planes; ++p)
            EXPECT_EQ(oddDst.rowBytesOfPlane(p), dst.rowBytesOfPlane(p))
                << what << " side " << side << " plane " << p;
        }
      }
    }
}

// The previous release's options (80 bytes, the last 4 padding, where the
// format now sits) scale as BGRX whatever those bytes hold, and its
// defaults fill no byte past them.
TEST(FormatsApi, PreviousReleaseOptionsScaleAsBgrx) {
  // Makes a reference frame with the current options, then repeats it with an 80-byte struct whose
  // last 4 bytes take several values. The sizes, the picture width and the fill colour must be the
  // same on both sides for the bytes to match.
  static_assert(ZELMAR_OPTIONS_SIZE_0_4 == 80, "the previous release's size");
  const int32_t sw = 37, sh = 21, dw = 52, dh = 30;
  const FormatInfo& bgrx = formatInfo(ZELMAR_FORMAT_BGRX);
  PlaneFrame src(bgrx, sw, sh);
  src.fillRows(5);
  ZelmarOptions current;
  zelmarInitOptions(&current);
  current.letterbox = 1;
  current.pictureWidth = 40;
  current.fillColour = 0x123456;
  ScalerPtr reference = make(dw, dh, sw, sh, current);
  PlaneFrame expected(bgrx, dw, dh);
  ASSERT_EQ(scalePlanes(reference.get(), src, expected), ZELMAR_OK);

  // As a format, 0xFFFFFFFF would be -1, which OptionValuesEachFormatTakes expects to be refused.
  // Here it has to pass, because structSize says that the struct holds no format.
  for (const uint32_t garbage : {0u, 7u, 13u, 0xFFFFFFFFu, 0xA5A5A5A5u}) {
    ZelmarOptions old;
    // Marks the whole struct first, so that a write by the defaults at byte 80 or later shows up
    // in the loop below.
    std::memset(&old, 0xEE, sizeof old);
    zelmarInitOptionsOfSize(&old, ZELMAR_OPTIONS_SIZE_0_4);
    EXPECT_EQ(old.structSize, uint32_t(ZELMAR_OPTIONS_SIZE_0_4));
    const auto* bytes = reinterpret_cast<const uint8_t*>(&old);
    for (std::size_t i = ZELMAR_OPTIONS_SIZE_0_4; i < sizeof old; ++i)
      EXPECT_EQ(bytes[i], 0xEE) << "byte " << i << " past the previous release's options";
    old.letterbox = 1;
    old.pictureWidth = 40;
    old.fillColour = 0x123456;
    // Offset 76 is the last 4 of the 80 bytes. This comes after the defaults, which might
    // otherwise overwrite the value under test.
    std::memcpy(reinterpret_cast<uint8_t*>(&old) + 76, &garbage, 4);
    uint64_t needed = 0;
    EXPECT_EQ(zelmarMemoryNeeded(dw, dh, sw, sh, &old, &needed), ZELMAR_OK) << garbage;
    ScalerPtr s = make(dw, dh, sw, sh, old);
    ASSERT_TRUE(s) << garbage;
    PlaneFrame dst(bgrx, dw, dh);
    ASSERT_EQ(zelmarScale(s.get(), src.row0(0), src.strides()[0], dst.row0(0), dst.strides()[0]),
              ZELMAR_OK)
        << garbage;
    EXPECT_EQ(dst.rowBytesOfPlane(0), expected.rowBytesOfPlane(0)) << garbage;
  }
}

// Equal sizes give every plane back byte for byte, in every format and
// layout, with the letterbox (whose picture then fills the frame) or not.
// YUY2 and UYVY of an odd width leave the last pair's second Y as it was.
TEST(FormatsApi, EqualSizesCopyEveryPlane) {
  // The odd sizes make the halved planes round up, down to 1x1, where each chroma plane of I420 is
  // still one sample.
  const std::array<int32_t, 2> sizes[] = {{1, 1}, {2, 1}, {1, 3}, {7, 5}, {16, 9}, {33, 17}};
  for (const FormatInfo& f : kFormats)
    for (const auto& size : sizes)
      for (const bool letterbox : {false, true})
        for (const RowLayout layout : {RowLayout{}, RowLayout{12, true}}) {
          const int32_t w = size[0], h = size[1];
          const std::string what = std::string(f.name) + " " + std::to_string(w) + "x" +
                                   std::to_string(h) + (letterbox ? " letterbox" : "") +
                                   (layout.upward ? " upward" : "");
          ZelmarOptions o = optionsOf(f.format);
          o.letterbox = letterbox;
          // If the letterbox left any bar at equal sizes, this colour would take the place of
          // source bytes and the comparison would fail.
          o.fillColour = 0xFF00FF;
          // Worker threads are asked for only at 16x9 and 33x17, and the smaller sizes run without
          // them.
          o.threads = w > 8 ? 3 : 0;
          ScalerPtr s = make(w, h, w, h, o);
          ASSERT_TRUE(s) << what;
          PlaneFrame src(f, w, h, layout), dst(f, w, h, layout);
          src.fillRows(uint32_t(w * 31 + h));
          ASSERT_EQ(scalePlanes(s.get(), src, dst), ZELMAR_OK) << what;
          for (int p = 0; p < f.planes; ++p) {
            std::vector<uint8_t> expected = src.rowBytesOfPlane(p);
            if (f.pairs && (w & 1)) {
              // The second Y of each row's last pair.
              const std::size_t y1 = f.format == ZELMAR_FORMAT_YUY2 ? 2 : 3;
              for (int32_t y = 0; y < h; ++y)
                expected[std::size_t(y) * dst.rowBytes(0) + dst.rowBytes(0) - 4 + y1] = kCanary;
            }
            EXPECT_EQ(dst.rowBytesOfPlane(p), expected) << what << " plane " << p;
          }
        }
}

// Without the letterbox a smaller picture is written at the top left of
// every plane, and nothing right of or below it.
TEST(FormatsApi, OnlyThePictureIsWrittenWithoutTheLetterbox) {
  // The picture's sides are even, so it ends on whole chroma samples and whole pairs, and no byte
  // is shared between the picture and what lies outside it.
  const int32_t sw = 25, sh = 15, dw = 31, dh = 21, pw = 20, ph = 12;
  for (const FormatInfo& f : kFormats)
    for (const int32_t threads : {0, 3}) {
      ZelmarOptions o = optionsOf(f.format);
      o.pictureWidth = pw;
      o.pictureHeight = ph;
      o.threads = threads;
      ScalerPtr s = make(dw, dh, sw, sh, o);
      ASSERT_TRUE(s) << f.name;
      PlaneFrame src(f, sw, sh), dst(f, dw, dh);
      src.fillRows(6);
      ASSERT_EQ(scalePlanes(s.get(), src, dst), ZELMAR_OK) << f.name;
      for (int p = 0; p < f.planes; ++p) {
        const std::vector<uint8_t> got = dst.rowBytesOfPlane(p);
        // The picture's extent in this plane's own units: I420 chroma has 20 / 2 = 10 bytes in
        // each of 12 / 2 = 6 rows, inside a plane of 16 by 11.
        const std::size_t written = rowBytesOf(f, p, pw);
        const int32_t writtenRows = rowsOf(f, p, ph);
        // Counting first gives one failure per plane with a total, instead of one for every wrong
        // byte.
        std::size_t changed = 0;
        for (int32_t y = 0; y < dst.rows(p); ++y)
          for (std::size_t x = 0; x < dst.rowBytes(p); ++x)
            if ((y >= writtenRows || x >= written) &&
                got[std::size_t(y) * dst.rowBytes(p) + x] != kCanary)
              ++changed;
        EXPECT_EQ(changed, 0u) << f.name << " plane " << p << " threads " << threads
                               << ": bytes outside the picture written";
      }
    }
}

// The row input of the one-plane formats of 3 and 1 bytes gives the bytes
// of zelmarScale, its rows pushed a few at a time, at odd addresses too.
TEST(FormatsApi, RowInputOfThreeAndOneBytePixels) {
  // Makes each frame twice with one scaler, first whole and then from pushed rows, and requires
  // the same bytes. The three sizes enlarge, reduce and keep the source's size.
  struct Sizes {
    int32_t dw, dh, sw, sh;
  };
  for (const int32_t format : {ZELMAR_FORMAT_RGB24, ZELMAR_FORMAT_BGR24, ZELMAR_FORMAT_GRAY8})
    for (const Sizes z : {Sizes{61, 40, 37, 23}, Sizes{29, 17, 80, 60}, Sizes{13, 9, 13, 9}})
      for (const int32_t filter : {ZELMAR_FILTER_CUBIC, ZELMAR_FILTER_BILINEAR}) {
        const FormatInfo& f = formatInfo(format);
        const std::string what = std::string(f.name) + " " + std::to_string(z.sw) + "x" +
                                 std::to_string(z.sh) + " filter " + std::to_string(filter);
        ZelmarOptions o = optionsOf(format);
        o.filter = filter;
        o.letterbox = 1;
        // Leaves 4 columns to the fill colour, so the row input has to fill bars as well as make
        // the picture.
        o.pictureWidth = z.dw - 4;
        o.pictureHeight = z.dh;
        o.fillColour = 0x4080C0;
        ScalerPtr s = make(z.dw, z.dh, z.sw, z.sh, o);
        ASSERT_TRUE(s) << what;
        PlaneFrame src(f, z.sw, z.sh, {3, false, 1});
        src.fillRows(7);
        PlaneFrame frame(f, z.dw, z.dh);
        ASSERT_EQ(scalePlanes(s.get(), src, frame), ZELMAR_OK) << what;
        // The destination runs upward from an odd offset, unlike the frame it is compared with.
        // rowBytesOfPlane reads both from row 0, so the layouts do not matter there.
        PlaneFrame rows(f, z.dw, z.dh, {1, true, 3});
        ASSERT_EQ(zelmarBeginRows(s.get(), rows.row0(0), rows.strides()[0]), ZELMAR_OK) << what;
        int32_t made = 0;
        for (int32_t r = 0; r < z.sh;) {
          // The batches vary in size and the last is cut to what remains. For 9 rows they start at
          // 0, 1, 3 and 7 with 1, 2, 4 and 2 rows, as 1 + 7 % 4 = 4 is cut to 2.
          const int32_t count = std::min(1 + r % 4, z.sh - r);
          ASSERT_EQ(zelmarPushRows(s.get(), src.row0(0) + ptrdiff_t(r) * src.strides()[0],
                                   src.strides()[0], count, &made),
                    ZELMAR_OK)
              << what << " row " << r;
          r += count;
        }
        // After the last push the count has to be the height of the whole frame, whatever the
        // number of pushes.
        EXPECT_EQ(made, z.dh) << what;
        EXPECT_EQ(rows.rowBytesOfPlane(0), frame.rowBytesOfPlane(0)) << what;
      }
}

}  // namespace

namespace {

// YUY2 and UYVY are I422 packed in pairs: a frame of either is the I422
// frame of its planes, joined. The source of 15 x 13 puts the library's own
// planes apart after 195 bytes of Y, an odd count, and the destination's
// planes end on whole words.
TEST(FormatsApi, PairsScaleAsTheirI422Planes) {
  // Splits a packed source into I422 planes, scales both forms with the same options and compares
  // the results sample by sample.
  const int32_t sw = 15, sh = 13;
  struct Sizes {
    int32_t dw, dh, filter;
    bool letterbox;
  };
  for (const int32_t format : {ZELMAR_FORMAT_YUY2, ZELMAR_FORMAT_UYVY})
    for (const Sizes z :
         {Sizes{16, 9, ZELMAR_FILTER_LINEAR, false}, Sizes{16, 9, ZELMAR_FILTER_CUBIC, true},
          Sizes{33, 21, ZELMAR_FILTER_CUBIC, true}}) {
      const FormatInfo& f = formatInfo(format);
      const FormatInfo& planar = formatInfo(ZELMAR_FORMAT_I422);
      const std::string what = std::string(f.name) + " to " + std::to_string(z.dw) + "x" +
                               std::to_string(z.dh) + " filter " + std::to_string(z.filter);
      // Byte offsets within a pair. Pixel x lies in pair x / 2: in YUY2, pixel 5 is the second Y
      // of pair 2, at byte 4 * 2 + 2 = 10.
      const int y0 = format == ZELMAR_FORMAT_YUY2 ? 0 : 1, y1 = y0 + 2;
      const int u = format == ZELMAR_FORMAT_YUY2 ? 1 : 0, v = u + 2;
      PlaneFrame pairs(f, sw, sh), planes(planar, sw, sh);
      pairs.fillRows(8);
      // The width of 15 ends in half a pair. That pair's second Y holds a random byte which is not
      // copied to the planes, so the results would differ if it had an effect on the frame.
      for (int32_t y = 0; y < sh; ++y) {
        const uint8_t* row = pairs.row0(0) + ptrdiff_t(y) * pairs.strides()[0];
        for (int32_t x = 0; x < sw; ++x)
          planes.row0(0)[ptrdiff_t(y) * planes.strides()[0] + x] =
              row[4 * (x / 2) + (x & 1 ? y1 : y0)];
        for (int32_t x = 0; x < (sw + 1) / 2; ++x) {
          planes.row0(1)[ptrdiff_t(y) * planes.strides()[1] + x] = row[4 * x + u];
          planes.row0(2)[ptrdiff_t(y) * planes.strides()[2] + x] = row[4 * x + v];
        }
      }
      ZelmarOptions o = optionsOf(format);
      o.filter = z.filter;
      o.letterbox = z.letterbox;
      o.pictureAspect = z.letterbox ? 4.0 / 3 : 0.0;
      o.fillColour = 0x80C040;
      ScalerPtr packed = make(z.dw, z.dh, sw, sh, o);
      // Only the format differs between the two scalers, so the packed one has to be created
      // before this line.
      o.format = ZELMAR_FORMAT_I422;
      ScalerPtr split = make(z.dw, z.dh, sw, sh, o);
      ASSERT_TRUE(packed && split) << what;
      PlaneFrame got(f, z.dw, z.dh), expected(planar, z.dw, z.dh);
      ASSERT_EQ(scalePlanes(packed.get(), pairs, got), ZELMAR_OK) << what;
      ASSERT_EQ(scalePlanes(split.get(), planes, expected), ZELMAR_OK) << what;
      // Only real pixels are compared: at a width of 33 that is 33 Y but 17 U and 17 V, and the
      // second Y of the last pair is left out.
      for (int32_t y = 0; y < z.dh; ++y) {
        const uint8_t* row = got.row0(0) + ptrdiff_t(y) * got.strides()[0];
        for (int32_t x = 0; x < z.dw; ++x)
          ASSERT_EQ(row[4 * (x / 2) + (x & 1 ? y1 : y0)],
                    expected.row0(0)[ptrdiff_t(y) * expected.strides()[0] + x])
              << what << " Y at " << x << ", " << y;
        for (int32_t x = 0; x < (z.dw + 1) / 2; ++x) {
          ASSERT_EQ(row[4 * x + u], expected.row0(1)[ptrdiff_t(y) * expected.strides()[1] + x])
              << what << " U at " << x << ", " << y;
          ASSERT_EQ(row[4 * x + v], expected.row0(2)[ptrdiff_t(y) * expected.strides()[2] + x])
              << what << " V at " << x << ", " << y;
        }
      }
    }
}

}  // namespace
