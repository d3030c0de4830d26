// A session's part of a resolution (everything but the name asked and the route) as bytes, as
// the resolve index keeps it. Decoding checks every length against what is there: an index file
// may have been damaged, and a blob that does not decode whole is refused.
#pragma once

#include <corvane/resolve.h>

#include <string>
#include <string_view>

namespace corvane::resolution {

std::string EncodeSession(const Resolution& answer);
bool DecodeSession(std::string_view blob, Resolution* answer);

}  // namespace corvane::resolution
