// SPDX-License-Identifier: MIT
/* Output size fixation that keeps the display aspect ratio, for an element
 * whose output size is free. */
#ifndef GST_ZELMAR_SIZE_FIXATION_H
#define GST_ZELMAR_SIZE_FIXATION_H

#include <gst/gst.h>

G_BEGIN_DECLS

/* Fixes width, height and pixel-aspect-ratio of to (an output structure,
 * writable) from the fixed input structure from, keeping from's display
 * aspect ratio where to leaves room for it:
 *   both sizes given: the pixel aspect ratio, if free, makes up the
 *     difference;
 *   one size given: the other follows from the display aspect ratio and the
 *     output pixel aspect ratio (fixed near the input's when free);
 *   neither: the input height is kept if the width can follow, else the
 *     input width, else the nearest sizes.
 * A missing input pixel aspect ratio counts as 1/1; fields other than these
 * three are left for the caller to fix. */
void gst_zelmar_fixate_size (const GstStructure * from, GstStructure * to);

G_END_DECLS

#endif
