// The TV application's settings as one plain fixed-size record: numbers and
// switches are 32-bit integers (the service block's switches single bytes),
// texts zero-terminated UTF-16 arrays, window positions four 32-bit integers.
// No pointers, so copying a whole record (or a section of it) is a memcpy.
#pragma once

#include "epgservice/RedIviRe.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

constexpr std::size_t RV_SETTINGS_TEXT = 256;
constexpr std::size_t RV_SETTINGS_PATH = 260;
constexpr std::size_t RV_SETTINGS_SHORT_TEXT = 128;
constexpr std::size_t RV_SETTINGS_HISTORY_COUNT = 10;
constexpr std::size_t RV_SETTINGS_ZOOM_SLOTS = 4;

struct RV_RECT {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

struct RV_SETTINGS_MAIN {
  char16_t szSkin[RV_SETTINGS_TEXT];
  std::int32_t iUILanguage;
  std::int32_t iVolume;
  std::int32_t iVolumeFadeInMs;
  std::int32_t iVolumeFadeOutMs;
  std::int32_t iMode;
  std::int32_t iFavType[3];
  std::int32_t iPriority;
  std::int32_t iAffinityMask;
  std::int32_t bStartRCEditor;
  std::int32_t iFastChannelZappingDelayMs;
  std::int32_t bAnalyzeRecordingsWithCut;
  std::int32_t iSystemLocationGeoID;
  std::int32_t bDetectNetworkDevices;
  std::int32_t bSupportDeviceArrival;
  std::int32_t iStreamLanguage1;
  std::int32_t iStreamLanguage2;
};

struct RV_SETTINGS_CONTROL_WINDOW {
  RV_RECT rcWindow;
  std::int32_t bAlwaysOnTop;
  std::int32_t bMinimizeToTray;
  std::int32_t bTrayIconOnly;
};

struct RV_SETTINGS_TOOLTIPS {
  std::int32_t iDelayMs;
  std::int32_t iAutopopMs;
  std::int32_t iMaxWidth;
};

struct RV_SETTINGS_WINDOW_TIMERS {
  std::int32_t iNumberInput;
  std::int32_t iSignalInfo;
  std::int32_t iRecord;
};

struct RV_SETTINGS_DISPLAY_WINDOW {
  RV_RECT rcWindow;
  std::int32_t bAlwaysOnTop;
  std::int32_t bFrame;
  std::int32_t iMonitorAspectRatioHorz;
  std::int32_t iMonitorAspectRatioVert;
  std::int32_t iShape;
  std::int32_t bDockToScreen;
  std::int32_t iAspectRatio;
  std::int32_t iZoomSizeHorz[RV_SETTINGS_ZOOM_SLOTS];
  std::int32_t iZoomSizeVert[RV_SETTINGS_ZOOM_SLOTS];
  std::int32_t iZoomPosHorz[RV_SETTINGS_ZOOM_SLOTS];
  std::int32_t iZoomPosVert[RV_SETTINGS_ZOOM_SLOTS];
  std::int32_t iPipPositionLine;
  std::int32_t iPipPositionColumn;
  std::int32_t iPipFramePercent;
  std::int32_t iOverscan;
  std::int32_t bEnableEvr;
  std::int32_t bRendererDeinterlace;
};

struct RV_SETTINGS_AUDIOVIDEO {
  std::int32_t iVideoPresentTimeout;
  std::int32_t iVideoPresentErrorLimit;
  std::int32_t bNvidiaFix;
  std::int32_t bUsePidFilter;
  std::int32_t bUsePidFilterCI;
  std::int32_t bPatchPmt;
  std::int32_t iPatchPcrLevel;
  std::int32_t bPatchAdaptionField;
  std::int32_t bPreferAC3;
  std::int32_t bAutoshowSubtitles;
  char16_t szVideoRenderer[RV_SETTINGS_TEXT];
  char16_t szVideoRendererGuid[RV_SETTINGS_TEXT];
  char16_t szAudioRenderer[RV_SETTINGS_TEXT];
  char16_t szAudioRendererGuid[RV_SETTINGS_TEXT];
  char16_t szMpeg2VideoDecoder[RV_SETTINGS_TEXT];
  char16_t szMpeg2VideoDecoderGuid[RV_SETTINGS_TEXT];
  char16_t szH264VideoDecoder[RV_SETTINGS_TEXT];
  char16_t szH264VideoDecoderGuid[RV_SETTINGS_TEXT];
  char16_t szMpeg2AudioDecoder[RV_SETTINGS_TEXT];
  char16_t szMpeg2AudioDecoderGuid[RV_SETTINGS_TEXT];
  char16_t szAacAudioDecoder[RV_SETTINGS_TEXT];
  char16_t szAacAudioDecoderGuid[RV_SETTINGS_TEXT];
  char16_t szAc3AudioDecoder[RV_SETTINGS_TEXT];
  char16_t szAc3AudioDecoderGuid[RV_SETTINGS_TEXT];
};

struct RV_SETTINGS_OSD {
  std::int32_t iZapListTimeoutMs;
  std::int32_t iVolumeTimeoutMs;
  std::int32_t iTvInfoTimeoutMs;
  std::int32_t iTransparency;
  std::int32_t iResolution;
  std::int32_t bAutoshow;
  std::int32_t iAutoShowHideMs;
  std::int32_t iAutoShowAreaPercent;
  std::int32_t iAutoShowDelayMs;
  std::int32_t bEnableFading;
};

struct RV_SETTINGS_SCAN {
  char16_t szDevice[RV_SETTINGS_TEXT];
  std::int32_t iUIRefreshMs;
  std::int32_t bEnableNIT;
  std::int32_t bStoreLCN;
};

struct RV_SETTINGS_EPG {
  std::int32_t bEnable;
  std::int32_t bFavoritesShowCurrent;
  std::int32_t bFavoritesShowNext;
  std::int32_t bFavoritesShowTime;
  std::int32_t iOSDViewMode;
};

struct RV_SETTINGS_DVBEPGDB {
  std::int32_t bEnable;
  std::int32_t iCurrentNextCache;
  std::int32_t iCurrentNextHours;
  std::int32_t iCurrentNextUpdateMs;
  char16_t szDatabasePath[RV_SETTINGS_PATH];  // not an INI key: where the guide database lies
};

struct RV_SETTINGS_EPG_QUERY {
  std::int32_t bExtendedSearch;
  std::int32_t bSearchTitle;
  std::int32_t bSearchExtendedDescription;
  std::int32_t bSearchPeople;
  std::int32_t iFormat;
  std::int32_t iGenres;
  std::int32_t iChannels;
  std::int32_t iAutoSearch;
  std::int32_t iPosLeft;
  std::int32_t iPosTop;
  std::int32_t iPosRight;
  std::int32_t iPosBottom;
  char16_t szHistory[RV_SETTINGS_HISTORY_COUNT][RV_SETTINGS_PATH];
};

// The wizard's service block (copied in one piece), then the schedule.
struct RV_SETTINGS_LUMO {
  LUMO_SETTINGS settings;  // szEmail is carried along, never read or written
  std::uint8_t bEnable;
  std::uint32_t dwGetJobsInterval;    // ms
  std::uint32_t dwEPGDownloadPeriod;  // ms
  std::int32_t iEPGLastDownload;
  std::int32_t iChannelLimit;
};

struct RV_SETTINGS_RECORD {
  char16_t szDirectory[RV_SETTINGS_PATH];
  std::int32_t iPreRecordTimeSec;
  std::int32_t iPostRecordTimeSec;
  std::int32_t iDefaultLengthMin;
  std::int32_t iShutdownMode;
  std::int32_t iStartTimeMin;
  std::int32_t bDetails;
  std::int32_t iTimeshiftFileSizeMB;
  std::int32_t iTileSizeMB;
  std::int32_t bEnableTiling;
  std::int32_t bRemoveTimeshiftFile;
  std::int32_t bPermanentTimeshiftDVB;
  std::int32_t bPermanentTimeshiftAnalog;
  std::int32_t iTVRecFileFormat;
  std::int32_t iTVRecAudioFormat;
  std::int32_t iTVRecAC3;
  std::int32_t iTVRecSubtitles;
  std::int32_t iTVRecTeletext;
  char16_t szWmvRecProfile[RV_SETTINGS_TEXT];
  std::int32_t bEnableOtherRecordFormats;
  char16_t szAviVideoCodec[RV_SETTINGS_TEXT];
  char16_t szAviAudioCodec[RV_SETTINGS_TEXT];
  std::int32_t bAviSetTimestamps;
  std::int32_t iAviAudioDelayMs;
  char16_t szWmaProfile[RV_SETTINGS_TEXT];
  char16_t szMp3AudioCodec[RV_SETTINGS_TEXT];
  std::int32_t iRadioRecFileFormat;
  char16_t szMask[RV_SETTINGS_TEXT];
  char16_t szPostRecAction[RV_SETTINGS_TEXT];
  std::int32_t bEnumSubDirectories;
};

struct RV_SETTINGS_SCREENSHOT {
  char16_t szDirectory[RV_SETTINGS_TEXT];
  std::int32_t iVideoFormat;
  std::int32_t iTeletextFormat;
};

struct RV_SETTINGS_TS_DUMP {
  char16_t szDirectory[RV_SETTINGS_TEXT];
};

struct RV_SETTINGS_TELNET {
  std::int32_t bEnable;
  char16_t szUser[RV_SETTINGS_SHORT_TEXT];
  char16_t szPassword[RV_SETTINGS_SHORT_TEXT];
  std::int32_t iPort;
  std::int32_t bEcho;
};

struct RV_SETTINGS_UDP_STREAMING {
  std::int32_t bEnable;
  char16_t szIP[RV_SETTINGS_SHORT_TEXT];
  std::int32_t iPort;
  std::int32_t bPeloRTPNew;
  std::int32_t bTivizenUDP;
};

struct RV_SETTINGS_MMS_STREAMING {
  std::int32_t iPort;
  std::int32_t iMaxClients;
  char16_t szProfile[RV_SETTINGS_TEXT];
  std::int32_t bEnable;
};

struct RV_SETTINGS_AUREL {
  std::int32_t bUseSettings;
  char16_t szUser[RV_SETTINGS_TEXT];
  char16_t szPassword[RV_SETTINGS_TEXT];
  char16_t szServiceName[RV_SETTINGS_SHORT_TEXT];
  char16_t szServiceDesc[RV_SETTINGS_TEXT];
  char16_t szRegisteredMAC[RV_SETTINGS_TEXT];
};

struct RV_SETTINGS_MPEG_ENCODER_MAIN {
  std::int32_t iCurProfile;
  std::int32_t bUseEncoderForPreview;
};

struct RV_SETTINGS_MPEG_ENCODER_PROFILE {
  std::int32_t iAudioBitrateKbps;
  std::int32_t iAudioFrequencyHz;
  std::int32_t iVideoBitrateKbps;
  std::int32_t iVideoBitrateType;
  std::int32_t iVideoResolutionX;
  std::int32_t iVideoResolutionY;
  std::int32_t iVideoQuality;
};

enum RV_MPEG_ENCODER_PROFILE_INDEX {
  RV_MPEG_DVD_HQ,
  RV_MPEG_DVD_STD,
  RV_MPEG_DVD_ECO,
  RV_MPEG_USER1,
  RV_MPEG_USER2,
  RV_MPEG_PROFILE_COUNT
};

struct RV_SETTINGS_EXTERNAL_TOOLS {
  char16_t szCPVAS[RV_SETTINGS_PATH];
  char16_t szMplex[RV_SETTINGS_PATH];
  char16_t szDVDAuthor[RV_SETTINGS_PATH];
};

struct RV_SETTINGS_COMMON_INTERFACE {
  std::int32_t bDisableMessages;
};

struct RV_SETTINGS_DEBUG {
  std::int32_t bDisableEPG;
  std::int32_t bDisableOSD;
  std::int32_t bDisableTeletext;
  std::int32_t iDiscardMsecAfterTune;
  std::int32_t bUpdates;
  std::int32_t bTraceTiming;
  std::int32_t bThreadedTuning;
  std::int32_t bDisableAssertionsDialog;
  std::int32_t bNS4SatUseFrontendIndex;
};

struct RV_SETTINGS_DISCON_COUNTER {
  std::int32_t bEnable;
  std::int32_t iUpdateMs;
  std::int32_t bDumpAll;
};

struct RV_SETTINGS_UPDATE {
  std::int32_t bCheckOnStart;
  std::int32_t bCheckBeta;
};

struct RV_SETTINGS_LNB {
  std::int32_t bOverrideLNBSettings;
  std::int32_t iLOFLow;
  std::int32_t iLOFHigh;
  std::int32_t iLOFSwitch;
};

struct RV_SETTINGS {
  RV_SETTINGS_MAIN main;
  RV_SETTINGS_CONTROL_WINDOW controlWindow;
  RV_SETTINGS_TOOLTIPS tooltips;
  RV_SETTINGS_WINDOW_TIMERS windowTimers;
  RV_SETTINGS_DISPLAY_WINDOW displayWindow;
  RV_SETTINGS_AUDIOVIDEO audioVideo;
  RV_SETTINGS_OSD osd;
  RV_SETTINGS_SCAN scan;
  RV_SETTINGS_EPG epg;
  RV_SETTINGS_DVBEPGDB dvbEpgDb;
  RV_SETTINGS_EPG_QUERY epgQuery;
  RV_SETTINGS_LUMO lumo;
  RV_SETTINGS_RECORD record;
  RV_SETTINGS_SCREENSHOT screenshot;
  RV_SETTINGS_TS_DUMP tsDump;
  RV_SETTINGS_TELNET telnet;
  RV_SETTINGS_UDP_STREAMING udpStreaming;
  RV_SETTINGS_MMS_STREAMING mmsStreaming;
  RV_SETTINGS_AUREL aurel;
  RV_SETTINGS_MPEG_ENCODER_MAIN mpegEncoderMain;
  RV_SETTINGS_MPEG_ENCODER_PROFILE mpegEncoder[RV_MPEG_PROFILE_COUNT];
  RV_SETTINGS_EXTERNAL_TOOLS externalTools;
  RV_SETTINGS_COMMON_INTERFACE commonInterface;
  RV_SETTINGS_DEBUG debug;
  RV_SETTINGS_DISCON_COUNTER disconCounter;
  RV_SETTINGS_UPDATE update;
  RV_SETTINGS_LNB lnb;
};

static_assert(std::is_trivially_copyable_v<RV_SETTINGS> && std::is_standard_layout_v<RV_SETTINGS>,
              "the settings record is copied with memcpy");
// The wizard copies its LUMO_SETTINGS over the start of the service block.
static_assert(offsetof(RV_SETTINGS_LUMO, settings) == 0, "service block starts with LUMO_SETTINGS");
static_assert(offsetof(RV_SETTINGS_LUMO, bEnable) == sizeof(LUMO_SETTINGS), "service enabled follows the block");
static_assert(offsetof(RV_SETTINGS_LUMO, dwGetJobsInterval) == 3076, "schedule after the enabled byte");
static_assert(offsetof(RV_SETTINGS_LUMO, iChannelLimit) == 3088, "channel limit last");
static_assert(sizeof(RV_RECT) == 16, "rectangle of four 32-bit integers");
