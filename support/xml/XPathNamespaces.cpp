/*
 * Turns a "SelectionNamespaces" string into prefix and URI pairs, then rewrites XPath queries so
 * that prefixed name tests work with pugixml, which compares element names literally.
 * ParseSelectionNamespaces produces the list, and RewritePrefixedQuery scans a query once, copying
 * string literals, variables, axes, function names and unknown prefixes unchanged. Each remaining
 * "p:name" or "p:*" becomes a predicate on namespace-uri() and, for a name, local-name().
 */
#include "support/xml/XPathNamespaces.h"

namespace rvxml {

namespace {

// Bytes from 0x80 up count as name characters, so UTF-8 names pass byte by byte. The colon is
// excluded, so a name stops at the prefix separator.
bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::size_t NameEnd(std::string_view s, std::size_t i) {
  while (i < s.size() && IsNameChar(s[i])) ++i;
  return i;
}

// The first pair with the prefix wins; a later duplicate is never found.
const std::string* FindUri(const NamespaceList& list, std::string_view prefix) {
  for (const auto& [p, uri] : list) {
    if (p == prefix) return &uri;
  }
  return nullptr;
}

} // namespace

// out is cleared first. The result is true only when at least one declaration was read, so blank
// or empty text gives false. For example, "xmlns='u' xmlns:a=\"v\"" yields the single pair (a, v).
bool ParseSelectionNamespaces(std::string_view text, NamespaceList& out) {
  out.clear();
  std::size_t i = 0;
  bool any = false;
  while (true) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size()) return any;
    if (text.substr(i, 5) != "xmlns") return false;
    i += 5;
    std::string prefix;
    if (i < text.size() && text[i] == ':') {
      const std::size_t start = ++i;
      // A prefix must begin with a name-start character: "xmlns:1a='u'" fails.
      if (i >= text.size() || !IsNameStart(text[i])) return false;
      i = NameEnd(text, i);
      prefix = std::string(text.substr(start, i - start));
    }
    if (i >= text.size() || text[i] != '=') return false;
    ++i;
    if (i >= text.size() || (text[i] != '\'' && text[i] != '"')) return false;
    const char quote = text[i++];
    // Quoted values have no escapes; the URI runs to the next occurrence of the same quote.
    const std::size_t close = text.find(quote, i);
    if (close == std::string_view::npos) return false;
    std::string uri(text.substr(i, close - i));
    i = close + 1;
    // A default declaration is accepted but not stored, and a prefixed one with an empty URI, such
    // as "xmlns:a=''", makes the whole text invalid.
    if (!prefix.empty()) {
      if (uri.empty()) return false;
      out.emplace_back(std::move(prefix), std::move(uri));
    }
    any = true;
  }
}

std::string RewritePrefixedQuery(std::string_view query, const NamespaceList& namespaces) {
  // Without prefixes there is nothing to rewrite, so the query is returned unchanged.
  if (namespaces.empty()) return std::string(query);
  std::string out;
  out.reserve(query.size() * 2);
  std::size_t i = 0;
  while (i < query.size()) {
    const char c = query[i];
    // An unterminated literal is copied to the end of the query.
    if (c == '\'' || c == '"') {  // string literal: copied as it is
      const std::size_t close = query.find(c, i + 1);
      const std::size_t end = close == std::string_view::npos ? query.size() : close + 1;
      out.append(query.substr(i, end - i));
      i = end;
      continue;
    }
    // A name cannot start right after a name character or '$'. So "$p:x", a variable, is copied,
    // and in "1a" the 'a' is not taken as a new name.
    const bool nameStarts = IsNameStart(c) && (i == 0 || (!IsNameChar(query[i - 1]) && query[i - 1] != '$'));
    if (!nameStarts) {
      out.push_back(c);
      ++i;
      continue;
    }
    const std::size_t prefixEnd = NameEnd(query, i);
    // A second colon is not a name start, so an axis such as "child::x" is left alone.
    const bool qualified = prefixEnd + 1 < query.size() && query[prefixEnd] == ':' &&
                           (IsNameStart(query[prefixEnd + 1]) || query[prefixEnd + 1] == '*');
    if (!qualified) {
      out.append(query.substr(i, prefixEnd - i));
      i = prefixEnd;
      continue;
    }
    const std::size_t localStart = prefixEnd + 1;
    const std::size_t localEnd = query[localStart] == '*' ? localStart + 1 : NameEnd(query, localStart);
    std::size_t next = localEnd;
    while (next < query.size() && IsBlank(query[next])) ++next;
    // A qualified name followed, after any blanks, by '(' is a function name such as "ext:fn(",
    // and stays as written.
    const bool functionCall = next < query.size() && query[next] == '(';
    const std::string* uri = FindUri(namespaces, query.substr(i, prefixEnd - i));
    // The URI goes into a literal quoted with ' unless it contains one, and otherwise with ". With
    // both quotes in it, or with an unknown prefix, the name is kept as written.
    const char quote = uri == nullptr ? 0
                       : uri->find('\'') == std::string::npos ? '\''
                       : uri->find('"') == std::string::npos  ? '"'
                                                              : 0;
    if (functionCall || quote == 0) {
      out.append(query.substr(i, localEnd - i));
      i = localEnd;
      continue;
    }
    // With a mapped to "urn:x", "a:item" becomes "*[namespace-uri()='urn:x' and
    // local-name()='item']", and "a:*" becomes "*[namespace-uri()='urn:x']".
    out += "*[namespace-uri()=";
    out += quote;
    out += *uri;
    out += quote;
    if (query[localStart] != '*') {
      out += " and local-name()='";
      out.append(query.substr(localStart, localEnd - localStart));
      out += '\'';
    }
    out += ']';
    i = localEnd;
  }
  return out;
}

} // namespace rvxml
