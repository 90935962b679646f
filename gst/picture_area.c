/* SPDX-License-Identifier: MIT */
#include "picture_area.h"

/* The display aspect ratio of a frame as a reduced fraction; FALSE when it
 * overflows. */
static gboolean
display_aspect (const GstVideoInfo * info, gint * n, gint * d)
{
  return gst_util_fraction_multiply (GST_VIDEO_INFO_WIDTH (info),
      GST_VIDEO_INFO_HEIGHT (info), GST_VIDEO_INFO_PAR_N (info),
      GST_VIDEO_INFO_PAR_D (info), n, d);
}

void
gst_zelmar_picture_area (const GstVideoInfo * in, const GstVideoInfo * out,
    gboolean add_borders, gint * width, gint * height)
{
  const gint out_w = GST_VIDEO_INFO_WIDTH (out);
  const gint out_h = GST_VIDEO_INFO_HEIGHT (out);
  gint in_n, in_d, out_n, out_d, n, d;

  *width = out_w;
  *height = out_h;
  if (!add_borders || !display_aspect (in, &in_n, &in_d)
      || !display_aspect (out, &out_n, &out_d))
    return;
  if (in_n == out_n && in_d == out_d)
    return;
  /* The picture's width / height in output pixels: the input's display
   * aspect ratio over the output's pixel aspect ratio. */
  if (!gst_util_fraction_multiply (in_n, in_d, GST_VIDEO_INFO_PAR_D (out),
          GST_VIDEO_INFO_PAR_N (out), &n, &d))
    return;
  {
    const gint64 full_width_height =
        (gint64) gst_util_uint64_scale_int_round (out_w, d, n);
    if (full_width_height <= out_h)
      *height = (gint) full_width_height;
    else
      *width = (gint) gst_util_uint64_scale_int_round (out_h, n, d);
  }
}
