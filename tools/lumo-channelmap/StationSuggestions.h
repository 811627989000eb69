// The station names of the downloaded channel guide, and those closest to a
// channel name that found no station: what a user would pick from by hand.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

class StationSuggestions {
public:
  // The guide the service library keeps in its login folder; false when it
  // cannot be read (then there are no suggestions).
  bool LoadGuide(const std::string& path);
  void AddName(const std::string& name);
  // At most `count` names, closest first; names far from the channel's are left out.
  std::vector<std::string> Closest(const std::string& channelName, std::size_t count) const;
  std::size_t Size() const { return m_names.size(); }

private:
  struct Entry {
    std::string name;
    std::u32string folded;
  };
  std::vector<Entry> m_names;  // in the guide's order
  std::unordered_set<std::string> m_known;
};
