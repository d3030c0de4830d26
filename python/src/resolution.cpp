// What store.resolve gives: the library's resolution as plain Python data, with no object of the
// store held.
#include "python/src/errors.h"
#include "python/src/store.h"

#include <corvane/resolve.h>

#include <cstdint>
#include <limits>

namespace corvane_python {
namespace {

using corvane::Resolution;
using corvane::ResolvedSetting;

// The strings always hold a value, while a py::object member is None where the answer has nothing.
// A default py::object is a null handle and not None, so Convert has to assign each of them before
// Python reads the attribute.
struct PyResolution {
  std::string name, via, session, kind;
  py::object hardware_asset, software_module, module_path, module_path32, module_path64, prog_id, prefix, resource;
  py::dict settings, virtual_names;
  py::object options;
};

// Recurses through structures, so a structure inside a structure becomes a dict inside a dict.
// When two members share a name, the later one replaces the earlier.
py::object SettingValue(const ResolvedSetting& setting) {
  if (setting.kind == ResolvedSetting::Kind::Structure) {
    py::dict members;
    for (const ResolvedSetting& member : setting.members) members[py::str(member.name)] = SettingValue(member);
    return py::object(std::move(members));
  }
  return std::visit(
      [](const auto& value) -> py::object {
        using T = std::decay_t<decltype(value)>;
        // An unset value is None; the other alternatives take pybind11's usual conversion for
        // their C++ type.
        if constexpr (std::is_same_v<T, std::monostate>) return py::none();
        else return py::cast(value);
      },
      setting.value);
}

// A range stands for Name<i> -> MapTo<start + i - min> for i from min to max. Only what a driver
// could be given is listed, as the tool's resolve view has it: no inverted range, none that maps
// to no physical name of the module, none past the largest 32-bit index.
void AddRange(py::dict& names, const corvane::ResolvedVirtualName& name, const corvane::ResolvedVirtualRange& range) {
  // Widened to 64 bits so that the sum below can pass the 32-bit limit and be compared with it
  // instead of wrapping.
  const std::int64_t min = range.min, max = range.max, start = range.startingPhysicalIndex;
  // The test is on the last physical index, so a range that goes over is dropped whole. With min
  // 0, max 1 and start 2147483647 the last index would be 2147483648, and neither name is listed.
  if (min > max || !name.mapsToPhysicalName || start + (max - min) > std::numeric_limits<std::int32_t>::max()) return;
  // With name "ch", mapTo "AI", min 2, max 4 and start 8 this lists ch2 -> AI8, ch3 -> AI9 and ch4
  // -> AI10. The 64-bit counter also lets the loop end when max is the largest 32-bit value.
  for (std::int64_t i = min; i <= max; ++i)
    names[py::str(name.name + std::to_string(i))] = py::str(name.mapTo + std::to_string(start + (i - min)));
}

py::object Optional(const std::optional<std::string>& text) { return text ? py::object(py::str(*text)) : py::none(); }

PyResolution Convert(const Resolution& answer) {
  PyResolution out;
  out.name = answer.name;
  out.via = corvane::RouteText(answer.route);
  out.session = answer.session;
  out.kind = corvane::SessionKindText(answer.kind);
  const auto& module = answer.softwareModule;
  // Takes a pointer to a ResolvedModule member, so the None for an answer without a software
  // module is decided in one place. With a module present, an empty text stays an empty str and
  // does not become None.
  const auto field = [&](std::string corvane::ResolvedModule::*member) {
    return module ? py::object(py::str((*module).*member)) : py::none();
  };
  out.software_module = field(&corvane::ResolvedModule::name);
  out.module_path = field(&corvane::ResolvedModule::modulePath);
  out.module_path32 = field(&corvane::ResolvedModule::modulePath32);
  out.module_path64 = field(&corvane::ResolvedModule::modulePath64);
  out.prog_id = field(&corvane::ResolvedModule::progId);
  out.prefix = field(&corvane::ResolvedModule::prefix);
  const auto& asset = answer.hardwareAsset;
  // Without an asset both fields are None; Optional does the same for a text that is not set.
  out.hardware_asset = Optional(asset ? std::optional(asset->name) : std::nullopt);
  out.resource = Optional(asset ? std::optional(asset->ioResourceDescriptor) : std::nullopt);
  for (const ResolvedSetting& setting : answer.settings) out.settings[py::str(setting.name)] = SettingValue(setting);
  for (const auto& name : answer.virtualNames) {
    // The bare name is listed beside its ranges. They share one dict, so a name produced by a
    // later range replaces an equal one set before it.
    out.virtual_names[py::str(name.name)] = py::str(name.mapTo);
    for (const auto& range : name.ranges) AddRange(out.virtual_names, name, range);
  }
  // Stays None when the answer has no driver options, so Python can tell that from options that
  // are all off.
  out.options = py::none();
  if (const auto& options = answer.driverOptions) {
    py::dict dict;
    dict["cache"] = options->cache;
    dict["interchange_check"] = options->interchangeCheck;
    dict["query_instr_status"] = options->queryInstrStatus;
    dict["range_check"] = options->rangeCheck;
    dict["record_coercions"] = options->recordCoercions;
    dict["simulate"] = options->simulate;
    dict["driver_setup"] = options->driverSetup;
    out.options = std::move(dict);
  }
  return out;
}

}  // namespace

// ResolveInStore needs the typed interface, which is queried from the wrapper's identity. The
// typed pointer is released on return, and the result is copied into Python values first.
py::object Resolve(const ComObject& store, const std::string& name) {
  ComPtr<IZelConfigStore> typed;
  Check(store.identity()->QueryInterface(IID_IZelConfigStore, typed.put_void()));
  Resolution answer;
  Check(corvane::ResolveInStore(typed.get(), name, &answer));
  // The temporary is moved into an object Python owns.
  return py::cast(Convert(answer));
}

void DefineResolution(py::module_& module) {
  py::class_<PyResolution>(module, "Resolution")
      .def_readonly("name", &PyResolution::name)
      .def_readonly("via", &PyResolution::via)
      .def_readonly("session", &PyResolution::session)
      .def_readonly("kind", &PyResolution::kind)
      .def_readonly("hardware_asset", &PyResolution::hardware_asset)
      .def_readonly("software_module", &PyResolution::software_module)
      .def_readonly("module_path", &PyResolution::module_path)
      .def_readonly("module_path32", &PyResolution::module_path32)
      .def_readonly("module_path64", &PyResolution::module_path64)
      .def_readonly("prog_id", &PyResolution::prog_id)
      .def_readonly("prefix", &PyResolution::prefix)
      .def_readonly("resource", &PyResolution::resource)
      .def_readonly("settings", &PyResolution::settings)
      .def_readonly("virtual_names", &PyResolution::virtual_names)
      .def_readonly("options", &PyResolution::options)
      .def("__repr__", [](const PyResolution& r) {
        return "<Resolution " + r.name + " via " + r.via + ": " + r.kind + " " + r.session + ">";
      });
}

}  // namespace corvane_python
