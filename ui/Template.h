// Dialog templates as data, keyed by template number, like a resource script:
// the controls with id, kind, rectangle in dialog units, default text and style.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

enum class ControlKind {
  Static,
  Edit,
  Button,
  DefaultButton,  // the button Enter presses
  CheckBox,
  RadioButton,    // consecutive radio buttons form one group; Group starts a new one
  GroupBox,
  DropDownList,
  IpAddress,      // four decimal fields of an IPv4 address
  ProgressBar,
};

namespace style {
constexpr std::uint32_t Hidden = 1u << 0;
constexpr std::uint32_t Disabled = 1u << 1;
constexpr std::uint32_t Password = 1u << 2;   // edit
constexpr std::uint32_t ReadOnly = 1u << 3;   // edit
constexpr std::uint32_t Centred = 1u << 4;    // static, edit
constexpr std::uint32_t Sunken = 1u << 5;     // static
constexpr std::uint32_t Group = 1u << 6;      // first radio button of a group
constexpr std::uint32_t Number = 1u << 8;     // edit accepts digits only
constexpr std::uint32_t Sorted = 1u << 9;     // drop-down list keeps its entries sorted
} // namespace style

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct ControlTemplate {
  int id = 0;
  ControlKind kind = ControlKind::Static;
  Rect rect;               // dialog units
  std::string text;        // UTF-8
  std::uint32_t style = 0;
};

struct DialogTemplate {
  int number = 0;
  std::string caption;
  int width = 0;           // dialog units
  int height = 0;
  std::vector<ControlTemplate> controls;  // creation and tab order
};

// A later registration under the same number replaces the earlier one.
void RegisterTemplate(DialogTemplate dialogTemplate);
// Null when no template has that number. The pointer stays valid until the number
// is registered again.
const DialogTemplate* FindTemplate(int number);

// Dialog units to pixels, with one fixed factor per axis so layouts do not depend
// on the desktop's font.
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);

} // namespace ui
