// The temporary file a save writes before renaming it over the final file, and the sweep of
// those that writers which died left behind.
#pragma once

#include <string>

namespace cvplat::save_detail {

// ".NAME.tmp-" for the final file NAME; six random characters complete a temporary file's name.
std::string TemporaryPrefix(const std::string& target);

// Removes from target's folder the temporary files for target whose writer is gone: their lock
// is free. Files of live writers, links and every other entry stay. Errors are ignored.
void SweepDeadTemporaries(const std::string& target);

// Creates a temporary file beside target, mode 0600, and locks it for as long as the returned
// descriptor is open. -1 with errno on failure.
int CreateLockedTemporary(const std::string& target, std::string* name);

}  // namespace cvplat::save_detail
