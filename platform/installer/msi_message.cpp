// Installer messages and the process's installer log. Information messages are written one a
// line: the record's template with its [n] placeholders filled, nothing else.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "msi_objects.h"

using namespace cvplat::msi_detail;

namespace {

struct Log {
  std::mutex lock;
  int fd = -1;
  DWORD mode = 0;
};

Log& TheLog() {
  static Log* log = new Log;
  return *log;
}

std::string FieldText(const Record& record, std::size_t index) {
  return index < record.fields.size() && record.fields[index] ? *record.fields[index]
                                                              : std::string();
}

// Fills [n] with field n (empty when null or beyond the record); other brackets stay as written.
// A record without a template lists its fields as "1: value 2: value".
std::string Format(const Record& record) {
  std::string text;
  if (!record.fields[0]) {
    for (std::size_t i = 1; i < record.fields.size(); ++i) {
      if (!record.fields[i]) continue;
      if (!text.empty()) text.append(" ");
      text.append(std::to_string(i)).append(": ").append(*record.fields[i]);
    }
    return text;
  }
  const std::string& source = *record.fields[0];
  std::size_t at = 0;
  while (at < source.size()) {
    const std::size_t open = source.find('[', at);
    if (open == std::string::npos) break;
    std::size_t close = open + 1;
    while (close < source.size() && std::isdigit(static_cast<unsigned char>(source[close]))) {
      ++close;
    }
    if (close == open + 1 || close >= source.size() || source[close] != ']' ||
        close - open > 6) {
      text.append(source, at, open + 1 - at);
      at = open + 1;
      continue;
    }
    text.append(source, at, open - at);
    text.append(FieldText(record, std::stoul(source.substr(open + 1, close - open - 1))));
    at = close + 1;
  }
  text.append(source, at, std::string::npos);
  return text;
}

void WriteAll(int fd, const std::string& line) {
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t wrote = ::write(fd, line.data() + done, line.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;  // a log that cannot be written never stops the installation
    done += static_cast<std::size_t>(wrote);
  }
}

}  // namespace

UINT MsiEnableLogA(DWORD dwLogMode, LPCSTR szLogFile, DWORD dwLogAttributes) {
  Log& log = TheLog();
  std::lock_guard<std::mutex> guard(log.lock);
  if (log.fd >= 0) ::close(log.fd);
  log.fd = -1;
  log.mode = 0;
  if (szLogFile == nullptr || *szLogFile == '\0' || dwLogMode == 0) return ERROR_SUCCESS;
  int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY;
  if ((dwLogAttributes & INSTALLLOGATTRIBUTES_APPEND) == 0) flags |= O_TRUNC;
  const int fd = ::open(szLogFile, flags, 0644);
  if (fd < 0) return ERROR_INVALID_PARAMETER;
  log.fd = fd;
  log.mode = dwLogMode;
  return ERROR_SUCCESS;
}

int MsiProcessMessage(MSIHANDLE hInstall, INSTALLMESSAGE eMessageType, MSIHANDLE hRecord) {
  std::string line;
  {
    std::lock_guard<std::mutex> guard(StateLock());
    const std::shared_ptr<Record> record = Find<Record>(hRecord);
    if (!Find<Session>(hInstall) || !record) return -1;
    line = Format(*record);
  }
  line.push_back('\n');
  const DWORD kind = static_cast<DWORD>(eMessageType) >> 24;
  const DWORD modeBit = kind < 32 ? 1u << kind : 0;
  Log& log = TheLog();
  std::lock_guard<std::mutex> guard(log.lock);
  if (log.fd >= 0 && (log.mode & modeBit) != 0) WriteAll(log.fd, line);
  return 0;
}
