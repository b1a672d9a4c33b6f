/*
 * Maps the use565 configuration word onto the shared flag; a null pointer selects 555.
 */
#include "graphics/pixel_format.h"

#include <strings.h>

void PixelFormat::SetFromDirective(const char* value) {
    s_is565 = value && (strcasecmp(value, "on") == 0 || strcasecmp(value, "yes") == 0);
}
