// Prefixed XPath queries over pugixml, which matches names literally: a query's
// "p:name" becomes a test of namespace URI and local name (internal to rv_xml).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rvxml {

using NamespaceList = std::vector<std::pair<std::string, std::string>>;

// Parses "xmlns:a='uri1' xmlns:b=\"uri2\"" (a default "xmlns='uri'" is accepted
// and has no effect on queries). False for anything else.
bool ParseSelectionNamespaces(std::string_view text, NamespaceList& out);

// Rewrites the name tests whose prefix is in the list; other text is kept.
std::string RewritePrefixedQuery(std::string_view query, const NamespaceList& namespaces);

} // namespace rvxml
