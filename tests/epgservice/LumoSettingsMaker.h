// The account block as the wizard fills it, for tests and benchmarks.
#pragma once

#include "epgservice/RedIviRe.h"
#include "support/text/Text.h"

#include <cstring>
#include <string>

namespace servicetest {

inline LUMO_SETTINGS MakeSettings(const std::string& login, const std::string& password,
                                  const std::string& email = "", const std::string& target = "de.lumo.example",
                                  const std::string& product = "55") {
  LUMO_SETTINGS settings;
  std::memset(&settings, 0, sizeof settings);
  textutil::CopyBounded(settings.szLogin, LUMO_TEXT_CHARS, login);
  textutil::CopyBounded(settings.szPassword, LUMO_TEXT_CHARS, password);
  textutil::CopyBounded(settings.szEmail, LUMO_TEXT_CHARS, email);
  textutil::CopyBounded(settings.szTarget, LUMO_TEXT_CHARS, target);
  textutil::CopyBounded(settings.szProduct, LUMO_TEXT_CHARS, product);
  textutil::CopyBounded(settings.szProxy, LUMO_TEXT_CHARS, std::string("0.0.0.0"));
  return settings;
}

} // namespace servicetest
