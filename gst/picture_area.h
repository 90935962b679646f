// SPDX-License-Identifier: MIT
/* Where the picture goes in an output frame when add-borders keeps the
 * input's display aspect ratio. */
#ifndef GST_ZELMAR_PICTURE_AREA_H
#define GST_ZELMAR_PICTURE_AREA_H

#include <gst/video/video.h>

G_BEGIN_DECLS

/* The picture size inside the output frame: the whole frame when borders
 * are off or the display aspect ratios already agree, otherwise the largest
 * area of the input's display aspect ratio (in output pixels, whose aspect
 * ratio is the output's) that fits, its other side rounded to the nearest
 * pixel. The element centres it and fills the bands. */
void gst_zelmar_picture_area (const GstVideoInfo * in, const GstVideoInfo * out,
    gboolean add_borders, gint * width, gint * height);

G_END_DECLS

#endif
