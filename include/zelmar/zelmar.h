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
 * and "bgr0"). The fourth byte is not alpha: the filters pass it through
 * where they can and write 0 into it at the picture's left and right edges.
 * A source whose fourth byte is 0 everywhere gives 0 there everywhere.
 *
 * Buffers. A frame is width x height pixels, row 0 first, rows exactly
 * 4 x width bytes apart (no padding). The host owns every buffer; the library
 * reads the source and writes the destination during the call only.
 *
 * Calling order. zelmarStart, then any number of zelmarResize, then
 * zelmarStop. After zelmarStop the library may be started again, with the
 * same sizes or others. Calling zelmarStart while started stops first.
 *
 * Filter. A cubic filter (a = -0.75) in each direction that enlarges or keeps
 * its size; in a direction that shrinks, a cubic widened over every source
 * pixel under each destination pixel. An exact 2:1 shrink uses a fixed
 * five-tap kernel.
 *
 * Limits. The destination must be at least 16 x 16 pixels; an odd
 * destination width is rounded down to even, and the last pixel of every
 * destination row is then left as it was. The source must be narrower and
 * lower than 32768 pixels, and at least 3 pixels wide (3 rows high) unless it
 * is shrunk in that direction.
 *
 * Threads. There is one process-wide context and no lock: call the three
 * functions from one thread, or serialise them.
 *
 * Determinism. All arithmetic is integer and every code path (whatever the
 * processor's instruction set) gives the same bytes for the same input.
 */
#ifndef ZELMAR_ZELMAR_H
#define ZELMAR_ZELMAR_H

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
 * removes the arguments (cdecl) on 32-bit x86; elsewhere the platform's one. */
#if defined(__i386__) || defined(_M_IX86)
#  if defined(_MSC_VER)
#    define ZELMAR_CALL __cdecl
#  else
#    define ZELMAR_CALL __attribute__((cdecl))
#  endif
#else
#  define ZELMAR_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Value returned by zelmarResize when it made the frame. */
#define ZELMAR_RESIZE_OK 0
/* Value returned by zelmarResize when no frame could be made (never started,
 * stopped, the sizes given to zelmarStart were refused, a null buffer, or
 * memory ran out); the destination is then left untouched. */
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

#ifdef __cplusplus
}
#endif

#endif /* ZELMAR_ZELMAR_H */
