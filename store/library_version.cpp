// The file version every consumer of this library reads (the store's Revision among them), and
// the entry that marks it as a server able to register itself: installers look for the key, the
// value is empty.
#include <platform/version.h>

CVPLAT_FILE_VERSION(1, 7, 7205, 0);
CVPLAT_FILE_VERSION_STRING("OLESelfRegister", "");
