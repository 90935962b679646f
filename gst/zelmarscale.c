/* SPDX-License-Identifier: MIT */
/**
 * SECTION:element-zelmarscale
 * @title: zelmarscale
 *
 * Scales raw video to the size downstream asks for, with the Zelmar
 * library, in the formats decoders and cameras give: I420, YV12, NV12,
 * NV21, Y42B, Y444, YUY2, UYVY, GRAY8, RGB, BGR, BGRx, BGRA, RGBx and
 * RGBA, the same format on both pads. Every frame of a stream goes through
 * one scaler made when the caps are set, and the bytes are those of
 * zelmarScalePlanes on the same planes and options. Halved chroma is
 * scaled where the caps' chroma-site puts it, and the bands of add-borders
 * are painted in the caps' colour matrix and range. Interlaced video is
 * scaled one field at a time: both fields of each interleaved frame, or
 * the single field of each buffer of alternate caps. At equal sizes the
 * element passes buffers through.
 *
 * BGRA and RGBA keep their alpha, which GStreamer's formats hold straight:
 * by default (alpha=straight) the colours are premultiplied around the
 * scale, so that transparent pixels do not darken the edges of visible
 * ones, and pixels that come out fully transparent are 0 in every byte.
 * alpha=premultiplied is for streams whose colours are already
 * premultiplied (clamped to alpha after the scale), alpha=channel filters
 * alpha as a fourth colour. Alpha itself is filtered like the colours,
 * edges included, so opaque input stays opaque; letterbox bands are opaque.
 * The padding byte of BGRx and RGBx is filtered like the colours whatever
 * the alpha property says: padding of 0xFF stays 0xFF, and the bands get
 * 0xFF.
 *
 * Each buffer, input and output, must hold its frame: every row of every
 * plane, where the video meta puts it (padded or negative strides), inside
 * the buffer's memory. Any other buffer, a short one included, stops the
 * stream with an error that gives the sizes; nothing is pushed for it.
 *
 * ## Example pipelines
 * |[
 * gst-launch-1.0 filesrc location=input.mp4 ! decodebin ! zelmarscale ! \
 *     video/x-raw,width=1280,height=720 ! x264enc ! mp4mux ! \
 *     filesink location=output.mp4
 * gst-launch-1.0 videotestsrc ! video/x-raw,format=BGRA,width=640,height=480 ! \
 *     zelmarscale add-borders=true fill-colour=0x202020 ! \
 *     video/x-raw,width=1280,height=720 ! fakesink
 * ]|
 */
#define _GNU_SOURCE 1
#include <sched.h>

#include "zelmarscale.h"

#include "frame_bounds.h"
#include "interlaced_fields.h"
#include "picture_area.h"
#include "size_fixation.h"

GST_DEBUG_CATEGORY_STATIC (gst_zelmar_scale_debug);
#define GST_CAT_DEFAULT gst_zelmar_scale_debug

/* Decoders' formats first: an upstream that offers several gets its own
 * preference among these. */
#define ZELMAR_SCALE_FORMATS "{ I420, YV12, NV12, NV21, Y42B, Y444, YUY2, " \
    "UYVY, GRAY8, RGB, BGR, BGRx, BGRA, RGBx, RGBA }"
#define ZELMAR_SCALE_CAPS GST_VIDEO_CAPS_MAKE (ZELMAR_SCALE_FORMATS) "; " \
    GST_VIDEO_CAPS_MAKE_WITH_FEATURES (GST_CAPS_FEATURE_FORMAT_INTERLACED, \
    ZELMAR_SCALE_FORMATS)

enum
{
  PROP_0,
  PROP_FILTER,
  PROP_GEOMETRY,
  PROP_ADD_BORDERS,
  PROP_FILL_COLOUR,
  PROP_THREADS,
  PROP_ALPHA,
};

#define DEFAULT_FILTER ZELMAR_FILTER_CUBIC
#define DEFAULT_GEOMETRY ZELMAR_GEOMETRY_CENTRED
#define DEFAULT_ADD_BORDERS TRUE
#define DEFAULT_FILL_COLOUR 0x000000u
#define DEFAULT_THREADS 0u
#define DEFAULT_ALPHA ZELMAR_ALPHA_STRAIGHT

/* What the properties hold, as one value. */
typedef struct
{
  gint filter;
  gint geometry;
  gboolean add_borders;
  guint fill_colour;
  guint threads;
  gint alpha;                   /* for BGRA and RGBA */
} Settings;

struct _GstZelmarScale
{
  /* Must stay the first member, since GObject casts the instance to its parent type. */
  GstVideoFilter parent;

  /* Under the object lock. A property set marks the settings changed, and
   * the streaming thread makes a new scaler before the next buffer. */
  Settings settings;
  /* Set by a property change and cleared by take_settings in the same locked section that copies
     the settings. It starts FALSE because GObject zeroes new instances. */
  gboolean settings_changed;

  /* Streaming thread only: the scalers of the current caps for whole
   * frames and for the top and bottom fields (the top one's for both when
   * they have the same heights, and for the fields of alternate caps),
   * each NULL until needed and in passthrough; the rows of interleaved
   * fields. */
  ZelmarScaler *scaler;
  ZelmarScaler *field_scaler[2];
  GstZelmarFields in_fields, out_fields;
};

G_DEFINE_TYPE (GstZelmarScale, gst_zelmar_scale, GST_TYPE_VIDEO_FILTER);
/* With rank NONE, autoplugging elements do not choose this one; a pipeline has to name it. */
GST_ELEMENT_REGISTER_DEFINE (zelmarscale, "zelmarscale", GST_RANK_NONE,
    GST_TYPE_ZELMAR_SCALE);

GType
gst_zelmar_scale_filter_get_type (void)
{
  static GType type = 0;
  static const GEnumValue values[] = {
    {ZELMAR_FILTER_NEAREST, "Point-sampled: the source pixel under each "
          "output pixel's centre", "nearest"},
    {ZELMAR_FILTER_BILINEAR, "Bilinear over 2x2 pixels (16-level weights in the "
          "engine geometry)", "bilinear"},
    {ZELMAR_FILTER_FIXED_CUBIC, "Cubic (a = -0.75) over 4 pixels, not "
          "widened when shrinking", "fixed-cubic"},
    {ZELMAR_FILTER_LINEAR, "Linear; a tent widened over the source pixels "
          "when shrinking", "linear"},
    {ZELMAR_FILTER_CUBIC, "Cubic (a = -0.75); widened over the source "
          "pixels when shrinking", "cubic"},
    {0, NULL, NULL},
  };
  if (g_once_init_enter (&type))
    g_once_init_leave (&type, g_enum_register_static ("GstZelmarScaleFilter",
            values));
  return type;
}

GType
gst_zelmar_scale_geometry_get_type (void)
{
  static GType type = 0;
  static const GEnumValue values[] = {
    {ZELMAR_GEOMETRY_CENTRED, "Pixel centres aligned, edges replicated: "
          "equal sizes give the picture back", "centred"},
    {ZELMAR_GEOMETRY_ENGINE, "The library's original geometry, shifted by "
          "up to half a pixel", "engine"},
    {0, NULL, NULL},
  };
  /* Same one-time registration as for the filter type. */
  if (g_once_init_enter (&type))
    g_once_init_leave (&type,
        g_enum_register_static ("GstZelmarScaleGeometry", values));
  return type;
}

GType
gst_zelmar_scale_alpha_get_type (void)
{
  static GType type = 0;
  static const GEnumValue values[] = {
    {ZELMAR_ALPHA_STRAIGHT, "Straight alpha, as GStreamer's BGRA and RGBA "
          "hold it: colours premultiplied around the scale", "straight"},
    {ZELMAR_ALPHA_PREMULTIPLIED, "Colours already premultiplied by alpha: "
          "clamped to it after the scale", "premultiplied"},
    {ZELMAR_ALPHA_CHANNEL, "Alpha filtered as a fourth colour, the colours "
          "without regard to it", "channel"},
    {0, NULL, NULL},
  };
  if (g_once_init_enter (&type))
    g_once_init_leave (&type, g_enum_register_static ("GstZelmarScaleAlpha",
            values));
  return type;
}

static const char *
filter_nick (gint filter)
{
  /* Peeking takes no reference and works only while the enum class is loaded. The "filter" param
     spec made in class_init keeps it loaded. */
  GEnumValue *v = g_enum_get_value (g_type_class_peek
      (GST_TYPE_ZELMAR_SCALE_FILTER), filter);
  return v ? v->value_nick : "unknown";
}

/* The CPUs this process may run on: its affinity mask (taskset, cgroups'
 * cpusets), which g_get_num_processors does not read. */
static gint
allowed_cpus (void)
{
  cpu_set_t allowed;
  if (sched_getaffinity (0, sizeof allowed, &allowed) == 0 && CPU_COUNT (&allowed) > 0)
    return CPU_COUNT (&allowed);
  return (gint) g_get_num_processors ();
}

/* threads = 0: one worker per CPU allowed, at most
 * GST_ZELMAR_SCALE_AUTO_THREADS_MAX. */
static gint
worker_threads (guint requested)
{
  if (requested > 0)
    return (gint) requested;
  return MIN (allowed_cpus (), GST_ZELMAR_SCALE_AUTO_THREADS_MAX);
}

static gboolean
has_alpha (GstVideoFormat format)
{
  return format == GST_VIDEO_FORMAT_BGRA || format == GST_VIDEO_FORMAT_RGBA;
}

/* The library's name for each format of the pads; its planes are
 * GStreamer's, in the same order. */
static gint
library_format (GstVideoFormat format)
{
  switch (format) {
    case GST_VIDEO_FORMAT_BGRx:
      return ZELMAR_FORMAT_BGRX;
    case GST_VIDEO_FORMAT_BGRA:
      return ZELMAR_FORMAT_BGRA;
    case GST_VIDEO_FORMAT_RGBx:
      return ZELMAR_FORMAT_RGBX;
    case GST_VIDEO_FORMAT_RGBA:
      return ZELMAR_FORMAT_RGBA;
    case GST_VIDEO_FORMAT_RGB:
      return ZELMAR_FORMAT_RGB24;
    case GST_VIDEO_FORMAT_BGR:
      return ZELMAR_FORMAT_BGR24;
    case GST_VIDEO_FORMAT_GRAY8:
      return ZELMAR_FORMAT_GRAY8;
    case GST_VIDEO_FORMAT_I420:
      return ZELMAR_FORMAT_I420;
    case GST_VIDEO_FORMAT_YV12:
      return ZELMAR_FORMAT_YV12;
    case GST_VIDEO_FORMAT_Y42B:
      return ZELMAR_FORMAT_I422;
    case GST_VIDEO_FORMAT_Y444:
      return ZELMAR_FORMAT_I444;
    case GST_VIDEO_FORMAT_NV12:
      return ZELMAR_FORMAT_NV12;
    case GST_VIDEO_FORMAT_NV21:
      return ZELMAR_FORMAT_NV21;
    case GST_VIDEO_FORMAT_YUY2:
      return ZELMAR_FORMAT_YUY2;
    case GST_VIDEO_FORMAT_UYVY:
      return ZELMAR_FORMAT_UYVY;
    default:
      return -1;
  }
}

/* gst_video_info_from_caps gives caps that name no siting GStreamer's
 * default for their size (JPEG's for SD, MPEG-2's for HD); an unknown one
 * is taken as MPEG-2's, the one decoders of H.264 and HEVC give. A chroma
 * centred across but on its top row has no siting of the library's;
 * centred both ways is nearest. */
static gint
library_siting (GstVideoChromaSite site)
{
  if (site == GST_VIDEO_CHROMA_SITE_UNKNOWN)
    return ZELMAR_CHROMA_LEFT;
  if (!(site & GST_VIDEO_CHROMA_SITE_H_COSITED))
    return ZELMAR_CHROMA_CENTRE;
  return (site & GST_VIDEO_CHROMA_SITE_V_COSITED) ? ZELMAR_CHROMA_TOP_LEFT :
      ZELMAR_CHROMA_LEFT;
}

/* The matrix and range the bands are painted in. FCC's coefficients are
 * nearly BT.601's, SMPTE 240M's nearly BT.709's; caps without colorimetry
 * get GStreamer's default for their size from gst_video_info_from_caps. */
static gint
library_matrix (const GstVideoColorimetry * c)
{
  const gboolean full = c->range == GST_VIDEO_COLOR_RANGE_0_255;
  switch (c->matrix) {
    case GST_VIDEO_COLOR_MATRIX_BT601:
    case GST_VIDEO_COLOR_MATRIX_FCC:
      return full ? ZELMAR_MATRIX_BT601_FULL : ZELMAR_MATRIX_BT601;
    case GST_VIDEO_COLOR_MATRIX_BT2020:
      return full ? ZELMAR_MATRIX_BT2020_FULL : ZELMAR_MATRIX_BT2020;
    default:
      return full ? ZELMAR_MATRIX_BT709_FULL : ZELMAR_MATRIX_BT709;
  }
}

/* Caps whose frames may hold two interleaved fields: every frame of
 * interleaved caps, the buffers flagged interlaced of mixed ones. */
static gboolean
interleaved_caps (const GstVideoInfo * info)
{
  return GST_VIDEO_INFO_INTERLACE_MODE (info) ==
      GST_VIDEO_INTERLACE_MODE_INTERLEAVED
      || GST_VIDEO_INFO_INTERLACE_MODE (info) == GST_VIDEO_INTERLACE_MODE_MIXED;
}

/* What a scaler makes: the whole frame (field -1), or one field of it. */
static gint
scaled_height (const GstVideoInfo * info, gint field)
{
  if (field < 0)
    return GST_VIDEO_INFO_HEIGHT (info);
  if (GST_VIDEO_INFO_INTERLACE_MODE (info) == GST_VIDEO_INTERLACE_MODE_ALTERNATE)
    return GST_VIDEO_INFO_FIELD_HEIGHT (info);
  return gst_zelmar_field_height (info, field);
}

/* Whether the bottom field needs a scaler of its own. */
static gboolean
fields_differ (const GstVideoInfo * in, const GstVideoInfo * out)
{
  return scaled_height (in, 0) != scaled_height (in, 1)
      || scaled_height (out, 0) != scaled_height (out, 1);
}

/* Copying and clearing under one lock means no change is lost. A property set after the unlock
   raises the mark again, and the next frame picks it up. */
static Settings
take_settings (GstZelmarScale * self)
{
  Settings s;
  GST_OBJECT_LOCK (self);
  s = self->settings;
  self->settings_changed = FALSE;
  GST_OBJECT_UNLOCK (self);
  return s;
}

static ZelmarError
create_scaler (const Settings * s, const GstVideoInfo * in,
    const GstVideoInfo * out, gint field, ZelmarScaler ** scaler)
{
  const GstVideoFormat format = GST_VIDEO_INFO_FORMAT (in);
  const gint out_w = GST_VIDEO_INFO_WIDTH (out);
  const gint out_h = scaled_height (out, field);
  const gint in_h = scaled_height (in, field);
  ZelmarOptions options;
  gint picture_w, picture_h;

  zelmarInitOptions (&options);
  options.format = library_format (format);
  options.filter = s->filter;
  options.geometry = s->geometry;
  /* Alpha and padding alike: the fourth byte filtered like the colours is
   * the library's fastest form, and keeps 0xFF padding 0xFF. Only alpha
   * has a meaning for the colours. */
  options.fourthByte = ZELMAR_FOURTH_BYTE_CHANNEL;
  options.alpha = has_alpha (format) ? s->alpha : ZELMAR_ALPHA_CHANNEL;
  options.chromaSiting = library_siting (GST_VIDEO_INFO_CHROMA_SITE (out));
  options.colourMatrix = library_matrix (&GST_VIDEO_INFO_COLORIMETRY (out));
  options.threads = worker_threads (s->threads);
  gst_zelmar_picture_area (in, out, s->add_borders, &picture_w, &picture_h);
  if (picture_w != out_w || picture_h != GST_VIDEO_INFO_HEIGHT (out)) {
    options.letterbox = 1;
    options.pictureWidth = picture_w;
    /* A field's picture is its share of the frame's rows. */
    options.pictureHeight = MAX (1, (gint) gst_util_uint64_scale_int_round
        (picture_h, out_h, GST_VIDEO_INFO_HEIGHT (out)));
    options.fillColour = s->fill_colour;
  }
  GST_DEBUG ("scaler %dx%d -> %dx%d (picture %dx%d), %s%s, filter %s, "
      "%d threads", GST_VIDEO_INFO_WIDTH (in), in_h, out_w, out_h,
      options.letterbox ? options.pictureWidth : out_w,
      options.letterbox ? options.pictureHeight : out_h,
      GST_VIDEO_INFO_NAME (in), field == 0 ? " top field" : field == 1 ?
      " bottom field" : "",
      filter_nick (s->filter), options.threads);
  return zelmarCreate (out_w, out_h, GST_VIDEO_INFO_WIDTH (in), in_h, &options,
      scaler);
}

#define REFUSAL_FORMAT "zelmarscale cannot scale %dx%d to %dx%d with the %s filter: %s (%s)"
#define REFUSAL_ARGS(in, out, s, e) GST_VIDEO_INFO_WIDTH (in), \
    GST_VIDEO_INFO_HEIGHT (in), GST_VIDEO_INFO_WIDTH (out), \
    GST_VIDEO_INFO_HEIGHT (out), filter_nick ((s)->filter), \
    zelmarDescribeError (e), GST_VIDEO_INFO_NAME (in)

static void
drop_scalers (GstZelmarScale * self)
{
  zelmarDestroy (self->scaler);
  zelmarDestroy (self->field_scaler[0]);
  zelmarDestroy (self->field_scaler[1]);
  self->scaler = NULL;
  self->field_scaler[0] = NULL;
  self->field_scaler[1] = NULL;
}

static gboolean
gst_zelmar_scale_set_info (GstVideoFilter * filter, GstCaps * incaps,
    GstVideoInfo * in, GstCaps * outcaps, GstVideoInfo * out)
{
  GstZelmarScale *self = GST_ZELMAR_SCALE (filter);
  const Settings s = take_settings (self);
  const GstVideoInterlaceMode mode = GST_VIDEO_INFO_INTERLACE_MODE (in);
  gint picture_w, picture_h;
  ZelmarError e;

  drop_scalers (self);
  gst_zelmar_fields_clear (&self->in_fields);
  gst_zelmar_fields_clear (&self->out_fields);

  gst_zelmar_picture_area (in, out, s.add_borders, &picture_w, &picture_h);
  if (GST_VIDEO_INFO_WIDTH (in) == GST_VIDEO_INFO_WIDTH (out)
      && GST_VIDEO_INFO_HEIGHT (in) == GST_VIDEO_INFO_HEIGHT (out)
      && picture_w == GST_VIDEO_INFO_WIDTH (out)
      && picture_h == GST_VIDEO_INFO_HEIGHT (out)) {
    gst_base_transform_set_passthrough (GST_BASE_TRANSFORM (filter), TRUE);
    return TRUE;
  }
  gst_base_transform_set_passthrough (GST_BASE_TRANSFORM (filter), FALSE);

  if (mode == GST_VIDEO_INTERLACE_MODE_FIELDS
      || GST_VIDEO_INFO_INTERLACE_MODE (out) != mode) {
    GST_ELEMENT_ERROR (self, CORE, NEGOTIATION, ("zelmarscale cannot scale "
            "video of interlace-mode %s to %s",
            gst_video_interlace_mode_to_string (mode),
            gst_video_interlace_mode_to_string (GST_VIDEO_INFO_INTERLACE_MODE
                (out))), ("caps %" GST_PTR_FORMAT, incaps));
    return FALSE;
  }
  if (interleaved_caps (in) && (GST_VIDEO_INFO_HEIGHT (in) < 2
          || GST_VIDEO_INFO_HEIGHT (out) < 2)) {
    GST_ELEMENT_ERROR (self, CORE, NEGOTIATION, ("zelmarscale cannot scale "
            "interlaced %dx%d to %dx%d: a frame of two fields has 2 rows at "
            "least", GST_VIDEO_INFO_WIDTH (in), GST_VIDEO_INFO_HEIGHT (in),
            GST_VIDEO_INFO_WIDTH (out), GST_VIDEO_INFO_HEIGHT (out)),
        ("caps %" GST_PTR_FORMAT " to %" GST_PTR_FORMAT, incaps, outcaps));
    return FALSE;
  }
  if (interleaved_caps (in)) {
    gst_zelmar_fields_init (&self->in_fields, in);
    gst_zelmar_fields_init (&self->out_fields, out);
  }

  /* The scalers the stream needs first are made now, so that sizes the
   * library refuses fail negotiation. */
  if (mode == GST_VIDEO_INTERLACE_MODE_PROGRESSIVE
      || mode == GST_VIDEO_INTERLACE_MODE_MIXED)
    e = create_scaler (&s, in, out, -1, &self->scaler);
  else
    e = create_scaler (&s, in, out, 0, &self->field_scaler[0]);
  if (e == ZELMAR_OK && mode == GST_VIDEO_INTERLACE_MODE_INTERLEAVED
      && fields_differ (in, out))
    e = create_scaler (&s, in, out, 1, &self->field_scaler[1]);
  if (e != ZELMAR_OK) {
    GST_ELEMENT_ERROR (self, CORE, NEGOTIATION, (REFUSAL_FORMAT,
            REFUSAL_ARGS (in, out, &s, e)), ("caps %" GST_PTR_FORMAT " to %"
            GST_PTR_FORMAT, incaps, outcaps));
    return FALSE;
  }
  return TRUE;
}

/* The scaler for frames (field -1) or for a field, made anew when the
 * properties have changed since it was, or when none was made yet. */
static ZelmarScaler *
current_scaler (GstZelmarScale * self, gint field)
{
  GstVideoFilter *filter = GST_VIDEO_FILTER (self);
  ZelmarScaler **slot;
  gboolean changed;
  Settings s;

  GST_OBJECT_LOCK (self);
  changed = self->settings_changed;
  self->settings_changed = FALSE;
  s = self->settings;
  GST_OBJECT_UNLOCK (self);
  if (changed)
    drop_scalers (self);
  if (field == 1 && !fields_differ (&filter->in_info, &filter->out_info))
    field = 0;
  slot = field < 0 ? &self->scaler : &self->field_scaler[field];
  if (*slot == NULL) {
    ZelmarError e = create_scaler (&s, &filter->in_info, &filter->out_info,
        field, slot);
    if (e != ZELMAR_OK) {
      GST_ELEMENT_ERROR (self, STREAM, FAILED, (REFUSAL_FORMAT,
              REFUSAL_ARGS (&filter->in_info, &filter->out_info, &s, e)),
          (NULL));
      return NULL;
    }
  }
  return *slot;
}

/* The whole picture of each frame (or the field of an alternate buffer). */
static ZelmarError
scale_frame (ZelmarScaler * scaler, GstVideoFrame * in_frame,
    GstVideoFrame * out_frame)
{
  const uint8_t *src[GST_VIDEO_MAX_PLANES];
  uint8_t *dst[GST_VIDEO_MAX_PLANES];
  ptrdiff_t src_stride[GST_VIDEO_MAX_PLANES], dst_stride[GST_VIDEO_MAX_PLANES];
  guint p;

  for (p = 0; p < GST_VIDEO_FRAME_N_PLANES (in_frame); ++p) {
    src[p] = GST_VIDEO_FRAME_PLANE_DATA (in_frame, p);
    dst[p] = GST_VIDEO_FRAME_PLANE_DATA (out_frame, p);
    src_stride[p] = GST_VIDEO_FRAME_PLANE_STRIDE (in_frame, p);
    dst_stride[p] = GST_VIDEO_FRAME_PLANE_STRIDE (out_frame, p);
  }
  return zelmarScalePlanes (scaler, src, src_stride, dst, dst_stride);
}

/* Both fields of an interleaved frame, each on its own. FALSE when a
 * scaler could not be made (an error is posted); *e is the library's
 * answer otherwise. */
static gboolean
scale_fields (GstZelmarScale * self, GstVideoFrame * in_frame,
    GstVideoFrame * out_frame, ZelmarError * e)
{
  const uint8_t *src[GST_VIDEO_MAX_PLANES];
  uint8_t *dst[GST_VIDEO_MAX_PLANES];
  ptrdiff_t src_stride[GST_VIDEO_MAX_PLANES], dst_stride[GST_VIDEO_MAX_PLANES];
  gint field;

  for (field = 0; field < 2; ++field) {
    ZelmarScaler *scaler = current_scaler (self, field);
    if (scaler == NULL)
      return FALSE;
    gst_zelmar_fields_source (&self->in_fields, in_frame, field, src,
        src_stride);
    gst_zelmar_fields_destination (&self->out_fields, out_frame, field, dst,
        dst_stride);
    *e = zelmarScalePlanes (scaler, src, src_stride, dst, dst_stride);
    if (*e != ZELMAR_OK)
      return TRUE;
    gst_zelmar_fields_written (&self->out_fields, out_frame, field);
  }
  return TRUE;
}

static GstFlowReturn
gst_zelmar_scale_transform_frame (GstVideoFilter * filter,
    GstVideoFrame * in_frame, GstVideoFrame * out_frame)
{
  GstZelmarScale *self = GST_ZELMAR_SCALE (filter);
  const GstVideoInterlaceMode mode =
      GST_VIDEO_INFO_INTERLACE_MODE (&filter->in_info);
  const gboolean two_fields = mode == GST_VIDEO_INTERLACE_MODE_INTERLEAVED
      || (mode == GST_VIDEO_INTERLACE_MODE_MIXED
      && GST_VIDEO_FRAME_IS_INTERLACED (in_frame));
  ZelmarError e;

  /* The frames' strides and plane addresses are the video meta's when the
   * buffers carry one, every plane inside its buffer's memory (transform
   * maps them). */
  if (two_fields) {
    if (!scale_fields (self, in_frame, out_frame, &e))
      return GST_FLOW_ERROR;
  } else {
    ZelmarScaler *scaler = current_scaler (self,
        mode == GST_VIDEO_INTERLACE_MODE_ALTERNATE ? 0 : -1);
    if (scaler == NULL)
      return GST_FLOW_ERROR;
    e = scale_frame (scaler, in_frame, out_frame);
  }
  if (e != ZELMAR_OK) {
    GST_ELEMENT_ERROR (self, STREAM, FAILED,
        ("zelmarscale cannot scale this frame: %s", zelmarDescribeError (e)),
        ("input stride %d, output stride %d",
            GST_VIDEO_FRAME_PLANE_STRIDE (in_frame, 0),
            GST_VIDEO_FRAME_PLANE_STRIDE (out_frame, 0)));
    return GST_FLOW_ERROR;
  }
  return GST_FLOW_OK;
}

/* GstVideoFilter's own transform warns about a buffer it cannot map and
 * pushes the output unwritten, and takes a video meta's strides and offsets
 * on trust. Here both frames are mapped only when every plane lies in the
 * buffer's memory; any other buffer stops the stream before the library
 * reads or writes a byte of it. */
static gboolean
map_frame_or_refuse (GstZelmarScale * self, GstVideoFrame * frame,
    const GstVideoInfo * info, GstBuffer * buffer, GstMapFlags flags,
    const gchar * which)
{
  gchar *problem = NULL;

  if (gst_zelmar_map_frame_in_bounds (frame, info, buffer,
          flags | GST_VIDEO_FRAME_MAP_FLAG_NO_REF, &problem))
    return TRUE;
  GST_ELEMENT_ERROR (self, STREAM, FAILED, ("zelmarscale refuses %s buffer "
          "that does not hold its %dx%d %s frame: %s", which,
          GST_VIDEO_INFO_WIDTH (info), GST_VIDEO_INFO_HEIGHT (info),
          GST_VIDEO_INFO_NAME (info), problem), ("%" GST_PTR_FORMAT, buffer));
  g_free (problem);
  return FALSE;
}

static GstFlowReturn
gst_zelmar_scale_transform (GstBaseTransform * trans, GstBuffer * inbuf,
    GstBuffer * outbuf)
{
  GstZelmarScale *self = GST_ZELMAR_SCALE (trans);
  GstVideoFilter *filter = GST_VIDEO_FILTER (trans);
  GstVideoFrame in_frame, out_frame;
  GstFlowReturn ret;

  if (!filter->negotiated)
    return GST_BASE_TRANSFORM_CLASS (gst_zelmar_scale_parent_class)->transform
        (trans, inbuf, outbuf);
  if (!map_frame_or_refuse (self, &in_frame, &filter->in_info, inbuf,
          GST_MAP_READ, "an input"))
    return GST_FLOW_ERROR;
  if (!map_frame_or_refuse (self, &out_frame, &filter->out_info, outbuf,
          GST_MAP_WRITE, "an output")) {
    gst_video_frame_unmap (&in_frame);
    return GST_FLOW_ERROR;
  }
  ret = gst_zelmar_scale_transform_frame (filter, &in_frame, &out_frame);
  gst_video_frame_unmap (&out_frame);
  gst_video_frame_unmap (&in_frame);
  return ret;
}

/* Frames in system memory, progressive or interlaced. */
static gboolean
scalable_features (const GstCapsFeatures * f)
{
  guint i;

  if (gst_caps_features_is_any (f))
    return FALSE;
  for (i = 0; i < gst_caps_features_get_size (f); ++i) {
    const gchar *name = gst_caps_features_get_nth (f, i);
    if (g_strcmp0 (name, GST_CAPS_FEATURE_MEMORY_SYSTEM_MEMORY) != 0
        && g_strcmp0 (name, GST_CAPS_FEATURE_FORMAT_INTERLACED) != 0)
      return FALSE;
  }
  return TRUE;
}

/* Sizes (and the pixel aspect ratio) are free on both pads; the format and
 * the interlacing stay. */
static GstCaps *
gst_zelmar_scale_transform_caps (GstBaseTransform * trans,
    GstPadDirection direction, GstCaps * caps, GstCaps * filter)
{
  GstCaps *result = gst_caps_new_empty ();
  guint i;

  for (i = 0; i < gst_caps_get_size (caps); ++i) {
    GstStructure *s = gst_caps_get_structure (caps, i);
    GstCapsFeatures *f = gst_caps_get_features (caps, i);
    if (i > 0 && gst_caps_is_subset_structure_full (result, s, f))
      continue;
    s = gst_structure_copy (s);
    if (scalable_features (f)) {
      gst_structure_set (s, "width", GST_TYPE_INT_RANGE, 1, G_MAXINT,
          "height", GST_TYPE_INT_RANGE, 1, G_MAXINT, NULL);
      if (gst_structure_has_field (s, "pixel-aspect-ratio"))
        gst_structure_set (s, "pixel-aspect-ratio", GST_TYPE_FRACTION_RANGE,
            1, G_MAXINT, G_MAXINT, 1, NULL);
    }
    gst_caps_append_structure_full (result, s, gst_caps_features_copy (f));
  }
  if (filter) {
    GstCaps *both =
        gst_caps_intersect_full (filter, result, GST_CAPS_INTERSECT_FIRST);
    gst_caps_unref (result);
    result = both;
  }
  GST_DEBUG_OBJECT (trans, "%" GST_PTR_FORMAT " -> %" GST_PTR_FORMAT, caps,
      result);
  return result;
}

static GstCaps *
gst_zelmar_scale_fixate_caps (GstBaseTransform * trans,
    GstPadDirection direction, GstCaps * caps, GstCaps * othercaps)
{
  othercaps = gst_caps_make_writable (gst_caps_truncate (othercaps));
  gst_zelmar_fixate_size (gst_caps_get_structure (caps, 0),
      gst_caps_get_structure (othercaps, 0), direction == GST_PAD_SINK);
  othercaps = gst_caps_fixate (othercaps);
  GST_DEBUG_OBJECT (trans, "fixated to %" GST_PTR_FORMAT, othercaps);
  return othercaps;
}

/* Metas that say nothing about the frame's size or content layout survive
 * scaling. */
static gboolean
gst_zelmar_scale_transform_meta (GstBaseTransform * trans, GstBuffer * outbuf,
    GstMeta * meta, GstBuffer * inbuf)
{
  const GstMetaInfo *info = meta->info;
  const gchar *const *tags = gst_meta_api_type_get_tags (info->api);
  const gchar *const *t;

  /* A meta without tags claims no dependence on the video, so it is kept. */
  if (tags == NULL)
    return TRUE;
  /* Every tag must be among the three accepted ones. A meta tagged as video and also as depending
     on size is dropped, since its values would describe the input frame. */
  for (t = tags; *t != NULL; ++t) {
    if (g_strcmp0 (*t, GST_META_TAG_VIDEO_STR) != 0
        && g_strcmp0 (*t, GST_META_TAG_VIDEO_COLORSPACE_STR) != 0
        && g_strcmp0 (*t, GST_META_TAG_VIDEO_ORIENTATION_STR) != 0)
      return FALSE;
  }
  return TRUE;
}

static gboolean
gst_zelmar_scale_stop (GstBaseTransform * trans)
{
  GstZelmarScale *self = GST_ZELMAR_SCALE (trans);
  drop_scalers (self);
  gst_zelmar_fields_clear (&self->in_fields);
  gst_zelmar_fields_clear (&self->out_fields);
  return TRUE;
}

static void
gst_zelmar_scale_set_property (GObject * object, guint prop_id,
    const GValue * value, GParamSpec * param)
{
  GstZelmarScale *self = GST_ZELMAR_SCALE (object);
  Settings *s = &self->settings;

  GST_OBJECT_LOCK (self);
  switch (prop_id) {
    case PROP_FILTER:
      s->filter = g_value_get_enum (value);
      break;
    case PROP_GEOMETRY:
      s->geometry = g_value_get_enum (value);
      break;
    case PROP_ADD_BORDERS:
      s->add_borders = g_value_get_boolean (value);
      break;
    case PROP_FILL_COLOUR:
      s->fill_colour = g_value_get_uint (value);
      break;
    case PROP_THREADS:
      s->threads = g_value_get_uint (value);
      break;
    case PROP_ALPHA:
      s->alpha = g_value_get_enum (value);
      break;
    default:
      GST_OBJECT_UNLOCK (self);
      G_OBJECT_WARN_INVALID_PROPERTY_ID (object, prop_id, param);
      return;
  }
  self->settings_changed = TRUE;
  GST_OBJECT_UNLOCK (self);
  /* Borders can turn passthrough on or off. */
  if (prop_id == PROP_ADD_BORDERS)
    gst_base_transform_reconfigure_src (GST_BASE_TRANSFORM (self));
}

static void
gst_zelmar_scale_get_property (GObject * object, guint prop_id,
    GValue * value, GParamSpec * param)
{
  GstZelmarScale *self = GST_ZELMAR_SCALE (object);
  const Settings *s = &self->settings;

  GST_OBJECT_LOCK (self);
  switch (prop_id) {
    case PROP_FILTER:
      g_value_set_enum (value, s->filter);
      break;
    case PROP_GEOMETRY:
      g_value_set_enum (value, s->geometry);
      break;
    case PROP_ADD_BORDERS:
      g_value_set_boolean (value, s->add_borders);
      break;
    case PROP_FILL_COLOUR:
      g_value_set_uint (value, s->fill_colour);
      break;
    case PROP_THREADS:
      g_value_set_uint (value, s->threads);
      break;
    case PROP_ALPHA:
      g_value_set_enum (value, s->alpha);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID (object, prop_id, param);
      break;
  }
  GST_OBJECT_UNLOCK (self);
}

static void
gst_zelmar_scale_finalize (GObject * object)
{
  GstZelmarScale *self = GST_ZELMAR_SCALE (object);
  drop_scalers (self);
  gst_zelmar_fields_clear (&self->in_fields);
  gst_zelmar_fields_clear (&self->out_fields);
  G_OBJECT_CLASS (gst_zelmar_scale_parent_class)->finalize (object);
}

#define PLAYING_PROPERTY (G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS \
    | GST_PARAM_MUTABLE_PLAYING)

static void
gst_zelmar_scale_class_init (GstZelmarScaleClass * klass)
{
  GObjectClass *object_class = G_OBJECT_CLASS (klass);
  GstElementClass *element_class = GST_ELEMENT_CLASS (klass);
  GstBaseTransformClass *trans_class = GST_BASE_TRANSFORM_CLASS (klass);
  GstVideoFilterClass *filter_class = GST_VIDEO_FILTER_CLASS (klass);

  object_class->set_property = gst_zelmar_scale_set_property;
  object_class->get_property = gst_zelmar_scale_get_property;
  object_class->finalize = gst_zelmar_scale_finalize;

  g_object_class_install_property (object_class, PROP_FILTER,
      g_param_spec_enum ("filter", "Filter",
          "How output pixels are made from the input's",
          GST_TYPE_ZELMAR_SCALE_FILTER, DEFAULT_FILTER, PLAYING_PROPERTY));
  g_object_class_install_property (object_class, PROP_GEOMETRY,
      g_param_spec_enum ("geometry", "Geometry",
          "Where output pixels sample the input (engine: the 32-bit "
          "formats only)",
          GST_TYPE_ZELMAR_SCALE_GEOMETRY, DEFAULT_GEOMETRY, PLAYING_PROPERTY));
  g_object_class_install_property (object_class, PROP_ADD_BORDERS,
      g_param_spec_boolean ("add-borders", "Add borders",
          "Keep the input's display aspect ratio: the picture is centred "
          "and the bands around it get fill-colour",
          DEFAULT_ADD_BORDERS, PLAYING_PROPERTY));
  g_object_class_install_property (object_class, PROP_FILL_COLOUR,
      g_param_spec_uint ("fill-colour", "Fill colour",
          "Colour of the bands of add-borders as 0xRRGGBB (opaque in BGRA "
          "and RGBA; in YUV and grey through the caps' colour matrix and "
          "range)", 0, 0xFFFFFF, DEFAULT_FILL_COLOUR, PLAYING_PROPERTY));
  g_object_class_install_property (object_class, PROP_THREADS,
      g_param_spec_uint ("threads", "Threads",
          "Threads that make each frame, in bands of rows (the bytes do not "
          "depend on it); 0: one per CPU this process may use (its affinity "
          "mask), at most 8",
          0, ZELMAR_MAX_THREADS, DEFAULT_THREADS, PLAYING_PROPERTY));
  g_object_class_install_property (object_class, PROP_ALPHA,
      g_param_spec_enum ("alpha", "Alpha",
          "What the alpha of BGRA and RGBA means to the colours (the padding "
          "of BGRx and RGBx is filtered like them whatever this says)",
          GST_TYPE_ZELMAR_SCALE_ALPHA, DEFAULT_ALPHA, PLAYING_PROPERTY));

  gst_element_class_set_static_metadata (element_class, "Zelmar video scaler",
      "Filter/Converter/Video/Scaler",
      "Resizes planar, semi-planar and packed YUV, grey and RGB video "
      "exactly with the Zelmar library; straight alpha is premultiplied around the scale, so edges "
      "against transparency keep their colour", "Zelmar developers");
  gst_element_class_add_pad_template (element_class,
      gst_pad_template_new ("sink", GST_PAD_SINK, GST_PAD_ALWAYS,
          gst_caps_from_string (ZELMAR_SCALE_CAPS)));
  gst_element_class_add_pad_template (element_class,
      gst_pad_template_new ("src", GST_PAD_SRC, GST_PAD_ALWAYS,
          gst_caps_from_string (ZELMAR_SCALE_CAPS)));

  trans_class->transform_caps = gst_zelmar_scale_transform_caps;
  trans_class->fixate_caps = gst_zelmar_scale_fixate_caps;
  trans_class->transform_meta = gst_zelmar_scale_transform_meta;
  trans_class->stop = gst_zelmar_scale_stop;
  trans_class->transform = gst_zelmar_scale_transform;
  filter_class->set_info = gst_zelmar_scale_set_info;
  /* Called by transform above only; set so that the base class keeps
   * separate input and output buffers. */
  filter_class->transform_frame = gst_zelmar_scale_transform_frame;

  gst_type_mark_as_plugin_api (GST_TYPE_ZELMAR_SCALE_FILTER, 0);
  gst_type_mark_as_plugin_api (GST_TYPE_ZELMAR_SCALE_GEOMETRY, 0);
  gst_type_mark_as_plugin_api (GST_TYPE_ZELMAR_SCALE_ALPHA, 0);
  GST_DEBUG_CATEGORY_INIT (gst_zelmar_scale_debug, "zelmarscale", 0,
      "Zelmar video scaler");
}

static void
gst_zelmar_scale_init (GstZelmarScale * self)
{
  self->settings.filter = DEFAULT_FILTER;
  self->settings.geometry = DEFAULT_GEOMETRY;
  self->settings.add_borders = DEFAULT_ADD_BORDERS;
  self->settings.fill_colour = DEFAULT_FILL_COLOUR;
  self->settings.threads = DEFAULT_THREADS;
  self->settings.alpha = DEFAULT_ALPHA;
}
