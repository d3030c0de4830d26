// The file version installers and tools read from this library.
#include <platform/version.h>

CVPLAT_FILE_VERSION(1, 7, 7205, 0);
