#include "platform/binary_streams.h"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace tilecast {

void set_binary_streams() {
  // TILECAST_KEEP_TEXT_STREAMS builds the programs without the switch; the
  // Windows test runs that build to show it fails without it.
#if defined(_WIN32) && !defined(TILECAST_KEEP_TEXT_STREAMS)
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
}

}  // namespace tilecast
