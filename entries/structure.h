// ZelStructure: a named group of data components, held in its own nested collection.
//
// The structure holds its nested collection counted; the collection knows the structure only by
// a plain pointer that the structure clears when it goes, and every enclosing list names the
// structure through a weak handle on its anchor. A collection or member that outlives the
// structure therefore never reaches it, and nothing counted points back up the tree.
#pragma once

#include <memory>

#include "collections/held_reference.h"
#include "entries/data_component_impl.h"

namespace corvane {

class ZelDataComponentCollection;

class ZelStructure final : public DataComponentImpl<ZelStructure, IZelStructure> {
 public:
  static constexpr CLSID kClassId = CLSID_ZelStructure;
  static constexpr std::string_view kXmlElement = "ZelStructure";
  static constexpr IID kFacetId = kClassId;
  static constexpr std::u16string_view kTypeWord = u"Structure";

  ~ZelStructure() override;

  HRESULT get_DataComponents(IZelDataComponentCollection** pVal) override;

  // Creates the nested collection and enters this structure into its own enclosing list.
  HRESULT ConstructKind();
  static constexpr auto KindDispatch() {
    return std::array{CVPLAT_DISP_GET(IZelStructure, "DataComponents", 9, get_DataComponents)};
  }

  // The nested data components follow the head in the store file; when they are read, their
  // collection is the one the getter hands out.
  HRESULT WriteKindChildren(cvplat::xml::OpenElement& node, WriteContext& context);
  HRESULT ReadChild(_xmlNode* node, ReadContext& context, bool* claimed) override;

  // The nested collection, without the getter's effects.
  ZelDataComponentCollection* NestedCollection() const { return nested_.impl(); }

 private:
  HeldReference<IZelDataComponentCollection, ZelDataComponentCollection> nested_;
  std::shared_ptr<StructureAnchor> anchor_;
};

}  // namespace corvane
