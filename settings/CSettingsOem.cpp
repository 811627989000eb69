/*
 * Holds the OEM configuration: it builds the placeholder defaults, finds and reads OEM.xml into an
 * OEM_SETTINGS record, and lists the record's values by name. The VisitFields template names each
 * value with its element path, attribute and capacity. ElementPlan turns those paths, once, into a
 * tree so that a load matches the document in one pass. LoadFromDocument and ForEachValue both
 * walk that same list. The process-wide instance from RV_GetSettingsOem also answers the
 * folder-name provider registered at start-up.
 */
#include "settings/CSettingsOem.h"

#include "platform/files/Files.h"
#include "platform/folders/Folders.h"
#include "settings/OemFolderNames.h"
#include "support/trace/RVTrace.h"

#include <algorithm>
#include <type_traits>
#include <vector>

namespace {

// Ties an element name of the document to the mode field of one optional feature;
// RV_OemDefaultSettings sets each of these to 1.
struct FeatureInfo {
  const char* element;
  std::int32_t OEM_SETTINGS::*mode;
};

constexpr FeatureInfo kFeatures[] = {
    {"pip", &OEM_SETTINGS::iPipMode},
    {"epg_search", &OEM_SETTINGS::iEpgSearchMode},
    {"desktop_tv", &OEM_SETTINGS::iDesktopTvMode},
    {"other_recording_formats", &OEM_SETTINGS::iOtherRecordingFormatsMode},
    {"skins", &OEM_SETTINGS::iSkinsMode},
    {"third_party_codecs", &OEM_SETTINGS::iThirdPartyCodecsMode},
    {"multi_hardware", &OEM_SETTINGS::iMultiHardwareMode},
    {"internet_radio", &OEM_SETTINGS::iInternetRadioMode},
    {"file_browser", &OEM_SETTINGS::iFileBrowserMode},
    {"zdf_mediathek", &OEM_SETTINGS::iZdfMediathekMode},
    {"update2beta", &OEM_SETTINGS::iUpdate2BetaMode},
    {"favorites_lists", &OEM_SETTINGS::iFavoritesListsMode},
    {"bookmarks", &OEM_SETTINGS::iBookmarksMode},
    {"recording_meta_xml", &OEM_SETTINGS::iRecordingMetaXmlMode},
    {"rds", &OEM_SETTINGS::iRdsMode},
};

// One program module: its element, its record inside OEM_SETTINGS, its default mode and its
// default texts.
struct ModuleInfo {
  const char* element;
  OEM_MODULE_SETTINGS OEM_SETTINGS::*module;
  // 0 for the TV application and 1 for every other module in kModules.
  std::int32_t defaultMode;
  // Placeholders: name, short name, executable; the key word forms the links.
  const char* name;
  const char* nameShort;
  const char* executable;
  // RV_OemDefaultSettings splices the keyword between a fixed prefix and suffix to build the
  // default homepage and update links.
  const char* keyword;
  const char* extraElement;  // the module's additional link, or null
  const char* extraDefault;
};

// The TV application first, then the modules in the record's order.
constexpr ModuleInfo kModules[] = {
    {"tv_app", &OEM_SETTINGS::tvApp, 0, "#DVR name#", "#DVR short name#", "#dvr.exe#", "dvr",
     nullptr, nullptr},
    {"deskband", &OEM_SETTINGS::deskband, 1, "#Deskband name#", "#Deskband short name#",
     "#deskband.dll#", "deskband", nullptr, nullptr},
    {"channel_editor", &OEM_SETTINGS::channelEditor, 1, "#Channel editor name#",
     "#Channel editor short name#", "#channel_editor.exe#", "channel_editor", "channellist_import",
     "#ftp://channel_editor_channellist_svr.xml#"},
    {"cut", &OEM_SETTINGS::cut, 1, "#Cut name#", "#Cut short name#", "#cut.exe#", "cut", nullptr,
     nullptr},
    {"streaming_server", &OEM_SETTINGS::streamingServer, 1, "#Streaming server name#",
     "#Streaming server short name#", "#streaming_server.exe#", "streaming_server", "config_link",
     "#http://streaming_server_config_link.html#"},
    {"remote_control_editor", &OEM_SETTINGS::remoteControlEditor, 1, "#Remote Control Editor name#",
     "#Remote Control Editor short name#", "#remote_control_editor.exe#", "remote_control_editor",
     nullptr, nullptr},
    {"mce_filter", &OEM_SETTINGS::mceFilter, 1, "#MCE Filter name#", "#MCE Filter short name#",
     "#MCE Filter executable#", "mce_filter", nullptr, nullptr},
    {"hdtv_codec", &OEM_SETTINGS::hdtvCodec, 1, "#HDTV Codec pack name#",
     "#HDTV Codec pack short name#", "#HDTV Codec pack executable#", "hdtv_codec_pack", nullptr,
     nullptr},
    {"h264_decoder", &OEM_SETTINGS::h264Decoder, 1, "#H264 Decoder name#",
     "#H264 Decoder short name#", "#H264 Decoder executable#", "h264_decoder", nullptr, nullptr},
    {"ac3_decoder", &OEM_SETTINGS::ac3Decoder, 1, "#AC3 Decoder name#", "#AC3 Decoder short name#",
     "#AC3 Decoder executable#", "ac3_decoder", nullptr, nullptr},
    {"aac_decoder", &OEM_SETTINGS::aacDecoder, 1, "#AAC Decoder name#", "#AAC Decoder short name#",
     "#AAC Decoder executable#", "aac_decoder", nullptr, nullptr},
    {"mpeg_encoder", &OEM_SETTINGS::mpegEncoder, 1, "#MPEG Encoder name#",
     "#MPEG Encoder short name#", "#MPEG Encoder executable#", "mpeg_encoder", nullptr, nullptr},
};

// Capacities handed to the XML text reader; VisitFields passes 0 for numeric values.
constexpr std::size_t kShort = RV_OEM_SHORT_TEXT;
constexpr std::size_t kLong = RV_OEM_LONG_TEXT;

// The element paths of one module's values.
struct ModulePaths {
  // extra lies inside the module's "module" element, and extraBeside lies directly in the module's
  // element next to "module". Both are empty when the module has no extra link.
  std::string mode, name, nameShort, executable, homepage, updateLink, extra, extraBeside;
};

// Built on the first call, in kModules order, so index i matches kModules[i]. For example, "cut"
// gives "cut/module/module_mode". The strings live until exit, which lets VisitFields hand out
// their c_str() pointers.
const ModulePaths& ModulePathsOf(std::size_t i) {
  static const std::vector<ModulePaths> paths = [] {
    std::vector<ModulePaths> all;
    for (const ModuleInfo& info : kModules) {
      const std::string base = std::string(info.element) + "/module/";
      ModulePaths p{base + "module_mode", base + "name", base + "name_short", base + "executable",
                    base + "product_homepage", base + "autoupdate_link", {}, {}};
      if (info.extraElement != nullptr) {
        p.extra = base + info.extraElement;
        p.extraBeside = std::string(info.element) + "/" + info.extraElement;
      }
      all.push_back(std::move(p));
    }
    return all;
  }();
  return paths[i];
}

// Calls visit(element, attribute, field, capacity[, alternative element]) for
// every value of the document layout, in document order; element paths are
// relative to the value root. Reading and printing both walk this one list.
template <class Settings, class Visit>
void VisitFields(Settings& s, Visit&& visit) {
  // The order of these calls fixes the order of Plan().primary, and LoadFromDocument counts visits
  // to index it. Reordering, adding or skipping a visit for only some records would pair fields
  // with the wrong elements.
  visit("main/setup_package", "category", s.iCategory, 0);
  visit("main/company_long", "name", s.strCompanyLong, kShort);
  visit("main/company_short", "name", s.strCompanyShort, kShort);
  visit("main/setup_guid", "name", s.strSetupGuid, kShort);
  visit("main/company_id", "id", s.iCompanyId, 0);
  visit("main/company_id", "sub_id", s.iCompanySubId, 0);
  visit("main/homepage", "url", s.strHomepage, kLong);
  visit("main/settings_subfolder", "name", s.strSettingsSubfolder, kLong);
  visit("main/program_subfolder", "name", s.strProgramSubfolder, kLong);
  visit("main/version", "major", s.wVersionMajor, 0);
  visit("main/version", "minor", s.wVersionMinor, 0);
  visit("main/version", "build_major", s.wBuildMajor, 0);
  visit("main/version", "build_minor", s.wBuildMinor, 0);
  visit("main/login_server", "name", s.strLoginServerName, kLong);
  visit("main/login_server", "url", s.strLoginServerUrl, kLong);
  visit("debug", "enum_all_devices", s.bEnumAllDevices, 0);

  const auto visitModule = [&](std::size_t i) {
    const ModulePaths& p = ModulePathsOf(i);
    auto& m = s.*(kModules[i].module);
    visit(p.mode.c_str(), "mode", m.iMode, 0);
    visit(p.name.c_str(), "name", m.strName, kShort);
    visit(p.nameShort.c_str(), "name", m.strNameShort, kShort);
    visit(p.executable.c_str(), "name", m.strExecutable, kShort);
    visit(p.homepage.c_str(), "url", m.strProductHomepage, kLong);
    visit(p.updateLink.c_str(), "url", m.strAutoupdateLink, kLong);
    if (!p.extra.empty()) {
      // The extra link may stand in "module" or beside it; "module" wins.
      visit(p.extra.c_str(), "url", m.strExtraLink, kLong, p.extraBeside.c_str());
    }
  };
  // The TV application comes before the login-server mode and the features, and the other modules
  // come after them.
  visitModule(0);
  visit("lumo", "mode", s.iLumoMode, 0);
  for (const FeatureInfo& f : kFeatures) visit(f.element, "mode", s.*(f.mode), 0);
  for (std::size_t i = 1; i < std::size(kModules); ++i) visitModule(i);
}

// Reads one value of an element; absent values (and numbers that read as -1)
// leave the field as it is.
void ReadValue(const RVXmlNode& element, const char* attribute, auto& field, std::size_t capacity) {
  // A null element leaves the field as it is, which is how absent elements keep earlier values.
  if (!element) return;
  using Field = std::remove_reference_t<decltype(field)>;
  if constexpr (std::is_same_v<Field, std::string>) {
    std::string text;
    // The text is only taken when GetPropString reports success; otherwise the field keeps its
    // value.
    if (CRVXml::GetPropString(element, attribute, text, capacity, nullptr)) field = std::move(text);
  } else {
    const std::int32_t value = CRVXml::GetPropInt(element, attribute);
    // -1 counts as absent, so no numeric field can be set to -1 through the document.
    if (value == -1) return;
    if constexpr (std::is_same_v<Field, bool>) {
      // Any non-zero number gives true.
      field = value != 0;
    } else {
      // Narrower fields such as the 16-bit version numbers take the value through static_cast.
      field = static_cast<Field>(value);
    }
  }
}

// The element paths of VisitFields as a tree of names, built once, so a load
// walks the document once instead of searching it for every value.
struct ElementPlan {
  struct Node {
    std::string name;
    std::vector<int> children;  // sorted by name
  };
  // Node 0 has no name. primary and alternative get one entry per visit, in VisitFields order.
  std::vector<Node> nodes{Node{}};  // nodes[0] stands for the base element
  std::vector<int> primary;         // per visited value: its element's node
  std::vector<int> alternative;     // per visited value: the other place, or -1

  // Walks the path one "/" step at a time, reusing a child of that name or appending a new node,
  // and returns the last step's node. For example, "main/version" inserted four times yields the
  // same node each time. The search is linear here because the children are only sorted after all
  // inserts.
  int Insert(std::string_view path) {
    int current = 0;
    while (!path.empty()) {
      const std::size_t slash = path.find('/');
      const std::string_view step = path.substr(0, slash);
      path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
      int next = -1;
      for (const int child : nodes[current].children) {
        if (nodes[child].name == step) next = child;
      }
      if (next < 0) {
        next = static_cast<int>(nodes.size());
        nodes.push_back(Node{std::string(step), {}});
        nodes[current].children.push_back(next);
      }
      current = next;
    }
    return current;
  }

  // Binary search by name, which is only valid once Plan has sorted every child list.
  int FindChild(int node, std::string_view name) const {
    const std::vector<int>& children = nodes[node].children;
    const auto it = std::lower_bound(children.begin(), children.end(), name,
                                     [&](int child, std::string_view n) { return nodes[child].name < n; });
    return it != children.end() && nodes[*it].name == name ? *it : -1;
  }

  // For every node of the plan, the first element at its path in document
  // order (what a selection of that path would return).
  void Match(pugi::xml_node element, int node, std::vector<pugi::xml_node>& found) const {
    // Only the first element per node is kept. A later element of the same name is still
    // descended, so its children can fill nodes the first one lacked.
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      const int match = FindChild(node, child.name());
      if (match < 0) continue;
      if (!found[match]) found[match] = child;
      if (!nodes[match].children.empty()) Match(child, match, found);
    }
  }
};

const ElementPlan& Plan() {
  // Built once by running VisitFields over a throwaway record. Each visit records the node of its
  // path and of its alternative path, and afterwards every child list is sorted for FindChild.
  static const ElementPlan plan = [] {
    ElementPlan p;
    OEM_SETTINGS probe;
    // The alternative parameter defaults to null so the four-argument visits fit the same lambda.
    VisitFields(probe, [&](const char* path, const char*, auto&, std::size_t, const char* alternative = nullptr) {
      p.primary.push_back(p.Insert(path));
      p.alternative.push_back(alternative != nullptr ? p.Insert(alternative) : -1);
    });
    for (ElementPlan::Node& n : p.nodes) {
      std::sort(n.children.begin(), n.children.end(),
                [&](int a, int b) { return p.nodes[a].name < p.nodes[b].name; });
    }
    return p;
  }();
  return plan;
}

// Supplies the short company name, settings subfolder and TV application executable. The first
// call creates the process-wide instance and with it loads OEM.xml.
OemFolderNames ProvideFolderNames() {
  const OEM_SETTINGS& s = RV_GetOemSettings();
  return {s.strCompanyShort, s.strSettingsSubfolder, s.tvApp.strExecutable};
}

// Registered when the program starts, so the folder functions ask the OEM
// settings even before anything else touches them.
[[maybe_unused]] const bool g_providerRegistered = (SetOemFolderNamesProvider(&ProvideFolderNames), true);

} // namespace

// Referenced by the linker option of rv_settings so this file, and with it the
// registration above, is part of every program that uses the folder functions.
extern "C" {
int RV_SettingsOemLinked = 1;
}

// Fields not set here keep OEM_SETTINGS' zero values, for example the setup GUID, the minor
// version and the build numbers.
OEM_SETTINGS RV_OemDefaultSettings() {
  OEM_SETTINGS s;
  s.iCategory = -1;
  s.strCompanyLong = "#Company name#";
  s.strCompanyShort = "#Short company name#";
  s.iCompanyId = 1;
  s.iCompanySubId = 1;
  s.strHomepage = "#http://homepage.html#";
  s.strSettingsSubfolder = "#settings_subfolder#";
  s.strProgramSubfolder = "#program_subfolder#";
  s.wVersionMajor = 1;
  s.strLoginServerName = "lumo";
  s.strLoginServerUrl = "https://www.lumo-tv.example/";
  s.iLumoMode = 1;
  // Every feature starts at mode 1, which the header's rule reads as disabled.
  for (const FeatureInfo& f : kFeatures) s.*(f.mode) = 1;
  for (const ModuleInfo& info : kModules) {
    OEM_MODULE_SETTINGS& m = s.*(info.module);
    m.iMode = info.defaultMode;
    m.strName = info.name;
    m.strNameShort = info.nameShort;
    m.strExecutable = info.executable;
    m.strProductHomepage = std::string("#http://") + info.keyword + "_product_homepage.html#";
    m.strAutoupdateLink = std::string("#ftp://") + info.keyword + "_update.xml#";
    if (info.extraDefault != nullptr) m.strExtraLink = info.extraDefault;
  }
  return s;
}

// Starts tracing first, then sets the defaults, then picks the document: the given path, or
// FindDocument on the executable's folder. A load is only tried when that file exists, so a
// missing OEM.xml leaves the defaults live and IsLoaded false.
CSettingsOem::CSettingsOem(const char* path) {
  CRVTraceInit traceInit(1);
  traceInit.m_bInitialised = TraceInitEx(1, RVDEBUG_OUT_DEBUGGER, nullptr, 1, 3, RVDEBUG_CTX_ALL, 0, 0) == 1;
  CRVTraceFunction trace(6, RVDEBUG_CTX_OEM, "CSettingsOem::CSettingsOem");

  const int defaultsSet = SetDefaults();
  TracePrint(defaultsSet == 1 ? 5 : 2, RVDEBUG_CTX_OEM, "Init default settings - fRet = %d\n",
             defaultsSet);

  m_strPath = path != nullptr ? std::string(path) : FindDocument(platform::folders::ExecutableFolder());
  if (platform::files::Exists(m_strPath)) {
    const int loaded = LoadSettings();
    TracePrint(loaded == 1 ? 5 : 2, RVDEBUG_CTX_OEM, "Load settings - fRet = %d\n", loaded);
  }
}

CSettingsOem::~CSettingsOem() = default;

// Always returns 1. It resets the live record to the defaults and drops anything loaded earlier.
int CSettingsOem::SetDefaults() {
  m_defaults = RV_OemDefaultSettings();
  m_settings = m_defaults;
  return 1;
}

// For /opt/app/bin this tries /opt/app/bin/OEM.xml and then /opt/app/bin/../OEM.xml; a directory
// of that name does not count.
std::string CSettingsOem::FindDocument(const std::string& executableFolder) {
  const std::string candidates[] = {executableFolder + "/OEM.xml", executableFolder + "/../OEM.xml"};
  for (const std::string& candidate : candidates) {
    if (platform::files::IsRegularFile(candidate)) return candidate;
  }
  // Returning the first candidate even when it is absent gives GetPath a value, and the
  // constructor's Exists check then skips loading.
  return candidates[0];
}

int CSettingsOem::LoadSettings() {
  CRVTraceFunction trace(6, RVDEBUG_CTX_OEM, "CSettingsOem::LoadSettings");
  // Cleared first so every failing return leaves it false, while m_settings keeps its previous
  // values.
  m_bLoaded = false;
  if (!platform::files::Exists(m_strPath)) {
    TracePrint(2, RVDEBUG_CTX_OEM, "Check file exists %s - FAILED\n", m_strPath.c_str());
    return 0;
  }
  const RVXmlDocument doc = OpenXmlFile(m_strPath.c_str(), "oem", true, nullptr);
  if (!doc) {
    TracePrint(2, RVDEBUG_CTX_OEM, "Open document %s - FAILED\n", m_strPath.c_str());
    return 0;
  }
  return LoadFromDocument(doc);
}

int CSettingsOem::LoadFromDocument(const RVXmlDocument& doc) {
  m_bLoaded = false;
  const RVXmlNode root = SelectSingleNode(doc, "oem");
  if (!root) {
    TracePrint(2, RVDEBUG_CTX_OEM, "Get root node - FAILED\n");
    return 0;
  }

  try {
    // Values are read only when "features" exists; each may stand directly
    // below the document element or below "features", and "features" wins.
    if (const RVXmlNode features = GetChildNode(root, "features")) {
      const ElementPlan& plan = Plan();
      // Two result arrays indexed by plan node: one for matches below the document element and one
      // for matches below "features".
      std::vector<pugi::xml_node> direct(plan.nodes.size());
      std::vector<pugi::xml_node> inFeatures(plan.nodes.size());
      plan.Match(root.Get(), 0, direct);
      plan.Match(features.Get(), 0, inFeatures);

      // The values are read into a copy, so a bad_alloc partway through leaves m_settings
      // untouched.
      OEM_SETTINGS read = m_settings;
      std::size_t index = 0;
      VisitFields(read, [&](const char*, const char* attribute, auto& field, std::size_t capacity,
                            const char* = nullptr) {
        // The running index pairs this visit with the plan entry recorded in the same VisitFields
        // order.
        const int primary = plan.primary[index];
        const int alternative = plan.alternative[index];
        ++index;
        // Reads run in this order: direct alternative, direct primary, features alternative,
        // features primary. Each later read overwrites the earlier one, so "features" wins over
        // direct elements and "module" wins over the element beside it.
        for (const std::vector<pugi::xml_node>* found : {&direct, &inFeatures}) {
          if (alternative >= 0) ReadValue(root.Wrap((*found)[alternative]), attribute, field, capacity);
          ReadValue(root.Wrap((*found)[primary]), attribute, field, capacity);
        }
      });
      read.iLumoMode = 1;  // the lumo service is always offered
      m_settings = std::move(read);
    }
  } catch (const std::bad_alloc&) {
    TracePrint(2, RVDEBUG_CTX_OEM, "Read settings %s - FAILED\n", m_strPath.c_str());
    return 0;
  }
  // This also runs when "features" is missing. In that case only this field changes from the
  // record before the load, and the load still returns 1.
  m_settings.iFileBrowserMode = 2;  // the file browser is never offered
  m_bLoaded = true;
  return 1;
}

void CSettingsOem::ForEachValue(
    const OEM_SETTINGS& settings,
    const std::function<void(const std::string& name, const std::string& value)>& visit) {
  // Names each value as path@attribute. Texts go out unchanged, bools as "1" or "0", and numbers
  // through to_string. The alternative path is ignored, so an extra link is named by its place
  // inside "module".
  VisitFields(settings, [&](const char* path, const char* attribute, const auto& field, std::size_t,
                            const char* = nullptr) {
    using Field = std::remove_cv_t<std::remove_reference_t<decltype(field)>>;
    std::string value;
    if constexpr (std::is_same_v<Field, std::string>) {
      value = field;
    } else if constexpr (std::is_same_v<Field, bool>) {
      value = field ? "1" : "0";
    } else {
      value = std::to_string(field);
    }
    visit(std::string(path) + "@" + attribute, value);
  });
}

CSettingsOem& RV_GetSettingsOem() {
  // Constructed on first call with the default path, which runs the full default-and-load sequence
  // once, and lives until the program exits.
  static CSettingsOem instance;
  return instance;
}

// Returns a reference into the single instance's live record, which the instance's later
// SetDefaults or load calls change in place.
const OEM_SETTINGS& RV_GetOemSettings() { return RV_GetSettingsOem().GetSettings(); }
