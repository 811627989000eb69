// A control's text as shown and read aloud: without its mnemonic mark ("&Name"
// is "Name", "&&" is one "&").
#pragma once

#include <QString>

namespace ui {

inline QString WithoutMnemonic(QString text) {
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return text;
}

} // namespace ui
