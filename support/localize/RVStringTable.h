// String tables compiled into the program: the Linux form of a module's string
// resources. A module holds one table per language; a table is sorted by id.
#pragma once

#include <cstddef>
#include <cstdint>

struct RVStringResource {
  std::uint32_t id;
  const char* text;  // UTF-8
};

struct RVStringTable {
  std::uint16_t languageId;
  const RVStringResource* entries;  // ascending ids
  std::size_t count;
};

struct RVStringModule {
  const char* name;
  const RVStringTable* tables;
  std::size_t count;
};

// What SetModule takes; null stands for the program's own module.
using HRVMODULE = const RVStringModule*;

// The text of `id` in exactly that language, or null.
const char* RV_FindStringResource(HRVMODULE module, std::uint32_t id, std::uint16_t languageId);
// True when the module has a table for that language.
bool RV_HasStringTable(HRVMODULE module, std::uint16_t languageId);

// The wizard's texts (English, built from the shipped English language file).
HRVMODULE RV_ProgramStringModule();
// The dialog framework's own texts, ids from 0xE000 (English and German).
HRVMODULE RV_FrameworkStringModule();

// Ids of the framework's texts.
constexpr std::uint32_t RV_IDS_FRAMEWORK_OK = 0xE000;
constexpr std::uint32_t RV_IDS_FRAMEWORK_CANCEL = 0xE001;
constexpr std::uint32_t RV_IDS_FRAMEWORK_HELP = 0xE002;
constexpr std::uint32_t RV_IDS_FRAMEWORK_BACK = 0xE003;
constexpr std::uint32_t RV_IDS_FRAMEWORK_NEXT = 0xE004;
constexpr std::uint32_t RV_IDS_FRAMEWORK_FINISH = 0xE005;
constexpr std::uint32_t RV_IDS_FRAMEWORK_CLOSE = 0xE006;
constexpr std::uint32_t RV_IDS_FRAMEWORK_YES = 0xE007;
constexpr std::uint32_t RV_IDS_FRAMEWORK_NO = 0xE008;
