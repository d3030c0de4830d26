// Writing the store file: the store's part of it (the root element) and Serialize with its
// crash-safe save.
#include <platform/text.h>
#include <platform/xml.h>
#include <platform/xml_limits.h>
#include <platform/xml_writer.h>
#include <platform/file_io.h>

#include <climits>
#include <memory>
#include <new>
#include <string>

#include "entries/driver_session_collection.h"
#include "entries/hardware_asset_collection.h"
#include "entries/logical_name_collection.h"
#include "entries/published_api_collection.h"
#include "entries/session_collection.h"
#include "entries/software_module_collection.h"
#include "reporting/error_reporting.h"
#include "store/config_store.h"
#include "store/file_digest.h"
#include "store/saved_store_index.h"
#include "store/store_file_common.h"

namespace corvane {
namespace {

using store_file::Exists;
using store_file::IsFolder;
using store_file::kMemoryRanOut;

constexpr std::u16string_view kFolderFailure = u"Can not create file or directory.";

// Makes every folder on the way to the file. A name longer than the platform allows for a path
// is refused before anything is made.
bool EnsureFolders(const std::string& file) {
  if (file.size() >= PATH_MAX) return false;
  const auto last = file.rfind('/');
  if (last == std::string::npos) return true;
  std::string path = file[0] == '/' ? "/" : "";
  std::size_t start = 0;
  while (start < last) {
    const auto end = file.find('/', start);
    const std::string piece = file.substr(start, std::min(end, last) - start);
    start = std::min(end, last) + 1;
    if (piece.empty()) continue;
    path += piece;
    path += '/';
    if (Exists(path)) {
      if (!IsFolder(path)) return false;
    } else if (cvplat::io::MakeFolder(path.c_str(), 0777) != 0 && !IsFolder(path)) {
      return false;
    }
  }
  return path.empty() || Exists(path);
}

std::u16string_view Recorded(const LocationSetting& setting) {
  return setting.value ? std::u16string_view(*setting.value) : std::u16string_view();
}

std::string TooLarge(std::size_t bytes) {
  return "The store file would hold " + std::to_string(bytes) + " bytes; a store file holds at most " +
         std::to_string(cvplat::xml::kMaxDocumentBytes) + ".";
}

// The reason without the line it names: the temporary file it counts in is gone by the time the
// caller reads it, so the reason stays what a schema says of the content.
std::string WithoutLocation(const std::string& reason) {
  constexpr std::string_view kLine = "line ";
  const std::size_t end = reason.find(": ");
  if (reason.rfind(kLine, 0) != 0 || end == std::string::npos) return reason;
  const std::string_view location = std::string_view(reason).substr(kLine.size(), end - kLine.size());
  if (location.find_first_not_of("0123456789, column") != std::string_view::npos) return reason;
  return reason.substr(end + 2);
}


// Passes the bytes on, digesting them and handing them to the stream's check on the way.
class WatchedSink final : public cvplat::xml::ByteSink {
 public:
  WatchedSink(cvplat::xml::ByteSink& next, StreamDigest& digest, cvplat::xml::StreamCheck* check)
      : next_(next), digest_(digest), check_(check) {}
  bool Write(std::string_view bytes) override {
    digest_.Add(bytes.data(), bytes.size());
    if (check_) check_->Take(bytes);
    return next_.Write(bytes);
  }

 private:
  cvplat::xml::ByteSink& next_;
  StreamDigest& digest_;
  cvplat::xml::StreamCheck* check_;
};

}  // namespace

HRESULT ZelConfigStore::WriteXml(cvplat::xml::OpenElement& parent, WriteContext& context) {
  cvplat::xml::OpenElement root = parent.Child("ZelConfigStore");
  root.DeclareNamespace("dt", "urn:schemas-microsoft-com:datatypes");
  WriteValues(root, context, {u"Name", u"Description", u"Vendor"});
  WriteText(root, context, "Revision", revision_.view());
  WriteInteger(root, context, "SpecificationMajorVersion", kSpecificationMajorVersion);
  WriteInteger(root, context, "SpecificationMinorVersion", kSpecificationMinorVersion);
  // The locations as recorded when the write begins; nothing is worked out again.
  WriteText(root, context, "MasterLocation", Recorded(master_));
  WriteText(root, context, "ProcessDefaultLocation", processDefaultLocation_.view());
  WriteText(root, context, "ActualLocation", actualLocation_.view());
  ForEachStoreCollection(kFileOrder,
                         [&](const auto& row) { WriteChild(root, context, Held(row).impl()); });
  return S_OK;
}

HRESULT ZelConfigStore::Serialize(BSTR DataStoreFileSpec) {
  WriteContext context;
  const HRESULT hr = cvplat::Guarded([&] {
    if (const HRESULT refused = CheckFileOperation(u"Serialize", E_ZELCONFIG_SERIALIZE_FAILED); FAILED(refused))
      return refused;
    const std::string file = cvplat::ToUtf8(cvplat::Bstr::CopyOf(DataStoreFileSpec).view());
    SavedFile saved;
    const HRESULT result = SaveFile(file, context, &saved);
    if (SUCCEEDED(result)) IndexSavedStore(this, file, saved);
    return FAILED(result) ? ReportWrappedError(u"Serialize", E_ZELCONFIG_SERIALIZE_FAILED) : result;
  });
  // Ids live for one write, however it ended.
  for (XMLSerialize* written : context.written) written->assignedId = 0;
  if (hr == E_OUTOFMEMORY) return Report(E_ZELCONFIG_SERIALIZE_FAILED, u"Serialize", kMemoryRanOut);
  return hr;
}

// The document goes straight into the temporary file beside the file, which is touched only by
// the final rename: a refused, failed or interrupted save leaves the previous file byte for byte.
// On the way the bytes are digested for the resolve index and checked as the reader will read
// them, so that neither needs the file read back.
HRESULT ZelConfigStore::SaveFile(const std::string& file, WriteContext& context, SavedFile* savedFile) {
  if (!EnsureFolders(file)) return Report(E_ZELCONFIG_SERIALIZE_FAILED, u"Serialize", kFolderFailure);
  HRESULT written = S_OK;
  StreamDigest digest;
  std::unique_ptr<cvplat::xml::StreamCheck> streamCheck;
  if (schema_) streamCheck = std::make_unique<cvplat::xml::StreamCheck>(*schema_);
  cvplat::xml::SaveContents contents;
  contents.write = [&](cvplat::xml::ByteSink& out, std::string* reason) {
    WatchedSink watched(out, digest, streamCheck.get());
    cvplat::xml::CountingSink counted(watched, cvplat::xml::kMaxDocumentBytes);
    cvplat::xml::StreamWriter writer(counted);
    {
      cvplat::xml::OpenElement document = writer.Document();
      written = WriteXml(document, context);
    }
    if (FAILED(written) || !writer.Finish()) return false;
    if (counted.Over()) *reason = TooLarge(counted.Count());
    return !counted.Over();
  };
  // A save never makes a file the reader refuses. The check of the stream vouches for a file the
  // reader reads; when it cannot, the temporary file is judged whole, as a read would judge it,
  // schema and limits included, and that judgement (and its reason) stands.
  if (schema_) contents.check = [&](const std::string& temporary, std::string* reason) {
    if (streamCheck->Vouches()) return true;
    const bool valid = schema_->ValidateFile(temporary, reason);
    if (!valid) *reason = WithoutLocation(*reason);
    return valid;
  };
  contents.replaced = [&](int fd) {
    savedFile->digest = digest.Final();
    savedFile->known = cvplat::io::StatOpen(fd, &savedFile->status) == 0;
  };
  std::string reason;
  bool saved = false;
  try {
    saved = cvplat::xml::SaveAtomically(file, contents, &reason);
  } catch (const UnwritableValue& refused) {
    return Report(E_ZELCONFIG_SERIALIZE_FAILED, u"Serialize", cvplat::ToUtf16(refused.what()));
  }
  if (FAILED(written)) return written;
  if (!saved) return Report(E_ZELCONFIG_SERIALIZE_FAILED, u"Serialize", cvplat::ToUtf16(reason));
  return S_OK;
}

}  // namespace corvane
