/* SPDX-License-Identifier: MIT */
#include "size_fixation.h"

/* Caps that name no pixel aspect ratio: downstream takes any, and the one
 * fixation picks is then written into the caps; upstream has square
 * pixels. */
static void
pixel_aspect_when_absent (GstStructure * to, gboolean to_is_output)
{
  if (gst_structure_has_field (to, "pixel-aspect-ratio"))
    return;
  if (to_is_output)
    gst_structure_set (to, "pixel-aspect-ratio", GST_TYPE_FRACTION_RANGE, 1,
        G_MAXINT, G_MAXINT, 1, NULL);
  else
    gst_structure_set (to, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1,
        NULL);
}

static gboolean
field_is_fixed (const GstStructure * s, const gchar * field)
{
  const GValue *v = gst_structure_get_value (s, field);
  return v != NULL && gst_value_is_fixed (v);
}

/* What fixating field of a copy of to near target would give. */
static gint
nearest_int (const GstStructure * to, const gchar * field, gint target)
{
  GstStructure *trial = gst_structure_copy (to);
  gint v = 0;
  gst_structure_fixate_field_nearest_int (trial, field, target);
  gst_structure_get_int (trial, field, &v);
  gst_structure_free (trial);
  return v;
}

static void
nearest_fraction (const GstStructure * to, gint n, gint d, gint * out_n,
    gint * out_d)
{
  GstStructure *trial = gst_structure_copy (to);
  *out_n = 0;
  *out_d = 1;
  gst_structure_fixate_field_nearest_fraction (trial, "pixel-aspect-ratio", n,
      d);
  gst_structure_get_fraction (trial, "pixel-aspect-ratio", out_n, out_d);
  gst_structure_free (trial);
}

/* value x n / d rounded, clamped to [1, G_MAXINT]. */
static gint
scaled (gint value, gint n, gint d)
{
  const guint64 v = gst_util_uint64_scale_int_round (value, n, d);
  return v > G_MAXINT ? G_MAXINT : (gint) MAX (v, 1);
}

static void
set_size_and_pixel_aspect (GstStructure * to, gint w, gint h, gint par_n,
    gint par_d)
{
  gst_structure_set (to, "width", G_TYPE_INT, w, "height", G_TYPE_INT, h,
      "pixel-aspect-ratio", GST_TYPE_FRACTION, par_n, par_d, NULL);
}

/* The pixel aspect ratio that shows w x h at the display aspect ratio
 * dar_n/dar_d; FALSE when it overflows. */
static gboolean
pixel_aspect_for (gint dar_n, gint dar_d, gint w, gint h, gint * n, gint * d)
{
  return gst_util_fraction_multiply (dar_n, dar_d, h, w, n, d);
}

/* One side given: the other side is kept from the input when a pixel
 * aspect ratio can make up the shape; failing that, the free side follows
 * the nearest pixel aspect ratio there is. */
static void
fixate_one_side (GstStructure * to, const gchar * free_side, gint kept_input,
    gint given_w, gint given_h, gint dar_n, gint dar_d)
{
  const gboolean width_free = g_str_equal (free_side, "width");
  gint side, w, h, n, d, par_n, par_d;

  if (field_is_fixed (to, "pixel-aspect-ratio")) {
    gst_structure_get_fraction (to, "pixel-aspect-ratio", &par_n, &par_d);
    /* The free side from the display aspect ratio over the pixels'. */
    if (!gst_util_fraction_multiply (dar_n, dar_d, par_d, par_n, &n, &d))
      return;
    side = width_free ? scaled (given_h, n, d) : scaled (given_w, d, n);
    gst_structure_fixate_field_nearest_int (to, free_side, side);
    return;
  }

  side = nearest_int (to, free_side, kept_input);
  w = width_free ? side : given_w;
  h = width_free ? given_h : side;
  if (!pixel_aspect_for (dar_n, dar_d, w, h, &n, &d))
    return;
  nearest_fraction (to, n, d, &par_n, &par_d);
  if (par_n == n && par_d == d) {
    set_size_and_pixel_aspect (to, w, h, par_n, par_d);
    return;
  }
  if (par_n <= 0 || !gst_util_fraction_multiply (dar_n, dar_d, par_d, par_n,
          &n, &d))
    return;
  side = width_free ? scaled (given_h, n, d) : scaled (given_w, d, n);
  gst_structure_fixate_field_nearest_int (to, free_side, side);
  gst_structure_set (to, "pixel-aspect-ratio", GST_TYPE_FRACTION, par_n, par_d,
      NULL);
}

/* Neither side given: the nearest sizes to the input's with a pixel aspect
 * ratio that keeps the shape; else one of those sides with the other made
 * to follow the ratio that can be had; else the nearest of all three. */
static void
fixate_both_sides (GstStructure * to, gint from_w, gint from_h, gint dar_n,
    gint dar_d)
{
  const gint w = nearest_int (to, "width", from_w);
  const gint h = nearest_int (to, "height", from_h);
  gint n, d, par_n, par_d, other;

  if (!pixel_aspect_for (dar_n, dar_d, w, h, &n, &d))
    return;
  nearest_fraction (to, n, d, &par_n, &par_d);
  if ((par_n == n && par_d == d) || par_n <= 0
      || !gst_util_fraction_multiply (dar_n, dar_d, par_d, par_n, &n, &d)) {
    set_size_and_pixel_aspect (to, w, h, par_n, par_d);
    return;
  }
  /* n/d: width / height in pixels of that ratio. */
  other = scaled (h, n, d);
  if (nearest_int (to, "width", other) == other) {
    set_size_and_pixel_aspect (to, other, h, par_n, par_d);
    return;
  }
  other = scaled (w, d, n);
  if (nearest_int (to, "height", other) == other) {
    set_size_and_pixel_aspect (to, w, other, par_n, par_d);
    return;
  }
  set_size_and_pixel_aspect (to, w, h, par_n, par_d);
}

void
gst_zelmar_fixate_size (const GstStructure * from, GstStructure * to,
    gboolean to_is_output)
{
  gint from_w = 0, from_h = 0, from_par_n = 1, from_par_d = 1, dar_n, dar_d;
  gint w = 0, h = 0, n, d, par_n, par_d;
  gboolean have_w, have_h;

  gst_structure_get_int (from, "width", &from_w);
  gst_structure_get_int (from, "height", &from_h);
  if (!gst_structure_get_fraction (from, "pixel-aspect-ratio", &from_par_n,
          &from_par_d) || from_par_n <= 0 || from_par_d <= 0) {
    from_par_n = 1;
    from_par_d = 1;
  }
  pixel_aspect_when_absent (to, to_is_output);
  if (from_w <= 0 || from_h <= 0 || !gst_util_fraction_multiply (from_w,
          from_h, from_par_n, from_par_d, &dar_n, &dar_d))
    return;

  have_w = field_is_fixed (to, "width")
      && gst_structure_get_int (to, "width", &w);
  have_h = field_is_fixed (to, "height")
      && gst_structure_get_int (to, "height", &h);

  if (have_w && have_h) {
    /* A free pixel aspect ratio makes up the difference of shape. */
    if (!field_is_fixed (to, "pixel-aspect-ratio")
        && pixel_aspect_for (dar_n, dar_d, w, h, &n, &d)) {
      nearest_fraction (to, n, d, &par_n, &par_d);
      gst_structure_set (to, "pixel-aspect-ratio", GST_TYPE_FRACTION, par_n,
          par_d, NULL);
    }
  } else if (have_h) {
    fixate_one_side (to, "width", from_w, 0, h, dar_n, dar_d);
  } else if (have_w) {
    fixate_one_side (to, "height", from_h, w, 0, dar_n, dar_d);
  } else {
    fixate_both_sides (to, from_w, from_h, dar_n, dar_d);
  }
}
