// Reading the bytes of a file that may come from anywhere, for the tree and the stream readers.
#pragma once

#include <string>

namespace cvplat::xml {

// The bytes of a regular file, read whole. A FIFO, device or folder is refused at once, without
// waiting for a writer (the open does not block), and so is a file larger than a document may be.
bool ReadRegularFile(const std::string& path, std::string* bytes, std::string* reason);

}  // namespace cvplat::xml
