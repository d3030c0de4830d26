// Fixed texts of the path detection. Folder texts use the platform's "/" separator.
#pragma once

namespace pelmora {

inline constexpr char kZelKey[] = "Software\\ZEL";
inline constexpr char kZelDataKey[] = "SOFTWARE\\ZEL";
inline constexpr char kDravonKey[] = "SOFTWARE\\DRAVON_Alliance\\DRAVON\\CurrentVersion";

inline constexpr char kPlaceholderFolder[] = "/ZelDummy/";
inline constexpr char kFolderTail[] = "ZEL Foundation/ZEL/";
inline constexpr char kProbeTail[] = "/bin/ZelSharedComponentVersion.dll";

inline constexpr char kYes[] = "YES";
inline constexpr char kNo[] = "NO";

}  // namespace pelmora
