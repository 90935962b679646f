// SPDX-License-Identifier: MIT
/* The two fields of an interleaved frame as frames of their own: each
 * plane's rows every other row of the frame's, from row 0 (top field) or
 * row 1 (bottom field). */
#ifndef GST_ZELMAR_INTERLACED_FIELDS_H
#define GST_ZELMAR_INTERLACED_FIELDS_H

#include <gst/video/video.h>
#include <stddef.h>
#include <stdint.h>

G_BEGIN_DECLS

/* Where a field of a frame has fewer rows in a plane than a frame of the
 * field's height has (the bottom field's 4:2:0 chroma when the frame's
 * height is 2 more than a multiple of 4), the field is given spare rows:
 * the rows it has and, after them, its last row again. */
typedef struct
{
  guint n_planes;
  gsize row_bytes[GST_VIDEO_MAX_PLANES];
  gint frame_rows[GST_VIDEO_MAX_PLANES];
  gint field_rows[2][GST_VIDEO_MAX_PLANES];     /* a frame of the field's height */
  guint8 *spare[2][GST_VIDEO_MAX_PLANES];       /* NULL where not short */
} GstZelmarFields;

/* The height of field 0 (top, the larger when the height is odd) or 1. */
gint gst_zelmar_field_height (const GstVideoInfo * info, gint field);

void gst_zelmar_fields_init (GstZelmarFields * fields, const GstVideoInfo * info);
void gst_zelmar_fields_clear (GstZelmarFields * fields);

/* The planes of field of frame, to read. */
void gst_zelmar_fields_source (GstZelmarFields * fields,
    const GstVideoFrame * frame, gint field, const uint8_t * planes[],
    ptrdiff_t strides[]);

/* The planes of field of frame, to write; gst_zelmar_fields_written then
 * copies the rows that were written to spare rows into the frame. */
void gst_zelmar_fields_destination (GstZelmarFields * fields,
    GstVideoFrame * frame, gint field, uint8_t * planes[], ptrdiff_t strides[]);
void gst_zelmar_fields_written (const GstZelmarFields * fields,
    GstVideoFrame * frame, gint field);

G_END_DECLS

#endif
