/*
 * Trace output of the broadcaster code, switched on by RV_MOX_LOG or SetMoxLogEnabled and
 * forwarded to TracePrint.
 */
#include "support/broadcaster/MoxLog.h"

#include "support/text/Text.h"
#include "support/trace/RVTrace.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace broadcaster {
namespace {

// -1 = not decided yet, then 0 or 1.
std::atomic<int> g_enabled{-1};

} // namespace

bool MoxLogEnabled() {
  int state = g_enabled.load(std::memory_order_relaxed);
  if (state < 0) {
    const char* value = std::getenv("RV_MOX_LOG");
    // Any non-empty value other than "0" enables logging.
    state = value && *value && std::strcmp(value, "0") != 0 ? 1 : 0;
    int expected = -1;
    // Succeeds only while undecided, so a value already stored elsewhere is kept and reread.
    g_enabled.compare_exchange_strong(expected, state);
    state = g_enabled.load(std::memory_order_relaxed);
  }
  return state == 1;
}

void SetMoxLogEnabled(bool enabled) { g_enabled.store(enabled ? 1 : 0); }

void MoxLog(std::int32_t level, const char* format, ...) {
  if (!MoxLogEnabled()) return;
  va_list args;
  va_start(args, format);
  const std::string text = textutil::FormatV(format, args);
  va_end(args);
  // The formatted text goes in as a "%s" argument, so percent signs in it are not read as
  // directives.
  TracePrint(level, kMoxTraceContext, "%s", text.c_str());
}

} // namespace broadcaster
