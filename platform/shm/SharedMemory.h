// Named shared memory in the user's own namespace: POSIX shm objects whose name
// carries the uid, created mode 0600 and checked for owner and mode after opening.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform::shm {

// "/<base>_<uid>": Windows keeps unprefixed names per session, we keep them per user.
std::string UserObjectName(std::string_view base);

class SharedMemory {
public:
  SharedMemory() = default;
  ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  enum class Result { Created, Opened, NoObject, Failed };

  // Creates the object (zero-filled) or opens an existing one of exactly `size`
  // bytes and maps it read/write. An object owned by someone else, open to others
  // or of another size is refused. When `fixedAddress` is given the view replaces
  // the pages there (a range this process reserved itself, see Release).
  Result Open(const std::string& name, std::size_t size, void* fixedAddress = nullptr);
  // Like Open but never creates: NoObject when the name does not exist.
  Result OpenExisting(const std::string& name, std::size_t size, void* fixedAddress = nullptr);

  void* View() const { return m_pView; }
  std::size_t Size() const { return m_nSize; }
  bool IsOpen() const { return m_pView != nullptr; }
  // Failed Open: which step failed ("open", "map") and errno.
  const char* FailedStep() const { return m_szFailedStep; }
  int LastError() const { return m_iError; }

  // True when `name` still refers to the object this view maps (it may have been
  // unlinked and created anew by another process since).
  bool IsCurrent(const std::string& name) const;

  // Unmaps the view. With keepReservation the range stays reserved as private
  // zero pages, so pointers into it that other threads still hold read zeros
  // instead of faulting; the address is returned for a later Open to reuse.
  void* Release(bool keepReservation);

private:
  Result DoOpen(const std::string& name, std::size_t size, void* fixedAddress, bool create);

  void* m_pView = nullptr;
  std::size_t m_nSize = 0;
  dev_t m_dev = 0;
  ino_t m_ino = 0;
  const char* m_szFailedStep = "";
  int m_iError = 0;
};

// Removes the name; mappings that exist stay valid.
bool Unlink(const std::string& name);

} // namespace platform::shm
