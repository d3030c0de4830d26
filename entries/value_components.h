// The four plain value kinds of data component. Each is its identity, its Type word and the
// shape of its value; everything else is shared.
#pragma once

#include "entries/data_component_values.h"

namespace corvane {

class ZelBoolean final : public ValueComponent<ZelBoolean, IZelBoolean, VARIANT_BOOL> {
 public:
  static constexpr CLSID kClassId = CLSID_ZelBoolean;
  static constexpr std::string_view kXmlElement = "ZelBoolean";
  static constexpr IID kFacetId = kClassId;
  static constexpr std::u16string_view kTypeWord = u"Boolean";
};

class ZelInteger final : public MeasuredComponent<ZelInteger, IZelInteger, LONG> {
 public:
  static constexpr CLSID kClassId = CLSID_ZelInteger;
  static constexpr std::string_view kXmlElement = "ZelInteger";
  static constexpr IID kFacetId = kClassId;
  static constexpr std::u16string_view kTypeWord = u"Integer";
};

class ZelReal final : public MeasuredComponent<ZelReal, IZelReal, DOUBLE> {
 public:
  static constexpr CLSID kClassId = CLSID_ZelReal;
  static constexpr std::string_view kXmlElement = "ZelReal";
  static constexpr IID kFacetId = kClassId;
  static constexpr std::u16string_view kTypeWord = u"Real";
};

class ZelString final : public ValueComponent<ZelString, IZelString, BSTR> {
 public:
  static constexpr CLSID kClassId = CLSID_ZelString;
  static constexpr std::string_view kXmlElement = "ZelString";
  static constexpr IID kFacetId = kClassId;
  static constexpr std::u16string_view kTypeWord = u"String";
};

}  // namespace corvane
