// The C entry points. One call at a time: every entry point holds the library
// lock, converts and checks the caller's UTF-16 texts, and asks the backend.
#include "epgservice/RedIviRe.h"

#include "epgservice/ErrorTexts.h"
#include "epgservice/ServiceTrace.h"
#include "epgservice/client/ChannelGuideFile.h"
#include "epgservice/client/ServiceBackend.h"
#include "support/text/Text.h"

#include <cstring>
#include <exception>
#include <mutex>

using namespace epgservice;

namespace {

// The whole state shared by the entry points, guarded by mutex. backend is created lazily and
// dropped by RVEPG_CloseLumo; guide is the channel guide file opened by RVEPG_CG_OpenChannelguide.
struct Library {
  std::mutex mutex;
  std::unique_ptr<ServiceBackend> backend;
  std::string session;      // token of the open session, "" = none
  std::string loginFolder;  // of the last successful login
  ChannelGuideFile guide;
};

// Never destroyed: a caller may still be inside the library while the process exits.
Library& State() {
  // Created once, on first use, as a function-local static, whose initialisation C++ makes
  // thread-safe.
  static Library* library = new Library;
  return *library;
}

// The caller must hold the lock. A failed creation leaves backend empty, so the next entry point
// tries again.
std::uint32_t EnsureBackend(Library& library) {
  if (library.backend) return RVEPG_OK;
  return CreateBackend(library.backend);
}

template <typename Call>
auto Guarded(const char* function, decltype(std::declval<Call>()()) onException, Call call) noexcept {
  try {
    return call();
  } catch (const std::exception& e) {
    TracePrint(2, kServiceTraceContext, "%s() - FAILED: %s\n", function, e.what());
  } catch (...) {
    TracePrint(2, kServiceTraceContext, "%s() - FAILED\n", function);
  }
  return onException;
}

// A field of the settings block: zero-terminated within its 256 characters and valid UTF-16.
std::uint32_t FieldText(const char16_t (&field)[LUMO_TEXT_CHARS], std::string& out) {
  // The view covers all 256 units whatever they hold. A field of 255 characters and a zero passes;
  // 256 non-zero units give RVEPG_ERR_TEXT_TOO_LONG.
  const std::u16string_view text(field, LUMO_TEXT_CHARS);
  const std::size_t end = text.find(u'\0');
  if (end == std::u16string_view::npos) return RVEPG_ERR_TEXT_TOO_LONG;
  return textutil::Utf16ToUtf8Checked(text.substr(0, end), out) ? RVEPG_OK : RVEPG_ERR_TEXT_INVALID;
}

// A zero-terminated text given by pointer, at most maxUnits code units before the zero.
std::uint32_t PointerText(const char16_t* text, std::size_t maxUnits, std::string& out) {
  // A null pointer is an argument error, not an empty text.
  if (!text) return RVEPG_ERR_INVALID_ARGUMENT;
  std::size_t length = 0;
  while (text[length] != u'\0') {
    // Reading stops as soon as the count passes maxUnits. With maxUnits 255, a zero after 255
    // units passes, and a 256th non-zero unit fails.
    if (++length > maxUnits) return RVEPG_ERR_TEXT_TOO_LONG;
  }
  return textutil::Utf16ToUtf8Checked(std::u16string_view(text, length), out) ? RVEPG_OK
                                                                            : RVEPG_ERR_TEXT_INVALID;
}

// Fields are converted in the order given, and the first failing field's code is returned; later
// fields are not read. Pointers to arrays keep the 256-unit size checked by FieldText.
std::uint32_t Fields(std::initializer_list<std::pair<const char16_t (*)[LUMO_TEXT_CHARS], std::string*>> fields) {
  for (const auto& [field, out] : fields) {
    const std::uint32_t code = FieldText(*field, *out);
    if (code != RVEPG_OK) return code;
  }
  return RVEPG_OK;
}

std::uint32_t Connect(Library& library, const LUMO_SETTINGS& settings) {
  ConnectionSettings connection;
  // Only exactly 1 enables the proxy; any other value counts as off.
  connection.proxyEnabled = settings.bProxyEnabled == 1;
  const std::uint32_t code = FieldText(settings.szProxy, connection.proxy);
  // The backend keeps its previous connection when the proxy text fails to convert.
  if (code == RVEPG_OK) library.backend->SetConnection(connection);
  return code;
}

// Passes the code through unchanged and traces only non-OK codes, so returns can be wrapped in it.
std::uint32_t Failed(const char* function, std::uint32_t code) {
  if (code != RVEPG_OK) TracePrint(2, kServiceTraceContext, "%s() - FAILED with 0x%08X\n", function, code);
  return code;
}

// Keeps the session the service opened, or ends the open one when it opened none,
// so the session always belongs to the last credentials given.
void TakeSession(Library& library, const SessionResult& result) {
  // The same token, including both empty, changes nothing. Otherwise the open session is logged
  // out before being replaced, and the guide is closed. For example, open "A" and result "" log
  // out A, leaving no session.
  if (result.sessionToken == library.session) return;
  if (!library.session.empty()) library.backend->Logout(library.session);
  library.session = result.sessionToken;
  library.guide.Close();
}

// Trailing slashes are removed, but a lone "/" stays: "/data//" becomes "/data". An empty folder
// stays empty.
std::string NormalisedFolder(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

LUMO_NORMALISED_STATION ToRecord(const StationRow& row) {
  LUMO_NORMALISED_STATION record;
  // Zeroing first makes every field not set below read as 0.
  std::memset(&record, 0, sizeof record);
  record.qwLumoId = row.lumoId;
  // The country is packed only when it has exactly two characters: lowercased, first byte low,
  // second high. "DE" gives 'd' | 'e' << 8 = 0x6564.
  if (row.country.size() == 2) {
    const std::string country = textutil::ToLowerAscii(row.country);
    record.wCountry = static_cast<std::uint16_t>(static_cast<unsigned char>(country[0]) |
                                                 (static_cast<unsigned char>(country[1]) << 8));
  }
  record.wWst830Fmt1 = row.wst830Fmt1;
  record.wWst830Fmt2 = row.wst830Fmt2;
  record.wWstX26 = row.wstX26;
  record.wVpsCni = row.vpsCni;
  record.wOnid = row.onid;
  record.wSid = row.sid;
  record.wTsid = row.tsid;
  return record;
}

} // namespace

extern "C" {

uint32_t RVEPG_InitLumo(void) {
  return Guarded("RVEPG_InitLumo", RVEPG_ERR_INTERNAL, [] {
    Library& library = State();
    std::lock_guard lock(library.mutex);
    return Failed("RVEPG_InitLumo", EnsureBackend(library));
  });
}

// Ends any session, clears all state and drops the backend. A later entry point creates a new one
// through EnsureBackend. The 0 only gives Guarded a return type.
void RVEPG_CloseLumo(void) {
  Guarded("RVEPG_CloseLumo", 0, [] {
    Library& library = State();
    std::lock_guard lock(library.mutex);
    if (library.backend && !library.session.empty()) library.backend->Logout(library.session);
    library.session.clear();
    library.loginFolder.clear();
    library.guide.Close();
    library.backend.reset();
    return 0;
  });
}

uint32_t RVEPG_GetTargetSystems(LUMO_SETTINGS settings, LUMO_TARGET* targets, int32_t* count) {
  return Guarded("RVEPG_GetTargetSystems", RVEPG_ERR_INTERNAL, [&] {
    // count is in and out: capacity on entry, filled entries on return. A null or negative count,
    // or a positive count with no array, is rejected before locking.
    if (!count || *count < 0 || (*count > 0 && !targets)) {
      return Failed("RVEPG_GetTargetSystems", RVEPG_ERR_INVALID_ARGUMENT);
    }
    const std::size_t capacity = static_cast<std::size_t>(*count);
    *count = 0;
    Library& library = State();
    std::lock_guard lock(library.mutex);
    std::uint32_t code = EnsureBackend(library);
    if (code == RVEPG_OK) code = Connect(library, settings);
    if (code != RVEPG_OK) return Failed("RVEPG_GetTargetSystems", code);
    const TargetsResult result = library.backend->GetTargets();
    if (result.code != RVEPG_OK) return Failed("RVEPG_GetTargetSystems", result.code);
    // Extra targets are dropped without an error. With capacity 2 and 5 targets, 2 are written,
    // count becomes 2, and RVEPG_OK is returned.
    const std::size_t filled = std::min(capacity, result.targets.size());
    for (std::size_t i = 0; i < filled; ++i) {
      std::memset(&targets[i], 0, sizeof targets[i]);
      textutil::CopyBounded(targets[i].szHomeWebsite, LUMO_TEXT_CHARS, result.targets[i].homeWebsite);
      textutil::CopyBounded(targets[i].szCountry, LUMO_COUNTRY_CHARS, result.targets[i].country);
    }
    *count = static_cast<int32_t>(filled);
    return RVEPG_OK;
  });
}

uint32_t RVEPG_LoginLumo(const char16_t* loginFolder, LUMO_SETTINGS settings) {
  return Guarded("RVEPG_LoginLumo", RVEPG_ERR_INTERNAL, [&] {
    Library& library = State();
    std::lock_guard lock(library.mutex);
    LoginRequest request;
    std::string folder;
    std::uint32_t code = EnsureBackend(library);
    // The folder is optional. A null pointer leaves it empty, and texts over 4096 units are
    // rejected.
    if (code == RVEPG_OK && loginFolder) code = PointerText(loginFolder, 4096, folder);
    if (code == RVEPG_OK) {
      code = Fields({{&settings.szLogin, &request.login},
                     {&settings.szPassword, &request.password},
                     {&settings.szProduct, &request.product},
                     {&settings.szTarget, &request.target}});
    }
    if (code == RVEPG_OK) code = Connect(library, settings);
    if (code != RVEPG_OK) return Failed("RVEPG_LoginLumo", code);
    // The open session goes along with the request, so the service can answer with the same token
    // and TakeSession keeps it.
    request.currentSession = library.session;
    const SessionResult result = library.backend->Login(request);
    TakeSession(library, result);
    // The folder changes only when a session came back. A login without a folder then sets it
    // empty, and RVEPG_DownloadChannelguide answers RVEPG_ERR_FOLDER.
    if (!result.sessionToken.empty()) library.loginFolder = NormalisedFolder(folder);
    // RVEPG_ERR_ALREADY_LOGGED_IN is returned to the caller but not traced as a failure.
    if (result.code != RVEPG_ERR_ALREADY_LOGGED_IN) Failed("RVEPG_LoginLumo", result.code);
    return result.code;
  });
}

uint32_t RVEPG_CreateLumoAccount(LUMO_SETTINGS settings, const char16_t* key) {
  return Guarded("RVEPG_CreateLumoAccount", RVEPG_ERR_INTERNAL, [&] {
    Library& library = State();
    std::lock_guard lock(library.mutex);
    CreateAccountRequest request;
    std::uint32_t code = EnsureBackend(library);
    // The key has the same limit as a settings field: 255 units before the zero.
    if (code == RVEPG_OK) code = PointerText(key, LUMO_TEXT_CHARS - 1, request.accountKey);
    if (code == RVEPG_OK) {
      code = Fields({{&settings.szLogin, &request.login},
                     {&settings.szPassword, &request.password},
                     {&settings.szProduct, &request.product},
                     {&settings.szTarget, &request.target},
                     {&settings.szEmail, &request.email}});
    }
    if (code == RVEPG_OK) code = Connect(library, settings);
    if (code != RVEPG_OK) return Failed("RVEPG_CreateLumoAccount", code);
    const SessionResult result = library.backend->CreateAccount(request);
    // Unlike login, creating an account leaves loginFolder as it was.
    TakeSession(library, result);
    return Failed("RVEPG_CreateLumoAccount", result.code);
  });
}

uint32_t RVEPG_GetServicePeriod(int64_t* validUntil) {
  return Guarded("RVEPG_GetServicePeriod", RVEPG_ERR_INTERNAL, [&] {
    if (!validUntil) return Failed("RVEPG_GetServicePeriod", RVEPG_ERR_INVALID_ARGUMENT);
    *validUntil = 0;
    Library& library = State();
    std::lock_guard lock(library.mutex);
    // Without a backend or session, the answer is given locally and the service is not contacted.
    if (!library.backend || library.session.empty()) {
      return Failed("RVEPG_GetServicePeriod", RVEPG_ERR_NOT_LOGGED_IN);
    }
    const PeriodResult result = library.backend->GetServicePeriod(library.session);
    // When the service no longer knows the session, the local token is dropped too, so later calls
    // fail locally until the next login.
    if (result.code == RVEPG_ERR_NOT_LOGGED_IN) library.session.clear();
    if (result.code == RVEPG_OK) *validUntil = result.validUntil;
    return Failed("RVEPG_GetServicePeriod", result.code);
  });
}

uint32_t RVEPG_GetErrorString(uint32_t code, uint16_t languageId, char16_t* buffer, int32_t capacity) {
  return Guarded("RVEPG_GetErrorString", RVEPG_ERR_INTERNAL, [&] {
    if (!buffer || capacity <= 0) return Failed("RVEPG_GetErrorString", RVEPG_ERR_INVALID_ARGUMENT);
    // Longer texts are cut by CopyBounded to fit capacity.
    textutil::CopyBounded(buffer, static_cast<std::size_t>(capacity), ErrorText(code, languageId));
    return RVEPG_OK;
  });
}

uint32_t RVEPG_DownloadChannelguide(uint32_t flags) {
  (void)flags;
  return Guarded("RVEPG_DownloadChannelguide", RVEPG_ERR_INTERNAL, [&] {
    Library& library = State();
    std::lock_guard lock(library.mutex);
    if (!library.backend || library.session.empty()) {
      return Failed("RVEPG_DownloadChannelguide", RVEPG_ERR_NOT_LOGGED_IN);
    }
    // The guide is stored in the login folder, so a session without a folder cannot download.
    if (library.loginFolder.empty()) return Failed("RVEPG_DownloadChannelguide", RVEPG_ERR_FOLDER);
    const ChannelGuideResult result = library.backend->GetChannelGuide(library.session);
    if (result.code != RVEPG_OK) return Failed("RVEPG_DownloadChannelguide", result.code);
    const std::uint32_t code = ChannelGuideFile::Store(library.loginFolder, result.document);
    // RVEPG_INFO_CHANNELGUIDE_CURRENT is returned without a trace; every other code goes through
    // Failed, which traces only non-OK codes.
    return code == RVEPG_INFO_CHANNELGUIDE_CURRENT ? code : Failed("RVEPG_DownloadChannelguide", code);
  });
}

const char16_t* RVEPG_GetEPGDLL_Err_DescriptionWSTR(uint32_t code) {
  static const char16_t kFallback[] = u"Unknown error.";
  return Guarded("RVEPG_GetEPGDLL_Err_DescriptionWSTR", kFallback, [&]() -> const char16_t* {
    // thread_local gives each thread its own buffer. The returned pointer stays valid until the
    // same thread calls again. The language id is fixed at 0x0409.
    thread_local std::u16string text;
    text = textutil::Utf8ToUtf16(ErrorText(code, 0x0409));
    return text.c_str();
  });
}

int32_t RVEPG_CG_OpenChannelguide(void) {
  return Guarded("RVEPG_CG_OpenChannelguide", 0, [] {
    Library& library = State();
    std::lock_guard lock(library.mutex);
    // Reports success only as 1, and every failure as 0, with no code.
    return library.guide.Open(library.loginFolder) == RVEPG_OK ? 1 : 0;
  });
}

uint32_t RVEPG_GetLumoID_by_VBI_Params(uint16_t vpsCni, uint16_t wst830Fmt1, uint16_t wst830Fmt2,
                                       uint16_t wstX26, uint16_t* stationId, int32_t source) {
  return Guarded("RVEPG_GetLumoID_by_VBI_Params", RVEPG_ERR_INTERNAL, [&] {
    // Argument errors here return directly and are not traced.
    if (!stationId || (source != RVEPG_SOURCE_CHANNELGUIDE && source != RVEPG_SOURCE_STATION_DATABASE)) {
      return RVEPG_ERR_INVALID_ARGUMENT;
    }
    *stationId = 0;
    const VbiQuery query{vpsCni, wst830Fmt1, wst830Fmt2, wstX26};
    Library& library = State();
    std::lock_guard lock(library.mutex);
    if (source == RVEPG_SOURCE_CHANNELGUIDE) {
      if (!library.guide.IsOpen()) return RVEPG_ERR_NO_CHANNELGUIDE;
      *stationId = library.guide.Stations().FindByVbi(query);
      // FindByVbi gives 0 for no match, which becomes RVEPG_ERR_STATION_NOT_FOUND.
      return *stationId ? RVEPG_OK : RVEPG_ERR_STATION_NOT_FOUND;
    }
    // The station database needs no session, only a backend.
    if (const std::uint32_t code = EnsureBackend(library); code != RVEPG_OK) return code;
    const StationIdResult result = library.backend->FindStationByVbi(query);
    if (result.code == RVEPG_OK) *stationId = result.stationId;
    return result.code;
  });
}

uint32_t RVEPG_GetLumoID_by_DVB_Params(uint16_t onid, uint16_t sid, uint16_t tsid, uint16_t* stationId) {
  return Guarded("RVEPG_GetLumoID_by_DVB_Params", RVEPG_ERR_INTERNAL, [&] {
    if (!stationId) return RVEPG_ERR_INVALID_ARGUMENT;
    *stationId = 0;
    Library& library = State();
    std::lock_guard lock(library.mutex);
    if (const std::uint32_t code = EnsureBackend(library); code != RVEPG_OK) return code;
    const StationIdResult result = library.backend->FindStationByDvb(DvbQuery{onid, sid, tsid});
    if (result.code == RVEPG_OK) *stationId = result.stationId;
    return result.code;
  });
}

uint16_t RVEPG_CG_GetLumoID_by_Stationname(const char16_t* stationName) {
  return Guarded("RVEPG_CG_GetLumoID_by_Stationname", std::uint16_t{0}, [&]() -> std::uint16_t {
    std::string name;
    // Every failure returns 0: bad text, no open guide, or no match. The caller cannot tell these
    // apart.
    if (PointerText(stationName, 4096, name) != RVEPG_OK) return 0;
    Library& library = State();
    std::lock_guard lock(library.mutex);
    return library.guide.IsOpen() ? library.guide.Stations().FindByName(name) : 0;
  });
}

LUMO_NORMALISED_STATION RVEPG_GetNormalisedStationByLumoId(uint16_t stationId) {
  LUMO_NORMALISED_STATION none;
  std::memset(&none, 0, sizeof none);
  return Guarded("RVEPG_GetNormalisedStationByLumoId", none, [&] {
    Library& library = State();
    std::lock_guard lock(library.mutex);
    // The backend is asked first. The open guide is the fallback when the backend is missing,
    // fails, or lacks the station. Otherwise an all-zero record is returned.
    if (EnsureBackend(library) == RVEPG_OK) {
      const StationResult result = library.backend->GetStation(stationId);
      if (result.code == RVEPG_OK) return ToRecord(result.station);
    }
    StationRow row;
    if (library.guide.IsOpen() && library.guide.Stations().GetStation(stationId, row)) return ToRecord(row);
    return none;
  });
}

} // extern "C"
