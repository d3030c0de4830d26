// Reading the bytes of a file that may come from anywhere, for the tree and the stream readers.
#pragma once

#include <cstddef>
#include <string>

namespace cvplat::xml {

// The bytes of a regular file, read whole. A FIFO, device or folder is refused at once, without
// waiting for a writer (the open does not block), and so is a file larger than a document may be.
bool ReadRegularFile(const std::string& path, std::string* bytes, std::string* reason);

// The steps of ReadRegularFile, for a reader that reads the file more than once through one
// descriptor (so always the same file, whatever happens to the path meanwhile): the descriptor of
// the open regular file and its size, or -1 with a reason; then its bytes from the start, read
// whole (the size may have changed since).
int OpenRegularFile(const std::string& path, std::size_t* size, std::string* reason);
bool ReadOpenFile(int fd, const std::string& path, std::size_t size, std::string* bytes, std::string* reason);
// "PATH holds more than ... bytes, ...".
std::string TooLarge(const std::string& path);

}  // namespace cvplat::xml
