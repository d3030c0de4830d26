// Writing the store file: the store's part of it (the root element) and Serialize with its
// crash-safe save.
#include <platform/text.h>
#include <platform/xml.h>
#include <platform/xml_limits.h>
#include <platform/file_io.h>

#include <libxml/tree.h>

#include <climits>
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

}  // namespace

HRESULT ZelConfigStore::WriteXml(_xmlNode* parent, WriteContext& context) {
  _xmlNode* root = context.document->AppendElement(parent, "ZelConfigStore");
  cvplat::xml::Document::DeclareNamespace(root, "dt", "urn:schemas-microsoft-com:datatypes");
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
    cvplat::xml::Document document;
    context.document = &document;
    HRESULT result = S_OK;
    try {
      result = WriteXml(nullptr, context);
    } catch (const UnwritableValue& refused) {
      result = Report(E_ZELCONFIG_SERIALIZE_FAILED, u"Serialize", cvplat::ToUtf16(refused.what()));
    }
    if (SUCCEEDED(result)) result = SaveFile(document, file);
    if (SUCCEEDED(result)) IndexSavedStore(this, file);
    return FAILED(result) ? ReportWrappedError(u"Serialize", E_ZELCONFIG_SERIALIZE_FAILED) : result;
  });
  // Ids live for one write, however it ended.
  for (XMLSerialize* written : context.written) written->assignedId = 0;
  if (hr == E_OUTOFMEMORY) return Report(E_ZELCONFIG_SERIALIZE_FAILED, u"Serialize", kMemoryRanOut);
  return hr;
}

// The file is touched only by the final rename: a refused, failed or interrupted save leaves the
// previous file byte for byte.
HRESULT ZelConfigStore::SaveFile(const cvplat::xml::Document& document, const std::string& file) {
  if (!EnsureFolders(file)) return Report(E_ZELCONFIG_SERIALIZE_FAILED, u"Serialize", kFolderFailure);
  std::string reason;
  if (schema_ && !schema_->Validate(document, &reason))
    return Report(E_ZELCONFIG_SERIALIZE_FAILED, u"Serialize", cvplat::ToUtf16(reason));
  const std::string text = cvplat::xml::Format(document);
  if (text.size() > cvplat::xml::kMaxDocumentBytes)
    return Report(E_ZELCONFIG_SERIALIZE_FAILED, u"Serialize",
                  u"The store file would hold " + cvplat::ToUtf16(std::to_string(text.size())) +
                      u" bytes; a store file holds at most " +
                      cvplat::ToUtf16(std::to_string(cvplat::xml::kMaxDocumentBytes)) + u".");
  if (!cvplat::xml::SaveAtomically(file, text, &reason))
    return Report(E_ZELCONFIG_SERIALIZE_FAILED, u"Serialize", cvplat::ToUtf16(reason));
  return S_OK;
}

}  // namespace corvane
