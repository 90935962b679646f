// SPDX-License-Identifier: MIT
// The planar tables of zelmar_bench_peers: I420 and NV12 frames of every
// size pair through zelmar, libswscale and libyuv, one thread each.
#pragma once

namespace bench {

// Prints the timings of each layout, then each plane's PSNR against the
// double-precision cubic. Runs on the thread and core the caller keeps.
void printPlanarTables();

}  // namespace bench
