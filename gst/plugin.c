/* SPDX-License-Identifier: MIT */
/* The zelmar plugin: one element, zelmarscale. */
#include <gst/gst.h>

#include "zelmarscale.h"

static gboolean
plugin_init (GstPlugin * plugin)
{
  /* The result goes back to GStreamer as it is, so a failed registration makes the whole plugin
     fail to load. */
  return GST_ELEMENT_REGISTER (zelmarscale, plugin);
}

GST_PLUGIN_DEFINE (GST_VERSION_MAJOR, GST_VERSION_MINOR, zelmar,
    "Exact video scaling with the Zelmar library", plugin_init,
    ZELMAR_VERSION, "MIT/X11", "zelmar", "Zelmar")
