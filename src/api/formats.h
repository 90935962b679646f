// SPDX-License-Identifier: MIT
// The pixel formats of the reentrant API as data: the planes a caller
// passes, the planes the engines scale (each with its bytes a pixel and its
// halving against the frame's size), and what the fill colour becomes in
// each. A format is never a code path of its own past this file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/engine.h"
#include "zelmar/zelmar.h"

namespace zelmar {

constexpr int32_t kMaxPlanes = 3;

// One plane a format's engines scale.
struct PlaneLayout {
  int32_t channels = 4;  // bytes a pixel
  int32_t xShift = 0;    // the plane is (size + 1) >> 1 wide where 1
  int32_t yShift = 0;    // and high
};

struct FormatLayout {
  int32_t format = ZELMAR_FORMAT_BGRX;
  int32_t callerPlanes = 1;  // pointers and strides the caller passes
  int32_t planes = 1;        // planes scaled, each by an engine of its own
  PlaneLayout plane[kMaxPlanes];
  bool yuv = false;
  // Packed 4:2:2 (YUY2, UYVY): the caller's one plane holds pairs of
  // pixels, 4 bytes, whose bytes at these offsets are the Y of the first
  // and second pixel, U and V; the planes scaled are Y, U and V apart.
  bool pairs = false;
  int32_t pairOffset[4] = {0, 0, 0, 0};  // Y0, Y1, U, V
};

// The layout of a ZELMAR_FORMAT_ value; false for an unknown one.
bool formatLayout(int32_t format, FormatLayout& layout);

// A plane's size for a frame of width x height.
inline int32_t planeSize(int32_t size, int32_t shift) { return (size + (1 << shift) - 1) >> shift; }

// The bytes one row of the caller's plane p holds for a frame width.
std::size_t callerRowBytes(const FormatLayout& layout, int32_t p, int32_t width);

// The picture rectangle of scaled plane p for the frame's picture rect.
PictureRect planePicture(const FormatLayout& layout, int32_t p, const PictureRect& picture);

// Moves a picture rectangle onto the chroma grid of a format whose chroma
// is halved: even offset and size in a halved direction, unless the
// picture fills the direction.
PictureRect onChromaGrid(const FormatLayout& layout, const PictureRect& picture,
                         int32_t dstWidth, int32_t dstHeight);

// Where scaled plane p's samples sit for a chromaSiting option value.
Siting horizontalSitingOf(const FormatLayout& layout, int32_t p, int32_t chromaSiting);
Siting verticalSitingOf(const FormatLayout& layout, int32_t p, int32_t chromaSiting);

// The fill colour 0xRRGGBB as scaled plane p's pixel (its bytes in memory
// order from the low byte), through the colourMatrix option value for YUV
// and for grey (whose luma weights it takes, in full range).
uint32_t planeFill(const FormatLayout& layout, int32_t p, uint32_t rgb, int32_t colourMatrix);

}  // namespace zelmar
