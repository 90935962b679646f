// SPDX-License-Identifier: MIT
/* Mapping a buffer as a video frame only when it holds that frame: every
 * row of every plane the caps describe inside the memory mapped for it. */
#ifndef GST_ZELMAR_FRAME_BOUNDS_H
#define GST_ZELMAR_FRAME_BOUNDS_H

#include <gst/video/video.h>

G_BEGIN_DECLS

/* Maps buffer as a frame of info (through its video meta when it carries
 * one) with flags, and checks each plane of info: its rows of pixels, the
 * stride apart the frame gives, from the plane's start up or down, must lie
 * in the memory mapped for that plane. Returns TRUE with frame mapped when
 * they do. Otherwise nothing stays mapped, *problem (g_free it) says which
 * plane fails and with what sizes, and FALSE is returned. */
/* The rows of plane in a frame (or an alternate field) of info's format
 * and width at height, and
 * the bytes of each row that are pixels: the plane's widest component.
 * Packed groups with no byte stride per pixel (v210 and the like) count the
 * caps' stride as a row. A plane of no component (a palette) has no rows. */
void gst_zelmar_plane_shape (const GstVideoInfo * info, guint plane, gint height,
    gint * rows, gsize * row_bytes);

gboolean gst_zelmar_map_frame_in_bounds (GstVideoFrame * frame,
    const GstVideoInfo * info, GstBuffer * buffer, GstMapFlags flags,
    gchar ** problem);

G_END_DECLS

#endif
