// The OEM configuration: company names, folder names, version, portal, one mode
// per optional feature and one record per program module, read from the
// encrypted OEM.xml beside the programs, with visible placeholders as defaults.
// Mode 0 means enabled; any other value means disabled.
#pragma once

#include "support/xml/CRVXml.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

constexpr std::int32_t RV_OEM_MODE_ENABLED = 0;

// Text capacities in characters (the longest text is one less).
constexpr std::size_t RV_OEM_SHORT_TEXT = 128;
constexpr std::size_t RV_OEM_LONG_TEXT = 256;

struct OEM_MODULE_SETTINGS {
  std::int32_t iMode = 0;
  std::string strName;             // 128
  std::string strNameShort;        // 128
  std::string strExecutable;       // 128
  std::string strProductHomepage;  // 256
  std::string strAutoupdateLink;   // 256
  // channel_editor: the channel-list import address; streaming_server: the
  // configuration link; empty for the other modules.
  std::string strExtraLink;        // 256
};

// Zero when default-constructed; CSettingsOem::SetDefaults gives the defaults.
struct OEM_SETTINGS {
  std::int32_t iCategory = 0;
  std::string strCompanyLong;        // 128
  std::string strCompanyShort;       // 128
  std::string strSetupGuid;          // 128
  std::int32_t iCompanyId = 0;
  std::int32_t iCompanySubId = 0;
  std::string strHomepage;           // 256
  std::string strSettingsSubfolder;  // 256
  std::string strProgramSubfolder;   // 256
  std::uint16_t wVersionMajor = 0;
  std::uint16_t wVersionMinor = 0;
  std::uint16_t wBuildMajor = 0;
  std::uint16_t wBuildMinor = 0;
  std::string strLoginServerName;    // 256
  std::string strLoginServerUrl;     // 256
  bool bEnumAllDevices = false;

  OEM_MODULE_SETTINGS tvApp;         // the TV application itself
  std::int32_t iLumoMode = 0;

  std::int32_t iPipMode = 0;
  std::int32_t iEpgSearchMode = 0;
  std::int32_t iDesktopTvMode = 0;
  std::int32_t iOtherRecordingFormatsMode = 0;
  std::int32_t iSkinsMode = 0;
  std::int32_t iThirdPartyCodecsMode = 0;
  std::int32_t iMultiHardwareMode = 0;
  std::int32_t iInternetRadioMode = 0;
  std::int32_t iFileBrowserMode = 0;
  std::int32_t iZdfMediathekMode = 0;
  std::int32_t iUpdate2BetaMode = 0;
  std::int32_t iFavoritesListsMode = 0;
  std::int32_t iBookmarksMode = 0;
  std::int32_t iRecordingMetaXmlMode = 0;
  std::int32_t iRdsMode = 0;

  OEM_MODULE_SETTINGS deskband;
  OEM_MODULE_SETTINGS channelEditor;
  OEM_MODULE_SETTINGS cut;
  OEM_MODULE_SETTINGS streamingServer;
  OEM_MODULE_SETTINGS remoteControlEditor;
  OEM_MODULE_SETTINGS mceFilter;
  OEM_MODULE_SETTINGS hdtvCodec;
  OEM_MODULE_SETTINGS h264Decoder;
  OEM_MODULE_SETTINGS ac3Decoder;
  OEM_MODULE_SETTINGS aacDecoder;
  OEM_MODULE_SETTINGS mpegEncoder;
};

class CSettingsOem : public CRVXml {
public:
  // path: the OEM.xml to read; null = the one beside the executable, else the
  // one in the executable's parent folder.
  explicit CSettingsOem(const char* path = nullptr);
  ~CSettingsOem() override;
  CSettingsOem(const CSettingsOem&) = delete;
  CSettingsOem& operator=(const CSettingsOem&) = delete;

  // Fills the defaults record and copies it into the live record; 1 on success.
  virtual int SetDefaults();
  // 1 when the document was read, else 0 (the live record is then unchanged).
  int LoadSettings();
  // The reading rules of LoadSettings applied to a document already open (a
  // plain OEM.xml being prepared, for instance); 1 when it has an "oem" root.
  int LoadFromDocument(const RVXmlDocument& doc);

  const OEM_SETTINGS& GetSettings() const { return m_settings; }
  const std::string& GetPath() const { return m_strPath; }
  bool IsLoaded() const { return m_bLoaded; }

  // The first existing of OEM.xml and ../OEM.xml in the folder; the first
  // candidate when neither exists.
  static std::string FindDocument(const std::string& executableFolder);

  // Every field as a name (its place in OEM.xml, "main/company_long@name") and
  // its value as text, in document order.
  static void ForEachValue(const OEM_SETTINGS& settings,
                           const std::function<void(const std::string& name,
                                                    const std::string& value)>& visit);

private:
  std::string m_strPath;
  OEM_SETTINGS m_settings;
  OEM_SETTINGS m_defaults;
  bool m_bLoaded = false;
};

// The defaults: placeholder texts, all features and modules disabled (mode 1),
// the TV application enabled (mode 0), category -1.
OEM_SETTINGS RV_OemDefaultSettings();

// The process-wide instance, built on first use from the OEM.xml beside the
// executable. It answers the folder functions' questions for the OEM names.
CSettingsOem& RV_GetSettingsOem();
const OEM_SETTINGS& RV_GetOemSettings();
