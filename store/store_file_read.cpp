// Reading the store file: the store's part of it (the root element), Deserialize and the schema.
#include <platform/text.h>
#include <platform/xml.h>
#include <platform/xml_writer.h>

#include <libxml/tree.h>

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "entries/driver_session_collection.h"
#include "entries/hardware_asset_collection.h"
#include "entries/logical_name_collection.h"
#include "entries/published_api_collection.h"
#include "entries/session_collection.h"
#include "entries/software_module_collection.h"
#include "reporting/error_reporting.h"
#include "store/config_store.h"
#include "store/store_file_common.h"

namespace corvane {
namespace {

using store_file::Exists;
using store_file::kMemoryRanOut;

constexpr std::u16string_view kSchemaFile = u"ZelConfigurationStore_1-6.xsd";

class DigestingSink final : public cvplat::xml::ByteSink {
 public:
  explicit DigestingSink(StreamDigest& digest) : digest_(digest) {}
  bool Write(std::string_view bytes) override {
    digest_.Add(bytes.data(), bytes.size());
    return true;
  }

 private:
  StreamDigest& digest_;
};

}  // namespace

HRESULT ZelConfigStore::DeserializeDigesting(BSTR file, StreamDigest* digest) {
  readDigest_ = digest;
  const HRESULT hr = Deserialize(file);
  readDigest_ = nullptr;
  return hr;
}

XMLSerialize* ZelConfigStore::CollectionOfElement(std::string_view element) {
  XMLSerialize* collection = nullptr;
  ForEachStoreCollection(kFileOrder, [&](const auto& row) {
    if (element == row.element) collection = Held(row).impl();
  });
  return collection;
}

HRESULT ZelConfigStore::ReadChild(_xmlNode* node, ReadContext& context, bool* claimed) {
  XMLSerialize* collection = CollectionOfElement(NodeName(node));
  *claimed = collection != nullptr;
  return collection ? LoadNode(*collection, node, context, nullptr, nullptr) : S_OK;
}

HRESULT ZelConfigStore::Deserialize(BSTR DataStoreFileSpec) {
  ReadContext context;
  bool emptied = false;
  const HRESULT hr = cvplat::Guarded([&] {
    if (deserialized_) return Report(E_ZELCONFIG_ALREADY_DESERIALIZED, u"Deserialize");
    if (SysStringLen(DataStoreFileSpec) == 0) return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"Deserialize");
    const cvplat::Bstr file = cvplat::Bstr::CopyOf(DataStoreFileSpec);
    EmptyStore();
    emptied = true;
    if (const HRESULT refused = CheckFileOperation(u"Deserialize", E_ZELCONFIG_DESERIALIZE_FAILED); FAILED(refused))
      return refused;
    const HRESULT result = LoadFile(file, context);
    if (FAILED(result)) {
      EmptyStore();
    } else {
      actualLocation_ = file;
      deserialized_ = true;
    }
    return result;
  });
  if (hr == E_OUTOFMEMORY && emptied) {
    // Memory ran out part way through the walk: what was read so far goes.
    EmptyStore();
    return Report(E_ZELCONFIG_DESERIALIZE_FAILED, u"Deserialize", kMemoryRanOut);
  }
  return hr;
}

HRESULT ZelConfigStore::LoadSchema() {
  if (schema_) return S_OK;
  if (!dataFolder_.value || dataFolder_.value->empty())
    return Report(E_ZELCONFIG_DESERIALIZE_FAILED, u"Deserialize",
                  u"Can not find the XML Schema file: " + std::u16string(kSchemaFile) + u".");
  const std::u16string path = *dataFolder_.value + u"/" + std::u16string(kSchemaFile);
  const std::string narrow = cvplat::ToUtf8(path);
  if (!Exists(narrow))
    return Report(E_ZELCONFIG_DESERIALIZE_FAILED, u"Deserialize", u"Can not find the XML Schema file: " + path);
  std::string reason;
  schema_ = cvplat::xml::Schema::Load(narrow, &reason);
  // The schema's own faults are told as the schema's, never as faults of the store file.
  if (!schema_)
    return Report(E_ZELCONFIG_DESERIALIZE_FAILED, u"Deserialize",
                  u"the schema " + std::u16string(kSchemaFile) + u" in the data folder cannot be read: " +
                      cvplat::ToUtf16(reason));
  return S_OK;
}

// The file is read as a stream and walked as the whole document would be, one small piece at a
// time: the root element and each collection element with their attributes only (their children
// come as the stream goes on), and every other child of the root and every member of a
// collection whole. A piece lives only while it is walked; what stays is the store's model and the
// schema.
HRESULT ZelConfigStore::LoadFile(const cvplat::Bstr& file, ReadContext& context) {
  HRESULT hr = LoadSchema();
  if (FAILED(hr)) return hr;
  const std::string narrow = cvplat::ToUtf8(file.view());
  if (!Exists(narrow))
    return Report(E_ZELCONFIG_DESERIALIZE_FAILED, u"Deserialize",
                  u"Can not open the deserialization file: " + std::u16string(file.view()));
  std::string reason;
  std::optional<DigestingSink> digesting;
  if (readDigest_) digesting.emplace(*readDigest_);
  const std::unique_ptr<cvplat::xml::StreamReader> reader = cvplat::xml::StreamReader::Open(
      narrow, schema_.get(), &reason,
      [this](int depth, std::string_view name) { return depth == 1 && CollectionOfElement(name) != nullptr; },
      digesting ? &*digesting : nullptr);
  if (!reader) return Report(E_ZELCONFIG_DESERIALIZE_FAILED, u"Deserialize", cvplat::ToUtf16(reason));
  const HRESULT walked = LoadStream(*reader, context);
  // A fault of the file anywhere in it outweighs a failure of the walk, as when the whole file was
  // checked before it was walked; so the rest is read before the walk's failure is told.
  if (!reader->ReadToEnd())
    return Report(E_ZELCONFIG_DESERIALIZE_FAILED, u"Deserialize", cvplat::ToUtf16(reader->Reason()));
  if (FAILED(walked)) return ReportWrappedError(u"Deserialize", E_ZELCONFIG_DESERIALIZE_FAILED);
  return S_OK;
}

// Stops at the first failure of the walk (its error record stands) or of the reader (S_OK: the
// reader's own reason is told).
HRESULT ZelConfigStore::LoadStream(cvplat::xml::StreamReader& reader, ReadContext& context) {
  XMLSerialize* collection = nullptr;  // the one whose members are read now
  cvplat::xml::StreamReader::Piece piece;
  while (reader.Next(&piece)) {
    if (piece.depth == 1 && piece.opened) collection = CollectionOfElement(NodeName(piece.node));
    XMLSerialize& owner = piece.depth > 1 && collection ? *collection : static_cast<XMLSerialize&>(*this);
    const HRESULT hr = LoadNode(owner, piece.node, context, nullptr, nullptr);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace corvane
