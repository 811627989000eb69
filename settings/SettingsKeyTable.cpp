/*
 * Describes every persisted setting in one table. Each row gives its section and key name, its
 * value type, its byte offset and size inside RV_SETTINGS, and its default, validation rule,
 * system-default source and flags. BuildTable fills the rows through TableBuilder, which tracks
 * the current section and marks rows as reset when their section is listed in kResetSections or
 * starts with MpegEncoder. A final pass makes the Debug and DisconCounter rows load-only.
 * RV_SettingsKeys builds the table once and hands out a view of it, and RV_FindSettingsKey
 * searches that view in row order.
 */
#include "settings/SettingsKeyTable.h"

#include "support/text/Text.h"

#include <utility>
#include <vector>

namespace {

// Value lists that the rules below refer to through spans; their static storage keeps them alive
// as long as the table.
constexpr std::int32_t kPriorities[] = {32, 128, 32768};
constexpr std::int32_t kOsdViewModes[] = {534, 536, 537};
constexpr std::int32_t kAutoSearchQuiet[] = {1, 2};
constexpr std::int32_t kShutdownQuiet[] = {2};
constexpr std::int32_t kTvFormatsQuiet[] = {3, 4};
constexpr std::int32_t kRadioFormatsQuiet[] = {4, 5, 6};
// The only accepted timeshift sizes, checked with OneOf, so a value such as 3000 is rejected.
constexpr std::int32_t kTimeshiftSizes[] = {500,  1000, 2000,  4000,  5000,  6000,  7000,
                                            8000, 9000, 10000, 15000, 20000, 25000, 30000};
// First and last entry of the tile size table 650, 700, 800, 2000, 3950, 4000, 4300, 8000.
constexpr std::int32_t kTileSizeMin = 650;
// These two bound a plain Range, so any value from 650 to 8000 passes, not only the listed
// entries.
constexpr std::int32_t kTileSizeMax = 8000;
// Allowed screenshot video and teletext formats: 3 is admitted by neither, and 4 only for
// teletext.
constexpr std::int32_t kScreenshotVideoFormats[] = {1, 2};
constexpr std::int32_t kTeletextFormats[] = {1, 2, 4};
// Unsigned milliseconds; the last step takes everything above the one before.
constexpr std::int32_t kJobIntervalSteps[] = {3600000, 7200000, 14400000, 21600000, 43200000, 86400000};
// Steps of the EPG download period, used the same way as kJobIntervalSteps.
constexpr std::int32_t kDownloadPeriodSteps[] = {86400000,  259200000, 432000000,
                                                 604800000, 864000000, 1209600000};

// Default values of one MPEG encoder profile, in the order of kMpegKeys.
struct MpegProfileDefaults {
  const char* section;
  bool fixed;  // the DVD profiles are read, never written
  std::int32_t values[7];
};
// The profile index p also selects the profile's slot in the mpegEncoder array, so this order must
// match that array.
constexpr MpegProfileDefaults kMpegProfiles[RV_MPEG_PROFILE_COUNT] = {
    {"MpegEncoderDvdHq", true, {224, 48000, 6000, 0, 720, 576, 32}},
    {"MpegEncoderDvdStd", true, {224, 48000, 4500, 1, 704, 576, 16}},
    {"MpegEncoderDvdEco", true, {224, 48000, 4000, 1, 352, 576, 10}},
    {"MpegEncoderUser1", false, {192, 48000, 4000, 1, 352, 288, 10}},
    {"MpegEncoderUser2", false, {192, 48000, 2500, 1, 352, 288, 1}},
};
// Key index k names values[k] and the int at byte k * 4 of the profile struct, so this order must
// follow that struct's field order.
constexpr const char* kMpegKeys[7] = {"AudioBitrateKbps",  "AudioFrequencyHz",  "VideoBitrateKbps", "VideoBitrateType",
                                      "VideoResolutionX", "VideoResolutionY", "VideoQuality"};

// Sections whose values Reset puts back.
constexpr std::string_view kResetSections[] = {
    "Main",       "Control window", "Tooltips", "Window timers", "Display window", "AudioVideo",
    "OSD",        "Scan",           "EPG",      "lumo_Settings", "Record",         "Screenshot",
    "TS Dump",    "Debug",          "DisconCounter"};

// Range bounds both ends, AtMost fixes the lower bound at 0, and Switch admits only 0 and 1.
constexpr RVKeyRule Range(std::int32_t lo, std::int32_t hi) { return {RVCheck::Range, lo, hi}; }
constexpr RVKeyRule AtMost(std::int32_t hi) { return {RVCheck::Range, 0, hi}; }
constexpr RVKeyRule Switch() { return {RVCheck::Range, 0, 1}; }
// List-based rules carry only the span; their bounds stay 0.
constexpr RVKeyRule OneOf(std::span<const std::int32_t> values) { return {RVCheck::OneOf, 0, 0, values}; }
constexpr RVKeyRule OneOfQuiet(std::span<const std::int32_t> values) {
  return {RVCheck::OneOfQuiet, 0, 0, values};
}
constexpr RVKeyRule Quantise(std::span<const std::int32_t> steps) { return {RVCheck::Quantise, 0, 0, steps}; }
// Quiet performs no check of its own but always treats the given values as quiet ones.
constexpr RVKeyRule Quiet(std::span<const std::int32_t> values) {
  return {RVCheck::None, 0, 0, {}, RVQuietWhen::Always, values};
}
// Check selects a check kind and leaves every other rule field at its default; None is the
// all-default rule.
constexpr RVKeyRule Check(RVCheck check) { return {check}; }
constexpr RVKeyRule None() { return {}; }

bool IsResetSection(std::string_view section) {
  // The prefix covers MpegEncoderMain and all five profile sections. On a shorter name, substr
  // just yields a shorter view and does not throw. All matching here is case-sensitive.
  if (section.substr(0, 11) == "MpegEncoder") return true;
  for (std::string_view name : kResetSections) {
    if (name == section) return true;
  }
  return false;
}

// Accumulates rows in call order; each adder returns a reference to the new row so callers can set
// extra fields on it.
class TableBuilder {
public:
  std::vector<RVSettingsKey> rows;

  void Section(const char* name) { m_section = name; }

  // The returned reference points into the vector and lasts only until the next Add, because
  // push_back may reallocate; every caller here finishes with a row before adding another. The
  // reset flag comes from the section that is current at the time of the call.
  RVSettingsKey& Add(const char* key, RVKeyType type, std::size_t offset, std::size_t size, RVKeyRule rule) {
    RVSettingsKey row{m_section, key, type, offset, size};
    row.rule = rule;
    if (IsResetSection(m_section)) row.flags |= RV_KEY_RESET;
    rows.push_back(std::move(row));
    return rows.back();
  }
  // Int and Bool rows both occupy 4 bytes and keep their default in defInt; they differ only in
  // RVKeyType.
  RVSettingsKey& Int(const char* key, std::size_t offset, std::int32_t def, RVKeyRule rule = None()) {
    RVSettingsKey& row = Add(key, RVKeyType::Int, offset, 4, rule);
    row.defInt = def;
    return row;
  }
  RVSettingsKey& Bool(const char* key, std::size_t offset, std::int32_t def, RVKeyRule rule = None()) {
    RVSettingsKey& row = Add(key, RVKeyType::Bool, offset, 4, rule);
    row.defInt = def;
    return row;
  }
  // A one-byte boolean with no validation rule.
  RVSettingsKey& ByteBool(const char* key, std::size_t offset, std::int32_t def) {
    RVSettingsKey& row = Add(key, RVKeyType::ByteBool, offset, 1, None());
    row.defInt = def;
    return row;
  }
  // size is the member's byte size taken from FS; the default text is empty unless one is given.
  RVSettingsKey& Text(const char* key, std::size_t offset, std::size_t size, std::u16string def = {},
                      RVKeyRule rule = None()) {
    RVSettingsKey& row = Add(key, RVKeyType::Text, offset, size, rule);
    row.defText = std::move(def);
    return row;
  }
  // Records the source of a system-provided default and returns the same row for chaining.
  RVSettingsKey& Sys(RVSettingsKey& row, RVSysDefault sys) {
    row.sys = sys;
    return row;
  }

private:
  // Rows added before the first Section call get this empty section.
  const char* m_section = "";
};

// F gives a member's byte offset. FS expands to two arguments, offset and size, matching the
// offset and size parameters of Text and Add.
#define F(member) offsetof(RV_SETTINGS, member)
#define FS(member) offsetof(RV_SETTINGS, member), sizeof(std::declval<RV_SETTINGS&>().member)

// Rows that share a key name, such as Enable or Password, are told apart only by their section.
// RV_FindSettingsKey returns the first match, so a repeated section and key pair would hide the
// later row.
std::vector<RVSettingsKey> BuildTable() {
  TableBuilder t;
  using S = RVSysDefault;

  t.Section("Main");
  // The skin row combines a Skin check, a per-category system default and the RV_KEY_SKIN flag in
  // one chain.
  t.Sys(t.Text("Skin", FS(main.szSkin), {}, Check(RVCheck::Skin)), S::SkinForCategory).flags |= RV_KEY_SKIN;
  t.Sys(t.Int("UI language", F(main.iUILanguage), 0), S::UILanguage);
  t.Int("Volume", F(main.iVolume), 8000, AtMost(10000));
  t.Int("VolumeFadeInMs", F(main.iVolumeFadeInMs), 700);
  t.Int("VolumeFadeOutMs", F(main.iVolumeFadeOutMs), 400);
  t.Int("Mode", F(main.iMode), 0, Range(0, 2));
  t.Int("FavType0", F(main.iFavType[0]), 0, Range(0, 4));
  t.Int("FavType1", F(main.iFavType[1]), 0, Range(0, 4));
  t.Int("FavType2", F(main.iFavType[2]), 0, Range(0, 4));
  // Priority accepts only the values in kPriorities.
  t.Int("Priority", F(main.iPriority), 32768, OneOfQuiet(kPriorities));
  t.Sys(t.Int("AffinityMask", F(main.iAffinityMask), 1), S::AffinityMask);
  t.Bool("Start RC Editor", F(main.bStartRCEditor), 1);
  t.Int("FastChannelZappingDelayMs", F(main.iFastChannelZappingDelayMs), 0, AtMost(5000));
  t.Bool("AnalyzeRecordingsWithCut", F(main.bAnalyzeRecordingsWithCut), 0);
  t.Sys(t.Int("SystemLocationGeoID", F(main.iSystemLocationGeoID), 244), S::GeoId);
  t.Bool("DetectNetworkDevices", F(main.bDetectNetworkDevices), 1);
  t.Bool("SupportDeviceArrival", F(main.bSupportDeviceArrival), 1);
  // Stream language 1 shares its system-default source with the UI language row.
  t.Sys(t.Int("Stream language 1", F(main.iStreamLanguage1), 0), S::UILanguage);
  t.Sys(t.Int("Stream language 2", F(main.iStreamLanguage2), 2057), S::StreamLanguage2);

  t.Section("Control window");
  // Window rectangles go through Add directly because there is no Rect helper; their size is
  // sizeof the member.
  t.Sys(t.Add("Window", RVKeyType::Rect, FS(controlWindow.rcWindow), Check(RVCheck::WindowRect)),
        S::ControlWindowRect);
  t.Bool("Always on top", F(controlWindow.bAlwaysOnTop), 0, Switch());
  t.Bool("Minimize to Tray", F(controlWindow.bMinimizeToTray), 1);
  t.Bool("TrayIconOnly", F(controlWindow.bTrayIconOnly), 1);

  t.Section("Tooltips");
  t.Int("Delay (ms)", F(tooltips.iDelayMs), 1000, AtMost(10000));
  t.Int("Autopop (ms)", F(tooltips.iAutopopMs), 5000, AtMost(10000));
  t.Int("Max width", F(tooltips.iMaxWidth), 400, AtMost(1000));

  t.Section("Window timers");
  t.Int("Number input", F(windowTimers.iNumberInput), 700, Range(500, 5000));
  t.Int("Signal info", F(windowTimers.iSignalInfo), 500, Range(500, 5000));
  t.Int("Record", F(windowTimers.iRecord), 1000, Range(500, 5000));

  t.Section("Display window");
  t.Sys(t.Add("Window", RVKeyType::Rect, FS(displayWindow.rcWindow), Check(RVCheck::WindowRect)),
        S::DisplayWindowRect);
  t.Bool("Always on top", F(displayWindow.bAlwaysOnTop), 0, Switch());
  t.Sys(t.Bool("Frame", F(displayWindow.bFrame), 1, Switch()), S::Frame);
  t.Sys(t.Int("MonitorAspectRatioHorz", F(displayWindow.iMonitorAspectRatioHorz), 4), S::AspectRatioHorz);
  t.Sys(t.Int("MonitorAspectRatioVert", F(displayWindow.iMonitorAspectRatioVert), 3), S::AspectRatioVert);
  t.Int("Shape", F(displayWindow.iShape), 0, Range(0, 2));
  t.Bool("DockToScreen", F(displayWindow.bDockToScreen), 1);
  t.Int("AspectRatio", F(displayWindow.iAspectRatio), 1);
  // Keys are built as prefix plus slot number: kind 2, slot 3 gives Zoom_Pos_Horz_3 at
  // iZoomPosHorz + 12, and the slot * 4 step assumes 4-byte ints. Only slot 0 of the two size
  // kinds defaults to 100; every other slot defaults to 0.
  static const char* const kZoomKeys[4] = {"Zoom_SizeHorz_", "Zoom_SizeVert_", "Zoom_Pos_Horz_", "Zoom_Pos_Vert_"};
  const std::size_t zoomOffsets[4] = {F(displayWindow.iZoomSizeHorz), F(displayWindow.iZoomSizeVert),
                                      F(displayWindow.iZoomPosHorz), F(displayWindow.iZoomPosVert)};
  for (int kind = 0; kind < 4; ++kind) {
    for (std::size_t slot = 0; slot < RV_SETTINGS_ZOOM_SLOTS; ++slot) {
      const std::string name = kZoomKeys[kind] + std::to_string(slot);
      const std::int32_t def = slot == 0 && kind < 2 ? 100 : 0;
      // The row is added with an empty key and then renamed, since this key text is built at run
      // time.
      t.Int("", zoomOffsets[kind] + slot * 4, def).key = name;
    }
  }
  t.Int("PipPositionLine", F(displayWindow.iPipPositionLine), 0, AtMost(2));
  t.Int("PipPositionColumn", F(displayWindow.iPipPositionColumn), 0, AtMost(2));
  t.Int("PipFramePercent", F(displayWindow.iPipFramePercent), 10, AtMost(50));
  t.Int("Overscan", F(displayWindow.iOverscan), 3, AtMost(20));
  t.Bool("EnableEvr", F(displayWindow.bEnableEvr), 1, Switch());
  t.Bool("RendererDeinterlace", F(displayWindow.bRendererDeinterlace), 0, Switch());

  t.Section("AudioVideo");
  t.Int("VideoPresentTimeout", F(audioVideo.iVideoPresentTimeout), 200, Range(100, 5000));
  t.Int("VideoPresentErrorLimit", F(audioVideo.iVideoPresentErrorLimit), 20, AtMost(100));
  t.Bool("Nvidia fix", F(audioVideo.bNvidiaFix), 0, Switch());
  t.Bool("UsePidFilter", F(audioVideo.bUsePidFilter), 1, Switch());
  t.Bool("UsePidFilterCI", F(audioVideo.bUsePidFilterCI), 0, Switch());
  t.Sys(t.Bool("PatchPmt", F(audioVideo.bPatchPmt), 0, Switch()), S::PatchPmt);
  t.Int("PatchPcrLevel", F(audioVideo.iPatchPcrLevel), 0);
  t.Bool("PatchAdaptionField", F(audioVideo.bPatchAdaptionField), 1, Switch());
  t.Bool("Prefer AC-3", F(audioVideo.bPreferAC3), 0, Switch());
  t.Bool("Autoshow subtitles", F(audioVideo.bAutoshowSubtitles), 0, Switch());
  // Our decoders' class ids.
  const std::u16string videoDecoder = u"Brisk Video Decoder";
  const std::u16string videoDecoderGuid = u"{6F2C3B1E-8A4D-4E27-9B1C-5D0E7A3F2C41}";
  const std::u16string audioDecoder = u"Brisk Audio Decoder";
  const std::u16string audioDecoderGuid = u"{A3E1C5D2-7B64-4F08-8C2E-19D4B6A7F053}";
  t.Text("VideoRenderer", FS(audioVideo.szVideoRenderer), u"Overlay Mixer");
  t.Text("VideoRendererGuid", FS(audioVideo.szVideoRendererGuid), u"{CD8743A1-3736-11D0-9E69-00C04FD7C15B}");
  t.Text("AudioRenderer", FS(audioVideo.szAudioRenderer), u"Default DirectSound Device");
  t.Text("AudioRendererGuid", FS(audioVideo.szAudioRendererGuid), u"{79376820-07D0-11CF-A24D-0020AFD79767}");
  t.Text("Mpeg2VideoDecoder", FS(audioVideo.szMpeg2VideoDecoder), videoDecoder);
  t.Text("Mpeg2VideoDecoderGuid", FS(audioVideo.szMpeg2VideoDecoderGuid), videoDecoderGuid);
  t.Text("H264VideoDecoder", FS(audioVideo.szH264VideoDecoder), videoDecoder);
  t.Text("H264VideoDecoderGuid", FS(audioVideo.szH264VideoDecoderGuid), videoDecoderGuid);
  t.Text("Mpeg2AudioDecoder", FS(audioVideo.szMpeg2AudioDecoder), audioDecoder);
  t.Text("Mpeg2AudioDecoderGuid", FS(audioVideo.szMpeg2AudioDecoderGuid), audioDecoderGuid);
  t.Text("AacAudioDecoder", FS(audioVideo.szAacAudioDecoder), audioDecoder);
  t.Text("AacAudioDecoderGuid", FS(audioVideo.szAacAudioDecoderGuid), audioDecoderGuid);
  t.Text("Ac3AudioDecoder", FS(audioVideo.szAc3AudioDecoder), audioDecoder);
  t.Text("Ac3AudioDecoderGuid", FS(audioVideo.szAc3AudioDecoderGuid), audioDecoderGuid);

  t.Section("OSD");
  t.Int("Zap list timeout (ms)", F(osd.iZapListTimeoutMs), 10000, Range(-1, 90000));
  t.Int("Volume timeout (ms)", F(osd.iVolumeTimeoutMs), 5000, Range(-1, 90000));
  t.Int("Tv info timeout (ms)", F(osd.iTvInfoTimeoutMs), 5000, Range(-1, 90000));
  t.Int("Transparency", F(osd.iTransparency), 15, Range(0, 100));
  t.Int("Resolution", F(osd.iResolution), 1, Range(0, 7));
  t.Bool("Autoshow", F(osd.bAutoshow), 1, Switch());
  t.Int("AutoShowHideMs", F(osd.iAutoShowHideMs), 800, Range(50, 10000));
  t.Int("AutoShowAreaPercent", F(osd.iAutoShowAreaPercent), 10, AtMost(100));
  t.Int("AutoShowDelayMs", F(osd.iAutoShowDelayMs), 300, Range(50, 10000));
  t.Bool("EnableFading", F(osd.bEnableFading), 1, Switch());

  t.Section("Scan");
  t.Text("Device", FS(scan.szDevice));
  t.Int("UI Refresh (ms)", F(scan.iUIRefreshMs), 300);
  t.Bool("EnableNIT", F(scan.bEnableNIT), 0);
  t.Bool("StoreLCN", F(scan.bStoreLCN), 1);

  t.Section("EPG");
  t.Bool("Enable", F(epg.bEnable), 1, Switch());
  t.Bool("FavoritesShowCurrent", F(epg.bFavoritesShowCurrent), 1, Switch());
  t.Bool("FavoritesShowNext", F(epg.bFavoritesShowNext), 0, Switch());
  t.Bool("FavoritesShowTime", F(epg.bFavoritesShowTime), 0, Switch());
  t.Int("OSDViewMode", F(epg.iOSDViewMode), 534, OneOfQuiet(kOsdViewModes));

  t.Section("DVBEpgDb");
  t.Bool("Enable", F(dvbEpgDb.bEnable), 1, Switch());
  t.Int("CurrentNextCache", F(dvbEpgDb.iCurrentNextCache), 10000, Range(100, 50000));
  t.Int("CurrentNextHours", F(dvbEpgDb.iCurrentNextHours), 24, Range(1, 24));
  t.Int("CurrentNextUpdateMs", F(dvbEpgDb.iCurrentNextUpdateMs), 37000, Range(1000, 599000));

  t.Section("EPG Query");
  t.Bool("ExtendedSearch", F(epgQuery.bExtendedSearch), 0);
  t.Bool("SearchTitle", F(epgQuery.bSearchTitle), 1);
  t.Bool("SearchExtendedDescription", F(epgQuery.bSearchExtendedDescription), 0);
  t.Bool("SearchPeople", F(epgQuery.bSearchPeople), 0);
  t.Int("Format", F(epgQuery.iFormat), 0);
  t.Int("Genres", F(epgQuery.iGenres), 0);
  t.Int("Channels", F(epgQuery.iChannels), 0);
  // Defaults to 3 with no range check; 1 and 2 are always quiet values.
  t.Int("AutoSearch", F(epgQuery.iAutoSearch), 3, Quiet(kAutoSearchQuiet));
  t.Int("PosLeft", F(epgQuery.iPosLeft), 0);
  t.Int("PosTop", F(epgQuery.iPosTop), 0);
  t.Int("PosRight", F(epgQuery.iPosRight), 0);
  t.Int("PosBottom", F(epgQuery.iPosBottom), 0);
  for (std::size_t i = 0; i < RV_SETTINGS_HISTORY_COUNT; ++i) {
    // kSize is the byte size of one history entry, so entry i starts i * kSize bytes into
    // szHistory and is named History0, History1 and so on.
    constexpr std::size_t kSize = sizeof(std::declval<RV_SETTINGS&>().epgQuery.szHistory[0]);
    t.Text("", F(epgQuery.szHistory) + i * kSize, kSize)
        .key = textutil::Format("%s%i", "History", static_cast<int>(i));
  }

  t.Section("lumo_Settings");
  t.Text("LogIn", FS(lumo.settings.szLogin));
  // Stored scrambled with its own key and flagged secret; the reference is used before any further
  // Add.
  RVSettingsKey& password = t.Add("Password", RVKeyType::Scrambled, FS(lumo.settings.szPassword), None());
  password.scrambleKey = RVScrambleKey::LumoLogin;
  password.flags |= RV_KEY_SECRET;
  t.Text("Product", FS(lumo.settings.szProduct));
  t.Text("Target", FS(lumo.settings.szTarget));
  // The proxy is scrambled too, with a different key, but is not flagged secret, and it takes a
  // system default.
  RVSettingsKey& proxy = t.Sys(t.Add("Proxy", RVKeyType::Scrambled, FS(lumo.settings.szProxy), None()),
                               S::SystemProxy);
  proxy.scrambleKey = RVScrambleKey::ProxyKey;
  t.Sys(t.ByteBool("Enable proxy", F(lumo.settings.bProxyEnabled), 0), S::SystemProxyEnabled);
  t.ByteBool("Enable", F(lumo.bEnable), 0);
  // Both intervals are quantised to their own step tables, with a default of 0.
  t.Int("GetJobs_interval", F(lumo.dwGetJobsInterval), 0, Quantise(kJobIntervalSteps));
  t.Int("EPG_download_period", F(lumo.dwEPGDownloadPeriod), 0, Quantise(kDownloadPeriodSteps));
  t.Int("EPG_last_download", F(lumo.iEPGLastDownload), 0);
  t.Int("ChannelLimit", F(lumo.iChannelLimit), 30);

  t.Section("Record");
  // Takes its system default from the documents folder, while its read rule names the videos
  // folder; the Directory check validates the value.
  t.Sys(t.Text("Directory", FS(record.szDirectory), {}, Check(RVCheck::Directory)), S::DocumentsFolder)
      .readRule = RVReadRule::VideosFolder;
  t.Int("Pre record time (sec)", F(record.iPreRecordTimeSec), 300, AtMost(1200));
  t.Int("Post record time (sec)", F(record.iPostRecordTimeSec), 600, AtMost(3540));
  t.Int("DefaultLength (min)", F(record.iDefaultLengthMin), 240, Range(1, 1440));
  // ShutdownMode admits 0 to 5, and 2 becomes a quiet value when there is no hibernation.
  RVKeyRule shutdown = Range(0, 5);
  shutdown.quietWhen = RVQuietWhen::NoHibernation;
  shutdown.quietValues = kShutdownQuiet;
  t.Int("ShutdownMode", F(record.iShutdownMode), 0, shutdown);
  t.Int("StartTime (min)", F(record.iStartTimeMin), 2, Range(0, 30));
  t.Sys(t.Bool("Details", F(record.bDetails), 1, Switch()), S::Details);
  t.Int("Timeshift file size (MB)", F(record.iTimeshiftFileSizeMB), 4000, OneOf(kTimeshiftSizes));
  t.Int("Tile size (MB)", F(record.iTileSizeMB), 4000, Range(kTileSizeMin, kTileSizeMax));
  t.Bool("Enable tiling", F(record.bEnableTiling), 0, Switch());
  t.Bool("Remove timeshift file", F(record.bRemoveTimeshiftFile), 1, Switch());
  t.Bool("Permanent timeshift (DVB)", F(record.bPermanentTimeshiftDVB), 1, Switch());
  t.Bool("Permanent timeshift (analog)", F(record.bPermanentTimeshiftAnalog), 0, Switch());
  // TV formats 3 and 4, and radio formats 4 to 6 further down, become quiet values while other
  // recording formats are disabled.
  RVKeyRule tvFormat = Range(0, 4);
  tvFormat.quietWhen = RVQuietWhen::OtherRecordingFormatsDisabled;
  tvFormat.quietValues = kTvFormatsQuiet;
  t.Int("TV Rec File format", F(record.iTVRecFileFormat), 0, tvFormat);
  t.Int("TV Rec Audio format", F(record.iTVRecAudioFormat), 2, Range(0, 2));
  t.Int("TV Rec AC3", F(record.iTVRecAC3), 1, Switch());
  t.Int("TV Rec Subtitles", F(record.iTVRecSubtitles), 1, Switch());
  t.Int("TV Rec Teletext", F(record.iTVRecTeletext), 1, Switch());
  t.Sys(t.Text("WmvRecProfile", FS(record.szWmvRecProfile)), S::WmvProfile);
  t.Sys(t.Bool("EnableOtherRecordFormats", F(record.bEnableOtherRecordFormats), 0), S::EnableOtherRecordFormats);
  t.Text("AviVideoCodec", FS(record.szAviVideoCodec));
  t.Text("AviAudioCodec", FS(record.szAviAudioCodec));
  t.Bool("AviSetTimestamps", F(record.bAviSetTimestamps), 1);
  t.Int("AviAudioDelayMs", F(record.iAviAudioDelayMs), 0);
  t.Sys(t.Text("WmaProfile", FS(record.szWmaProfile)), S::WmaProfile);
  t.Text("Mp3AudioCodec", FS(record.szMp3AudioCodec));
  RVKeyRule radioFormat = Range(0, 6);
  radioFormat.quietWhen = RVQuietWhen::OtherRecordingFormatsDisabled;
  radioFormat.quietValues = kRadioFormatsQuiet;
  t.Int("Radio Rec File format", F(record.iRadioRecFileFormat), 2, radioFormat);
  t.Text("Mask", FS(record.szMask), u"[name] - [channel] [yyyy]-[mm]-[dd] [hh]-[min]-[sec]");
  // Load-only, like the DVD profiles: read but never written.
  t.Text("PostRecAction", FS(record.szPostRecAction)).flags |= RV_KEY_LOAD_ONLY;
  t.Bool("EnumSubDirectories", F(record.bEnumSubDirectories), 0, Switch());

  t.Section("Screenshot");
  t.Sys(t.Text("Directory", FS(screenshot.szDirectory), {}, Check(RVCheck::Directory)), S::PicturesFolder)
      .readRule = RVReadRule::PicturesFolder;
  t.Int("Video format", F(screenshot.iVideoFormat), 1, OneOf(kScreenshotVideoFormats));
  t.Int("Teletext format", F(screenshot.iTeletextFormat), 1, OneOf(kTeletextFormats));

  t.Section("TS Dump");
  // A directory check of the quiet kind, on a row that is also load-only.
  t.Text("Directory", FS(tsDump.szDirectory), {}, Check(RVCheck::DirectoryQuiet)).flags |= RV_KEY_LOAD_ONLY;

  t.Section("Telnet");
  t.Bool("Enable", F(telnet.bEnable), 0, Switch());
  t.Sys(t.Text("User", FS(telnet.szUser)), S::TelnetUser);
  // Telnet credentials take system defaults; only the password is flagged secret, and it is stored
  // as plain text rather than scrambled.
  t.Sys(t.Text("Password", FS(telnet.szPassword)), S::TelnetPassword).flags |= RV_KEY_SECRET;
  t.Int("Port", F(telnet.iPort), 23, Range(1, 65535));
  t.Bool("Echo", F(telnet.bEcho), 1, Switch());

  t.Section("UdpStreaming");
  t.Bool("Enable", F(udpStreaming.bEnable), 0);
  t.Text("IP", FS(udpStreaming.szIP), u"225.1.1.1");
  t.Int("Port", F(udpStreaming.iPort), 1234);
  t.Bool("PeloRTPNew", F(udpStreaming.bPeloRTPNew), 0);
  t.Bool("TivizenUDP", F(udpStreaming.bTivizenUDP), 1);

  t.Section("MmsStreaming");
  t.Int("Port", F(mmsStreaming.iPort), 1234, AtMost(65535));
  t.Int("MaxClients", F(mmsStreaming.iMaxClients), 2, AtMost(100));
  t.Sys(t.Text("Profile", FS(mmsStreaming.szProfile)), S::MmsProfile);
  // Carries the save-only flag, the counterpart of RV_KEY_LOAD_ONLY.
  t.Bool("Enable", F(mmsStreaming.bEnable), 0, Switch()).flags |= RV_KEY_SAVE_ONLY;

  t.Section("Aurel");
  t.Bool("UseSettings", F(aurel.bUseSettings), 0);
  t.Text("User", FS(aurel.szUser));
  RVSettingsKey& aurelPassword = t.Add("Password", RVKeyType::Scrambled, FS(aurel.szPassword), None());
  aurelPassword.scrambleKey = RVScrambleKey::AurelUser;
  aurelPassword.flags |= RV_KEY_SECRET;
  t.Sys(t.Text("ServiceName", FS(aurel.szServiceName)), S::AurelServiceName);
  t.Text("ServiceDesc", FS(aurel.szServiceDesc));
  t.Text("Registered MAC", FS(aurel.szRegisteredMAC));

  t.Section("MpegEncoderMain");
  t.Sys(t.Int("CurProfile", F(mpegEncoderMain.iCurProfile), 0), S::MpegCurProfile);
  t.Bool("UseEncoderForPreview", F(mpegEncoderMain.bUseEncoderForPreview), 0);

  // Each profile's seven ints lie back to back, so key k of profile p sits at mpegEncoder + p *
  // sizeof(profile) + k * 4. For example, User1 (p 3) VideoBitrateKbps (k 2) sits 8 bytes into its
  // profile and defaults to 4000. Every profile row is reset through the MpegEncoder prefix, and
  // the three DVD profiles are load-only as well.
  for (std::size_t p = 0; p < RV_MPEG_PROFILE_COUNT; ++p) {
    t.Section(kMpegProfiles[p].section);
    for (std::size_t k = 0; k < 7; ++k) {
      RVSettingsKey& row = t.Int(kMpegKeys[k], F(mpegEncoder) + p * sizeof(RV_SETTINGS_MPEG_ENCODER_PROFILE) + k * 4,
                                 kMpegProfiles[p].values[k]);
      if (kMpegProfiles[p].fixed) row.flags |= RV_KEY_LOAD_ONLY;
    }
  }

  t.Section("External Tools");
  t.Text("cPVAS", FS(externalTools.szCPVAS));
  t.Text("mplex", FS(externalTools.szMplex));
  t.Text("DVDAuthor", FS(externalTools.szDVDAuthor));

  t.Section("Common Interface");
  t.Bool("DisableMessages", F(commonInterface.bDisableMessages), 0);

  t.Section("Debug");
  t.Bool("Disable EPG", F(debug.bDisableEPG), 0, Switch());
  t.Bool("Disable OSD", F(debug.bDisableOSD), 0, Switch());
  t.Bool("Disable Teletext", F(debug.bDisableTeletext), 0, Switch());
  t.Int("DiscardMsecAfterTune", F(debug.iDiscardMsecAfterTune), 80);
  t.Bool("Updates", F(debug.bUpdates), 0);
  t.Bool("TraceTiming", F(debug.bTraceTiming), 0, Switch());
  t.Bool("ThreadedTuning", F(debug.bThreadedTuning), 0);
  t.Bool("DisableAssertionsDialog", F(debug.bDisableAssertionsDialog), 0);
  t.Bool("NS4SatUseFrontendIndex", F(debug.bNS4SatUseFrontendIndex), 0);

  t.Section("DisconCounter");
  t.Bool("Enable", F(disconCounter.bEnable), 0, Switch());
  t.Int("UpdateMs", F(disconCounter.iUpdateMs), 10000);
  t.Bool("DumpAll", F(disconCounter.bDumpAll), 0, Switch());

  t.Section("Update");
  t.Bool("CheckOnStart", F(update.bCheckOnStart), 1, Switch());
  t.Bool("CheckBeta", F(update.bCheckBeta), 0, Switch());

  t.Section("LNB");
  t.Bool("OverrideLNBSettings", F(lnb.bOverrideLNBSettings), 0);
  t.Int("LOFLow", F(lnb.iLOFLow), 9750000);
  t.Int("LOFHigh", F(lnb.iLOFHigh), 10600000);
  t.Int("LOFSwitch", F(lnb.iLOFSwitch), 11700000);

  // Runs last, once every row exists, so the rows of these two sections end up both reset and
  // load-only.
  for (RVSettingsKey& row : t.rows) {
    if (row.section == "Debug" || row.section == "DisconCounter") row.flags |= RV_KEY_LOAD_ONLY;
  }
  // Moves the rows out of the builder instead of copying them.
  return std::move(t.rows);
}

#undef F
#undef FS

} // namespace

std::span<const RVSettingsKey> RV_SettingsKeys() {
  // Built on the first call. The function-local static is initialised once, even with concurrent
  // callers, and is never modified, so the returned span stays valid for the rest of the program.
  static const std::vector<RVSettingsKey> table = BuildTable();
  return table;
}

const RVSettingsKey* RV_FindSettingsKey(std::string_view section, std::string_view key) {
  // Linear scan with case-insensitive comparison of both section and key; it returns the first
  // matching row, or nullptr when none matches.
  for (const RVSettingsKey& row : RV_SettingsKeys()) {
    if (textutil::EqualsNoCase(row.section, section) && textutil::EqualsNoCase(row.key, key)) return &row;
  }
  return nullptr;
}
