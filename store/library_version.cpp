// The file version every consumer of this library reads (the store's Revision among them).
#include <platform/version.h>

CVPLAT_FILE_VERSION(1, 7, 7205, 0);
