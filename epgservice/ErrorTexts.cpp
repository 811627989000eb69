#include "epgservice/ErrorTexts.h"

#include "epgservice/RedIviRe.h"
#include "support/text/Text.h"

namespace epgservice {
namespace {

struct CodeText {
  std::uint32_t code;
  const char* english;
  const char* german;
};

constexpr CodeText kTexts[] = {
    {RVEPG_OK, "The operation was successful.", "Der Vorgang war erfolgreich."},
    {RVEPG_ERR_INVALID_ARGUMENT, "The service library was called with missing or invalid arguments.",
     "Die Dienstbibliothek wurde mit fehlenden oder ungültigen Argumenten aufgerufen."},
    {RVEPG_ERR_INTERNAL, "An internal error occurred in the service library.",
     "In der Dienstbibliothek ist ein interner Fehler aufgetreten."},
    {RVEPG_ERR_STORE, "The account store could not be opened or written.",
     "Der Kontenspeicher konnte nicht geöffnet oder geschrieben werden."},
    {RVEPG_ERR_DATA, "The data of the lumo service could not be read.",
     "Die Daten des lumo-Dienstes konnten nicht gelesen werden."},
    {RVEPG_ERR_LOGIN_FAILED, "The login name or the password is wrong.",
     "Der Anmeldename oder das Passwort ist falsch."},
    {RVEPG_ERR_NOT_LOGGED_IN, "You are not logged in to the lumo service.",
     "Sie sind nicht beim lumo-Dienst angemeldet."},
    {RVEPG_ERR_ALREADY_LOGGED_IN, "You are already logged in to the lumo service.",
     "Sie sind bereits beim lumo-Dienst angemeldet."},
    {RVEPG_ERR_LOGIN_INVALID, "The login name is empty or contains control characters.",
     "Der Anmeldename ist leer oder enthält Steuerzeichen."},
    {RVEPG_ERR_PASSWORD_INVALID,
     "The password must have at least 6 characters and must not contain control characters.",
     "Das Passwort muss mindestens 6 Zeichen lang sein und darf keine Steuerzeichen enthalten."},
    {RVEPG_ERR_EMAIL_MISSING, "Please enter your e-mail address.",
     "Bitte geben Sie Ihre E-Mail-Adresse ein."},
    {RVEPG_ERR_EMAIL_INVALID, "The e-mail address is not valid.", "Die E-Mail-Adresse ist ungültig."},
    {RVEPG_ERR_TEXT_TOO_LONG, "An entry is too long (at most 255 characters).",
     "Eine Eingabe ist zu lang (höchstens 255 Zeichen)."},
    {RVEPG_ERR_TEXT_INVALID, "An entry contains invalid characters.",
     "Eine Eingabe enthält ungültige Zeichen."},
    {RVEPG_ERR_UNKNOWN_TARGET, "The chosen lumo target is unknown.",
     "Das gewählte lumo-Ziel ist unbekannt."},
    {RVEPG_ERR_PRODUCT_INVALID, "The product identifier is missing.", "Die Produktkennung fehlt."},
    {RVEPG_ERR_ACCOUNT_EXISTS, "This login name is already taken. Please choose another one.",
     "Dieser Anmeldename ist bereits vergeben. Bitte wählen Sie einen anderen."},
    {RVEPG_ERR_ACCOUNT_KEY, "This product may not create lumo accounts.",
     "Dieses Produkt darf keine lumo-Konten anlegen."},
    {RVEPG_ERR_PASSWORDS_DIFFER, "The two passwords are not the same.",
     "Die beiden Passwörter stimmen nicht überein."},
    {RVEPG_ERR_CANNOT_RESOLVE,
     "The lumo service could not be found. Please check your Internet connection and proxy settings.",
     "Der lumo-Dienst wurde nicht gefunden. Bitte prüfen Sie Ihre Internetverbindung und die "
     "Proxy-Einstellungen."},
    {RVEPG_ERR_NO_CONNECTION,
     "No connection to the lumo service. Please check your Internet connection and proxy settings.",
     "Keine Verbindung zum lumo-Dienst. Bitte prüfen Sie Ihre Internetverbindung und die "
     "Proxy-Einstellungen."},
    {RVEPG_ERR_PROXY_AUTH, "The proxy refused the user name or the password.",
     "Der Proxy hat den Benutzernamen oder das Passwort abgelehnt."},
    {RVEPG_ERR_SERVER, "The lumo service gave an unexpected answer. Please try again later.",
     "Der lumo-Dienst hat unerwartet geantwortet. Bitte versuchen Sie es später erneut."},
    {RVEPG_ERR_STATION_NOT_FOUND, "The station is not known to the lumo service.",
     "Der Sender ist dem lumo-Dienst nicht bekannt."},
    {RVEPG_ERR_NO_CHANNELGUIDE, "No channel guide is available.",
     "Es ist kein Senderverzeichnis verfügbar."},
    {RVEPG_ERR_FOLDER, "The lumo folder could not be created or written.",
     "Der lumo-Ordner konnte nicht angelegt oder beschrieben werden."},
    {RVEPG_INFO_CHANNELGUIDE_CURRENT, "The channel guide is up to date.",
     "Das Senderverzeichnis ist aktuell."},
};

const CodeText* Find(std::uint32_t code) {
  for (const auto& entry : kTexts) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

} // namespace

std::string ErrorText(std::uint32_t code, std::uint16_t languageId) {
  const bool german = (languageId & 0x3FF) == 0x07;
  if (const CodeText* entry = Find(code)) return german ? entry->german : entry->english;
  return german ? textutil::Format("Unbekannter Fehler (0x%08X).", code)
                : textutil::Format("Unknown error (0x%08X).", code);
}

bool IsKnownCode(std::uint32_t code) { return Find(code) != nullptr; }

} // namespace epgservice
