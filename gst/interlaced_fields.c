/* SPDX-License-Identifier: MIT */
#include "interlaced_fields.h"

#include "frame_bounds.h"

#include <string.h>

gint
gst_zelmar_field_height (const GstVideoInfo * info, gint field)
{
  const gint h = GST_VIDEO_INFO_HEIGHT (info);
  /* An odd height gives its extra row to field 0: 5 rows split into 3 and 2. */
  return field == 0 ? (h + 1) / 2 : h / 2;
}

void
gst_zelmar_fields_init (GstZelmarFields * fields, const GstVideoInfo * info)
{
  guint p;
  gint f;

  /* Clearing makes every spare NULL, the mark for a plane used in place. It also drops old
     pointers without freeing them, so a struct already set up must go through
     gst_zelmar_fields_clear first. */
  memset (fields, 0, sizeof *fields);
  fields->n_planes = GST_VIDEO_INFO_N_PLANES (info);
  for (p = 0; p < fields->n_planes; ++p) {
    gst_zelmar_plane_shape (info, p, GST_VIDEO_INFO_HEIGHT (info), &fields->frame_rows[p],
        &fields->row_bytes[p]);
    for (f = 0; f < 2; ++f) {
      /* Rows the frame really holds for this field. At 4:2:0 and height 6, chroma has 3 rows: 2
         for field 0 and 1 for field 1, while a frame of field height 3 needs 2, so only field 1
         gets a spare. */
      const gint has = (fields->frame_rows[p] + 1 - f) / 2;
      gsize unused;
      gst_zelmar_plane_shape (info, p, gst_zelmar_field_height (info, f),
          &fields->field_rows[f][p], &unused);
      if (has < fields->field_rows[f][p])
        fields->spare[f][p] =
            g_malloc (fields->row_bytes[p] * fields->field_rows[f][p]);
    }
  }
}

void
gst_zelmar_fields_clear (GstZelmarFields * fields)
{
  guint p;
  gint f;

  /* Covers every possible plane without relying on n_planes; g_free ignores NULL. */
  for (p = 0; p < GST_VIDEO_MAX_PLANES; ++p)
    for (f = 0; f < 2; ++f)
      g_free (fields->spare[f][p]);
  memset (fields, 0, sizeof *fields);
}

/* Row 0 of field in plane p of frame, and the field's rows there. */
static guint8 *
field_row0 (const GstZelmarFields * fields, const GstVideoFrame * frame,
    guint p, gint field, gint * rows)
{
  *rows = (fields->frame_rows[p] + 1 - field) / 2;
  /* Field 1 starts one frame row further on; a negative stride moves it the other way in memory. */
  return (guint8 *) GST_VIDEO_FRAME_PLANE_DATA (frame, p) +
      field * GST_VIDEO_FRAME_PLANE_STRIDE (frame, p);
}

void
gst_zelmar_fields_source (GstZelmarFields * fields,
    const GstVideoFrame * frame, gint field, const uint8_t * planes[],
    ptrdiff_t strides[])
{
  guint p;

  for (p = 0; p < fields->n_planes; ++p) {
    /* Doubling steps over the other field's rows. */
    const ptrdiff_t stride = 2 * (ptrdiff_t) GST_VIDEO_FRAME_PLANE_STRIDE
        (frame, p);
    guint8 *spare = fields->spare[field][p];
    gint rows, y;
    const guint8 *row0 = field_row0 (fields, frame, p, field, &rows);

    if (spare == NULL) {
      planes[p] = row0;
      strides[p] = stride;
      continue;
    }
    for (y = 0; y < fields->field_rows[field][p]; ++y)
      memcpy (spare + y * fields->row_bytes[p],
          row0 + MIN (y, rows - 1) * stride, fields->row_bytes[p]);
    /* Spare rows are packed, so their stride is row_bytes. The next call for this field reuses the
       same memory, and clearing frees it. */
    planes[p] = spare;
    strides[p] = (ptrdiff_t) fields->row_bytes[p];
  }
}

void
gst_zelmar_fields_destination (GstZelmarFields * fields,
    GstVideoFrame * frame, gint field, uint8_t * planes[], ptrdiff_t strides[])
{
  guint p;

  for (p = 0; p < fields->n_planes; ++p) {
    gint rows;
    guint8 *row0 = field_row0 (fields, frame, p, field, &rows);
    if (fields->spare[field][p] == NULL) {
      planes[p] = row0;
      strides[p] = 2 * (ptrdiff_t) GST_VIDEO_FRAME_PLANE_STRIDE (frame, p);
    } else {
      planes[p] = fields->spare[field][p];
      strides[p] = (ptrdiff_t) fields->row_bytes[p];
    }
  }
}

void
gst_zelmar_fields_written (const GstZelmarFields * fields,
    GstVideoFrame * frame, gint field)
{
  guint p;

  for (p = 0; p < fields->n_planes; ++p) {
    const ptrdiff_t stride = 2 * (ptrdiff_t) GST_VIDEO_FRAME_PLANE_STRIDE
        (frame, p);
    const guint8 *spare = fields->spare[field][p];
    gint rows, y;
    guint8 *row0 = field_row0 (fields, frame, p, field, &rows);

    /* Without a spare, the destination planes already pointed into the frame. */
    if (spare == NULL)
      continue;
    /* Stops at the frame's own row count: at height 6, field 1's second chroma row has no place
       there and is dropped. */
    for (y = 0; y < rows; ++y)
      memcpy (row0 + y * stride, spare + y * fields->row_bytes[p],
          fields->row_bytes[p]);
  }
}
