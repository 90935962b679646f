// SPDX-License-Identifier: MIT
/* zelmarscale: a GstVideoFilter that scales raw video (YUV, grey and
 * RGB) with the library's reentrant API. */
#ifndef GST_ZELMAR_SCALE_H
#define GST_ZELMAR_SCALE_H

#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>
#include <zelmar/zelmar.h>

G_BEGIN_DECLS

#define GST_TYPE_ZELMAR_SCALE (gst_zelmar_scale_get_type ())
G_DECLARE_FINAL_TYPE (GstZelmarScale, gst_zelmar_scale, GST, ZELMAR_SCALE,
    GstVideoFilter)

#define GST_TYPE_ZELMAR_SCALE_FILTER (gst_zelmar_scale_filter_get_type ())
GType gst_zelmar_scale_filter_get_type (void);
#define GST_TYPE_ZELMAR_SCALE_GEOMETRY (gst_zelmar_scale_geometry_get_type ())
GType gst_zelmar_scale_geometry_get_type (void);
#define GST_TYPE_ZELMAR_SCALE_ALPHA (gst_zelmar_scale_alpha_get_type ())
GType gst_zelmar_scale_alpha_get_type (void);

/* The most worker threads that threads = 0 asks for. */
#define GST_ZELMAR_SCALE_AUTO_THREADS_MAX 8

GST_ELEMENT_REGISTER_DECLARE (zelmarscale);

G_END_DECLS

#endif
