// The built page that the web tests drive: the folder TILECAST_WEB_SITE
// names, or else the one `make web` builds.
#pragma once

#include <cstdlib>
#include <string>

namespace tilecast::testing {

inline std::string web_site() {
  const char* dir = std::getenv("TILECAST_WEB_SITE");
  return dir != nullptr ? dir : TILECAST_WEB_SITE_DEFAULT;
}

}  // namespace tilecast::testing
