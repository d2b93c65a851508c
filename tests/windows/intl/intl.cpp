// Stand-in for the host's libintl on Windows, where the host ships its own
// and Debian packages none for the target: identity translation, every
// message is its own translation. Exports gettext and libintl_gettext, the
// name under which GNU libintl's header calls it there.
#include "libintl.h"

namespace {
char *identity(const char *msgid) { return const_cast<char *>(msgid); }
}  // namespace

extern "C" {
__declspec(dllexport) char *gettext(const char *msgid) { return identity(msgid); }
__declspec(dllexport) char *libintl_gettext(const char *msgid) { return identity(msgid); }
}
