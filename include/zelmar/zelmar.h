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
 * Pixels. 32 bits per pixel, little-endian: blue in byte 0, green in byte 1,
 * red in byte 2 and a fourth byte above them (the layout of ffmpeg's "bgra"
 * and "bgr0"). The filters treat the three colour bytes alike, so RGBA and
 * RGBX frames scale with the same arithmetic. What the fourth byte holds is
 * the fourthByte option: filtered like the colours (the default, for alpha
 * or padding), always 0xFF, or as the original engine leaves it.
 *
 * Two APIs. The reentrant API (zelmarCreate, zelmarScale, zelmarDestroy)
 * makes any number of scalers, takes strides and options, and returns error
 * codes. The three original functions (zelmarStart, zelmarResize,
 * zelmarStop) drive one process-wide scaler with tight rows, the cubic
 * filter and the engine geometry, giving the bytes they always gave.
 *
 * Buffers. A frame is width x height pixels, row 0 first. Sizes are in
 * pixels, strides in bytes (the distance from the start of one row to the
 * start of the next; negative for rows upward in memory). The host owns every
 * buffer; the library reads the source and writes the destination during the
 * call only, and allocates nothing per frame.
 *
 * Geometry. By default destination pixel i samples the source at
 * (i + 1/2) x source / destination - 1/2, pixel centres aligned as in
 * OpenCV, Pillow, libswscale or libvips, and positions outside the source
 * read its edge pixels; equal sizes give the source back. The engine
 * geometry of the original functions starts each row at 0 when enlarging
 * and half a pixel in at equal sizes and whole-number shrinks, which shifts
 * the picture by up to half a pixel:
 *
 *     source     |   0   |   1   |   2   |   3   |
 *     centred      ^   ^   ^   ^   ^   ^   ^   ^     4 -> 8: at -1/4, 1/4, ... 13/4
 *     engine         ^   ^   ^   ^   ^   ^   ^   ^   4 -> 8: at 0, 1/2, ... 7/2
 *
 * Filters, in each direction (ZELMAR_FILTER_ below):
 *   NEAREST      the source pixel under the destination pixel's centre, the
 *                same in both geometries
 *   BILINEAR     two-by-two pixels with 16-level weights; the engine geometry
 *                samples the first and last source pixels at the row's ends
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
 * Weights have 14 fractional bits and 256 phases (16 levels for BILINEAR,
 * 256 for LINEAR when enlarging); positions advance in 16.16 fixed point.
 *
 * Limits. The picture is 16 to 32767 pixels in each direction (zelmarStart
 * rounds an odd destination width down to even and leaves the last pixel of
 * every row as it was). The source is 1 to 32767 pixels in each direction,
 * and at least 3 pixels wide and 3 rows high in a direction that is not
 * shrunk (2 rows for the linear filter; the fixed cubic always needs 3
 * pixels of width).
 *
 * Threads. A scaler runs one frame at a time; different scalers share no
 * mutable state and may run on different threads at once. The process-wide
 * scaler of zelmarStart has no lock: call those three functions from one
 * thread, or serialise them. With the threads option a scaler keeps worker
 * threads for its life, each with row buffers of its own; under a
 * memoryLimit it keeps only as many as fit (see zelmarMemoryNeeded). A
 * child of fork() inherits such a scaler but not its workers: there the
 * scaler makes every frame on the calling thread, with the same bytes, and
 * zelmarDestroy frees it without waiting for the workers (which live on in
 * the parent, whose scaler is unchanged).
 *
 * Memory. zelmarCreate allocates everything a scaler needs; zelmarMemoryNeeded
 * tells how much beforehand, and the memoryLimit option refuses more. A
 * linear or cubic shrink keeps rows of the picture's width for every
 * vertical tap (about 4 x source height / picture height for the cubic), so
 * a tall source shrunk into a low, wide picture costs far more than its
 * frames, and so does its work per frame.
 *
 * Errors. The reentrant functions return a ZelmarError; a refused call
 * writes nothing and leaves the scaler usable. zelmarResize returns
 * ZELMAR_RESIZE_NOT_READY when it cannot make a frame. Nothing is printed.
 *
 * Determinism. All arithmetic is integer and every code path (whatever the
 * processor's instruction set and the number of threads) gives the same
 * bytes for the same input and options.
 *
 * Versions. zelmarInitOptions records the size of the options structure
 * that the program was built with, and zelmarCreate reads only that many
 * bytes: a program built against an earlier release keeps working, and its
 * options keep the meaning they had there.
 */
#ifndef ZELMAR_ZELMAR_H
#define ZELMAR_ZELMAR_H

#include <stddef.h>
#include <stdint.h>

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

/* Value returned by zelmarResize when it made the frame. */
#define ZELMAR_RESIZE_OK 0
/* Value returned by zelmarResize when no frame could be made (never started,
 * stopped, the sizes given to zelmarStart were refused, memory ran out, or
 * buffers that zelmarScale refuses: null, overlapping, or at an address that
 * is not a multiple of 4); the destination is then left untouched. */
#define ZELMAR_RESIZE_NOT_READY 1

/*
 * zelmarStart - prepare the context for frames of one source size scaled to
 * one destination size. Sizes are in pixels.
 *
 *   dstWidth, dstHeight  destination frame size (at least 16 x 16; an odd
 *                        width is scaled into its even part)
 *   srcWidth, srcHeight  source frame size (1 to 32767, see Limits)
 *
 * Allocates every buffer and weight table the frames need. Sizes outside the
 * limits are refused silently: the context is then started but every
 * zelmarResize returns ZELMAR_RESIZE_NOT_READY and writes nothing. A call
 * while started first releases what the previous start prepared.
 */
ZELMAR_API void ZELMAR_CALL zelmarStart(int32_t dstWidth, int32_t dstHeight,
                                        int32_t srcWidth, int32_t srcHeight);

/*
 * zelmarResize - scale one frame.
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
 * zelmarStop - release everything zelmarStart prepared. Harmless when the
 * context is already stopped.
 */
ZELMAR_API void ZELMAR_CALL zelmarStop(void);


/* ------------------------------------------------------------------------
 * The reentrant API: any number of scalers, each with its own sizes,
 * options and buffers; strides; every filter; error codes.
 *
 * A scaler is made for one destination size, one source size and a set of
 * options, runs any number of frames, and is then destroyed. Frames of one
 * scaler run one at a time; different scalers share no mutable state and may
 * run at the same time on different threads. Nothing is printed or logged.
 * ---------------------------------------------------------------------- */

/* Error codes. Every refused call writes nothing and leaves the scaler as it
 * was, ready for the next frame. */
typedef enum ZelmarError {
  ZELMAR_OK = 0,
  ZELMAR_ERROR_NULL_ARGUMENT = 1,      /* a required pointer argument is null */
  ZELMAR_ERROR_OPTIONS = 2,            /* options.structSize is not one this library knows */
  ZELMAR_ERROR_FILTER = 3,             /* filter is not one of the ZELMAR_FILTER_ values */
  ZELMAR_ERROR_DESTINATION_SIZE = 4,   /* picture below 16 or above 32767 in a direction */
  ZELMAR_ERROR_SOURCE_SIZE = 5,        /* source outside what the filter can serve */
  ZELMAR_ERROR_PICTURE_SIZE = 6,       /* pictureWidth, pictureHeight or pictureAspect out of range */
  ZELMAR_ERROR_OUT_OF_MEMORY = 7,      /* an allocation failed */
  ZELMAR_ERROR_NULL_BUFFER = 8,        /* a frame's source or destination pointer is null */
  ZELMAR_ERROR_STRIDE = 9,             /* a stride whose magnitude is below 4 x width bytes */
  ZELMAR_ERROR_OVERLAP = 10,           /* the source and destination bytes overlap */
  ZELMAR_ERROR_THREADS = 11,           /* threads outside 0 to ZELMAR_MAX_THREADS */
  ZELMAR_ERROR_ALIGNMENT = 12,         /* a buffer address or stride not a multiple of 4 */
  ZELMAR_ERROR_ARITHMETIC = 13,        /* arithmetic is not one of the ZELMAR_ARITHMETIC_ values */
  ZELMAR_ERROR_GEOMETRY = 14,          /* geometry is not one of the ZELMAR_GEOMETRY_ values */
  ZELMAR_ERROR_FOURTH_BYTE = 15,       /* fourthByte is not one of the ZELMAR_FOURTH_BYTE_ values */
  ZELMAR_ERROR_MEMORY_LIMIT = 16       /* the scaler would allocate more than options.memoryLimit */
} ZelmarError;
/* The name of code 6 in the first release. */
#define ZELMAR_ERROR_PICTURE_WIDTH ZELMAR_ERROR_PICTURE_SIZE

/* Filters. */
#define ZELMAR_FILTER_NEAREST 0     /* point-sampled stretch */
#define ZELMAR_FILTER_BILINEAR 1    /* 16-level bilinear stretch */
#define ZELMAR_FILTER_FIXED_CUBIC 2 /* 4-tap cubic both ways, not widened when shrinking */
#define ZELMAR_FILTER_LINEAR 3      /* linear; a widened tent where the frame shrinks */
#define ZELMAR_FILTER_CUBIC 4       /* cubic; a widened cubic where the frame shrinks (default) */

#define ZELMAR_MAX_THREADS 64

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
                                        scalar forms and in the bands */
#define ZELMAR_FOURTH_BYTE_OPAQUE 2  /* 0xFF */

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
 *                   filter's rows). The bilinear stretch reproduces its
 *                   floating-point form, whose blue can come out up to 3
 *                   below the exact value.
 *   SCALAR_INTEGER  as SCALAR, but the bilinear stretch in integers: blue,
 *                   green and red each the exact quotient. */
#define ZELMAR_ARITHMETIC_PACKED 0
#define ZELMAR_ARITHMETIC_SCALAR 1
#define ZELMAR_ARITHMETIC_SCALAR_INTEGER 2

/* Options of a scaler. Fill them with zelmarInitOptions, then change what
 * you need. */
typedef struct ZelmarOptions {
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
  int32_t threads;       /* worker threads for each frame; 0 or 1 (default):
                            the caller's thread only. Idle workers wait
                            busily for some tens of microseconds after a
                            frame, then sleep */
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
} ZelmarOptions;

/* Options of the first release ended after threads (40 bytes, with arithmetic
 * in what was padding); a structSize of that size is read as it was then:
 * fillColour with red in byte 0, a pictureWidth of 0 meaning the destination
 * width rounded down to even, and the engine geometry and fourth byte. */
#define ZELMAR_OPTIONS_SIZE_0_1 40
/* Options of the second release ended after pictureAspect (64 bytes); a
 * structSize of that size has no memory limit. */
#define ZELMAR_OPTIONS_SIZE_0_2 64

/* An opaque scaler. */
typedef struct ZelmarScaler ZelmarScaler;

/* Fills the size bytes at options with the defaults of an options
 * structure of that size, structSize included; a size this library does not
 * know gets structSize 0, which zelmarCreate refuses. Call it through
 * zelmarInitOptions, which passes the size the program was built with. */
ZELMAR_API void ZELMAR_CALL zelmarInitOptionsOfSize(ZelmarOptions *options, size_t size);

/* Fills options with the defaults. (The exported function of this name is
 * the first release's, for programs built against it: it fills the 40 bytes
 * of that release's options.) */
ZELMAR_API void ZELMAR_CALL(zelmarInitOptions)(ZelmarOptions *options);
#define zelmarInitOptions(options) zelmarInitOptionsOfSize((options), sizeof(ZelmarOptions))

/*
 * zelmarCreate - make a scaler for frames of srcWidth x srcHeight pixels
 * scaled to dstWidth x dstHeight pixels. options may be null for the
 * defaults. On success *scaler receives the new scaler and ZELMAR_OK is
 * returned; otherwise *scaler is set to null (when scaler is not null) and
 * the code says why. Allocates every buffer the frames need.
 */
ZELMAR_API ZelmarError ZELMAR_CALL zelmarCreate(int32_t dstWidth, int32_t dstHeight,
                                                int32_t srcWidth, int32_t srcHeight,
                                                const ZelmarOptions *options,
                                                ZelmarScaler **scaler);

/*
 * zelmarMemoryNeeded - the bytes zelmarCreate would allocate for a scaler of
 * these sizes and options (null for the defaults), without allocating: its
 * weight tables, row buffers (one set for each thread that shares a frame)
 * and the scaler itself; the stacks of worker threads, which the system
 * reserves, are not counted. Returns what zelmarCreate would return, short
 * of running out of memory, and sets *bytes:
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
 * zelmarPlacePicture - where zelmarCreate would put the picture for these
 * sizes and options (null for the defaults), without allocating: the
 * destination's picture size and aspect options resolved into a rectangle.
 * Returns what zelmarCreate would return short of memory and the memory
 * limit. *picture is filled when the picture can be placed: on ZELMAR_OK,
 * and also on ZELMAR_ERROR_DESTINATION_SIZE (the picture has a side outside
 * 16 to 32767 pixels) and ZELMAR_ERROR_SOURCE_SIZE (the source is smaller
 * than minSourceWidth x minSourceHeight or larger than 32767), so that a
 * caller can name the limit broken; otherwise it is all zeros.
 */
ZELMAR_API ZelmarError ZELMAR_CALL zelmarPlacePicture(int32_t dstWidth, int32_t dstHeight,
                                                      int32_t srcWidth, int32_t srcHeight,
                                                      const ZelmarOptions *options,
                                                      ZelmarPicture *picture);

/*
 * zelmarScale - scale one frame.
 *
 *   source, sourceStride            row 0 of the source and the distance in
 *                                   bytes from one row to the next
 *   destination, destinationStride  the same for the destination
 *
 * A stride may exceed 4 x width (padded rows) and may be negative (rows
 * upward in memory: a bottom-up buffer is passed as the address of its last
 * row in memory with a negative stride). The source is read only; the
 * destination's picture area (and, with the letterbox, its border) is
 * written, nothing else. The two buffers must not overlap. Allocates
 * nothing. One scaler runs one frame at a time: do not call zelmarScale on
 * the same scaler from two threads at once.
 */
ZELMAR_API ZelmarError ZELMAR_CALL zelmarScale(ZelmarScaler *scaler, const void *source,
                                               ptrdiff_t sourceStride, void *destination,
                                               ptrdiff_t destinationStride);

/* zelmarDestroy - free a scaler and everything it holds; null is ignored. */
ZELMAR_API void ZELMAR_CALL zelmarDestroy(ZelmarScaler *scaler);

/* zelmarDescribeError - a short English text for a code (never null). */
ZELMAR_API const char *ZELMAR_CALL zelmarDescribeError(ZelmarError code);

#ifdef __cplusplus
}
#endif

#endif /* ZELMAR_ZELMAR_H */
