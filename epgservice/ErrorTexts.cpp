/*
 * Maps service result codes to user-facing messages in English, German, French or Spanish.
 * ErrorText finds the code's row by linear search and picks a column from the primary language of
 * a Windows language id. It falls back to English for any other language or an absent translation.
 * A code with no row gets a generic message in the chosen language showing the code in hex.
 * IsKnownCode uses the same search.
 */
#include "epgservice/ErrorTexts.h"

#include "epgservice/RedIviRe.h"
#include "support/text/Text.h"

namespace epgservice {
namespace {

// english and german have no default, so every row must give both. french and spanish may be left
// out, and a null one is replaced by english when read.
struct CodeText {
  std::uint32_t code;
  const char* english;
  const char* german;
  const char* french = nullptr;   // missing: the English text
  const char* spanish = nullptr;
};

// Includes the success and information codes as well as errors. Find takes the first row with a
// matching code, so a row listed twice for one code would hide the later one.
constexpr CodeText kTexts[] = {
    {RVEPG_OK, "The operation was successful.", "Der Vorgang war erfolgreich.",
     "L'opération a réussi.",
     "La operación se ha realizado correctamente."},
    {RVEPG_ERR_INVALID_ARGUMENT, "The service library was called with missing or invalid arguments.",
     "Die Dienstbibliothek wurde mit fehlenden oder ungültigen Argumenten aufgerufen.",
     "La bibliothèque du service a été appelée avec des arguments manquants ou non valides.",
     "Se ha llamado a la biblioteca del servicio con argumentos que faltan o no son válidos."},
    {RVEPG_ERR_INTERNAL, "An internal error occurred in the service library.",
     "In der Dienstbibliothek ist ein interner Fehler aufgetreten.",
     "Une erreur interne s'est produite dans la bibliothèque du service.",
     "Se ha producido un error interno en la biblioteca del servicio."},
    {RVEPG_ERR_STORE, "The account store could not be opened or written.",
     "Der Kontenspeicher konnte nicht geöffnet oder geschrieben werden.",
     "Le stockage des comptes n'a pas pu être ouvert ou écrit.",
     "No se ha podido abrir o escribir el almacén de cuentas."},
    {RVEPG_ERR_DATA, "The data of the lumo service could not be read.",
     "Die Daten des lumo-Dienstes konnten nicht gelesen werden.",
     "Les données du service lumo n'ont pas pu être lues.",
     "No se han podido leer los datos del servicio lumo."},
    {RVEPG_ERR_LOGIN_FAILED, "The login name or the password is wrong.",
     "Der Anmeldename oder das Kennwort ist falsch.",
     "L'identifiant ou le mot de passe est incorrect.",
     "El usuario o la contraseña no son correctos."},
    {RVEPG_ERR_NOT_LOGGED_IN, "You are not logged in to the lumo service.",
     "Sie sind nicht beim lumo-Dienst angemeldet.",
     "Vous n'êtes pas connecté au service lumo.",
     "No ha iniciado sesión en el servicio lumo."},
    {RVEPG_ERR_ALREADY_LOGGED_IN, "You are already logged in to the lumo service.",
     "Sie sind bereits beim lumo-Dienst angemeldet.",
     "Vous êtes déjà connecté au service lumo.",
     "Ya ha iniciado sesión en el servicio lumo."},
    {RVEPG_ERR_LOGIN_INVALID, "The login name is empty or contains control characters.",
     "Der Anmeldename ist leer oder enthält Steuerzeichen.",
     "L'identifiant est vide ou contient des caractères de contrôle.",
     "El usuario está vacío o contiene caracteres de control."},
    {RVEPG_ERR_PASSWORD_INVALID,
     "The password must have at least 6 characters and must not contain control characters.",
     "Das Kennwort muss mindestens 6 Zeichen lang sein und darf keine Steuerzeichen enthalten.",
     "Le mot de passe doit comporter au moins 6 caractères et ne doit pas contenir de caractères de contrôle.",
     "La contraseña debe tener al menos 6 caracteres y no puede contener caracteres de control."},
    {RVEPG_ERR_EMAIL_MISSING, "Please enter your e-mail address.",
     "Bitte geben Sie Ihre E-Mail-Adresse ein.",
     "Veuillez saisir votre adresse e-mail.",
     "Introduzca su dirección de correo electrónico."},
    {RVEPG_ERR_EMAIL_INVALID, "The e-mail address is not valid.", "Die E-Mail-Adresse ist ungültig.",
     "L'adresse e-mail n'est pas valide.",
     "La dirección de correo electrónico no es válida."},
    {RVEPG_ERR_TEXT_TOO_LONG, "An entry is too long (at most 255 characters).",
     "Eine Eingabe ist zu lang (höchstens 255 Zeichen).",
     "Une saisie est trop longue (255 caractères au maximum).",
     "Una entrada es demasiado larga (255 caracteres como máximo)."},
    {RVEPG_ERR_TEXT_INVALID, "An entry contains invalid characters.",
     "Eine Eingabe enthält ungültige Zeichen.",
     "Une saisie contient des caractères non valides.",
     "Una entrada contiene caracteres no válidos."},
    {RVEPG_ERR_UNKNOWN_TARGET, "The chosen lumo target is unknown.",
     "Das gewählte lumo-Ziel ist unbekannt.",
     "Le système cible lumo choisi est inconnu.",
     "El sistema de destino de lumo elegido es desconocido."},
    {RVEPG_ERR_PRODUCT_INVALID, "The product identifier is missing.", "Die Produktkennung fehlt.",
     "L'identifiant du produit est manquant.",
     "Falta el identificador del producto."},
    {RVEPG_ERR_ACCOUNT_EXISTS, "This login name is already taken. Please choose another one.",
     "Dieser Anmeldename ist bereits vergeben. Bitte wählen Sie einen anderen.",
     "Cet identifiant est déjà pris. Veuillez en choisir un autre.",
     "Este usuario ya existe. Elija otro."},
    {RVEPG_ERR_ACCOUNT_KEY, "This product may not create lumo accounts.",
     "Dieses Produkt darf keine lumo-Konten anlegen.",
     "Ce produit n'est pas autorisé à créer des comptes lumo.",
     "Este producto no puede crear cuentas de lumo."},
    {RVEPG_ERR_TOO_MANY_ATTEMPTS, "Too many wrong passwords for this login. Please wait a few minutes and try again.",
     "Zu viele falsche Kennwörter für diesen Anmeldenamen. Bitte warten Sie einige Minuten.",
     "Trop de mots de passe incorrects pour cet identifiant. Veuillez patienter quelques minutes.",
     "Demasiadas contraseñas incorrectas para este usuario. Espere unos minutos e inténtelo de nuevo."},
    {RVEPG_ERR_PASSWORDS_DIFFER, "The two passwords are not the same.",
     "Die beiden Kennwörter stimmen nicht überein.",
     "Les deux mots de passe ne sont pas identiques.",
     "Las dos contraseñas no coinciden."},
    {RVEPG_ERR_CANNOT_RESOLVE,
     "The lumo service could not be found. Please check your Internet connection and proxy settings.",
     "Der lumo-Dienst wurde nicht gefunden. Bitte prüfen Sie Ihre Internetverbindung und die "
     "Proxy-Einstellungen.",
     "Le service lumo est introuvable. Veuillez vérifier votre connexion Internet et vos paramètres de proxy.",
     "No se ha encontrado el servicio lumo. Compruebe su conexión a Internet y la configuración del proxy."},
    {RVEPG_ERR_NO_CONNECTION,
     "No connection to the lumo service. Please check your Internet connection and proxy settings.",
     "Keine Verbindung zum lumo-Dienst. Bitte prüfen Sie Ihre Internetverbindung und die "
     "Proxy-Einstellungen.",
     "Aucune connexion au service lumo. Veuillez vérifier votre connexion Internet et vos paramètres de proxy.",
     "No hay conexión con el servicio lumo. Compruebe su conexión a Internet y la configuración del proxy."},
    {RVEPG_ERR_PROXY_AUTH, "The proxy refused the user name or the password.",
     "Der Proxy hat den Benutzernamen oder das Kennwort abgelehnt.",
     "Le proxy a refusé le nom d'utilisateur ou le mot de passe.",
     "El proxy ha rechazado el nombre de usuario o la contraseña."},
    {RVEPG_ERR_PROXY_INVALID, "The proxy address is not valid. Please check the proxy settings.",
     "Die Proxy-Adresse ist ungültig. Bitte prüfen Sie die Proxy-Einstellungen.",
     "L'adresse du proxy n'est pas valide. Veuillez vérifier les paramètres du proxy.",
     "La dirección del proxy no es válida. Compruebe la configuración del proxy."},
    {RVEPG_ERR_SERVER, "The lumo service gave an unexpected answer. Please try again later.",
     "Der lumo-Dienst hat unerwartet geantwortet. Bitte versuchen Sie es später erneut.",
     "Le service lumo a donné une réponse inattendue. Veuillez réessayer plus tard.",
     "El servicio lumo ha dado una respuesta inesperada. Inténtelo de nuevo más tarde."},
    {RVEPG_ERR_STATION_NOT_FOUND, "The station is not known to the lumo service.",
     "Der Sender ist dem lumo-Dienst nicht bekannt.",
     "Cette chaîne n'est pas connue du service lumo.",
     "El servicio lumo no conoce esta emisora."},
    {RVEPG_ERR_NO_CHANNELGUIDE, "No channel guide is available.",
     "Es ist kein Senderverzeichnis verfügbar.",
     "Aucun guide des chaînes n'est disponible.",
     "No hay ninguna guía de canales disponible."},
    {RVEPG_ERR_FOLDER, "The lumo folder could not be created or written.",
     "Der lumo-Ordner konnte nicht angelegt oder beschrieben werden.",
     "Le dossier lumo n'a pas pu être créé ou écrit.",
     "No se ha podido crear o escribir la carpeta de lumo."},
    {RVEPG_INFO_CHANNELGUIDE_CURRENT, "The channel guide is up to date.",
     "Das Senderverzeichnis ist aktuell.",
     "Le guide des chaînes est à jour.",
     "La guía de canales está actualizada."},
};

// A linear scan over about thirty rows; the order only matters for duplicate codes.
const CodeText* Find(std::uint32_t code) {
  for (const auto& entry : kTexts) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

} // namespace

std::string ErrorText(std::uint32_t code, std::uint16_t languageId) {
  // The low ten bits of a language id hold the primary language, so sublanguages are ignored. E.g.
  // 0x0C07 and 0x0807 both mask to 0x07 and get German, and 0x080A masks to 0x0A and gets Spanish.
  const std::uint16_t primary = languageId & 0x3FF;
  if (const CodeText* entry = Find(code)) {
    // Any primary language other than 0x07, 0x0C or 0x0A, including a zero id, selects English.
    const char* text = primary == 0x07 ? entry->german : primary == 0x0C ? entry->french
                                       : primary == 0x0A ? entry->spanish : entry->english;
    // The chosen column can be null only for French or Spanish, since those are the only fields
    // with a null default.
    return text != nullptr ? text : entry->english;
  }
  // The unknown-code text follows the same language choice, so a German caller gets German even
  // for a code with no row.
  const char* unknown = primary == 0x07   ? "Unbekannter Fehler (0x%08X)."
                        : primary == 0x0C ? "Erreur inconnue (0x%08X)."
                        : primary == 0x0A ? "Error desconocido (0x%08X)."
                                          : "Unknown error (0x%08X).";
  // Shows the code as eight uppercase hex digits; e.g. code 0x1234 in English gives "Unknown error
  // (0x00001234).".
  return textutil::Format(unknown, code);
}

// True for every code that has a text, including success and the information code, so it does not
// mean that the code is an error.
bool IsKnownCode(std::uint32_t code) { return Find(code) != nullptr; }

} // namespace epgservice
