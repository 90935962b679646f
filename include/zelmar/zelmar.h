/* SPDX-License-Identifier: MIT */
/*
 * zelmar.h - rescale frames of 32-bit pixels from one fixed size to another.
 *
 * MANUAL
 *
 * Zelmar is made for hosts that scale a sequence of equally sized frames:
 * video players, capture and streaming tools, emulators. All preparation
 * (weight tables, row buffers) happens once, when the sizes are given; every
 * frame after that costs only integer arithmetic and allocates nothing.
 *
 * This header reads in the order of use: the export macros; the easy path
 * (error codes, zelmarInitOptions, zelmarCreate, zelmarScale, zelmarDestroy,
 * zelmarDescribeError); the options and their values; the planning calls
 * (zelmarMemoryNeeded, zelmarPlacePicture); and last, apart, the three
 * original functions.
 *
 * Building. An install holds libzelmar (zelmar.dll on Windows), this header
 * and zelmar.hpp (a C++ wrapper) under zelmar/, a pkg-config file and a
 * CMake package. Include <zelmar/zelmar.h> from C99 or later, or C++, and
 * link with either of
 *
 *     cc app.c $(pkg-config --cflags --libs zelmar)
 *
 *     find_package(zelmar REQUIRED)                     (CMakeLists.txt)
 *     target_link_libraries(app PRIVATE zelmar::zelmar)
 *
 * The easy path. One scaler for each pair of sizes, made once, used for
 * every frame, destroyed at the end:
 *
 *     ZelmarOptions options;
 *     zelmarInitOptions(&options);              // the defaults: cubic, centred
 *     ZelmarScaler *scaler;
 *     ZelmarError e = zelmarCreate(1280, 720, 640, 360, &options, &scaler);
 *     while (e == ZELMAR_OK && nextFrame(src))  // 640 x 360 pixels
 *       e = zelmarScale(scaler, src, 640 * 4, dst, 1280 * 4);  // strides in bytes
 *     if (e != ZELMAR_OK) fprintf(stderr, "zelmar: %s\n", zelmarDescribeError(e));
 *     zelmarDestroy(scaler);                    // null after a refused create
 *
 * Sizes are given destination first, then source, everywhere.
 *
 * Pixels. 32 bits per pixel, little-endian: blue in byte 0, green in byte 1,
 * red in byte 2 and a fourth byte above them (the layout of ffmpeg's "bgra"
 * and "bgr0"). The filters treat the three colour bytes alike, so RGBA and
 * RGBX frames scale with the same arithmetic. What the fourth byte holds is
 * the fourthByte option: filtered like the colours (the default, for alpha
 * or padding), always 0xFF, or as the original engine leaves it.
 *
 * Formats. The format option (ZELMAR_FORMAT_ below) names the layout of
 * both frames; the default, BGRX, is the 32-bit pixel above. Each format is
 * one or more planes, each plane rows of pixels of 1 to 4 bytes, scaled in
 * its own coordinates with the same arithmetic per byte: a plane's bytes
 * are exactly those its channel would get in a 32-bit frame of the plane's
 * size. For a frame of width w and height h (chroma sizes rounded up):
 *
 *   format        planes, in order            bytes a pixel  plane size
 *   BGRX BGRA     one: B G R X (A)            4              w x h
 *   RGBX RGBA     one: R G B X (A)            4              w x h
 *   RGB24 BGR24   one: R G B / B G R          3              w x h
 *   GRAY8         one: grey                   1              w x h
 *   I420          Y, U (Cb), V (Cr)           1, 1, 1        w x h, (w+1)/2 x (h+1)/2 twice
 *   YV12          Y, V, U                     1, 1, 1        as I420
 *   I422          Y, U, V                     1, 1, 1        w x h, (w+1)/2 x h twice
 *   I444          Y, U, V                     1, 1, 1        w x h three times
 *   NV12 NV21     Y, then U V (V U) pairs     1, 2           w x h, (w+1)/2 x (h+1)/2
 *   YUY2 UYVY     one: Y0 U Y1 V / U Y0 V Y1  4 a pair       (w+1)/2 pairs x h
 *
 * A row holds at least bytes-a-pixel x its plane's width bytes (4 x (w+1)/2
 * for YUY2 and UYVY, whose last pair's second Y is not read or written when
 * w is odd). zelmarScale takes the formats of one plane; zelmarScalePlanes
 * takes every format, with a pointer and a stride for each plane. The
 * 32-bit formats need addresses and strides that are multiples of 4; the
 * others need none. The formats other than the four 32-bit ones scale in
 * the centred geometry with the packed arithmetic, every byte a channel:
 * the geometry, arithmetic, fourthByte and alpha options keep their
 * defaults with them (ZELMAR_ERROR_FORMAT otherwise), and the row input
 * (zelmarBeginRows) takes the formats of one plane but YUY2 and UYVY.
 *
 * Chroma. Chroma planes are scaled in their own coordinates, centred as the
 * luma is, so that luma and chroma still line up after scaling. Where the
 * chroma is halved, the chromaSiting option says where its samples sit:
 * horizontally on the left luma sample of each pair (ZELMAR_CHROMA_LEFT,
 * the default: MPEG-2, H.264, HEVC) or between the two (ZELMAR_CHROMA_CENTRE:
 * JPEG, MPEG-1), and vertically between the two rows of each pair, or on the
 * top one (ZELMAR_CHROMA_TOP_LEFT). A chroma sample j of a halved direction
 * co-sited with luma sample 2j is sampled at (k + 1/4) x source / picture -
 * 1/4 for chroma pixel k, one centred between 2j and 2j + 1 at (k + 1/2) x
 * source / picture - 1/2, each in the plane's own sizes. With the letterbox,
 * where the chroma is halved the picture's offset and size in that
 * direction are made even (the size rounded down, the offset down), unless
 * the picture fills the direction, so that bands and picture never share a
 * chroma sample. The fill colour stays 0xRRGGBB; the colourMatrix option
 * (ZELMAR_MATRIX_ below, default BT.709 limited range) turns it into Y'CbCr
 * once at setup, each value rounded to the nearest.
 *
 * Alpha. Which alpha option to use (ZELMAR_ALPHA_ below):
 *   straight alpha, as PNG and most decoders give RGBA   ZELMAR_ALPHA_STRAIGHT
 *   frames already premultiplied (compositors, Cairo)    ZELMAR_ALPHA_PREMULTIPLIED
 *   padding, opaque frames, a fourth byte not coverage   ZELMAR_ALPHA_CHANNEL
 * CHANNEL, the default, filters the fourth byte as a fourth colour: on
 * straight-alpha frames the colour of transparent pixels then bleeds into
 * the visible ones at every edge (a red shape on transparent black gets a
 * dark fringe), which STRAIGHT prevents at a small cost per frame.
 *
 * Buffers and strides. A frame is width x height pixels, row 0 first. Sizes
 * are in pixels, strides in bytes: the distance from the start of one row to
 * the start of the next, at least 4 x width (more for padded rows) and
 * negative for rows upward in memory (a bottom-up buffer is passed as the
 * address of its last row in memory). Buffer addresses and strides are
 * multiples of 4, and the source and destination do not overlap. The host
 * owns every buffer; the library reads the source and writes the destination
 * during the call only, and allocates nothing per frame.
 *
 * Geometry. By default destination pixel i samples the source at
 * (i + 1/2) x source / destination - 1/2, pixel centres aligned as in
 * OpenCV, Pillow, libswscale or libvips, and positions outside the source
 * read its edge pixels; equal sizes give the source back. The engine
 * geometry (that of the original functions) starts each row at 0 when
 * enlarging and half a pixel in at equal sizes and whole-number shrinks,
 * which shifts the picture by up to half a pixel:
 *
 *     source     |   0   |   1   |   2   |   3   |
 *     centred      ^   ^   ^   ^   ^   ^   ^   ^     4 -> 8: at -1/4, 1/4, ... 13/4
 *     engine         ^   ^   ^   ^   ^   ^   ^   ^   4 -> 8: at 0, 1/2, ... 7/2
 *
 * Filters, in each direction (ZELMAR_FILTER_ below):
 *   NEAREST      the source pixel under the destination pixel's centre, the
 *                same in both geometries
 *   BILINEAR     two-by-two pixels. The centred geometry weighs them at the
 *                position rounded to 1/16384 pixel, every byte within one
 *                level of a double-precision bilinear there (see Weights);
 *                the engine geometry has 16-level weights, the fraction
 *                truncated, and samples the first and last source pixels
 *                at the row's ends
 *   FIXED_CUBIC  the Keys cubic (a = -0.75) over four pixels, not widened
 *                when shrinking; the engine geometry lines the first and
 *                last pixels up with the source's when enlarging
 *   LINEAR       linear when enlarging or keeping the size; a tent widened
 *                over the source pixels under each destination pixel when
 *                shrinking
 *   CUBIC        the Keys cubic (a = -0.75) when enlarging or keeping the
 *                size; a cubic widened over the source pixels under each
 *                destination pixel when shrinking, with a = -0.75, or in
 *                the engine geometry a = -1 across rows and -0.75 down
 *                columns (the default filter). In the engine geometry an
 *                exact 2:1 shrink uses fixed kernels (-1, 5, 8, 5, -1 over
 *                seven pixels; 1, 2, 1 for the linear filter).
 * Weights have 14 fractional bits and 256 phases (256 levels for LINEAR when
 * enlarging); positions advance in 16.16 fixed point. In the centred
 * geometry the step is the ratio truncated, one unit more where that is
 * even but not a multiple of 512; the positions lie symmetrically about the
 * source's middle, and each is rounded half up to its phase. So the mirror
 * image of a picture, left to right or top to bottom, scales to the mirror
 * image of its frame within one level (with NEAREST exactly, but where a
 * centre lies on the boundary between two pixels; over an odd count of 257 or more, every 256th pixel
 * from the middle lies halfway between two phases and its mirror image
 * samples 1/256 pixel away). In every phase of the centred geometry the
 * weights sum exactly to one: what rounding leaves over is spread evenly
 * and the rest given to the tap nearest the position. BILINEAR positions
 * advance in 32.32. In the centred geometry each is rounded half up to a
 * whole number of 1/16384 pixels: column c and the weight fx (0..16383) of
 * column c + 1, row r and the weight fy of row r + 1; a position before the
 * first column or row, or one that rounds to the last or past it, reads that
 * one alone. Each byte, a in column c and b in column c + 1, is blended
 * along both rows in 7 fractional bits, h = floor(a (16384 - fx) / 128) +
 * floor(b fx / 128), then down, v = floor(hUpper (16384 - fy) / 16384) +
 * floor(hLower fy / 16384), and rounded: floor((v + 64) / 128). At weight 0
 * a row blend is 128 times the byte, so resampling only down the columns
 * gives the bytes that resampling the transposed picture along its rows
 * gives. In the engine geometry
 * the BILINEAR weights are the top 4 bits of the fraction, and each byte is
 * floor(sum / 256) of the four pixels weighed by (16 - fx) (16 - fy),
 * fx (16 - fy), (16 - fx) fy and fx fy.
 *
 * Limits. In the centred geometry the destination, the picture scaled into
 * it (all of it unless the picture options say otherwise) and the source
 * are each 1 to 32767 pixels in each direction, with every filter: a
 * 1-pixel source enlarges to a flat picture, a shrink to 1 pixel averages
 * the whole source. The engine geometry keeps the limits of the original
 * functions: the destination and the picture are 16 to 32767 pixels in each
 * direction, and the source, 1 to 32767, is at least 3 pixels wide and 3
 * rows high in a direction that is not shrunk (2 rows for the linear
 * filter; the fixed cubic always needs 3 pixels of width).
 * zelmarPlacePicture tells the smallest source for given sizes and
 * options.
 *
 * Threads. A scaler runs one frame at a time; different scalers share no
 * mutable state and may run on different threads at once. With the threads
 * option a scaler keeps worker threads for its life, each with row buffers
 * of its own; under a memoryLimit it keeps only as many as fit (see
 * zelmarMemoryNeeded). A child of fork() inherits such a scaler but not its
 * workers: there the scaler makes every frame on the calling thread, with
 * the same bytes, and zelmarDestroy frees it without waiting for the workers
 * (which live on in the parent, whose scaler is unchanged).
 *
 * Memory. zelmarCreate allocates everything a scaler needs; zelmarMemoryNeeded
 * tells how much beforehand, and the memoryLimit option refuses more. A
 * linear or cubic shrink keeps rows of the picture's width for every
 * vertical tap (about 4 x source height / picture height for the cubic), so
 * a tall source shrunk into a low, wide picture costs far more than its
 * frames, and so does its work per frame.
 *
 * Errors. The reentrant functions return a ZelmarError; a refused call
 * writes nothing and leaves the scaler usable. zelmarDescribeError names the
 * cause in a short English text. Nothing is printed or logged.
 *
 * Determinism. All arithmetic is integer and every code path (whatever the
 * processor's instruction set and the number of threads) gives the same
 * bytes for the same input and options.
 *
 * Versions. zelmarInitOptions records in structSize the size of the options
 * structure that the program was built with, and zelmarCreate reads only that
 * many bytes: a program built against an earlier release keeps working, and
 * its options keep the meaning they had there (ZELMAR_OPTIONS_SIZE_ below).
 *
 * Other languages. A caller through ctypes, cffi, P/Invoke or the like
 * declares ZelmarOptions field for field in the C layout (88 bytes in this
 * release; a prefix ending where an earlier release's ended also works) and
 * fills it with zelmarInitOptionsOfSize(options, sizeof its ZelmarOptions).
 * It does not call the symbol zelmarInitOptions: that name is a macro for C
 * and C++ callers, and the exported function behind it fills the first
 * release's 40-byte layout, for programs built against that release, whose
 * options then read as they did there (see ZELMAR_OPTIONS_SIZE_0_1). The
 * functions use the C calling convention (cdecl on 32-bit x86); ZelmarError
 * has the size of an int, and a ZelmarScaler pointer is opaque.
 *
 * The original functions. zelmarStart, zelmarResize and zelmarStop drive one
 * process-wide scaler with tight rows, the cubic filter and the engine
 * geometry, and give the bytes they always gave. They remain for hosts built
 * around them; new code should use the reentrant API above them.
 */
#ifndef ZELMAR_ZELMAR_H
#define ZELMAR_ZELMAR_H

/* The release of this header. The build, the pkg-config file, the Python
 * package and the GStreamer plugin all take their version from these three
 * lines. */
#define ZELMAR_VERSION_MAJOR 1
#define ZELMAR_VERSION_MINOR 0
#define ZELMAR_VERSION_PATCH 0

#include <stddef.h>
#include <stdint.h>

/* ------------------------------------------------------------------------
 * Export macros and calling convention.
 * ---------------------------------------------------------------------- */

#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(ZELMAR_BUILDING_LIBRARY)
#    define ZELMAR_API __declspec(dllexport)
#  else
#    define ZELMAR_API __declspec(dllimport)
#  endif
#else
#  if defined(ZELMAR_BUILDING_LIBRARY)
#    define ZELMAR_API __attribute__((visibility("default")))
#  else
#    define ZELMAR_API
#  endif
#endif

/* The exported functions use the C calling convention in which the caller
 * removes the arguments (cdecl) on 32-bit x86; elsewhere the platform's one.
 * The library and its clients are built with GCC or Clang (MinGW-w64 for
 * Windows). */
#if defined(__i386__)
#  define ZELMAR_CALL __attribute__((cdecl))
#else
#  define ZELMAR_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * The easy path: a scaler is made for one destination size, one source size
 * and a set of options, scales any number of frames, and is then destroyed.
 * ---------------------------------------------------------------------- */

/* Error codes. Every refused call writes nothing and leaves the scaler as it
 * was, ready for the next frame. */
typedef enum ZelmarError {
  ZELMAR_OK = 0,
  ZELMAR_ERROR_NULL_ARGUMENT = 1,      /* a required pointer argument is null */
  ZELMAR_ERROR_OPTIONS = 2,            /* options.structSize is not one this library knows */
  ZELMAR_ERROR_FILTER = 3,             /* filter is not one of the ZELMAR_FILTER_ values */
  ZELMAR_ERROR_DESTINATION_SIZE = 4,   /* destination or picture outside 1 (16 in the engine
                                          geometry) to 32767 pixels */
  ZELMAR_ERROR_SOURCE_SIZE = 5,        /* source outside what the filter can serve */
  ZELMAR_ERROR_PICTURE_SIZE = 6,       /* a picture size or aspect option out of range */
  ZELMAR_ERROR_OUT_OF_MEMORY = 7,      /* an allocation (or a worker thread) failed */
  ZELMAR_ERROR_NULL_BUFFER = 8,        /* a frame's source or destination pointer is null */
  ZELMAR_ERROR_STRIDE = 9,             /* a stride's magnitude under 4 x width or over 2^31 - 1 */
  ZELMAR_ERROR_OVERLAP = 10,           /* the source and destination bytes overlap */
  ZELMAR_ERROR_THREADS = 11,           /* threads outside 0 to ZELMAR_MAX_THREADS */
  ZELMAR_ERROR_ALIGNMENT = 12,         /* a buffer address or stride not a multiple of 4 */
  ZELMAR_ERROR_ARITHMETIC = 13,        /* arithmetic is not one of the ZELMAR_ARITHMETIC_ values */
  ZELMAR_ERROR_GEOMETRY = 14,          /* geometry is not one of the ZELMAR_GEOMETRY_ values */
  ZELMAR_ERROR_FOURTH_BYTE = 15,       /* fourthByte is not one of the ZELMAR_FOURTH_BYTE_ values */
  ZELMAR_ERROR_MEMORY_LIMIT = 16,      /* the scaler would allocate more than options.memoryLimit */
  ZELMAR_ERROR_ROWS = 17,              /* rows pushed with no frame of rows begun, or past the source's last row */
  ZELMAR_ERROR_ALPHA = 18,             /* alpha is not one of the ZELMAR_ALPHA_ values, or is
                                          STRAIGHT or PREMULTIPLIED with a fourthByte other than
                                          ZELMAR_FOURTH_BYTE_CHANNEL */
  ZELMAR_ERROR_FORMAT = 19,           /* format is not one of the ZELMAR_FORMAT_ values; a
                                          format other than the 32-bit ones with an option
                                          it does not take; or a call that does not take the
                                          format (zelmarScale with several planes, the row
                                          input with several planes or YUY2 and UYVY) */
  ZELMAR_ERROR_CHROMA = 20            /* chromaSiting or colourMatrix is not one of the
                                          ZELMAR_CHROMA_ or ZELMAR_MATRIX_ values */
} ZelmarError;
/* The name of code 6 in the first release. */
#define ZELMAR_ERROR_PICTURE_WIDTH ZELMAR_ERROR_PICTURE_SIZE

/* An opaque scaler, made by zelmarCreate and freed by zelmarDestroy. */
typedef struct ZelmarScaler ZelmarScaler;

/* The options of a scaler; the structure and its values follow the easy
 * path, under "The options". */
typedef struct ZelmarOptions ZelmarOptions;

/*
 * zelmarInitOptions - fill options with the defaults, to change what you need
 * before zelmarCreate.
 *
 *   options  this program's ZelmarOptions, written whole; null is ignored
 *
 * Returns nothing. The defaults: the cubic filter, the centred geometry, the
 * fourth byte filtered as a channel (alpha CHANNEL), the picture filling the
 * destination, no letterbox, the packed arithmetic, the caller's thread only,
 * no memory limit; structSize
 * records the size this program was built with (see Versions). This is a
 * macro over zelmarInitOptionsOfSize (with the options, below). The exported
 * function of this name is the first release's, for programs built against
 * it: it fills only the 40 bytes of that release's options (see Other
 * languages).
 */
ZELMAR_API void ZELMAR_CALL(zelmarInitOptions)(ZelmarOptions *options);
#define zelmarInitOptions(options) zelmarInitOptionsOfSize((options), sizeof(ZelmarOptions))

/*
 * zelmarCreate - make a scaler for frames of one source size scaled to one
 * destination size.
 *
 *   dstWidth, dstHeight  destination frame size in pixels (1 to 32767; 16 to
 *                        32767 in the engine geometry)
 *   srcWidth, srcHeight  source frame size in pixels (1 to 32767, and what
 *                        the filter needs: see Limits)
 *   options              filled by zelmarInitOptions, then changed; null for
 *                        the defaults. Read during the call only
 *   scaler               receives the new scaler on success and null
 *                        otherwise; must not be null
 *
 * Checks every size and option, allocates every buffer and table the frames
 * need (see Memory) and starts the worker threads of the threads option.
 * Returns ZELMAR_OK, or the code that says why no scaler was made.
 */
ZELMAR_API ZelmarError ZELMAR_CALL zelmarCreate(int32_t dstWidth, int32_t dstHeight,
                                                int32_t srcWidth, int32_t srcHeight,
                                                const ZelmarOptions *options,
                                                ZelmarScaler **scaler);

/*
 * zelmarScale - scale one frame.
 *
 *   scaler                          made by zelmarCreate
 *   source, sourceStride            row 0 of the source and the distance in
 *                                   bytes from one row to the next
 *   destination, destinationStride  the same for the destination
 *
 * A stride may exceed 4 x width (padded rows) and may be negative (rows
 * upward in memory: a bottom-up buffer is passed as the address of its last
 * row in memory with a negative stride). The source is read only; the
 * destination's picture area (and, with the letterbox, its border) is
 * written, nothing else. The two buffers must not overlap. The buffers may
 * change from one frame to the next. Allocates nothing. One scaler runs one
 * frame at a time: do not call zelmarScale on the same scaler from two
 * threads at once. Returns ZELMAR_OK when the frame was written, or the code
 * that says why nothing was (a null scaler or buffer, a stride, an address,
 * an overlap).
 */
ZELMAR_API ZelmarError ZELMAR_CALL zelmarScale(ZelmarScaler *scaler, const void *source,
                                               ptrdiff_t sourceStride, void *destination,
                                               ptrdiff_t destinationStride);

/*
 * zelmarScalePlanes - scale one frame of any format, given plane by plane.
 *
 *   scaler                          made by zelmarCreate
 *   source, sourceStride            for each plane of the format (see
 *                                   Formats), its row 0 and the distance in
 *                                   bytes from one row to the next
 *   destination, destinationStride  the same for the destination's planes
 *
 * As zelmarScale, plane by plane: strides may be padded or negative, each
 * plane's own; no plane of the source may overlap one of the destination.
 * Only as many entries as the format has planes are read. Returns ZELMAR_OK
 * when the frame was written, or the code that says why nothing was.
 */
ZELMAR_API ZelmarError ZELMAR_CALL zelmarScalePlanes(ZelmarScaler *scaler,
                                                     const uint8_t *const source[],
                                                     const ptrdiff_t sourceStride[],
                                                     uint8_t *const destination[],
                                                     const ptrdiff_t destinationStride[]);

/*
 * zelmarBeginRows, zelmarPushRows - scale one frame whose source rows arrive
 * in order, as a decoder makes them, without holding the whole source.
 *
 *   scaler                          made by zelmarCreate
 *   destination, destinationStride  as for zelmarScale
 *   rows, stride                    the next count source rows (row 0 of
 *                                   them and the distance in bytes from one
 *                                   to the next, negative allowed)
 *   count                           1 up to the source rows not yet pushed
 *   rowsMade                        receives the number of picture rows
 *                                   finished so far, all of them once the
 *                                   last source row is in; may be null
 *
 * zelmarBeginRows fills the letterbox bands and starts the frame; each
 * zelmarPushRows then gives the next source rows, read during the call only,
 * and writes every picture row whose source rows are all in. Once all the
 * source's rows are pushed the frame is complete, byte for byte the frame
 * zelmarScale makes, and the scaler is ready for the next. The rows are
 * scaled on the caller's thread; the scaler's workers are not used. The
 * destination must stay valid until the frame is complete; a zelmarScale or
 * zelmarBeginRows in between abandons the frame. Each returns ZELMAR_OK, or
 * the code that says why nothing was done (a null scaler or buffer, a
 * stride, an address, an overlap of the rows with the destination, and for
 * zelmarPushRows ZELMAR_ERROR_ROWS: no frame begun, or count out of range).
 */
ZELMAR_API ZelmarError ZELMAR_CALL zelmarBeginRows(ZelmarScaler *scaler, void *destination,
                                                   ptrdiff_t destinationStride);
ZELMAR_API ZelmarError ZELMAR_CALL zelmarPushRows(ZelmarScaler *scaler, const void *rows,
                                                  ptrdiff_t stride, int32_t count,
                                                  int32_t *rowsMade);

/*
 * zelmarDestroy - free a scaler and everything it holds, its worker threads
 * included.
 *
 *   scaler  made by zelmarCreate, not to be used again; null is ignored
 *
 * Returns nothing.
 */
ZELMAR_API void ZELMAR_CALL zelmarDestroy(ZelmarScaler *scaler);

/*
 * zelmarDescribeError - a short English text for a code.
 *
 *   code  any value; one that is not a ZelmarError gets a text saying so
 *
 * Returns a static string, never null, not to be freed.
 */
ZELMAR_API const char *ZELMAR_CALL zelmarDescribeError(ZelmarError code);

/*
 * zelmarVersion - the release of the library running, "MAJOR.MINOR.PATCH",
 * which may be later than the ZELMAR_VERSION_ this header names.
 *
 * Returns a static string, never null, not to be freed.
 */
ZELMAR_API const char *ZELMAR_CALL zelmarVersion(void);

/*
 * zelmarScaleOnce - scale one picture without keeping a scaler: for a
 * picture tool that scales each size once, what zelmarCreate, zelmarScale
 * and zelmarDestroy do together.
 *
 *   source, srcWidth, srcHeight, sourceStride
 *       the source's row 0, size in pixels and stride in bytes (as for
 *       zelmarScale)
 *   destination, dstWidth, dstHeight, destinationStride
 *       the same for the destination
 *   options  as for zelmarCreate; null for the defaults
 *
 * Allocates what the scaler needs for the call and frees it before
 * returning. Returns ZELMAR_OK when the picture was written, or the code
 * that zelmarCreate or zelmarScale gives for what was refused; nothing is
 * written then.
 */
ZELMAR_API ZelmarError ZELMAR_CALL zelmarScaleOnce(const void *source, int32_t srcWidth,
                                                   int32_t srcHeight, ptrdiff_t sourceStride,
                                                   void *destination, int32_t dstWidth,
                                                   int32_t dstHeight, ptrdiff_t destinationStride,
                                                   const ZelmarOptions *options);

/* ------------------------------------------------------------------------
 * The options: the values of the option fields, the structure, and the
 * layouts of earlier releases.
 * ---------------------------------------------------------------------- */

/* Filters (see Filters). */
#define ZELMAR_FILTER_NEAREST 0     /* point-sampled stretch */
#define ZELMAR_FILTER_BILINEAR 1    /* bilinear stretch (16 levels in the engine geometry) */
#define ZELMAR_FILTER_FIXED_CUBIC 2 /* 4-tap cubic both ways, not widened when shrinking */
#define ZELMAR_FILTER_LINEAR 3      /* linear; a widened tent where the frame shrinks */
#define ZELMAR_FILTER_CUBIC 4       /* cubic; a widened cubic where the frame shrinks (default) */

/* Geometries: where destination pixels sample the source (see Geometry). */
#define ZELMAR_GEOMETRY_CENTRED 0 /* pixel centres aligned, edges replicated (default) */
#define ZELMAR_GEOMETRY_ENGINE 1  /* the original functions' geometry */

/* What the fourth byte of every written pixel holds. */
#define ZELMAR_FOURTH_BYTE_CHANNEL 0 /* filtered like the colours everywhere, edges
                                        included: an opaque frame comes out as opaque as a
                                        white one comes out white (0xFE can appear where a
                                        sum truncates, as the scalar cubic's do); 0xFF in
                                        letterbox bands (default) */
#define ZELMAR_FOURTH_BYTE_ENGINE 1  /* as the original functions leave it: filtered in the
                                        packed middles of rows, copied by the nearest filter,
                                        0 at the picture's left and right edges, in the
                                        scalar forms and in the bands; the centred
                                        geometry's bilinear, which has one form, filters
                                        it everywhere */
#define ZELMAR_FOURTH_BYTE_OPAQUE 2  /* 0xFF */

/* What the fourth byte means to the colours: the alpha option.
 *   CHANNEL        the fourth byte is filtered like the colours and the
 *                  colours without regard to it (the default, and what
 *                  every earlier release did). For frames whose fourth
 *                  byte is padding (bgr0, RGBX), is opaque throughout, or
 *                  is not coverage (a mask, a depth, a fourth channel).
 *   STRAIGHT       the colours are not premultiplied (PNG, WebP and most
 *                  decoders' RGBA, Pillow's "RGBA", GStreamer's and
 *                  ffmpeg's BGRA and RGBA): each colour is premultiplied,
 *                  c' = round(c x a / 255), the frame scaled as CHANNEL
 *                  scales it, and each colour of the result divided back,
 *                  c = min(255, round(c' x 255 / a)), halves rounded up.
 *                  So the colour of transparent pixels no longer bleeds
 *                  into their visible neighbours: a red shape on
 *                  transparent black keeps red edges, where CHANNEL gives
 *                  darkened ones. Pixels whose alpha comes out 0 are
 *                  written 0 in every byte. The nearest filter and equal
 *                  sizes in the centred geometry, whose pixels are copies of
 *                  source pixels, copy them whole, transparent ones as 0.
 *                  Each step gives its exact rounded quotient, the same
 *                  bytes on every processor and thread count.
 *   PREMULTIPLIED  the colours are already premultiplied by alpha (frames of
 *                  compositors, Cairo's ARGB32, Pillow's "RGBa", Skia's and
 *                  Direct2D's premultiplied formats): the frame is scaled as
 *                  CHANNEL scales it, then each colour clamped to its
 *                  pixel's alpha (c = min(c, a)), which the cubic's
 *                  overshoot could otherwise pass, so the result is
 *                  premultiplied too.
 * STRAIGHT and PREMULTIPLIED read the fourth byte as alpha, so they take
 * the fourthByte option ZELMAR_FOURTH_BYTE_CHANNEL only (the default);
 * with any other fourthByte zelmarCreate refuses them with
 * ZELMAR_ERROR_ALPHA. The letterbox bands are the fill colour, opaque,
 * under every alpha value. */
#define ZELMAR_ALPHA_CHANNEL 0       /* the fourth byte a channel like the others (default) */
#define ZELMAR_ALPHA_STRAIGHT 1      /* straight alpha: premultiply, scale, divide back */
#define ZELMAR_ALPHA_PREMULTIPLIED 2 /* premultiplied alpha: colours clamped to alpha */

/* Arithmetic forms. Every form is exact integer arithmetic (or reproduces a
 * floating-point form bit for bit) and gives the same bytes on every
 * processor and thread count; the forms differ from one another:
 *   PACKED          16-bit lanes. Sums of the cubic and widened filters are
 *                   rounded to nearest (in the engine geometry the cubic
 *                   rows' left and right edge pixels truncate, as in the
 *                   scalar form). In the centred geometry, where the 4-tap
 *                   cubic enlarges the height and does not shrink the width,
 *                   the rows between the two passes keep 4 fractional bits
 *                   (12.4 fixed point: floor((S + 512) / 1024) of each row
 *                   sum S), and only the column sum T of those is rounded
 *                   to a byte, floor((T + 2^17) / 2^18). The default, and
 *                   the fastest.
 *   SCALAR          32-bit scalar arithmetic: the cubic truncates its sums;
 *                   with ZELMAR_FOURTH_BYTE_ENGINE the fourth byte is 0
 *                   except in pixels that are plain copies of a source
 *                   pixel (the nearest filter, the ends of the linear
 *                   filter's rows). The engine geometry's bilinear stretch
 *                   reproduces its floating-point form, whose blue can come
 *                   out up to 3 below the exact value.
 *   SCALAR_INTEGER  as SCALAR, but the engine geometry's bilinear stretch in
 *                   integers: blue, green and red each the exact quotient.
 * The centred geometry's bilinear stretch has one exact integer form (see
 * Weights), the same bytes whichever of the three is chosen. */
#define ZELMAR_ARITHMETIC_PACKED 0
#define ZELMAR_ARITHMETIC_SCALAR 1
#define ZELMAR_ARITHMETIC_SCALAR_INTEGER 2

/* The most worker threads the threads option takes. */
#define ZELMAR_MAX_THREADS 64

/* Formats (see Formats). */
#define ZELMAR_FORMAT_BGRX 0  /* 32-bit, blue in byte 0 (default) */
#define ZELMAR_FORMAT_BGRA 1  /* the same bytes, the fourth alpha */
#define ZELMAR_FORMAT_RGBX 2  /* 32-bit, red in byte 0 */
#define ZELMAR_FORMAT_RGBA 3
#define ZELMAR_FORMAT_RGB24 4 /* 3 bytes, red first */
#define ZELMAR_FORMAT_BGR24 5 /* 3 bytes, blue first */
#define ZELMAR_FORMAT_GRAY8 6
#define ZELMAR_FORMAT_I420 7  /* planar 4:2:0: Y, U, V */
#define ZELMAR_FORMAT_YV12 8  /* planar 4:2:0: Y, V, U */
#define ZELMAR_FORMAT_I422 9  /* planar 4:2:2 */
#define ZELMAR_FORMAT_I444 10 /* planar 4:4:4 */
#define ZELMAR_FORMAT_NV12 11 /* 4:2:0: Y, then U V pairs */
#define ZELMAR_FORMAT_NV21 12 /* 4:2:0: Y, then V U pairs */
#define ZELMAR_FORMAT_YUY2 13 /* packed 4:2:2: Y0 U Y1 V */
#define ZELMAR_FORMAT_UYVY 14 /* packed 4:2:2: U Y0 V Y1 */

/* Where halved chroma sits (see Chroma). */
#define ZELMAR_CHROMA_LEFT 0     /* on the left luma sample, between rows (default) */
#define ZELMAR_CHROMA_CENTRE 1   /* between luma samples both ways */
#define ZELMAR_CHROMA_TOP_LEFT 2 /* on the top left luma sample */

/* The fill colour's Y'CbCr (see Chroma). */
#define ZELMAR_MATRIX_BT709 0 /* limited range (default) */
#define ZELMAR_MATRIX_BT601 1
#define ZELMAR_MATRIX_BT2020 2
#define ZELMAR_MATRIX_BT709_FULL 3
#define ZELMAR_MATRIX_BT601_FULL 4
#define ZELMAR_MATRIX_BT2020_FULL 5

/* Options of a scaler. Fill them with zelmarInitOptions, then change what
 * you need. */
struct ZelmarOptions {
  uint32_t structSize;   /* set by zelmarInitOptions: the size this program knows */
  int32_t filter;        /* a ZELMAR_FILTER_ value; default ZELMAR_FILTER_CUBIC */
  int32_t letterbox;     /* non-zero: centre the picture in the destination and
                            fill the bands around it with fillColour; zero
                            (default): the picture starts at the destination's
                            top left corner, and nothing else is written */
  double aspect;         /* the first release's letterbox aspect, read only
                            when letterbox is on and neither pictureHeight nor
                            pictureAspect is set: the picture is as high as
                            width x aspect / 0.75 (0.5625 gives 16:9 on a 4:3
                            frame); outside (0, 1] counts as 1; default 0 */
  uint32_t fillColour;   /* the bands' colour as 0xRRGGBB, the pixels' own
                            value for it; default 0, black */
  int32_t pictureWidth;  /* picture width in pixels; 0 (default): the whole
                            destination width */
  int32_t threads;       /* worker threads for each frame, 0 to
                            ZELMAR_MAX_THREADS; 0 or 1 (default): the caller's
                            thread only. Idle workers wait busily for some
                            tens of microseconds after a frame, then sleep */
  int32_t arithmetic;    /* a ZELMAR_ARITHMETIC_ value; default
                            ZELMAR_ARITHMETIC_PACKED, as zelmarStart uses */
  int32_t geometry;      /* a ZELMAR_GEOMETRY_ value; default CENTRED */
  int32_t fourthByte;    /* a ZELMAR_FOURTH_BYTE_ value; default CHANNEL */
  int32_t pictureHeight; /* picture height in pixels; 0 (default): the whole
                            destination height */
  double pictureAspect;  /* picture width / height (16.0 / 9 for 16:9), for the
                            largest picture of that shape in the destination,
                            centred; 0 (default): pictureWidth x pictureHeight */
  uint64_t memoryLimit;  /* the most bytes the scaler may allocate, as
                            zelmarMemoryNeeded counts them; 0 (default): no
                            limit. When the row buffers that each extra
                            thread needs would pass it, fewer threads share
                            the frame (down to the caller's alone, with
                            the same bytes out); when even that passes it,
                            zelmarCreate refuses with
                            ZELMAR_ERROR_MEMORY_LIMIT */
  int32_t alpha;         /* a ZELMAR_ALPHA_ value; default CHANNEL */
  int32_t format;        /* a ZELMAR_FORMAT_ value; default BGRX */
  int32_t chromaSiting;  /* a ZELMAR_CHROMA_ value; default LEFT */
  int32_t colourMatrix;  /* a ZELMAR_MATRIX_ value; default BT709 */
};

/* Options of the first release ended after threads (40 bytes, with arithmetic
 * in what was padding); a structSize of that size is read as it was then:
 * fillColour with red in byte 0, a pictureWidth of 0 meaning the destination
 * width rounded down to even, and the engine geometry and fourth byte. */
#define ZELMAR_OPTIONS_SIZE_0_1 40
/* Options of the second release ended after pictureAspect (64 bytes); a
 * structSize of that size has no memory limit. */
#define ZELMAR_OPTIONS_SIZE_0_2 64
/* Options of the third release ended after memoryLimit (72 bytes); a
 * structSize of that size has the alpha of ZELMAR_ALPHA_CHANNEL. */
#define ZELMAR_OPTIONS_SIZE_0_3 72
/* Options of the fourth release ended after alpha (80 bytes, the last 4
 * padding, where format now starts); a structSize of that size has the
 * format BGRX. */
#define ZELMAR_OPTIONS_SIZE_0_4 80

/*
 * zelmarInitOptionsOfSize - fill an options structure of a given size with
 * the defaults.
 *
 *   options  the structure; its first size bytes are written, structSize
 *            included. Null is ignored
 *   size     the structure's size in bytes: sizeof(ZelmarOptions),
 *            ZELMAR_OPTIONS_SIZE_0_4, ZELMAR_OPTIONS_SIZE_0_3, ZELMAR_OPTIONS_SIZE_0_2 or
 *            ZELMAR_OPTIONS_SIZE_0_1
 *
 * Returns nothing. A size this library does not know gets structSize 0
 * (and nothing else written), which zelmarCreate refuses with
 * ZELMAR_ERROR_OPTIONS. C and C++ callers call it through zelmarInitOptions,
 * which passes the size the program was built with; callers from other
 * languages call it directly (see Other languages).
 */
ZELMAR_API void ZELMAR_CALL zelmarInitOptionsOfSize(ZelmarOptions *options, size_t size);

/* ------------------------------------------------------------------------
 * Planning calls: what zelmarCreate would do for given sizes and options,
 * answered without allocating.
 * ---------------------------------------------------------------------- */

/*
 * zelmarMemoryNeeded - the bytes zelmarCreate would allocate for a scaler.
 *
 *   dstWidth, dstHeight, srcWidth, srcHeight, options
 *          as for zelmarCreate (options null for the defaults)
 *   bytes  receives the count below; must not be null
 *
 * The count covers the scaler's weight tables, row buffers (one set for each
 * thread that shares a frame) and the scaler itself; the stacks of worker
 * threads, which the system reserves, are not counted. Returns what
 * zelmarCreate would return, short of running out of memory, and sets *bytes:
 *   ZELMAR_OK                  the bytes the scaler will hold, with as many
 *                              threads as options.memoryLimit lets share a
 *                              frame;
 *   ZELMAR_ERROR_MEMORY_LIMIT  the bytes of the scaler on the caller's
 *                              thread alone, which pass the limit;
 *   any other code             0.
 * The cost follows the shape (see Memory): 11 x 32767 into 32767 x 16 with
 * the cubic takes about 1 GiB for each thread that shares its frames.
 */
ZELMAR_API ZelmarError ZELMAR_CALL zelmarMemoryNeeded(int32_t dstWidth, int32_t dstHeight,
                                                      int32_t srcWidth, int32_t srcHeight,
                                                      const ZelmarOptions *options,
                                                      uint64_t *bytes);

/* Where a scaler puts the picture in its destination, and the smallest
 * source its filter takes. */
typedef struct ZelmarPicture {
  int32_t left, top;        /* where the picture starts in the destination */
  int32_t width, height;    /* the picture's size in pixels */
  int32_t minSourceWidth;   /* the narrowest and lowest source the filter */
  int32_t minSourceHeight;  /*   takes for a picture of this size */
} ZelmarPicture;

/*
 * zelmarPlacePicture - where zelmarCreate would put the picture: the
 * destination's picture size and aspect options resolved into a rectangle.
 *
 *   dstWidth, dstHeight, srcWidth, srcHeight, options
 *            as for zelmarCreate (options null for the defaults)
 *   picture  receives the placement; must not be null
 *
 * Returns what zelmarCreate would return short of memory and the memory
 * limit. *picture is filled when the picture can be placed: on ZELMAR_OK,
 * and also on ZELMAR_ERROR_DESTINATION_SIZE (the picture has a side outside
 * 1, or in the engine geometry 16, to 32767 pixels) and
 * ZELMAR_ERROR_SOURCE_SIZE (the source is smaller than minSourceWidth x
 * minSourceHeight or larger than 32767), so that a
 * caller can name the limit broken; otherwise it is all zeros.
 */
ZELMAR_API ZelmarError ZELMAR_CALL zelmarPlacePicture(int32_t dstWidth, int32_t dstHeight,
                                                      int32_t srcWidth, int32_t srcHeight,
                                                      const ZelmarOptions *options,
                                                      ZelmarPicture *picture);

/* ------------------------------------------------------------------------
 * The original functions, kept apart for the hosts built around them: one
 * process-wide scaler with tight rows, the cubic filter and the engine
 * geometry and fourth byte, and the picture's width rounded down to even.
 * New code should use the reentrant API above, which takes strides and
 * options, returns error codes and makes any number of scalers.
 *
 * The process-wide scaler has no lock: call these three functions from one
 * thread, or serialise them.
 * ---------------------------------------------------------------------- */

/* Value returned by zelmarResize when it made the frame. */
#define ZELMAR_RESIZE_OK 0
/* Value returned by zelmarResize when no frame could be made (never started,
 * stopped, the sizes given to zelmarStart were refused, memory ran out, or
 * buffers that zelmarScale refuses: null, overlapping, or at an address that
 * is not a multiple of 4); the destination is then left untouched. */
#define ZELMAR_RESIZE_NOT_READY 1

/*
 * zelmarStart - prepare the process-wide scaler for frames of one source size
 * scaled to one destination size. Sizes are in pixels.
 *
 *   dstWidth, dstHeight  destination frame size (at least 16 x 16; an odd
 *                        width is scaled into its even part, and the last
 *                        pixel of every row is left as it was)
 *   srcWidth, srcHeight  source frame size (1 to 32767, see Limits)
 *
 * Returns nothing. Allocates every buffer and weight table the frames need.
 * Sizes outside the limits are refused silently: the context is then started
 * but every zelmarResize returns ZELMAR_RESIZE_NOT_READY and writes nothing.
 * A call while started first releases what the previous start prepared.
 */
ZELMAR_API void ZELMAR_CALL zelmarStart(int32_t dstWidth, int32_t dstHeight,
                                        int32_t srcWidth, int32_t srcHeight);

/*
 * zelmarResize - scale one frame with the process-wide scaler.
 *
 *   srcPixels  srcWidth x srcHeight pixels, rows 4 x srcWidth bytes apart;
 *              read only
 *   dstPixels  dstWidth x dstHeight pixels, rows 4 x dstWidth bytes apart;
 *              written
 *
 * The buffers may change from one call to the next; they must not overlap.
 * Returns ZELMAR_RESIZE_OK (0) when the frame was made, or
 * ZELMAR_RESIZE_NOT_READY when it could not be (see above) and nothing was
 * written.
 */
ZELMAR_API int32_t ZELMAR_CALL zelmarResize(const void *srcPixels, void *dstPixels);

/*
 * zelmarStop - release everything zelmarStart prepared. Takes nothing and
 * returns nothing; harmless when the context is already stopped.
 */
ZELMAR_API void ZELMAR_CALL zelmarStop(void);

#ifdef __cplusplus
}
#endif

#endif /* ZELMAR_ZELMAR_H */
