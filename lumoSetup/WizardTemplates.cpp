/*
 * Holds every dialog of the wizard as constant layout data and hands each one to the dialog
 * framework exactly once. Each template gives a dialog id, a caption, a width and a height. Each
 * control gives an id, a kind, a rectangle read as x, y, width, height, a text and style flags.
 * Page templates have empty captions and share the page width. The proxy dialog (210 by 140) and
 * the waiting dialog (220 by 40) have their own sizes and captions.
 */
#include "lumoSetup/WizardTemplates.h"

#include <mutex>

#include "lumoSetup/Resource.h"
#include "ui/Ids.h"
#include "ui/Template.h"

using ui::ControlKind;
namespace style = ui::style;

namespace {

// Wizard pages: exterior pages are the full height, interior ones sit below the header.
constexpr int kPageWidth = 317;
// The intro page is the one page using the full height. Its text rectangle starts at x 115 and y 8
// and is 195 by 178, so it ends at x 310 and y 186, inside 317 by 193.
constexpr int kExteriorHeight = 193;
// Interior pages are 50 units shorter than exterior ones. Their controls must end by 143. On page
// 20, the error and "try again" statics sit at y 127 with height 16 and end at exactly 143, so
// nothing more fits below them. In the proxy dialog, the address control and the read-only text
// edit share the rectangle {80, 40, 110, 13}. The text edit starts hidden, so only the address
// control shows at first. The waiting dialog's OK and Cancel start hidden too. On the targets page
// the country list starts sorted and disabled.
constexpr int kInteriorHeight = 143;

// Texts starting with "_" are placeholders the localiser replaces by control id.
const ui::DialogTemplate kTemplates[] = {
    {IDD_PAGEINTRO, "", kPageWidth, kExteriorHeight, {
        {IDC_INTRO_TEXT, ControlKind::Static, {115, 8, 195, 178},
         "_OEMTOKEN_PRODUCTNAME supports the lumo Electronic Programming Guide (EPG)."},
    }},
    {IDD_PAGE10, "", kPageWidth, kInteriorHeight, {
        {IDC_PAGE10_QUESTION, ControlKind::Static, {21, 8, 275, 10}, "_Do you want to use lumo?"},
        {IDC_PAGE10_RADIO_NEW, ControlKind::RadioButton, {33, 28, 263, 12},
         "_Yes, I want to create the free account for lumo.", style::Group},
        {IDC_PAGE10_RADIO_EXISTING, ControlKind::RadioButton, {33, 46, 263, 12},
         "_Yes, but I want to use an existing account."},
        {IDC_PAGE10_RADIO_LATER, ControlKind::RadioButton, {33, 64, 263, 12}, "_No, I will use lumo later."},
    }},
    {IDD_PAGETARGETS, "", kPageWidth, kInteriorHeight, {
        {IDC_TARGETS_INFO, ControlKind::Static, {21, 2, 275, 10}, "_lumo is present in many countries."},
        {IDC_TARGETS_SELECT, ControlKind::Static, {21, 14, 275, 10},
         "_Please select the target country for your account:"},
        {IDC_TARGETS_GROUP, ControlKind::GroupBox, {21, 27, 275, 52}, "_lumo target:"},
        {IDC_TARGETS_COUNTRY_LABEL, ControlKind::Static, {31, 43, 95, 8}, "_Your country:"},
        {IDC_TARGETS_COUNTRY, ControlKind::DropDownList, {130, 41, 50, 80}, "",
         style::Sorted | style::Disabled},
        {IDC_TARGETS_HOMEWEBSITE_LABEL, ControlKind::Static, {31, 60, 95, 8}, "_Your lumo home website:"},
        {IDC_TARGETS_HOMEWEBSITE, ControlKind::Edit, {130, 58, 155, 12}, "", style::ReadOnly},
        {IDC_TARGETS_ERROR, ControlKind::Static, {21, 85, 275, 30}, "", style::Sunken},
        {IDC_TARGETS_PROXY, ControlKind::Button, {216, 121, 80, 14}, "_Proxy Settings", style::Hidden},
    }},
    {IDD_PAGEPROXY, "_Proxy Settings", 210, 140, {
        {IDC_PAGEPROXY_TEXT, ControlKind::Static, {7, 4, 196, 18}, "_Please adjust your  proxy settings if necessary."},
        {IDC_PAGEPROXY_CHK_PROXY, ControlKind::CheckBox, {7, 24, 196, 10}, "_use proxy"},
        {IDC_PAGEPROXY_IP_LABEL, ControlKind::Static, {17, 43, 60, 8}, "_IP:"},
        {IDC_PAGEPROXY_IP, ControlKind::IpAddress, {80, 40, 110, 13}, ""},
        {IDC_PAGEPROXY_IP_TEXT, ControlKind::Edit, {80, 40, 110, 13}, "",
         style::ReadOnly | style::Centred | style::Hidden},
        {IDC_PAGEPROXY_PORT_LABEL, ControlKind::Static, {17, 61, 60, 8}, "_port:"},
        {IDC_PAGEPROXY_PORT, ControlKind::Edit, {80, 59, 40, 12}, "", style::Number},
        {IDC_PAGEPROXY_USER_LABEL, ControlKind::Static, {17, 79, 60, 8}, "_user:"},
        {IDC_PAGEPROXY_USER, ControlKind::Edit, {80, 77, 110, 12}, ""},
        {IDC_PAGEPROXY_PASSWORD_LABEL, ControlKind::Static, {17, 97, 60, 8}, "_password:"},
        {IDC_PAGEPROXY_PASSWORD, ControlKind::Edit, {80, 95, 110, 12}, "", style::Password},
        {ui::kIdOk, ControlKind::DefaultButton, {99, 119, 50, 14}, "OK"},
        {ui::kIdCancel, ControlKind::Button, {153, 119, 50, 14}, "Cancel"},
    }},
    {IDD_PROGRESSBAR, "_please be patient...", 220, 40, {
        {IDC_PROGRESSBAR, ControlKind::ProgressBar, {10, 14, 200, 12}, ""},
        {ui::kIdOk, ControlKind::DefaultButton, {55, 30, 50, 14}, "OK", style::Hidden},
        {ui::kIdCancel, ControlKind::Button, {115, 30, 50, 14}, "Cancel", style::Hidden},
    }},
    {IDD_PAGE20, "", kPageWidth, kInteriorHeight, {
        {IDC_PAGE20_TEXT, ControlKind::Static, {21, 0, 275, 10},
         "_Please choose a user name and password for the lumo service:"},
        {IDC_PAGE20_LOGIN_LABEL, ControlKind::Static, {21, 13, 95, 8}, "_lumo login:"},
        {IDC_PAGE20_LOGIN, ControlKind::Edit, {120, 11, 130, 12}, ""},
        {IDC_PAGE20_PASSWORD_LABEL, ControlKind::Static, {21, 27, 95, 8}, "_lumo password:"},
        {IDC_PAGE20_PASSWORD, ControlKind::Edit, {120, 25, 130, 12}, "", style::Password},
        {IDC_PAGE20_PASSWORD2_LABEL, ControlKind::Static, {21, 41, 95, 8}, "_re-enter password:"},
        {IDC_PAGE20_PASSWORD2, ControlKind::Edit, {120, 39, 130, 12}, "", style::Password},
        {IDC_PAGE20_EMAIL_LABEL, ControlKind::Static, {21, 55, 95, 8}, "_your email*:"},
        {IDC_PAGE20_EMAIL, ControlKind::Edit, {120, 53, 130, 12}, ""},
        {IDC_PAGE20_EMAIL_NOTE, ControlKind::Static, {21, 67, 275, 16},
         "_*The email adresse is used to recover your login details if they are lost."},
        {IDC_PAGE20_NOTE, ControlKind::Static, {21, 84, 275, 9}, "_Please note your lumo login and password."},
        {IDC_PAGE20_NOTE2, ControlKind::Static, {21, 93, 275, 16},
         "_You will need these to login at the lumo website for scheduling recordings and many more features."},
        {IDC_PAGE20_ERROR_INTRO, ControlKind::Static, {21, 110, 275, 16},
         "_You can't use the selected lumo login and passord because:", style::Hidden},
        {IDC_PAGE20_ERROR, ControlKind::Static, {21, 127, 210, 16}, "", style::Sunken},
        {IDC_PAGE20_TRY_AGAIN, ControlKind::Static, {236, 127, 60, 16}, "_Please try again.", style::Hidden},
    }},
    {IDD_PAGE21, "", kPageWidth, kInteriorHeight, {
        {IDC_PAGE21_TEXT, ControlKind::Static, {21, 0, 275, 16},
         "_Please enter your existing lumo login name and password:"},
        {IDC_PAGE21_LOGIN_LABEL, ControlKind::Static, {21, 20, 95, 8}, "_lumo login*:"},
        {IDC_PAGE21_LOGIN, ControlKind::Edit, {120, 18, 130, 12}, ""},
        {IDC_PAGE21_PASSWORD_LABEL, ControlKind::Static, {21, 35, 95, 8}, "_lumo password*:"},
        {IDC_PAGE21_PASSWORD, ControlKind::Edit, {120, 33, 130, 12}, "", style::Password},
        {IDC_PAGE21_RECOVERY, ControlKind::Static, {21, 51, 275, 18},
         "_* If you have lost your lumo login or password you can go to the lumo website for recovery of your "
         "login details."},
        {IDC_PAGE21_NOTE, ControlKind::Static, {21, 69, 275, 9},
         "_You can use your lumo account on more than one computer."},
        {IDC_PAGE21_NOTE2, ControlKind::Static, {21, 79, 275, 16},
         "_After logging in you can schedule recordings on the lumo website as usual."},
        {IDC_PAGE21_ERROR_INTRO, ControlKind::Static, {21, 96, 275, 8}, "_Your account couldn't be verified, because:",
         style::Hidden},
        {IDC_PAGE21_ERROR, ControlKind::Static, {21, 106, 275, 22}, "", style::Sunken},
        {IDC_PAGE21_TRY_AGAIN, ControlKind::Static, {21, 131, 275, 8}, "_Please try again.", style::Hidden},
    }},
    {IDD_PAGE30, "", kPageWidth, kInteriorHeight, {
        {IDC_PAGE30_TEXT, ControlKind::Static, {21, 0, 275, 20},
         "_Congratulations your lumo account was successfully registered. Now you can use lumoPC within you "
         "application."},
        {IDC_PAGE30_LOGIN_LABEL, ControlKind::Static, {21, 28, 100, 8}, "_lumo login:"},
        {IDC_PAGE30_LOGIN, ControlKind::Edit, {125, 26, 160, 12}, "", style::ReadOnly},
        {IDC_PAGE30_VALID_LABEL, ControlKind::Static, {21, 44, 100, 8}, "_lumo service is valid until:"},
        {IDC_PAGE30_VALID, ControlKind::Edit, {125, 42, 160, 12}, "", style::ReadOnly},
        {IDC_PAGE30_ERROR, ControlKind::Static, {21, 60, 275, 30}, "", style::Sunken},
        {IDC_FINISH_TEXT, ControlKind::Static, {21, 98, 275, 30}, "_finish"},
    }},
    {IDD_PAGE31, "", kPageWidth, kInteriorHeight, {
        {IDC_PAGE31_TEXT, ControlKind::Static, {21, 0, 275, 20},
         "_Congratulations yout lumo account verification was successful!"},
        {IDC_PAGE31_LOGIN_LABEL, ControlKind::Static, {21, 28, 100, 8}, "_Existing lumo login:"},
        {IDC_PAGE31_LOGIN, ControlKind::Edit, {125, 26, 160, 12}, "", style::ReadOnly},
        {IDC_PAGE31_VALID_LABEL, ControlKind::Static, {21, 44, 100, 8}, "_lumo service is valid until:"},
        {IDC_PAGE31_VALID, ControlKind::Edit, {125, 42, 160, 12}, "", style::ReadOnly},
        {IDC_PAGE31_NOTE, ControlKind::Static, {21, 62, 275, 20},
         "_You can use this account for scheduling your recordings via the lumo website."},
        {IDC_FINISH_TEXT, ControlKind::Static, {21, 98, 275, 30}, "_finish"},
    }},
};

} // namespace

// The once flag is a function-local static, and std::call_once runs the lambda a single time even
// when several threads call together. Threads that arrive during the first run wait until it ends.
// If RegisterTemplate throws, the flag stays unset, and the next call starts the whole loop again
// from the first template.
void RegisterWizardTemplates() {
  // Lives for the whole process, so registration is never repeated after one complete run.
  static std::once_flag once;
  // The captureless lambda reads only the namespace-level array, which is constant and initialised
  // before main runs.
  std::call_once(once, [] {
    // Templates are registered in the array's order: intro, page 10, targets, proxy, waiting
    // dialog, pages 20, 21, 30 and 31.
    for (const ui::DialogTemplate& t : kTemplates) {
      // Page 30 and page 31 both hold an IDC_FINISH_TEXT control. Each is registered inside its
      // own template.
      ui::RegisterTemplate(t);
    }
  });
}
