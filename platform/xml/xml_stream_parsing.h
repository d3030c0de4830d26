// What reading a document as a stream and checking one as it is written share, so that the check
// vouches only for what the reader reads.
#pragma once

#include <libxml/parser.h>

struct _xmlSchemaValidCtxt;

namespace cvplat::xml {

// As for the tree reader: nothing fetched, entities left alone, CDATA as text, blanks kept.
constexpr int kStreamOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_BIG_LINES;

// A validation that stopped inside an element checked by an identity constraint (xs:key,
// xs:unique) leaves the constraint's matchers in the validator's cache when it is unplugged, and
// freeing the validator does not free that cache; only the end of a further run does. So one run
// over nothing follows.
void ReleaseIdentityMatchers(_xmlSchemaValidCtxt* validator);

}  // namespace cvplat::xml
