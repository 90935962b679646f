/* SPDX-License-Identifier: MIT */
#include "size_fixation.h"

static void
pixel_aspect (const GstStructure * s, gint * n, gint * d)
{
  if (!gst_structure_get_fraction (s, "pixel-aspect-ratio", n, d)) {
    *n = 1;
    *d = 1;
  }
}

/* Fixes to's pixel aspect ratio, if it is free, near n/d, and returns what
 * it holds then (1/1 when it has none). */
static void
fix_pixel_aspect_near (GstStructure * to, gint n, gint d, gint * out_n,
    gint * out_d)
{
  if (gst_structure_has_field (to, "pixel-aspect-ratio"))
    gst_structure_fixate_field_nearest_fraction (to, "pixel-aspect-ratio", n,
        d);
  pixel_aspect (to, out_n, out_d);
}

/* Whether to can take exactly width x height, without changing to. */
static gboolean
accepts_size (const GstStructure * to, gint width, gint height)
{
  GstStructure *trial = gst_structure_copy (to);
  gint w = 0, h = 0;
  gst_structure_fixate_field_nearest_int (trial, "width", width);
  gst_structure_fixate_field_nearest_int (trial, "height", height);
  gst_structure_get_int (trial, "width", &w);
  gst_structure_get_int (trial, "height", &h);
  gst_structure_free (trial);
  return w == width && h == height;
}

/* gst_util_uint64_scale_int_round clamped to the int range. */
static gint
scaled (gint value, gint n, gint d)
{
  const guint64 v = gst_util_uint64_scale_int_round (value, n, d);
  return v > G_MAXINT ? G_MAXINT : (gint) MAX (v, 1);
}

void
gst_zelmar_fixate_size (const GstStructure * from, GstStructure * to)
{
  gint from_w = 0, from_h = 0, from_par_n, from_par_d, dar_n, dar_d;
  gint w = 0, h = 0, par_n, par_d, n, d;
  gboolean have_w, have_h;

  gst_structure_get_int (from, "width", &from_w);
  gst_structure_get_int (from, "height", &from_h);
  pixel_aspect (from, &from_par_n, &from_par_d);
  if (from_w <= 0 || from_h <= 0 || !gst_util_fraction_multiply (from_w,
          from_h, from_par_n, from_par_d, &dar_n, &dar_d))
    return;

  have_w = gst_structure_get_int (to, "width", &w);
  have_h = gst_structure_get_int (to, "height", &h);

  if (have_w && have_h) {
    /* The pixel aspect ratio that gives the input's display aspect ratio
     * at this size. */
    if (gst_util_fraction_multiply (dar_n, dar_d, h, w, &n, &d))
      fix_pixel_aspect_near (to, n, d, &par_n, &par_d);
    return;
  }

  fix_pixel_aspect_near (to, from_par_n, from_par_d, &par_n, &par_d);
  /* n/d: the output's width / height in output pixels. */
  if (!gst_util_fraction_multiply (dar_n, dar_d, par_d, par_n, &n, &d))
    return;

  if (have_h) {
    gst_structure_fixate_field_nearest_int (to, "width", scaled (h, n, d));
  } else if (have_w) {
    gst_structure_fixate_field_nearest_int (to, "height", scaled (w, d, n));
  } else if (accepts_size (to, scaled (from_h, n, d), from_h)) {
    gst_structure_fixate_field_nearest_int (to, "width", scaled (from_h, n,
            d));
    gst_structure_fixate_field_nearest_int (to, "height", from_h);
  } else if (accepts_size (to, from_w, scaled (from_w, d, n))) {
    gst_structure_fixate_field_nearest_int (to, "width", from_w);
    gst_structure_fixate_field_nearest_int (to, "height", scaled (from_w, d,
            n));
  } else {
    /* Neither input side fits: the nearest height with the width it needs,
     * or else the nearest width with the height it needs. */
    GstStructure *trial = gst_structure_copy (to);
    gst_structure_fixate_field_nearest_int (trial, "height", from_h);
    gst_structure_get_int (trial, "height", &h);
    gst_structure_free (trial);
    if (accepts_size (to, scaled (h, n, d), h)) {
      gst_structure_fixate_field_nearest_int (to, "width", scaled (h, n, d));
      gst_structure_fixate_field_nearest_int (to, "height", h);
    } else {
      gst_structure_fixate_field_nearest_int (to, "width", from_w);
      gst_structure_get_int (to, "width", &w);
      gst_structure_fixate_field_nearest_int (to, "height", scaled (w, d, n));
    }
  }
}
