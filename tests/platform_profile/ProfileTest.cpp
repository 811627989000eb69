/*
 * Checks the profile library against INI rules modelled on Windows. It covers how keys, sections,
 * quotes, comments and duplicates are read, how names match without case, how integers parse, how
 * edits rewrite a file while keeping the rest, and which text a write refuses. It also covers how
 * a Batch buffers changes and merges them into the file as it stands at commit. Reads go both
 * through one-shot functions taking a path and through a Batch that loaded the file once.
 */
#include "platform/profile/Profile.h"

#include "ProfileFixture.h"

#include <cctype>
#include <optional>

using namespace platform::profile;

namespace {

using ProfileSemantics = ProfileFixture;

TEST_F(ProfileSemantics, ReadsFollowWindowsRules) {
  // None of these can be reached: lines before the first section, comment lines, lines without
  // '=', and a repeated section. Names and values are trimmed of surrounding spaces, and one
  // matching pair of double or single quotes is removed from a value.
  WriteBytes("orphan=before any section\n"
             "[Main]\n"
             "  Volume  =  8000  \n"
             "volume=1\n"                 // same key again: the first wins
             "Quoted=\"  spaced  \"\n"
             "Single='x'\n"
             "Mixed=\"x'\n"
             "Inner=\"a\" b\"\n"
             "Empty=\n"
             "EmptyQuotes=\"\"\n"
             "Equals=a=b=c\n"
             "; Comment=1\n"
             "# Hash=1\n"
             "NoEquals\n"
             "[ Spaced Section ]\n"
             "k=v\n"
             "[main]\n"                   // the same section again: never reached
             "Volume=2\n"
             "Only=in second\n");
  // A nullopt value means the key must not be found at all, which differs from the empty values
  // expected for Empty and EmptyQuotes.
  struct Row { const char* section; const char* key; std::optional<std::string> value; };
  const Row rows[] = {
      {"Main", "Volume", "8000"},
      {"MAIN", " volume ", "8000"},
      {"Main", "Quoted", "  spaced  "},
      {"Main", "Single", "x"},
      {"Main", "Mixed", "\"x'"},
      {"Main", "Inner", "a\" b"},
      {"Main", "Empty", ""},
      {"Main", "EmptyQuotes", ""},
      {"Main", "Equals", "a=b=c"},
      {"Main", "; Comment", std::nullopt},
      {"Main", "# Hash", std::nullopt},
      {"Main", "NoEquals", std::nullopt},
      {"Main", "Only", std::nullopt},
      {"Main", "orphan", std::nullopt},
      {"spaced section", "K", "v"},
      {"Missing", "k", std::nullopt},
  };
  const Batch batch(m_path);
  for (const Row& row : rows) {
    EXPECT_EQ(GetValue(m_path, row.section, row.key), row.value) << row.section << "/" << row.key;
    // The same through a section looked up once.
    const std::optional<std::string_view> viaSection = batch.Find(batch.FindSection(row.section), row.key);
    EXPECT_EQ(viaSection ? std::optional<std::string>(*viaSection) : std::nullopt, row.value)
        << row.section << "/" << row.key;
  }
  // The default is used only when the key is absent; a key that is present but empty returns an
  // empty string.
  EXPECT_EQ(GetString(m_path, "Main", "Missing", "dflt"), "dflt");
  EXPECT_EQ(GetString(m_path, "Main", "Empty", "dflt"), "");
  // Each section name is listed once, in file order, with its first header's spelling and without
  // the header's inner padding.
  EXPECT_EQ(GetSectionNames(m_path), (std::vector<std::string>{"Main", "Spaced Section"}));
  const auto entries = GetSection(m_path, "main");
  // The first [Main] holds nine key lines: Volume, the repeated volume, Quoted, Single, Mixed,
  // Inner, Empty, EmptyQuotes and Equals. A count of eight therefore shows that the repeated key
  // is dropped, which leaves Equals at index 7.
  ASSERT_EQ(entries.size(), 8u);
  EXPECT_EQ(entries[0], (std::pair<std::string, std::string>{"Volume", "8000"}));
  EXPECT_EQ(entries[7].first, "Equals");
}

// Names are folded several bytes at a time: only A-Z may match a-z, at every
// position and length, and nothing else that differs by the case bit.
TEST_F(ProfileSemantics, OnlyAsciiLettersMatchWithoutCase) {
  const std::string name = "AbCdEfGhIjKlMnOpQrSt";  // crosses two 8-byte words
  std::string file;
  // Builds one section per prefix length from 1 to 20; for example, n=3 adds [SAbC] with AbC=3.
  // Folding is thus tried at every length, up to two whole 8-byte words plus a 4-byte tail.
  for (std::size_t n = 1; n <= name.size(); ++n) file += "[S" + name.substr(0, n) + "]\n" + name.substr(0, n) + "=" + std::to_string(n) + "\n";
  file += "[Other]\n@x=at\n[y=bracket\n\xC3\x84=umlaut\n\xC3\x81=acute\n";  // valid UTF-8: read as it is
  WriteBytes(file);
  Batch batch(m_path);
  for (std::size_t n = 1; n <= name.size(); ++n) {
    std::string upper = name.substr(0, n), lower = upper;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Each direction of case change is tried on both the section and the key.
    EXPECT_EQ(batch.GetValue("s" + lower, upper), std::to_string(n)) << n;
    EXPECT_EQ(batch.GetValue("S" + upper, lower), std::to_string(n)) << n;
    for (std::size_t i = 0; i < n; ++i) {  // one byte off anywhere: no match
      std::string wrong = upper;
      wrong[i] = '_';
      // Changing any single byte must break the match, including bytes in the partial last word.
      EXPECT_EQ(batch.GetValue("S" + upper, wrong), std::nullopt) << wrong;
    }
    // One extra trailing byte must not match, so lengths are compared and not just prefixes.
    EXPECT_EQ(batch.GetValue("S" + upper, upper + "X"), std::nullopt) << n;
  }
  struct Row { const char* key; std::optional<std::string> value; };
  // Each pair differs only by the 0x20 bit in one byte outside A-Z, so those bytes must match
  // exactly as stored.
  const Row rows[] = {
      {"@x", "at"}, {"`x", std::nullopt},          // 0x40 / 0x60
      {"[y", std::nullopt}, {"{y", std::nullopt},  // 0x5B / 0x7B (a "[" line is no key)
      {"\xC3\x84", "umlaut"}, {"\xC3\xA4", std::nullopt}, {"\xE3\x84", std::nullopt},
      {"\xC3\x81", "acute"}, {"\xC3\xA1", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(batch.GetValue("other", row.key), row.value) << row.key;
}

TEST_F(ProfileSemantics, GetIntReadsLikePercentD) {
  // The key f overflows int and is expected to give 2147483647, so large values are clamped rather
  // than wrapped. The key c stops at the first non-digit, and d and e, which have no digits, yield
  // -1, the same as the default passed in.
  WriteBytes("[S]\na=42\nb= -7 \nc=12abc\nd=abc\ne=\nf=99999999999\ng=+5\n");
  struct Row { const char* key; int expected; };
  const Row rows[] = {{"a", 42}, {"b", -7}, {"c", 12}, {"d", -1}, {"e", -1}, {"f", 2147483647}, {"g", 5},
                      {"missing", -1}};
  for (const Row& row : rows) EXPECT_EQ(GetInt(m_path, "S", row.key, -1), row.expected) << row.key;
}

TEST_F(ProfileSemantics, EditsKeepEverythingElse) {
  struct Op { enum { Set, Delete, DeleteSection } kind; const char* section; const char* key; const char* value; };
  // Each row starts from its before bytes, applies its ops in order through the one-shot
  // functions, and compares the whole file afterwards.
  struct Row { const char* name; std::string before; std::vector<Op> ops; std::string after; };
  // A replaced line keeps the stored spelling Volume rather than the requested VOLUME and loses
  // its padding, while the CRLF endings stay. A new key goes after the section's last key, ahead
  // of blank and comment lines that lead into the next section.
  const Row rows[] = {
      {"replace keeps comments, order and the key's spelling",
       "; top\r\n[Main]\r\n; about volume\r\n  Volume = 1 \r\nMode=0\r\n",
       {{Op::Set, "main", "VOLUME", "8000"}},
       "; top\r\n[Main]\r\n; about volume\r\nVolume=8000\r\nMode=0\r\n"},
      {"missing key goes after the section's last key",
       "[A]\na=1\n\n; about B\n[B]\nb=2\n",
       {{Op::Set, "A", "n", "3"}},
       "[A]\na=1\nn=3\n\n; about B\n[B]\nb=2\n"},
      {"missing key in an empty section",
       "[A]\n[B]\nb=2\n",
       {{Op::Set, "A", "k", "v"}},
       "[A]\nk=v\n[B]\nb=2\n"},
      {"missing section at the end, last line completed",
       "[A]\na=1",
       {{Op::Set, "B", "k", "v"}},
       "[A]\na=1\n[B]\nk=v\n"},
      {"new file content uses CRLF",
       "",
       {{Op::Set, "S", "k", "v"}, {Op::Set, "S", "l", "w"}},
       "[S]\r\nk=v\r\nl=w\r\n"},
      {"duplicate sections: the first one is changed",
       "[A]\nk=1\n[a]\nk=2\n",
       {{Op::Set, "A", "k", "3"}, {Op::Set, "A", "new", "4"}},
       "[A]\nk=3\nnew=4\n[a]\nk=2\n"},
      {"delete the first of two keys; the second then counts",
       "[A]\nk=1\nK=2\nx=0\n",
       {{Op::Delete, "a", "k", nullptr}},
       "[A]\nK=2\nx=0\n"},
      {"delete a missing key changes nothing",
       "[A]\nk=1\n",
       {{Op::Delete, "A", "zz", nullptr}, {Op::Delete, "Z", "k", nullptr}},
       "[A]\nk=1\n"},
      {"delete a section with its lines",
       "x=0\n[A]\na=1\n; c\n[B]\nb=1\n",
       {{Op::DeleteSection, "a", nullptr, nullptr}},
       "x=0\n[B]\nb=1\n"},
      {"quoted and blank values are written as given",
       "[A]\n",
       {{Op::Set, "A", "q", "\"x\""}, {Op::Set, "A", "e", ""}},
       "[A]\nq=\"x\"\ne=\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Removing the file first means the row with empty before bytes starts with no file, so the
    // write must create one.
    std::filesystem::remove(m_path);
    if (!row.before.empty()) WriteBytes(row.before);
    for (const Op& op : row.ops) {
      Result r = Result::Ok;
      switch (op.kind) {
        case Op::Set: r = WriteString(m_path, op.section, op.key, op.value); break;
        case Op::Delete: r = DeleteKey(m_path, op.section, op.key); break;
        case Op::DeleteSection: r = DeleteSection(m_path, op.section); break;
      }
      ASSERT_EQ(r, Result::Ok);
    }
    std::string bytes = ReadBytes();
    // A created file starts with the FF FE byte-order mark followed by UTF-16LE. Keeping each
    // even-offset byte after the mark turns this ASCII-only text back into narrow bytes.
    if (row.before.empty()) {  // a new file: UTF-16LE, compared as text
      ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
      std::string narrow;
      for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) narrow += bytes[i];
      bytes = narrow;
    }
    EXPECT_EQ(bytes, row.after);
  }
  // The file left here is the last row's, so this reads the q that was written with its quotes.
  EXPECT_EQ(GetString(m_path, "A", "q"), "x");  // read back without its quotes
}

TEST_F(ProfileSemantics, TextThatWouldChangeTheFileIsRefused) {
  WriteBytes("[A]\nk=1\n");
  struct Row { const char* section; const char* key; const char* value; };
  // Each row would inject a line break, put '=', brackets or a leading ';' in a key, put ']' in a
  // section, or use an empty or blank name. All of them must return InvalidArgument, and the final
  // check shows that none touched the file.
  const Row rows[] = {
      {"A", "k", "1\n[Other]\nevil=1"}, {"A", "k", "x\ry"}, {"A", "k=j", "1"},  {"A", "[k]", "1"},
      {"A", ";k", "1"},                 {"A]x", "k", "1"},  {"", "k", "1"},      {"A", " ", "1"},
      {"A\n", "k", "1"},
  };
  for (const Row& row : rows) EXPECT_EQ(WriteString(m_path, row.section, row.key, row.value), Result::InvalidArgument);
  // Deletes are held to the same name rules as writes.
  EXPECT_EQ(DeleteKey(m_path, "A", ""), Result::InvalidArgument);
  EXPECT_EQ(DeleteSection(m_path, " "), Result::InvalidArgument);
  EXPECT_EQ(ReadBytes(), "[A]\nk=1\n");
}

TEST_F(ProfileSemantics, BatchReadsItsOwnChangesAndMergesOnCommit) {
  WriteBytes("[A]\na=1\n");
  Batch batch(m_path);
  EXPECT_EQ(batch.Set("A", "b", "2"), Result::Ok);
  EXPECT_EQ(batch.Set("C", "c", "3"), Result::Ok);
  EXPECT_EQ(batch.Delete("A", "a"), Result::Ok);
  EXPECT_EQ(batch.Set("A", "bad", "x\ny"), Result::InvalidArgument);
  EXPECT_EQ(batch.GetString("A", "b"), "2");
  EXPECT_EQ(batch.GetInt("C", "c", 0), 3);
  EXPECT_FALSE(batch.GetValue("A", "a").has_value());
  // The count is three, not four, because the refused Set is not counted.
  EXPECT_EQ(batch.PendingChanges(), 3u);
  EXPECT_EQ(GetString(m_path, "A", "b", "none"), "none");  // nothing written yet

  // Someone else writes meanwhile; the commit applies the batch to that file.
  ASSERT_EQ(WriteString(m_path, "A", "other", "9"), Result::Ok);
  ASSERT_EQ(batch.Commit(), Result::Ok);
  EXPECT_EQ(batch.PendingChanges(), 0u);
  // Commit re-reads the file: the other writer's other=9 survives, a=1 is removed, b goes after
  // the last key of [A], and [C] is appended at the end.
  EXPECT_EQ(ReadBytes(), "[A]\nother=9\nb=2\n[C]\nc=3\n");

  // The same when the other writer rewrites the file in place, same size, at once.
  Batch second(m_path);
  second.Set("C", "d", "4");
  // This text has the same byte count as the file the second batch loaded, and its other=8 must
  // survive the commit.
  WriteBytes("[A]\nother=8\nb=2\n[C]\nc=3\n");
  ASSERT_EQ(second.Commit(), Result::Ok);
  EXPECT_EQ(ReadBytes(), "[A]\nother=8\nb=2\n[C]\nc=3\nd=4\n");
}

} // namespace
