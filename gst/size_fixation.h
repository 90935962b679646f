// SPDX-License-Identifier: MIT
/* Output size fixation that keeps the display aspect ratio, for an element
 * whose output size is free. */
#ifndef GST_ZELMAR_SIZE_FIXATION_H
#define GST_ZELMAR_SIZE_FIXATION_H

#include <gst/gst.h>

G_BEGIN_DECLS

/* Fixes width, height and pixel-aspect-ratio of to (an output structure,
 * writable) from the fixed input structure from, keeping from's display
 * aspect ratio where to leaves room for it. A missing pixel aspect ratio
 * counts as 1/1 in from, and in to as free when to is the output
 * (to_is_output) and as 1/1 when it is the input. Sizes are kept and a
 * free pixel aspect ratio made up to keep the shape:
 *   both sizes given: the pixel aspect ratio, if free, makes up the
 *     difference;
 *   one size given: with the pixel aspect ratio fixed, the other follows
 *     from the display aspect ratio; free, the other side is the input's
 *     (nearest) and the pixel aspect ratio is set, or failing an exact one,
 *     the other side follows the nearest ratio there is;
 *   neither: the input's sizes (nearest) with the pixel aspect ratio that
 *     fits; failing that, one input side kept and the other following.
 * Fields other than these three are left for the caller to fix. */
void gst_zelmar_fixate_size (const GstStructure * from, GstStructure * to,
    gboolean to_is_output);

G_END_DECLS

#endif
