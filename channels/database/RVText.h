// A text field of a channel record: UTF-8, held to the capacity of the record's
// field ("N characters" = at most N-1 UTF-16 units) on every assignment, so a
// record cannot hold more than the files and the other programs accept.
#pragma once

#include "support/text/Text.h"

#include <cstddef>
#include <string>
#include <string_view>

template <std::size_t Capacity>
class RVText {
public:
  static constexpr std::size_t kCapacity = Capacity;

  RVText() = default;
  RVText(std::string_view text) { Assign(text); }  // NOLINT: used like a string
  RVText(const char* text) { Assign(text != nullptr ? std::string_view(text) : std::string_view()); }
  RVText& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  RVText& operator=(const char* text) { return *this = std::string_view(text != nullptr ? text : ""); }
  RVText& operator=(const std::string& text) { return *this = std::string_view(text); }

  const std::string& str() const { return m_text; }
  const char* c_str() const { return m_text.c_str(); }
  operator std::string_view() const { return m_text; }  // NOLINT
  bool empty() const { return m_text.empty(); }
  std::size_t size() const { return m_text.size(); }
  void clear() { m_text.clear(); }

  friend bool operator==(const RVText& a, const RVText& b) { return a.m_text == b.m_text; }
  friend bool operator==(const RVText& a, std::string_view b) { return a.m_text == b; }
  friend bool operator==(const RVText& a, const char* b) { return a.m_text == std::string_view(b); }

private:
  void Assign(std::string_view text) {
    // Most names are short: only measure them when they could be too long.
    if (text.size() < Capacity) {
      m_text.assign(text);
    } else {
      m_text = textutil::TruncateToCapacity(text, Capacity);
    }
  }
  std::string m_text;
};

// The two capacities the records use.
using RVText256 = RVText<256>;
using RVText260 = RVText<260>;
