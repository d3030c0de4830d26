#include "tools/corvane/resolution_view.h"

#include <cstdint>
#include <limits>

namespace corvane_cli {
namespace {

using corvane::ResolvedSetting;

// What a driver loader uses of a setting: its name, kind, use, value and units; a structure's
// members below it.
Json LoaderSetting(const ResolvedSetting& setting) {
  using Kind = ResolvedSetting::Kind;
  Json described = Json::object();
  described["Name"] = setting.name;
  described["Kind"] = corvane::SettingKindText(setting.kind);
  described["UsedInSession"] = setting.usedInSession;
  std::visit(
      [&](const auto& value) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(value)>, std::monostate>) described["Value"] = value;
      },
      setting.value);
  if (setting.kind == Kind::Integer || setting.kind == Kind::Real) described["Units"] = setting.units;
  if (setting.kind == Kind::APIReference)
    described["PublishedAPI"] = setting.publishedApi ? Json(*setting.publishedApi) : Json(nullptr);
  if (setting.kind == Kind::Structure) {
    Json members = Json::array();
    for (const ResolvedSetting& member : setting.members) members.push_back(LoaderSetting(member));
    described["DataComponents"] = members;
  }
  return described;
}

// "Scan1..8 -> Channel101..108": the names a range stands for on either side. The store takes
// any Min, Max and MapTo, so what no driver could be given is shown as such, never as numbers a
// 32-bit index cannot hold.
std::string RangeMapping(const corvane::ResolvedVirtualName& name, const corvane::ResolvedVirtualRange& range) {
  const std::int64_t min = range.min, max = range.max, start = range.startingPhysicalIndex;
  std::string text = name.name;
  text.append(std::to_string(min)).append("..").append(std::to_string(max)).append(" -> ");
  if (min > max) return text.append("(inverted range)");
  if (!name.mapsToPhysicalName) return text.append(name.mapTo).append(" (no such physical name)");
  const std::int64_t end = start + (max - min);
  if (end > std::numeric_limits<std::int32_t>::max())
    return text.append(name.mapTo).append(std::to_string(start)).append("... (past the largest index)");
  return text.append(name.mapTo).append(std::to_string(start)).append("..").append(std::to_string(end));
}

Json VirtualNameMap(const std::vector<corvane::ResolvedVirtualName>& names) {
  Json map = Json::array();
  for (const corvane::ResolvedVirtualName& name : names) {
    Json entry = Json::object();
    entry["Name"] = name.name;
    entry["MapTo"] = name.mapTo;
    Json ranges = Json::array();
    for (const corvane::ResolvedVirtualRange& range : name.ranges) {
      Json r = Json::object();
      r["Name"] = range.name;
      r["Min"] = range.min;
      r["Max"] = range.max;
      r["StartingPhysicalIndex"] = range.startingPhysicalIndex;
      r["Maps"] = RangeMapping(name, range);
      ranges.push_back(r);
    }
    entry["VirtualRanges"] = ranges;
    map.push_back(entry);
  }
  return map;
}

}  // namespace

Json DescribeResolution(const corvane::Resolution& resolution) {
  Json answer = Json::object();
  answer["Name"] = resolution.name;
  answer["Resolved through"] = corvane::RouteText(resolution.route);
  answer["Session"] = resolution.session;
  answer["Kind"] = corvane::SessionKindText(resolution.kind);
  if (const auto& m = resolution.softwareModule) {
    answer["SoftwareModule"] = {{"Name", m->name},
                                {"ModulePath", m->modulePath},
                                {"ModulePath32", m->modulePath32},
                                {"ModulePath64", m->modulePath64},
                                {"ProgID", m->progId},
                                {"Prefix", m->prefix},
                                {"AssemblyQualifiedClassName", m->assemblyQualifiedClassName}};
  } else {
    answer["SoftwareModule"] = nullptr;
  }
  if (const auto& a = resolution.hardwareAsset) {
    answer["HardwareAsset"] = {{"Name", a->name}, {"IOResourceDescriptor", a->ioResourceDescriptor}};
  } else {
    answer["HardwareAsset"] = nullptr;
  }
  Json settings = Json::array();
  for (const ResolvedSetting& setting : resolution.settings) settings.push_back(LoaderSetting(setting));
  answer["Settings"] = settings;
  answer["VirtualNames"] = VirtualNameMap(resolution.virtualNames);
  if (const auto& d = resolution.driverOptions)
    answer["DriverOptions"] = {{"DriverSetup", d->driverSetup},       {"Cache", d->cache},
                               {"InterchangeCheck", d->interchangeCheck}, {"QueryInstrStatus", d->queryInstrStatus},
                               {"RangeCheck", d->rangeCheck},         {"RecordCoercions", d->recordCoercions},
                               {"Simulate", d->simulate}};
  return answer;
}

}  // namespace corvane_cli
