// Registers the ".lng" type for the current user so that language files open in
// a text editor: a shared-mime-info package in $XDG_DATA_HOME/mime/packages, the
// MIME database of that folder updated when the tool exists, and a default text
// editor for the type in $XDG_CONFIG_HOME/mimeapps.list. Nothing happens when
// any registration for "*.lng" exists already. Failures are ignored.
#pragma once

// The type's MIME name and its package file.
constexpr const char* RV_LANGUAGE_MIME_TYPE = "text/x-ruvo-language";
constexpr const char* RV_LANGUAGE_MIME_PACKAGE = "ruvo-language-file.xml";

// True when this call made the registration.
bool RV_RegisterLanguageFileType();
