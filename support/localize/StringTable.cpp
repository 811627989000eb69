/*
 * Looks texts up in compiled string modules: first it finds the language's table by a linear scan,
 * then it finds the id by binary search.
 */
#include "support/localize/RVStringTable.h"

#include <algorithm>

namespace {

// A null module and a language without a table both give null; if one language has two tables, the
// first one wins.
const RVStringTable* FindTable(HRVMODULE module, std::uint16_t languageId) {
  if (module == nullptr) return nullptr;
  for (std::size_t i = 0; i < module->count; ++i)
    if (module->tables[i].languageId == languageId) return &module->tables[i];
  return nullptr;
}

} // namespace

const char* RV_FindStringResource(HRVMODULE module, std::uint32_t id, std::uint16_t languageId) {
  const RVStringTable* table = FindTable(module, languageId);
  if (table == nullptr) return nullptr;
  const RVStringResource* end = table->entries + table->count;
  const RVStringResource* found = std::lower_bound(
      table->entries, end, id, [](const RVStringResource& entry, std::uint32_t key) { return entry.id < key; });
  return found != end && found->id == id ? found->text : nullptr;
}

bool RV_HasStringTable(HRVMODULE module, std::uint16_t languageId) { return FindTable(module, languageId) != nullptr; }
