/* The lumo service client library (libRedIviRe.so): account and connection
 * block, target systems, result codes and the C entry points. Texts are UTF-16
 * (char16_t), zero-terminated within their fixed-capacity fields. Calls are
 * serialised inside the library; any thread may call. */
#ifndef EPGSERVICE_REDIVIRE_H
#define EPGSERVICE_REDIVIRE_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(__GNUC__)
#define RVEPG_API __attribute__((visibility("default")))
#else
#define RVEPG_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define LUMO_TEXT_CHARS 256
#define LUMO_COUNTRY_CHARS 4
#define RVEPG_ERROR_TEXT_CHARS 260
#define RVEPG_MAX_TARGETS 30

/* The account and connection block: 3,074 bytes, exchanged by value and
 * copied as one block into the settings container. */
typedef struct LUMO_SETTINGS {
  char16_t szLogin[LUMO_TEXT_CHARS];     /* 0 */
  char16_t szPassword[LUMO_TEXT_CHARS];  /* 512 */
  char16_t szProduct[LUMO_TEXT_CHARS];   /* 1024 */
  char16_t szTarget[LUMO_TEXT_CHARS];    /* 1536: home web site of the target */
  char16_t szEmail[LUMO_TEXT_CHARS];     /* 2048: only for account creation */
  char16_t szProxy[LUMO_TEXT_CHARS];     /* 2560: "[user:password@]a.b.c.d[:port]" or "host:port" */
  uint8_t bProxyEnabled;                 /* 3072: 0/1 */
  uint8_t bSpare;                        /* 3073: zero */
} LUMO_SETTINGS;

/* One target system: 520 bytes. */
typedef struct LUMO_TARGET {
  char16_t szHomeWebsite[LUMO_TEXT_CHARS];  /* 0: host name text */
  char16_t szCountry[LUMO_COUNTRY_CHARS];   /* 512: lower case, e.g. "de" */
} LUMO_TARGET;

/* The service's normalised record of one station: 40 bytes. The channel
 * database reads the station id, the four VBI codes and the DVB triple. */
typedef struct LUMO_NORMALISED_STATION {
  uint64_t qwLumoId;       /* 0: station id */
  uint16_t wCountry;       /* 8: country as two ASCII letters, first in the low byte; 0 = unknown */
  uint16_t wReserved1;     /* 10 */
  uint16_t wWst830Fmt1;    /* 12: teletext 8/30 format 1 network id */
  uint16_t wWst830Fmt2;    /* 14: teletext 8/30 format 2 CNI */
  uint16_t wWstX26;        /* 16: teletext X/26 CNI */
  uint16_t wVpsCni;        /* 18: VPS CNI */
  uint8_t abReserved2[12]; /* 20 */
  uint16_t wOnid;          /* 32: DVB original network id */
  uint16_t wSid;           /* 34: DVB service id */
  uint16_t wTsid;          /* 36: DVB transport stream id */
  uint16_t wReserved3;     /* 38 */
} LUMO_NORMALISED_STATION;

/* Result codes: 32-bit, 0 = success. */
#define RVEPG_OK 0x00000000u
#define RVEPG_ERR_INVALID_ARGUMENT 0x30000001u   /* a pointer or capacity the call needs is missing */
#define RVEPG_ERR_INTERNAL 0x30000002u           /* unexpected failure inside the library */
#define RVEPG_ERR_STORE 0x30000003u              /* the account store cannot be opened or written */
#define RVEPG_ERR_DATA 0x30000004u               /* the service's data files are missing or unreadable */
#define RVEPG_ERR_LOGIN_FAILED 0x30000005u       /* unknown login or wrong password */
#define RVEPG_ERR_NOT_LOGGED_IN 0x30000006u      /* no open session */
#define RVEPG_ERR_ALREADY_LOGGED_IN 0x30000007u  /* login: the session is open already; counts as success */
#define RVEPG_ERR_LOGIN_INVALID 0x30000010u      /* login name empty or with control characters */
#define RVEPG_ERR_PASSWORD_INVALID 0x30000011u   /* password empty, too short or with control characters */
#define RVEPG_ERR_EMAIL_MISSING 0x30000012u
#define RVEPG_ERR_EMAIL_INVALID 0x30000013u
#define RVEPG_ERR_TEXT_TOO_LONG 0x30000014u      /* a text fills its 256-character field without end */
#define RVEPG_ERR_TEXT_INVALID 0x30000015u       /* a text is not valid UTF-16 */
#define RVEPG_ERR_UNKNOWN_TARGET 0x30000016u
#define RVEPG_ERR_PRODUCT_INVALID 0x30000017u    /* product identifier empty */
#define RVEPG_ERR_ACCOUNT_EXISTS 0x3000001au     /* creation: the login is taken */
#define RVEPG_ERR_ACCOUNT_KEY 0x3000001bu        /* creation: wrong account-creation key */
#define RVEPG_ERR_TOO_MANY_ATTEMPTS 0x3000001cu  /* login or creation: too many wrong passwords, refused for now */
#define RVEPG_ERR_PASSWORDS_DIFFER 0x30000029u   /* shown by the wizard when the two passwords differ */
#define RVEPG_ERR_CANNOT_RESOLVE 0x3000002fu     /* no connection: the service's host name does not resolve */
#define RVEPG_ERR_NO_CONNECTION 0x30000033u      /* no connection: connect failed or timed out */
#define RVEPG_ERR_PROXY_AUTH 0x30000034u         /* the proxy refused the credentials */
#define RVEPG_ERR_SERVER 0x30000035u             /* the service answered with something unusable */
#define RVEPG_ERR_PROXY_INVALID 0x30000036u      /* the proxy is switched on but its setting names no usable proxy */
#define RVEPG_ERR_STATION_NOT_FOUND 0x30000040u
#define RVEPG_ERR_NO_CHANNELGUIDE 0x30000041u    /* no guide for the account's country, or none downloaded */
#define RVEPG_ERR_FOLDER 0x30000042u             /* the login folder cannot be created or written */
#define RVEPG_INFO_CHANNELGUIDE_CURRENT 0x40000013u /* download: the stored guide is current (success) */

/* Source flag of RVEPG_GetLumoID_by_VBI_Params. */
#define RVEPG_SOURCE_CHANNELGUIDE 0
#define RVEPG_SOURCE_STATION_DATABASE 1

/* The product's account-creation key: the built-in default of the LUMO_ACCOUNT_KEY
 * setting (24 characters). */
#define RVEPG_DEFAULT_ACCOUNT_KEY u"LUMO-7F3K-Q9WD-2M8X-HT4C"

RVEPG_API uint32_t RVEPG_InitLumo(void);
RVEPG_API void RVEPG_CloseLumo(void);
/* count: in = capacity of targets, out = number filled (never above the capacity). */
RVEPG_API uint32_t RVEPG_GetTargetSystems(LUMO_SETTINGS settings, LUMO_TARGET* targets,
                                          int32_t* count);
RVEPG_API uint32_t RVEPG_LoginLumo(const char16_t* loginFolder, LUMO_SETTINGS settings);
RVEPG_API uint32_t RVEPG_CreateLumoAccount(LUMO_SETTINGS settings, const char16_t* key);
/* validUntil: seconds since 1970-01-01 UTC, end of the open session's service period. */
RVEPG_API uint32_t RVEPG_GetServicePeriod(int64_t* validUntil);
/* Writes the text of code in the language (English, German for primary language 0x07)
 * into buffer, at most capacity-1 code units plus the zero. */
RVEPG_API uint32_t RVEPG_GetErrorString(uint32_t code, uint16_t languageId, char16_t* buffer,
                                        int32_t capacity);

/* Channel mapping. */
RVEPG_API uint32_t RVEPG_DownloadChannelguide(uint32_t flags);
/* English text of code; valid until the calling thread's next call of this function. */
RVEPG_API const char16_t* RVEPG_GetEPGDLL_Err_DescriptionWSTR(uint32_t code);
/* Non-zero when the downloaded channel guide is open for look-ups. */
RVEPG_API int32_t RVEPG_CG_OpenChannelguide(void);
RVEPG_API uint32_t RVEPG_GetLumoID_by_VBI_Params(uint16_t vpsCni, uint16_t wst830Fmt1,
                                                 uint16_t wst830Fmt2, uint16_t wstX26,
                                                 uint16_t* stationId, int32_t source);
RVEPG_API uint32_t RVEPG_GetLumoID_by_DVB_Params(uint16_t onid, uint16_t sid, uint16_t tsid,
                                                 uint16_t* stationId);
/* 0 = no station of that name in the open channel guide. */
RVEPG_API uint16_t RVEPG_CG_GetLumoID_by_Stationname(const char16_t* stationName);
/* All zero when the station is unknown. */
RVEPG_API LUMO_NORMALISED_STATION RVEPG_GetNormalisedStationByLumoId(uint16_t stationId);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* Layouts are byte-exact: the settings container and the channel database copy them. */
#ifdef __cplusplus
#define RVEPG_STATIC_ASSERT static_assert
#else
#define RVEPG_STATIC_ASSERT _Static_assert
#endif
RVEPG_STATIC_ASSERT(sizeof(LUMO_SETTINGS) == 3074, "LUMO_SETTINGS size");
RVEPG_STATIC_ASSERT(offsetof(LUMO_SETTINGS, szLogin) == 0, "LUMO_SETTINGS login");
RVEPG_STATIC_ASSERT(offsetof(LUMO_SETTINGS, szPassword) == 512, "LUMO_SETTINGS password");
RVEPG_STATIC_ASSERT(offsetof(LUMO_SETTINGS, szProduct) == 1024, "LUMO_SETTINGS product");
RVEPG_STATIC_ASSERT(offsetof(LUMO_SETTINGS, szTarget) == 1536, "LUMO_SETTINGS target");
RVEPG_STATIC_ASSERT(offsetof(LUMO_SETTINGS, szEmail) == 2048, "LUMO_SETTINGS e-mail");
RVEPG_STATIC_ASSERT(offsetof(LUMO_SETTINGS, szProxy) == 2560, "LUMO_SETTINGS proxy");
RVEPG_STATIC_ASSERT(offsetof(LUMO_SETTINGS, bProxyEnabled) == 3072, "LUMO_SETTINGS proxy enabled");
RVEPG_STATIC_ASSERT(offsetof(LUMO_SETTINGS, bSpare) == 3073, "LUMO_SETTINGS spare");
RVEPG_STATIC_ASSERT(sizeof(LUMO_TARGET) == 520, "LUMO_TARGET size");
RVEPG_STATIC_ASSERT(offsetof(LUMO_TARGET, szHomeWebsite) == 0, "LUMO_TARGET home web site");
RVEPG_STATIC_ASSERT(offsetof(LUMO_TARGET, szCountry) == 512, "LUMO_TARGET country");
RVEPG_STATIC_ASSERT(sizeof(LUMO_NORMALISED_STATION) == 40, "station record size");
RVEPG_STATIC_ASSERT(offsetof(LUMO_NORMALISED_STATION, qwLumoId) == 0, "station id");
RVEPG_STATIC_ASSERT(offsetof(LUMO_NORMALISED_STATION, wWst830Fmt1) == 12, "8/30 format 1");
RVEPG_STATIC_ASSERT(offsetof(LUMO_NORMALISED_STATION, wWst830Fmt2) == 14, "8/30 format 2");
RVEPG_STATIC_ASSERT(offsetof(LUMO_NORMALISED_STATION, wWstX26) == 16, "X/26");
RVEPG_STATIC_ASSERT(offsetof(LUMO_NORMALISED_STATION, wVpsCni) == 18, "VPS CNI");
RVEPG_STATIC_ASSERT(offsetof(LUMO_NORMALISED_STATION, wOnid) == 32, "ONID");
RVEPG_STATIC_ASSERT(offsetof(LUMO_NORMALISED_STATION, wSid) == 34, "SID");
RVEPG_STATIC_ASSERT(offsetof(LUMO_NORMALISED_STATION, wTsid) == 36, "TSID");
#undef RVEPG_STATIC_ASSERT

#endif /* EPGSERVICE_REDIVIRE_H */
