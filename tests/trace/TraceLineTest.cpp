// What one line looks like and whether it is written at all.
#include "TraceFixture.h"

#include "support/trace/RVTraceLine.h"

#include "platform/debug/DebugOutput.h"

#include <regex>
#include <thread>

namespace {

// One filter row: the thread's level and mask, a line's level and mask, and whether the line
// should be written.
struct FilterCase {
  std::int32_t threadLevel;
  std::uint32_t threadMask;
  std::int32_t lineLevel;
  std::uint32_t lineMask;
  bool written;
};

} // namespace

TEST_F(TraceTest, FilterAdmitsByLevelAndSharedContextBit) {
  // A line is written only when its level is at least 1 and at most the thread's level, and the
  // two masks share a bit. Level 0, thread level 0 and an empty line mask each write nothing.
  const FilterCase cases[] = {
      {2, RVDEBUG_CTX_ALL, 5, RVDEBUG_CTX_ALL, false},        // progress above level 2
      {2, RVDEBUG_CTX_ALL, 2, RVDEBUG_CTX_WIZARD, true},      // failure, all contexts
      {2, RVDEBUG_CTX_CHANNELDB, 2, RVDEBUG_CTX_WIZARD, false}, // no shared bit
      {2, RVDEBUG_CTX_CHANNELDB, 2, RVDEBUG_CTX_ALL, true},
      {2, RVDEBUG_CTX_ALL, 0, RVDEBUG_CTX_ALL, false},        // level 0 is never written
      {7, RVDEBUG_CTX_ALL, 7, 0, false},                      // empty line mask
      {0, RVDEBUG_CTX_ALL, 1, RVDEBUG_CTX_ALL, false},
      {6, 0x00006000, 6, RVDEBUG_CTX_MAPPING, true},
  };
  // The level and mask are changed per row through the setters.
  InitFile(1);
  for (const auto& c : cases) {
    TraceSetVerboseLevel(c.threadLevel);
    TraceSetContext(c.threadMask);
    // The log is removed before each probe, so the check sees only this row's line.
    std::remove(m_log.c_str());
    TracePrint(c.lineLevel, c.lineMask, "probe");
    // The search looks for " probe\n", so the tag in front does not matter.
    EXPECT_EQ(ReadFile(m_log).find(" probe\n") != std::string::npos, c.written)
        << "thread level " << c.threadLevel << " mask " << std::hex << c.threadMask
        << " line level " << std::dec << c.lineLevel << " mask " << std::hex << c.lineMask;
  }
}

TEST_F(TraceTest, NoTargetsOrHeaderModeZeroWriteNothing) {
  InitFile(2);
  // Header mode 0 suppresses every line.
  TraceSetHeaderMode(0);
  TracePrint(1, RVDEBUG_CTX_ALL, "mode zero");
  TraceSetHeaderMode(1);
  // With the seventh argument 1 and no target bits, the new targets replace the file with none.
  ASSERT_EQ(TraceInitEx(1, 0, nullptr, 0, 2, RVDEBUG_CTX_ALL, 1, 1), 1); // new targets: none
  TracePrint(1, RVDEBUG_CTX_ALL, "no targets");
  EXPECT_FALSE(Exists(m_log));
}

TEST_F(TraceTest, ThreadWritesOnlyAfterItsOwnInitAndInheritsTheFirstThreadsSettings) {
  ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, 3, RVDEBUG_CTX_SETTINGS, 0, 1), 1);
  TraceSetHeaderMode(1);
  std::remove(m_log.c_str());
  std::thread([&] {
    // This thread has no slot of its own yet, so its line is dropped even though the process is
    // initialised.
    TracePrint(1, RVDEBUG_CTX_ALL, "before init");
    // Its own parameters are ignored: the process is initialised already.
    const std::string other = m_dir + "/other.log";
    EXPECT_EQ(TraceInitEx(1, RVDEBUG_OUT_CONSOLE, other.c_str(), 0, 7, RVDEBUG_CTX_ALL, 0, 1), 1);
    TracePrint(3, RVDEBUG_CTX_SETTINGS, "after init");
    // The thread inherited level 3 and the SETTINGS mask, so the level 4 line and the OEM line are
    // filtered out.
    TracePrint(4, RVDEBUG_CTX_SETTINGS, "above level 3");
    TracePrint(1, RVDEBUG_CTX_OEM, "other context");
    TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
    EXPECT_FALSE(Exists(other));
  }).join();
  EXPECT_EQ(ReadFile(m_log), "WRN  after init\n");
}

TEST_F(TraceTest, LevelTagsAndHeaderForms) {
  InitFile(9);
  // Levels 5, 7 and 9 have a blank tag. TracePrint puts a space between the tag and the text,
  // which gives "MSG  level 1".
  const std::pair<std::int32_t, const char*> tags[] = {
      {1, "MSG "}, {2, "ERR "}, {3, "WRN "}, {4, "USR "}, {5, "    "},
      {6, "I_O "}, {7, "    "}, {9, "    "}};
  for (const auto& [level, tag] : tags)
    TracePrint(level, RVDEBUG_CTX_ALL, "level %d", level);
  std::string expected;
  for (const auto& [level, tag] : tags)
    expected += std::string(tag) + " level " + std::to_string(level) + "\n";
  EXPECT_EQ(ReadFile(m_log), expected);

  std::remove(m_log.c_str());
  TraceSetHeaderMode(2);
  TracePrint(2, RVDEBUG_CTX_ALL, "time only");
  const auto timeOnly = ReadLines(m_log);
  ASSERT_EQ(timeOnly.size(), 1u);
  EXPECT_TRUE(std::regex_match(timeOnly[0], std::regex(R"(\d\d:\d\d:\d\d\.\d{3} 0x\?\?\?: ERR  time only)")))
      << timeOnly[0];

  // Full header: the working set and its change since this thread's last line, or
  // 21 blanks when it did not change.
  std::remove(m_log.c_str());
  // Header mode 3 adds the working set in K padded to 7 characters and its signed change padded to
  // 9, then the ids. When the working set has not changed, 21 blanks replace both fields. Forty
  // lines make at least one unchanged line likely.
  TraceSetHeaderMode(3);
  for (int i = 0; i < 40; ++i)
    TracePrint(1, RVDEBUG_CTX_ALL, "full %d", i);
  char ids[32];
  std::snprintf(ids, sizeof ids, "%04X-%04X", RVDEBUG_CurrentProcessId(), RVDEBUG_CurrentThreadId());
  const std::regex changed(std::string(R"(\d\d:\d\d:\d\d\.\d{3} ( {0,6}\d+)K\(( *[+-]\d+)\) )") + ids +
                           R"(: MSG  full (\d+))");
  const std::regex unchanged(std::string(R"(\d\d:\d\d:\d\d\.\d{3} {21})") + ids + R"(: MSG  full (\d+))");
  const auto lines = ReadLines(m_log);
  ASSERT_EQ(lines.size(), 40u);
  // -1 leaves the first changed line unchecked, since its reference point lies before this loop.
  long long previous = -1;
  int unchangedLines = 0;
  for (const auto& line : lines) {
    std::smatch m;
    if (std::regex_match(line, m, changed)) {
      ASSERT_EQ(m[1].length(), 7) << line;
      ASSERT_EQ(m[2].length(), 9) << line;
      const long long size = std::stoll(m[1]);
      if (previous >= 0) {
        // Each change must equal the difference between this line's size and the previous changed
        // line's size.
        EXPECT_EQ(std::stoll(m[2]), size - previous) << line;
      }
      EXPECT_NE(std::stoll(m[2]), 0) << line;
      previous = size;
    } else {
      ASSERT_TRUE(std::regex_match(line, m, unchanged)) << line;
      ++unchangedLines;
    }
  }
  EXPECT_GT(unchangedLines, 0);
}

TEST_F(TraceTest, NestedFunctionScopesIndentAndRestoreThePrefix) {
  InitFile(6);
  {
    CRVTraceFunction outer(6, RVDEBUG_CTX_WIZARD, "CPageBase::OnSetActive", "page=3");
    TracePrint(5, RVDEBUG_CTX_WIZARD, "in outer");
    {
      CRVTraceFunction inner(6, RVDEBUG_CTX_WIZARD, "CPageBase::Load");
      TracePrint(2, RVDEBUG_CTX_WIZARD, "in inner");
      // At level 7 this scope is filtered, and it is destroyed before inner. It must neither write
      // nor shorten inner's prefix, or the "|/" line would change.
      CRVTraceFunction filtered(7, RVDEBUG_CTX_WIZARD, "CPageBase::TooDetailed");
    }
    TracePrint(5, RVDEBUG_CTX_WIZARD, "after inner");
  }
  TracePrint(5, RVDEBUG_CTX_WIZARD, "after outer");

  const char* expected[] = {
      R"(I_O \\ CPageBase::OnSetActive\(page=3\))",
      R"(    \| in outer)",
      R"(I_O \|\\ CPageBase::Load\(\))",
      R"(ERR \|\| in inner)",
      R"(I_O \|/ CPageBase::Load\(\) \(0\.\d{3} sec\))",
      R"(    \| after inner)",
      R"(I_O / CPageBase::OnSetActive\(\) \(0\.\d{3} sec\))",
      R"(     after outer)",
  };
  const auto lines = ReadLines(m_log);
  ASSERT_EQ(lines.size(), std::size(expected));
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(expected[i]))) << lines[i];
  const RVDEBUG_THREAD_INFO* slot =
      RVDEBUG_GetThreadInfoPtr(RVDEBUG_CurrentProcessId(), RVDEBUG_CurrentThreadId(), 1, 0);
  ASSERT_NE(slot, nullptr);
  // After all scopes close, the prefix is empty again.
  EXPECT_EQ(slot->szPrefix[0], 0);
}

TEST_F(TraceTest, EnterAndLeaveKeepThePrefixWithinItsCapacity) {
  InitFile(6);
  // 600 enters exceed the prefix capacity, so the prefix stops at RVDEBUG_PREFIX_CHARS minus one
  // units.
  for (int i = 0; i < 600; ++i)
    TracePrintEnter(6, RVDEBUG_CTX_ALL, "e\n");
  const RVDEBUG_THREAD_INFO* slot =
      RVDEBUG_GetThreadInfoPtr(RVDEBUG_CurrentProcessId(), RVDEBUG_CurrentThreadId(), 1, 0);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(std::u16string_view(slot->szPrefix).size(), RVDEBUG_PREFIX_CHARS - 1);
  // 700 leaves outnumber the enters; the prefix must stop at empty instead of going below it.
  for (int i = 0; i < 700; ++i)
    TracePrintLeave(6, RVDEBUG_CTX_ALL, "l\n");
  EXPECT_EQ(slot->szPrefix[0], 0);
  const auto lines = ReadLines(m_log);
  // The "\n" in each text ends the line without adding an empty one, so 600 plus 700 lines result.
  ASSERT_EQ(lines.size(), 1300u);
  for (const auto& line : lines)
    EXPECT_LE(line.size() + 1, RVDEBUG_LINE_CHARS - 1);
  // The prefix is empty by the last leave, so only the tag and "/ " remain.
  EXPECT_EQ(lines.back(), "I_O / l");
}

TEST_F(TraceTest, LongLinesAreCutAtCharactersAndEndInOneLineFeed) {
  InitFile(2);
  struct Case {
    std::string unit;   // one character
    std::size_t width;  // its UTF-16 units
  };
  const Case cases[] = {{"a", 1}, {"\xC3\xA9", 1}, {"\xE2\x82\xAC", 1}, {"\xF0\x9F\x98\x80", 2}};
  for (const auto& c : cases) {
    std::remove(m_log.c_str());
    std::string text;
    for (int i = 0; i < 600; ++i)
      text += c.unit;
    TracePrintRaw(1, RVDEBUG_CTX_ALL, "%s", text.c_str());
    const std::string line = ReadFile(m_log);
    // 511 units at most with the line feed; "MSG " takes 4, the feed 1.
    const std::size_t fit = (RVDEBUG_LINE_CHARS - 1 - 4 - 1) / c.width;
    std::string expected = "MSG ";
    for (std::size_t i = 0; i < fit; ++i)
      expected += c.unit;
    EXPECT_EQ(line, expected + "\n") << "character of " << c.unit.size() << " bytes";
  }

  std::remove(m_log.c_str());
  TracePrintRaw(1, RVDEBUG_CTX_ALL, "no feed");
  TracePrintRaw(1, RVDEBUG_CTX_ALL, "one feed\n");
  // A line feed inside the text is kept as is, and one is added at the end only when missing.
  TracePrintRaw(1, RVDEBUG_CTX_ALL, "inner\nfeed");
  EXPECT_EQ(ReadFile(m_log), "MSG no feed\nMSG one feed\nMSG inner\nfeed\n");
}

TEST(TraceLineBuffer, CutsAtCharacterBoundariesAndMakesRoomForTheLineFeed) {
  // Capacity is counted in UTF-16 units: a, b, the pair and c fill all 5.
  RVDEBUG_LineBuffer line(5);
  line.Append("ab\xF0\x9F\x98\x80" "cd"); // a, b, pair (2 units), c: the d does not fit
  EXPECT_EQ(line.View(), "ab\xF0\x9F\x98\x80" "c");
  EXPECT_EQ(line.Units(), 5u);
  // Once a character has been cut, later appends are ignored, so the line cannot resume after a
  // gap.
  line.Append("e"); // once cut, nothing more
  EXPECT_EQ(line.View(), "ab\xF0\x9F\x98\x80" "c");
  // The buffer is full, so the feed replaces the last character, c.
  line.EnsureFinalLineFeed();
  EXPECT_EQ(line.View(), "ab\xF0\x9F\x98\x80\n");

  RVDEBUG_LineBuffer pair(4);
  pair.Append("abc\xF0\x9F\x98\x80"); // the pair does not fit whole
  EXPECT_EQ(pair.View(), "abc");
  // The cut left one unit free, so the feed is appended instead of replacing anything.
  pair.EnsureFinalLineFeed();
  EXPECT_EQ(pair.View(), "abc\n");

  char16_t wide[4];
  // Capacity includes the terminator: x and the pair take 3 units and y does not fit. The result
  // counts units without the terminator.
  EXPECT_EQ(RVDEBUG_Utf8ToUtf16(wide, 4, "x\xF0\x9F\x98\x80y"), 3u);
  EXPECT_EQ(std::u16string_view(wide), u"x\U0001F600");
  // With capacity 3 only units 1 and 2 are usable, so the pair cannot fit and only x is kept.
  EXPECT_EQ(RVDEBUG_Utf8ToUtf16(wide, 3, "x\xF0\x9F\x98\x80"), 1u); // never half a pair
  char narrow[8];
  // The six bytes are two for the first character, three for the replacement and one for z.
  EXPECT_EQ(RVDEBUG_Utf16ToUtf8(narrow, sizeof narrow, u"\u00E9\xD800z", 8), 6u);
  EXPECT_EQ(std::string(narrow), "\xC3\xA9\xEF\xBF\xBDz"); // lone surrogate replaced
}

TEST_F(TraceTest, ConsoleAndDebuggerTargets) {
  if (platform::debug::IsDebuggerAttached())
    GTEST_SKIP() << "a debugger is attached";
  testing::internal::CaptureStdout();
  ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_CONSOLE | RVDEBUG_OUT_DEBUGGER, nullptr, 0, 2,
                        RVDEBUG_CTX_ALL, 0, 1), 1);
  TraceSetHeaderMode(1);
  // The console target receives the header block when the thread is initialised.
  EXPECT_NE(testing::internal::GetCapturedStdout().find("MSG  --- RVDEBUG ---"), std::string::npos);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  TracePrint(2, RVDEBUG_CTX_ALL, "to the console");
  // RV_DEBUG_OUTPUT takes effect per line, so only the second line also reaches stderr.
  setenv("RV_DEBUG_OUTPUT", "stderr", 1);
  TracePrint(2, RVDEBUG_CTX_ALL, "to both");
  unsetenv("RV_DEBUG_OUTPUT");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERR  to the console\nERR  to both\n");
  EXPECT_EQ(err, "ERR  to both\n");
  // No file target was given, so the default log folder is never created.
  EXPECT_FALSE(Exists(m_dir + "/Brisk")); // no file target, no default log file
}
