// SPDX-License-Identifier: MIT
#include "frame_bounds.h"

void
gst_zelmar_plane_shape (const GstVideoInfo * info, guint plane, gint height,
    gint * rows, gsize * row_bytes)
{
  gint comp[GST_VIDEO_MAX_COMPONENTS];
  guint i;

  gst_video_format_info_component (info->finfo, plane, comp);
  *rows = 0;
  *row_bytes = 0;
  for (i = 0; i < GST_VIDEO_MAX_COMPONENTS && comp[i] >= 0; ++i) {
    const gsize bytes = (gsize) GST_VIDEO_INFO_COMP_WIDTH (info, comp[i])
        * (gsize) GST_VIDEO_INFO_COMP_PSTRIDE (info, comp[i]);
    *rows = MAX (*rows, GST_VIDEO_FORMAT_INFO_SCALE_HEIGHT (info->finfo, comp[i],
            height));
    *row_bytes = MAX (*row_bytes, bytes);
  }
  if (*rows > 0 && *row_bytes == 0)
    *row_bytes = (gsize) ABS (GST_VIDEO_INFO_PLANE_STRIDE (info, plane));
}

/* Row 0 at offset from the start of mapped bytes, rows stride apart: the
 * last row is at offset + stride x (rows - 1), below row 0 when the stride
 * is negative, and each row takes row_bytes from its start. In 64 bits
 * every term fits: strides and rows are 32-bit. */
static gboolean
plane_in_bounds (guint plane, gint64 offset, gint stride, gint rows,
    gsize row_bytes, gsize mapped, gchar ** problem)
{
  const gint64 span = (gint64) stride * (rows - 1);
  const gint64 first = offset + MIN (span, 0);
  const gint64 end = offset + MAX (span, 0) + (gint64) row_bytes;

  if (first >= 0 && end <= (gint64) mapped)
    return TRUE;
  *problem = g_strdup_printf ("plane %u (%d rows of %" G_GSIZE_FORMAT
      " bytes, stride %d, offset %" G_GINT64_FORMAT ") needs bytes %"
      G_GINT64_FORMAT " to %" G_GINT64_FORMAT ", %" G_GSIZE_FORMAT
      " are mapped", plane, rows, row_bytes, stride, offset, first, end,
      mapped);
  return FALSE;
}

/* What gst_video_frame_map takes on trust from a video meta (it only warns
 * when the meta is smaller than the caps, or cannot map a plane's offset). */
static gboolean
meta_describes_frame (const GstVideoMeta * meta, const GstVideoInfo * info,
    gsize buffer_size, gchar ** problem)
{
  guint p;

  if (meta->format != GST_VIDEO_INFO_FORMAT (info)
      || meta->width < (guint) GST_VIDEO_INFO_WIDTH (info)
      || meta->height < (guint) GST_VIDEO_INFO_HEIGHT (info)
      || meta->n_planes != GST_VIDEO_INFO_N_PLANES (info)) {
    *problem = g_strdup_printf ("its video meta describes %ux%u %s "
        "(n_planes %u)", meta->width, meta->height,
        gst_video_format_to_string (meta->format), meta->n_planes);
    return FALSE;
  }
  for (p = 0; p < meta->n_planes; ++p) {
    if (meta->offset[p] >= buffer_size) {
      *problem = g_strdup_printf ("plane %u at offset %" G_GSIZE_FORMAT
          " is past the buffer's %" G_GSIZE_FORMAT " bytes", p,
          meta->offset[p], buffer_size);
      return FALSE;
    }
  }
  return TRUE;
}

/* Without a meta the frame is the caps' layout over the whole buffer, which
 * gst_video_frame_map refuses when the buffer is shorter than the caps'
 * size: the first plane it leaves out, or the two sizes. */
static gchar *
describe_unmapped_caps_layout (const GstVideoInfo * info, gsize buffer_size)
{
  gchar *problem = NULL;
  guint p;

  for (p = 0; p < GST_VIDEO_INFO_N_PLANES (info); ++p) {
    gint rows;
    gsize row_bytes;
    gst_zelmar_plane_shape (info, p, GST_VIDEO_INFO_FIELD_HEIGHT (info), &rows,
        &row_bytes);
    if (rows > 0 && !plane_in_bounds (p, (gint64) GST_VIDEO_INFO_PLANE_OFFSET
            (info, p), GST_VIDEO_INFO_PLANE_STRIDE (info, p), rows, row_bytes,
            buffer_size, &problem))
      return problem;
  }
  if (buffer_size < GST_VIDEO_INFO_SIZE (info))
    return g_strdup_printf ("%" G_GSIZE_FORMAT " bytes, its caps take %"
        G_GSIZE_FORMAT, buffer_size, GST_VIDEO_INFO_SIZE (info));
  return g_strdup_printf ("its %" G_GSIZE_FORMAT " bytes cannot be mapped",
      buffer_size);
}

static gint64
offset_in_map (gconstpointer data, const GstMapInfo * map)
{
  const guintptr d = (guintptr) data, base = (guintptr) map->data;
  return d >= base ? (gint64) (d - base) : -(gint64) (base - d);
}

gboolean
gst_zelmar_map_frame_in_bounds (GstVideoFrame * frame,
    const GstVideoInfo * info, GstBuffer * buffer, GstMapFlags flags,
    gchar ** problem)
{
  const GstVideoMeta *meta = gst_buffer_get_video_meta (buffer);
  const gsize buffer_size = gst_buffer_get_size (buffer);
  guint p;

  *problem = NULL;
  if (meta != NULL && !meta_describes_frame (meta, info, buffer_size, problem))
    return FALSE;
  if (!gst_video_frame_map (frame, info, buffer, flags)) {
    *problem = meta != NULL ? g_strdup_printf ("the memory of its planes "
        "cannot be mapped (%" G_GSIZE_FORMAT " bytes)", buffer_size)
        : describe_unmapped_caps_layout (info, buffer_size);
    return FALSE;
  }
  /* With a meta each plane has a map of its own (the memory its offset
   * falls in); without, every plane is in the map of the whole buffer. */
  for (p = 0; p < GST_VIDEO_INFO_N_PLANES (info); ++p) {
    const GstMapInfo *map = &frame->map[frame->meta != NULL ? p : 0];
    gint rows;
    gsize row_bytes;
    gst_zelmar_plane_shape (info, p, GST_VIDEO_INFO_FIELD_HEIGHT (info), &rows,
        &row_bytes);
    if (rows > 0 && !plane_in_bounds (p, offset_in_map (frame->data[p], map),
            GST_VIDEO_FRAME_PLANE_STRIDE (frame, p), rows, row_bytes,
            map->size, problem)) {
      gst_video_frame_unmap (frame);
      return FALSE;
    }
  }
  return TRUE;
}
