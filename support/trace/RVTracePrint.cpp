// Composing and writing lines. Nothing here allocates: every buffer is on the stack.
#include "support/trace/RVTrace.h"
#include "support/trace/RVTraceInternal.h"
#include "support/trace/RVTraceLine.h"

#include "platform/debug/DebugOutput.h"
#include "platform/debug/ProcessMemory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Every tag is four characters, so the text after it stays in one column. Level 5 and unknown
// levels get blanks.
const char* LevelTag(std::int32_t level) {
  switch (level) {
  case 1: return "MSG ";
  case 2: return "ERR ";
  case 3: return "WRN ";
  case 4: return "USR ";
  case 6: return "I_O ";
  default: return "    ";
  }
}

// "hh:mm:ss.mmm" of the local time. localtime_r runs once per second per thread.
void LocalTimeText(char (&out)[48]) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  RVDEBUG_ThreadCache& cache = t_rvdebugCache;
  // The text is rebuilt when the second has changed or when the cache text was never filled.
  if (cache.timeSecond != static_cast<long long>(ts.tv_sec) || cache.timeText[0] == 0) {
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    // Each field is bounded to two digits, so the text is exactly "hh:mm:ss", the 8 bytes copied
    // below.
    std::snprintf(cache.timeText, sizeof cache.timeText, "%02d:%02d:%02d", tm.tm_hour % 100,
                  tm.tm_min % 100, tm.tm_sec % 100);
    cache.timeSecond = ts.tv_sec;
  }
  // Milliseconds in the range 0 to 999 are written as three digits. For example, 45,678,900 ns
  // gives "045".
  const int ms = static_cast<int>(ts.tv_nsec / 1000000);
  std::memcpy(out, cache.timeText, 8);
  out[8] = '.';
  out[9] = static_cast<char>('0' + ms / 100);
  out[10] = static_cast<char>('0' + ms / 10 % 10);
  out[11] = static_cast<char>('0' + ms % 10);
  out[12] = 0;
}

// The working set, read at most once per coarse clock tick (a few milliseconds)
// per thread: reading it costs a system call, as much as the rest of a line.
long long SampledWorkingSetBytes() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  const long long tick = static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
  RVDEBUG_ThreadCache& cache = t_rvdebugCache;
  // The same coarse tick reuses the sample. A negative result, meaning unknown, is cached too, and
  // RVDEBUG_WriteLine skips it.
  if (cache.workingSetTick != tick) {
    cache.workingSetBytes = platform::debug::WorkingSetBytes();
    cache.workingSetTick = tick;
  }
  return cache.workingSetBytes;
}

// Repeats after partial writes and retries interrupted ones. Any other error returns false.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The bound keeps an unterminated shared prefix from being read past its field.
std::size_t PrefixLength(const RVDEBUG_THREAD_INFO* slot) {
  std::size_t n = 0;
  while (n < RVDEBUG_PREFIX_CHARS - 1 && slot->szPrefix[n] != 0)
    ++n;
  return n;
}

enum class LineKind { Plain, Enter, Leave, Raw };

// Out of line, so the callers' filtered-out path needs no saved registers.
__attribute__((noinline)) void PrintV(LineKind kind, std::int32_t level,
                                      std::uint32_t contextMask, const char* format,
                                      va_list args) {
  // This refreshes the thread cache when its generation is stale, so the slot read next belongs to
  // that refreshed cache.
  if (!RVDEBUG_CurrentThreadAdmits(level, contextMask))
    return;
  RVDEBUG_THREAD_INFO* slot = t_rvdebugCache.slot;

  RVDEBUG_LineBuffer text(RVDEBUG_LINE_CHARS - 1);
  text.AppendFormatV(format, args);

  if (kind == LineKind::Leave) {
    const std::size_t n = PrefixLength(slot);
    if (n > 0)
      slot->szPrefix[n - 1] = 0;
  }
  RVDEBUG_LineBuffer line(RVDEBUG_LINE_CHARS - 1);
  if (kind != LineKind::Raw) {
    line.AppendUtf16(slot->szPrefix, RVDEBUG_PREFIX_CHARS);
    line.Append(kind == LineKind::Enter ? "\\ " : kind == LineKind::Leave ? "/ " : " ");
  }
  line.Append(text.View());
  // RVDEBUG_WriteLine checks the filter again against the slot and adds the header and the level
  // tag.
  RVDEBUG_WriteLine(RVDEBUG_CurrentThreadId(), RVDEBUG_CurrentProcessId(), level, contextMask,
                    line.Data());
  if (kind == LineKind::Enter) {
    const std::size_t n = PrefixLength(slot);
    // The prefix grows only while there is room for one '|' and the terminator.
    if (n < RVDEBUG_PREFIX_CHARS - 1) {
      slot->szPrefix[n] = u'|';
      slot->szPrefix[n + 1] = 0;
    }
  }
}

} // namespace

void TracePrint(std::int32_t level, std::uint32_t contextMask, const char* format, ...) {
  // The cheap cached check goes first. When the cache is stale, PrintV makes the full check.
  if (RVDEBUG_CachedFilterRefuses(level, contextMask))
    return;
  va_list args;
  va_start(args, format);
  PrintV(LineKind::Plain, level, contextMask, format, args);
  va_end(args);
}

void TracePrintEnter(std::int32_t level, std::uint32_t contextMask, const char* format, ...) {
  if (RVDEBUG_CachedFilterRefuses(level, contextMask))
    return;
  va_list args;
  va_start(args, format);
  PrintV(LineKind::Enter, level, contextMask, format, args);
  va_end(args);
}

void TracePrintLeave(std::int32_t level, std::uint32_t contextMask, const char* format, ...) {
  if (RVDEBUG_CachedFilterRefuses(level, contextMask))
    return;
  va_list args;
  va_start(args, format);
  PrintV(LineKind::Leave, level, contextMask, format, args);
  va_end(args);
}

void TracePrintRaw(std::int32_t level, std::uint32_t contextMask, const char* format, ...) {
  if (RVDEBUG_CachedFilterRefuses(level, contextMask))
    return;
  va_list args;
  va_start(args, format);
  PrintV(LineKind::Raw, level, contextMask, format, args);
  va_end(args);
}

void RVDEBUG_WriteLine(std::uint32_t threadId, std::uint32_t processId, std::int32_t level,
                       std::uint32_t contextMask, const char* text) {
  // The calling thread uses its cached slot. Any other thread or process is looked up in the
  // shared block, only if that slot is already initialised and without creating one.
  RVDEBUG_THREAD_INFO* slot =
      (threadId == RVDEBUG_CurrentThreadId() && processId == RVDEBUG_CurrentProcessId())
          ? RVDEBUG_CurrentThreadSlot()
          : RVDEBUG_GetThreadInfoPtr(processId, threadId, 1, 0);
  if (!RVDEBUG_Admits(slot, level, contextMask))
    return;

  char time[48];
  LocalTimeText(time);
  int change = 0;
  std::uint32_t sizeKB = 0;
  if (const long long bytes = SampledWorkingSetBytes(); bytes >= 0) {
    sizeKB = static_cast<std::uint32_t>(bytes >> 10);
    // The difference is taken in unsigned KB and then cast to int. Going from 1000K to 1200K gives
    // +200, and going back wraps to -200. The new size becomes the previous one for the next line.
    change = static_cast<int>(sizeKB - RVDEBUG_Load(slot->dwPrevWorkingSetKB));
    RVDEBUG_Store(slot->dwPrevWorkingSetKB, sizeKB);
  }

  RVDEBUG_LineBuffer line(RVDEBUG_LINE_CHARS - 1);
  const std::uint32_t mode = RVDEBUG_Load(slot->dwHeaderMode);
  // Mode 0 never gets here because RVDEBUG_Admits rejects it. Mode 2 writes the time and a literal
  // placeholder, and mode 1 writes no header. Other modes write the time, the size and its change
  // (or blanks when unchanged), and the hex process and thread ids.
  if (mode == 2)
    line.AppendFormat("%s 0x???: ", time);
  else if (mode != 1) {
    if (change != 0)
      line.AppendFormat("%s %7dK(%+9d) %04X-%04X: ", time, static_cast<int>(sizeKB), change,
                        processId, threadId);
    else
      line.AppendFormat("%s                     %04X-%04X: ", time, processId, threadId);
  }
  line.Append(LevelTag(level));
  line.Append(text != nullptr ? text : "");
  // A full line gives its last character to the line feed, so lines never run together.
  line.EnsureFinalLineFeed();
  RVDEBUG_Output(slot, line.Data());
}

void RVDEBUG_Output(RVDEBUG_THREAD_INFO* threadSlot, const char* line) {
  // Targets are bit flags, and any combination of them is written in turn.
  const std::uint32_t targets = RVDEBUG_Load(threadSlot->dwOutputTargets);
  const std::size_t size = std::strlen(line);
  if (targets & RVDEBUG_OUT_DEBUGGER)
    platform::debug::OutputDebugText(std::string_view(line, size));
  if (targets & RVDEBUG_OUT_CONSOLE) {
    std::fwrite(line, 1, size, stdout);
    std::fflush(stdout);
  }
  if (targets & RVDEBUG_OUT_FILE) {
    char path[RVDEBUG_LOGFILE_CHARS * 3 + 1];
    // An empty log path means no file output.
    if (RVDEBUG_Utf16ToUtf8(path, sizeof path, threadSlot->szLogFile, RVDEBUG_LOGFILE_CHARS) == 0)
      return;
    // One write on an O_APPEND descriptor: lines of many processes never mix, and
    // what was written survives a crash of the writer. Never world-writable.
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0664);
    if (fd < 0)
      return;
    WriteAll(fd, line, size);
    close(fd);
  }
}

void RVDEBUG_InternalPrint(const char* format, ...) {
  // Internal diagnostics appear only when the platform's debug output is enabled.
  if (!platform::debug::DebugOutputEnabled())
    return;
  char time[48];
  LocalTimeText(time);
  RVDEBUG_LineBuffer text(RVDEBUG_LINE_CHARS - 1);
  text.AppendFormat("%-6s ", "ES: ");
  va_list args;
  va_start(args, format);
  text.AppendFormatV(format, args);
  va_end(args);
  text.EnsureFinalLineFeed();
  // Time and text in one write, so several processes' diagnostics do not mix.
  char out[48 + 1 + sizeof(RVDEBUG_LineBuffer)];
  const int n = std::snprintf(out, sizeof out, "%s %s", time, text.Data());
  // If snprintf had truncated, n would exceed what was stored, so the length is clamped to the
  // buffer.
  if (n > 0)
    platform::debug::OutputDebugText(
        std::string_view(out, static_cast<std::size_t>(n) < sizeof out ? n : sizeof out - 1));
}
