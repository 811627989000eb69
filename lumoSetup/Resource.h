// Template, control, timer and text numbers of the wizard, as a resource script
// would number them.
#pragma once

// Dialog templates.
constexpr int IDD_PAGE10 = 103;
// Template numbers; IDD_PAGETARGETS goes to CPageBase from CPageTargets' constructor and
// IDD_PROGRESSBAR to ui::Dialog from CProgressbar's.
constexpr int IDD_PAGE20 = 104;
constexpr int IDD_PAGE30 = 107;
constexpr int IDD_PAGE31 = 111;
constexpr int IDD_PAGE21 = 112;
constexpr int IDD_PAGEPROXY = 133;
constexpr int IDD_PAGETARGETS = 134;
constexpr int IDD_PROGRESSBAR = 135;
constexpr int IDD_PAGEINTRO = 140;

// The header bitmap.
constexpr int IDB_HEADER = 131;

// Intro page.
constexpr int IDC_INTRO_TEXT = 900;

// Page 1.0.
constexpr int IDC_PAGE10_RADIO_NEW = 1000;
constexpr int IDC_PAGE10_RADIO_EXISTING = 1001;
constexpr int IDC_PAGE10_RADIO_LATER = 1002;
constexpr int IDC_PAGE10_QUESTION = 1008;

// Target page.
constexpr int IDC_TARGETS_COUNTRY = 1057;
// Exchanged with CPageTargets::m_strHomeWebsite and set from the selected target in
// ShowSelectedTarget.
constexpr int IDC_TARGETS_HOMEWEBSITE = 1058;
// Holds the service's error text after a failed load; cleared after a successful load and on Back.
constexpr int IDC_TARGETS_ERROR = 1060;
// Shown by LoadTargets only for the three network errors, or at once with debug pages; pressing it
// opens CPageProxy on the sheet's proxy text.
constexpr int IDC_TARGETS_PROXY = 1062;
constexpr int IDC_TARGETS_INFO = 1081;
constexpr int IDC_TARGETS_SELECT = 1077;
constexpr int IDC_TARGETS_GROUP = 1078;
constexpr int IDC_TARGETS_COUNTRY_LABEL = 1079;
constexpr int IDC_TARGETS_HOMEWEBSITE_LABEL = 1080;

// Proxy dialog.
constexpr int IDC_PAGEPROXY_TEXT = 1082;
constexpr int IDC_PAGEPROXY_CHK_PROXY = 1052;
constexpr int IDC_PAGEPROXY_IP_LABEL = 1053;
constexpr int IDC_PAGEPROXY_IP = 1064;
constexpr int IDC_PAGEPROXY_IP_TEXT = 1049;
constexpr int IDC_PAGEPROXY_PORT_LABEL = 1054;
constexpr int IDC_PAGEPROXY_PORT = 1048;
constexpr int IDC_PAGEPROXY_USER_LABEL = 1055;
constexpr int IDC_PAGEPROXY_USER = 1050;
constexpr int IDC_PAGEPROXY_PASSWORD_LABEL = 1056;
constexpr int IDC_PAGEPROXY_PASSWORD = 1051;

// Page 2.0.
constexpr int IDC_PAGE20_EMAIL = 1004;
constexpr int IDC_PAGE20_LOGIN = 1005;
constexpr int IDC_PAGE20_PASSWORD = 1006;
constexpr int IDC_PAGE20_PASSWORD2 = 1161;
constexpr int IDC_PAGE20_TEXT = 1011;
constexpr int IDC_PAGE20_LOGIN_LABEL = 1012;
constexpr int IDC_PAGE20_PASSWORD_LABEL = 1013;
constexpr int IDC_PAGE20_PASSWORD2_LABEL = 1095;
constexpr int IDC_PAGE20_EMAIL_LABEL = 1015;
constexpr int IDC_PAGE20_EMAIL_NOTE = 1076;
constexpr int IDC_PAGE20_NOTE = 1097;
constexpr int IDC_PAGE20_NOTE2 = 1098;
constexpr int IDC_PAGE20_ERROR_INTRO = 1066;
constexpr int IDC_PAGE20_ERROR = 1065;
constexpr int IDC_PAGE20_TRY_AGAIN = 1067;

// Page 2.1.
constexpr int IDC_PAGE21_LOGIN = 1041;
constexpr int IDC_PAGE21_PASSWORD = 1042;
constexpr int IDC_PAGE21_TEXT = 1026;
constexpr int IDC_PAGE21_LOGIN_LABEL = 1027;
constexpr int IDC_PAGE21_PASSWORD_LABEL = 1028;
constexpr int IDC_PAGE21_RECOVERY = 1029;
constexpr int IDC_PAGE21_NOTE = 1030;
constexpr int IDC_PAGE21_NOTE2 = 1031;
constexpr int IDC_PAGE21_ERROR_INTRO = 1070;
constexpr int IDC_PAGE21_ERROR = 1061;
constexpr int IDC_PAGE21_TRY_AGAIN = 1069;

// Page 3.0.
constexpr int IDC_PAGE30_TEXT = 1093;
constexpr int IDC_PAGE30_LOGIN_LABEL = 1094;
constexpr int IDC_PAGE30_LOGIN = 1045;
constexpr int IDC_PAGE30_VALID_LABEL = 1096;
constexpr int IDC_PAGE30_VALID = 1046;
constexpr int IDC_PAGE30_ERROR = 1071;

// Page 3.1.
constexpr int IDC_PAGE31_TEXT = 1101;
constexpr int IDC_PAGE31_LOGIN_LABEL = 1102;
constexpr int IDC_PAGE31_LOGIN = 1039;
constexpr int IDC_PAGE31_VALID_LABEL = 1103;
constexpr int IDC_PAGE31_VALID = 1003;
constexpr int IDC_PAGE31_NOTE = 1104;

// Both result pages.
constexpr int IDC_FINISH_TEXT = 1105;

// Waiting dialog.
constexpr int IDC_PROGRESSBAR = 1059;

// Timers.
constexpr int TIMER_LOAD_TARGETS = 2023;
// TIMER_LOAD_TARGETS belongs to the target page and TIMER_PROGRESS to the waiting dialog; each
// OnTimer ignores numbers other than its own.
constexpr int TIMER_PROGRESS = 2024;
constexpr int TIMER_PERIOD = 2035;

// Localised texts.
constexpr unsigned IDS_HEADER_TITLE = 100;
// IDS_PROXY_TITLE carries the same number as IDD_PAGEPROXY, and IDS_INTRO_TEXT and IDS_FINISH_TEXT
// the same as IDC_INTRO_TEXT and IDC_FINISH_TEXT.
constexpr unsigned IDS_PROXY_TITLE = 133;
constexpr unsigned IDS_INTRO_TEXT = 900;      // 900 to 904
constexpr unsigned IDS_FINISH_TEXT = 1105;
// IDS_PROGRESS_TARGETS captions the waiting dialog while LoadTargets runs; IDS_PROGRESS_DEFAULT is
// CProgressbar's caption when it is given 0.
constexpr unsigned IDS_PROGRESS_TARGETS = 1150;
constexpr unsigned IDS_PROGRESS_CREATE = 1151;
constexpr unsigned IDS_PROGRESS_ACCOUNT = 1152;
constexpr unsigned IDS_PROGRESS_PERIOD = 1153;
constexpr unsigned IDS_PROGRESS_DEFAULT = 1154;
// Header subtitles from the sheet's page table: NEW for pages 2.0 and 3.0, EXISTING for 2.1 and
// 3.1, TARGETS for the target page.
constexpr unsigned IDS_SUBTITLE_TARGETS = 1156;
constexpr unsigned IDS_SUBTITLE_NEW = 1157;
constexpr unsigned IDS_SUBTITLE_EXISTING = 1158;
constexpr unsigned IDS_CAPTION = 1159;
// SetServicePeriod stores this text in m_strValidUntil whenever the period query returns non-zero.
constexpr unsigned IDS_PERIOD_UNKNOWN = 1160;
constexpr unsigned IDS_PROXY_FIELD_INVALID = 1162;   // %s: the field's label
constexpr unsigned IDS_CANNOT_STORE_CHARACTERS = 1163;
constexpr unsigned IDS_STORE_FAILED = 1164;          // %s: the TV application's name

// Window message to the TV application after the settings were stored.
constexpr unsigned WM_LUMO_SETTINGS_CHANGED = 0x8000 + 501;
