// Reading the store file: the store's part of it (the root element), Deserialize and the schema.
#include <platform/text.h>
#include <platform/xml.h>

#include <libxml/tree.h>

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
#include "store/store_file_common.h"

namespace corvane {
namespace {

using store_file::Exists;
using store_file::kMemoryRanOut;

constexpr std::u16string_view kSchemaFile = u"ZelConfigurationStore_1-6.xsd";

}  // namespace

HRESULT ZelConfigStore::ReadChild(_xmlNode* node, ReadContext& context, bool* claimed) {
  const std::string_view name = NodeName(node);
  XMLSerialize* collection = nullptr;
  ForEachStoreCollection(kFileOrder, [&](const auto& row) {
    if (name == row.element) collection = Held(row).impl();
  });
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

// The document lives only while it is walked; what stays is the store's model and the schema.
HRESULT ZelConfigStore::LoadFile(const cvplat::Bstr& file, ReadContext& context) {
  HRESULT hr = LoadSchema();
  if (FAILED(hr)) return hr;
  const std::string narrow = cvplat::ToUtf8(file.view());
  if (!Exists(narrow))
    return Report(E_ZELCONFIG_DESERIALIZE_FAILED, u"Deserialize",
                  u"Can not open the deserialization file: " + std::u16string(file.view()));
  std::string reason;
  const cvplat::xml::Document document = cvplat::xml::Load(narrow, &reason);
  if (!document || !schema_->Validate(document, &reason))
    return Report(E_ZELCONFIG_DESERIALIZE_FAILED, u"Deserialize", cvplat::ToUtf16(reason));
  // The root element, and any comment or processing instruction around it.
  for (xmlNode* node = document.get()->children; node; node = node->next) {
    hr = LoadNode(*this, node, context, nullptr, nullptr);
    if (FAILED(hr)) return ReportWrappedError(u"Deserialize", E_ZELCONFIG_DESERIALIZE_FAILED);
  }
  return S_OK;
}

}  // namespace corvane
