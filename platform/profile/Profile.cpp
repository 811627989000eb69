/*
 * Implements the profile functions on parsed Documents. Each free function loads the document for
 * the path and reads it, or checks its arguments and passes CommitChanges an edit to apply. A
 * Batch keeps the document it loaded as a snapshot. It records each change as an Op and applies it
 * at once to a private working copy, which it makes on the first change. Its reads therefore see
 * the file plus its own edits without going back to the file. Commit replays the Ops in order on
 * the document CommitChanges supplies, and on success keeps the committed document as the new
 * snapshot.
 */
#include "platform/profile/Profile.h"

#include "platform/profile/ProfileStore.h"

#include <climits>

namespace platform::profile {
namespace {

// Trims, reads an optional sign and the leading decimal digits, and ignores whatever follows: "
// -12abc" gives -12, while "abc", "" or a lone "+" give def. Digits stop adding to the number once
// it passes INT_MAX, so the long long cannot overflow: "99999999999" clamps to INT_MAX, and
// "-2147483648" lands exactly on INT_MIN.
int ParseInt(std::optional<std::string_view> value, int def) {
  if (!value) return def;
  std::string_view s = Document::Trim(*value);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  long long number = 0;
  std::size_t digits = 0;
  for (; digits < s.size() && s[digits] >= '0' && s[digits] <= '9'; ++digits) {
    if (number <= INT_MAX) number = number * 10 + (s[digits] - '0');
  }
  if (digits == 0) return def;
  if (negative) number = -number;
  if (number > INT_MAX) return INT_MAX;
  if (number < INT_MIN) return INT_MIN;
  return static_cast<int>(number);
}

// Writes are refused when a name or value would read back as other lines. The deletions below only
// need non-empty trimmed names.
Result CheckSet(std::string_view section, std::string_view key, std::string_view value) {
  if (!Document::IsValidSectionName(section) || !Document::IsValidKeyName(key) || !Document::IsValidValue(value))
    return Result::InvalidArgument;
  return Result::Ok;
}

} // namespace

const char* ResultText(Result result) {
  switch (result) {
    case Result::Ok: return "ok";
    case Result::InvalidArgument: return "invalid name or value";
    case Result::ReadOnly: return "file is read-only";
    case Result::IoError: return "I/O error";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return "unknown";
}

std::optional<std::string> GetValue(const std::string& path, std::string_view section, std::string_view key) {
  const auto doc = LoadDocument(path);
  // The view from Find points into doc, so it is copied into a string before doc goes out of
  // scope.
  if (const auto value = doc->Find(section, key)) return std::string(*value);
  return std::nullopt;
}

std::string GetString(const std::string& path, std::string_view section, std::string_view key,
                      std::string_view def) {
  const auto doc = LoadDocument(path);
  const auto value = doc->Find(section, key);
  return std::string(value ? *value : def);
}

int GetInt(const std::string& path, std::string_view section, std::string_view key, int def) {
  const auto doc = LoadDocument(path);
  return ParseInt(doc->Find(section, key), def);
}

std::vector<std::string> GetSectionNames(const std::string& path) { return LoadDocument(path)->SectionNames(); }

std::vector<std::pair<std::string, std::string>> GetSection(const std::string& path, std::string_view section) {
  return LoadDocument(path)->SectionEntries(section);
}

Result WriteString(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value) {
  if (Result r = CheckSet(section, key, value); r != Result::Ok) return r;
  return CommitChanges(path, [&](Document& doc) { doc.Set(section, key, value); });
}

Result DeleteKey(const std::string& path, std::string_view section, std::string_view key) {
  if (Document::Trim(section).empty() || Document::Trim(key).empty()) return Result::InvalidArgument;
  return CommitChanges(path, [&](Document& doc) { doc.Delete(section, key); });
}

Result DeleteSection(const std::string& path, std::string_view section) {
  if (Document::Trim(section).empty()) return Result::InvalidArgument;
  return CommitChanges(path, [&](Document& doc) { doc.DeleteSection(section); });
}

// ---- Batch

struct Batch::Op {
  enum Kind { Set, Delete, DeleteSection } kind;
  // The op owns copies of its strings, because the views passed to Set or Delete need not live
  // until Commit replays it.
  std::string section, key, value;

  void ApplyTo(Document& doc) const {
    switch (kind) {
      case Set: doc.Set(section, key, value); break;
      case Delete: doc.Delete(section, key); break;
      case DeleteSection: doc.DeleteSection(section); break;
    }
  }
};

Batch::Batch(std::string path) : m_path(std::move(path)), m_snapshot(LoadDocument(m_path)) {}

Batch::~Batch() = default;

std::size_t Batch::PendingChanges() const { return m_ops.size(); }

// Reads use the working copy once any change was made, and the loaded snapshot before that.
const Document& Batch::View() const { return m_working ? *m_working : *m_snapshot; }

Document& Batch::Working() {
  // The snapshot is shared and const, so edits go to a copy of it, made once.
  if (!m_working) m_working = std::make_shared<Document>(*m_snapshot);
  return *m_working;
}

std::optional<std::string> Batch::GetValue(std::string_view section, std::string_view key) const {
  if (const auto value = View().Find(section, key)) return std::string(*value);
  return std::nullopt;
}

std::optional<std::string_view> Batch::Find(std::string_view section, std::string_view key) const {
  return View().Find(section, key);
}

SectionRef Batch::FindSection(std::string_view section) const { return View().FindSectionRef(section); }

std::optional<std::string_view> Batch::Find(const SectionRef& section, std::string_view key) const {
  return View().Find(section, key);
}

int Batch::GetInt(const SectionRef& section, std::string_view key, int def) const {
  return ParseInt(View().Find(section, key), def);
}

std::string Batch::GetString(std::string_view section, std::string_view key, std::string_view def) const {
  const auto value = View().Find(section, key);
  return std::string(value ? *value : def);
}

int Batch::GetInt(std::string_view section, std::string_view key, int def) const {
  return ParseInt(View().Find(section, key), def);
}

Result Batch::Set(std::string_view section, std::string_view key, std::string_view value) {
  if (Result r = CheckSet(section, key, value); r != Result::Ok) return r;
  // The op is recorded for Commit and applied to the working copy at once, so later reads in this
  // batch see it.
  m_ops.push_back(Op{Op::Set, std::string(section), std::string(key), std::string(value)});
  m_ops.back().ApplyTo(Working());
  return Result::Ok;
}

Result Batch::Delete(std::string_view section, std::string_view key) {
  if (Document::Trim(section).empty() || Document::Trim(key).empty()) return Result::InvalidArgument;
  m_ops.push_back(Op{Op::Delete, std::string(section), std::string(key), {}});
  m_ops.back().ApplyTo(Working());
  return Result::Ok;
}

Result Batch::DeleteSection(std::string_view section) {
  if (Document::Trim(section).empty()) return Result::InvalidArgument;
  m_ops.push_back(Op{Op::DeleteSection, std::string(section), {}, {}});
  m_ops.back().ApplyTo(Working());
  return Result::Ok;
}

Result Batch::Commit() {
  if (m_ops.empty()) return Result::Ok;
  std::shared_ptr<const Document> committed;
  const Result r = CommitChanges(
      m_path, [this](Document& doc) {
        // Ops replay in the order they were made, so a Set followed by a Delete of the same key
        // ends with the key deleted.
        for (const Op& op : m_ops) op.ApplyTo(doc);
      },
      &committed, m_working);
  // On failure the ops, the snapshot and the working copy stay as they were, so Commit can simply
  // be called again.
  if (r != Result::Ok) return r;
  m_ops.clear();
  // The committed document replaces the snapshot and the working copy is dropped, so reads now
  // show the file as committed.
  m_snapshot = std::move(committed);
  m_working.reset();
  return Result::Ok;
}

} // namespace platform::profile
