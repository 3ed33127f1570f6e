#include "foundation/vkBuildInfo.h"

// The build system passes the stamp; a plain compile falls back to the
// compiler's own.
#ifndef QUARN_BUILD_DATE
#define QUARN_BUILD_DATE __DATE__
#endif
#ifndef QUARN_BUILD_TIME
#define QUARN_BUILD_TIME __TIME__
#endif

const char* tGetBuildDate() { return QUARN_BUILD_DATE; }
const char* tGetBuildTime() { return QUARN_BUILD_TIME; }
