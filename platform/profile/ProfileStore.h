// Loading (with a cache checked against the file on every call) and atomic,
// locked commits of INI documents (internal).
#pragma once

#include "platform/profile/Profile.h"
#include "platform/profile/ProfileDocument.h"

#include <ctime>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace platform::profile {

// Which version of a file a document was read from.
struct FileState {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};
  // File times are coarse: a file changed in place within the same clock tick
  // as the read may keep the same state. Only a file that was quiet for a
  // while when it was read can be recognised by its state.
  bool trusted = false;

  bool SameFile(const FileState& other) const;
};

// The document as the file holds it now; an empty one when it is missing or
// cannot be read. `state` (optional) receives what was read.
std::shared_ptr<const Document> LoadDocument(const std::string& path, FileState* state = nullptr);

// Under the file's lock: reads the file as it is now, lets `apply` change it and
// replaces the file with the result. When the file still holds the very bytes
// `prepared` was read from, `prepared` (the caller's document with the same
// changes made) is written as it is and becomes the committed document: its
// owner must not change it afterwards. `committed` receives the new document.
Result CommitChanges(const std::string& path, const std::function<void(Document&)>& apply,
                     std::shared_ptr<const Document>* committed = nullptr,
                     const std::shared_ptr<Document>& prepared = nullptr);

} // namespace platform::profile
