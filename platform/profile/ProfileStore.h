// Loading (with a cache checked against the file on every call) and atomic,
// locked commits of INI documents (internal).
#pragma once

#include "platform/profile/Profile.h"
#include "platform/profile/ProfileDocument.h"

#include <functional>
#include <memory>

namespace platform::profile {

// The document as the file holds it now; an empty one when it is missing or
// cannot be read.
std::shared_ptr<const Document> LoadDocument(const std::string& path);

// Under the file's lock: reads the file as it is now, lets `apply` change it and
// replaces the file with the result. `committed` receives the new document.
Result CommitChanges(const std::string& path, const std::function<void(Document&)>& apply,
                     std::shared_ptr<const Document>* committed = nullptr);

} // namespace platform::profile
