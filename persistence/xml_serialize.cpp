#include "persistence/xml_serialize.h"

#include <libxml/tree.h>

namespace corvane {

XMLSerialize::~XMLSerialize() {
  if (document_) xmlFreeDoc(document_);
}

HRESULT XMLSerialize::WriteXml(_xmlNode*, LONG*, WrittenObjects*) { return E_NOTIMPL; }

HRESULT XMLSerialize::ReadChild(_xmlNode*) { return S_OK; }

void XMLSerialize::CreateDocument() {
  if (!document_) document_ = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
}

}  // namespace corvane
