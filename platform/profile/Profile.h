// Private-profile (INI) files with the Windows semantics: section and key names
// compare without case, the first match wins, names and values are trimmed, a
// value in one pair of matching quotes loses them. Changes edit the file in
// place: comments, order, blank lines and unknown keys stay as they were; a
// missing key is appended to its section, a missing section to the file.
//
// Encodings: UTF-16LE with BOM, UTF-8 with BOM, no BOM = UTF-8 when valid, else
// Windows-1252. A file is written back in its own encoding; a new (or empty)
// file becomes UTF-16LE with BOM. Every change is one atomic replacement of the
// file (temporary file, fsync, rename) under an advisory lock, so a reader sees
// the old or the new file and concurrent writers of different keys lose nothing.
// The file's mode is kept; a new file gets 0600. A file without write bits is
// not changed (Result::ReadOnly): making it writable is the caller's decision.
//
// All text is UTF-8. Safe for use from several threads and processes.
//
// Every single read checks the file (one stat) so that it sees what other
// processes wrote; the parsed file is kept while it is unchanged. To read or
// write many keys, open a Batch: its reads cost no system call at all.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::profile {

enum class Result {
  Ok,
  InvalidArgument,  // empty name, or text that would change the file's structure
  ReadOnly,         // the file has no write bits
  IoError,          // reading, locking, writing or renaming failed
};

const char* ResultText(Result result);

// The value, or `def` when the section or key is missing. A key that is present
// with an empty value gives "".
std::string GetString(const std::string& path, std::string_view section, std::string_view key,
                      std::string_view def = {});
std::optional<std::string> GetValue(const std::string& path, std::string_view section, std::string_view key);
// The value read as "%d" (blanks, sign, digits); `def` when missing or not a number.
int GetInt(const std::string& path, std::string_view section, std::string_view key, int def);

// Names in file order; a name that occurs twice is listed once.
std::vector<std::string> GetSectionNames(const std::string& path);
// Keys and values of the (first) section, in file order, first occurrence only.
std::vector<std::pair<std::string, std::string>> GetSection(const std::string& path, std::string_view section);

Result WriteString(const std::string& path, std::string_view section, std::string_view key, std::string_view value);
Result DeleteKey(const std::string& path, std::string_view section, std::string_view key);
Result DeleteSection(const std::string& path, std::string_view section);

// Why the file is not something an INI file could be ("is a folder", "line 7:
// neither a section, a key nor a comment", a UTF-16 text cut in a character);
// nothing when it is missing or reads as INI text. The other functions read such
// a file as well as they can; callers that would replace it ask this first.
std::optional<std::string> FindDamage(const std::string& path);

class Document;

// A section found once for reading many of its keys (see Batch::FindSection).
struct SectionRef {
  std::size_t index = static_cast<std::size_t>(-1);  // -1: the file has no such section
  std::uint64_t hash = 0;
};

// Open once, read and change many keys, commit once. Reads see the file as it was
// when the batch was made plus the batch's own changes. Commit applies the
// changes to the file as it is then (so keys others changed meanwhile survive).
class Batch {
public:
  explicit Batch(std::string path);
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  const std::string& Path() const { return m_path; }
  std::optional<std::string> GetValue(std::string_view section, std::string_view key) const;
  // The value without a copy: valid until the batch changes or is destroyed.
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;
  std::string GetString(std::string_view section, std::string_view key, std::string_view def = {}) const;
  int GetInt(std::string_view section, std::string_view key, int def) const;
  // Many keys of one section: its name is looked up once. A SectionRef is
  // valid until the batch changes.
  SectionRef FindSection(std::string_view section) const;
  std::optional<std::string_view> Find(const SectionRef& section, std::string_view key) const;
  int GetInt(const SectionRef& section, std::string_view key, int def) const;

  Result Set(std::string_view section, std::string_view key, std::string_view value);
  Result Delete(std::string_view section, std::string_view key);
  Result DeleteSection(std::string_view section);

  std::size_t PendingChanges() const;
  // Writes every pending change in one replacement of the file; the pending
  // changes are kept when it fails, so the caller may retry.
  Result Commit();

private:
  struct Op;
  const Document& View() const;
  Document& Working();

  std::string m_path;
  std::shared_ptr<const Document> m_snapshot;
  std::shared_ptr<Document> m_working;  // snapshot + m_ops, made on the first change
  std::vector<Op> m_ops;
};

} // namespace platform::profile
