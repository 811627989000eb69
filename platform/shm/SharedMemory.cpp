/*
 * Creates or opens POSIX shared memory objects and maps them read/write. It refuses any object not
 * owned by this user, open to group or others, or of another size. Open and OpenExisting both go
 * through DoOpen. DoOpen drops any earlier view, opens or creates the object, checks and sizes it,
 * maps it, and records its device and inode for IsCurrent. On failure it leaves the step name and
 * errno behind, and it unlinks an object this call created.
 */
#include "platform/shm/SharedMemory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::shm {

std::string UserObjectName(std::string_view base) {
  std::string name = "/";
  name.append(base);
  name += '_';
  // The effective uid is appended: base "cache" under uid 1000 gives "/cache_1000".
  name += std::to_string(static_cast<unsigned long>(geteuid()));
  return name;
}

SharedMemory::~SharedMemory() { Release(false); }

SharedMemory::Result SharedMemory::Open(const std::string& name, std::size_t size,
                                        void* fixedAddress) {
  return DoOpen(name, size, fixedAddress, true);
}

SharedMemory::Result SharedMemory::OpenExisting(const std::string& name, std::size_t size,
                                                void* fixedAddress) {
  return DoOpen(name, size, fixedAddress, false);
}

SharedMemory::Result SharedMemory::DoOpen(const std::string& name, std::size_t size,
                                          void* fixedAddress, bool create) {
  // Any earlier view is unmapped first, so an instance holds at most one view.
  Release(false);
  m_szFailedStep = "open";
  m_iError = 0;
  // The name must be "/" followed by at least one character, with no further slash.
  if (size == 0 || name.size() < 2 || name[0] != '/' ||
      name.find('/', 1) != std::string::npos) {
    m_iError = EINVAL;
    return Result::Failed;
  }

  bool created = false;
  int fd = -1;
  if (create) {
    // O_EXCL shows whether this call made the object. On EEXIST the existing object is opened next
    // without O_CREAT.
    fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    created = fd >= 0;
  }
  if (fd < 0 && (!create || errno == EEXIST))
    fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0) {
    m_iError = errno;
    // NoObject comes only from OpenExisting; Open reports a missing object as Failed.
    return (!create && m_iError == ENOENT) ? Result::NoObject : Result::Failed;
  }

  struct stat st{};
  bool ok = fstat(fd, &st) == 0;
  if (!ok) {
    m_iError = errno;
  } else if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    // Someone else's object under our name: never share a block with it.
    m_iError = EACCES;
    ok = false;
  } else if (created) {
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
      m_iError = errno;
      ok = false;
    }
  } else if (create && st.st_size == 0) {
    // Created empty by a lock taken on it (see the trace's cache lock), whose
    // holder is the caller: size it as its creator would.
    created = ftruncate(fd, static_cast<off_t>(size)) == 0;
    if (!created) {
      m_iError = errno;
      ok = false;
    }
  } else if (static_cast<std::size_t>(st.st_size) != size) {
    // An existing object of a different size is refused rather than mapped with a mismatched
    // length.
    m_iError = EINVAL;
    ok = false;
  }
  if (!ok) {
    if (created)
      shm_unlink(name.c_str());
    close(fd);
    return Result::Failed;
  }

  const int flags = MAP_SHARED | (fixedAddress ? MAP_FIXED : 0);
  void* view = mmap(fixedAddress, size, PROT_READ | PROT_WRITE, flags, fd, 0);
  // errno is saved before close, which may change it.
  const int mapError = errno;
  close(fd);
  if (view == MAP_FAILED) {
    m_szFailedStep = "map";
    m_iError = mapError;
    if (created)
      shm_unlink(name.c_str());
    return Result::Failed;
  }
  m_pView = view;
  m_nSize = size;
  // Device and inode identify the object, so IsCurrent can tell when the name now refers to a
  // different one.
  m_dev = st.st_dev;
  m_ino = st.st_ino;
  m_szFailedStep = "";
  return created ? Result::Created : Result::Opened;
}

bool SharedMemory::IsCurrent(const std::string& name) const {
  if (!m_pView)
    return false;
  const int fd = shm_open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0)
    return false;
  struct stat st{};
  const bool same = fstat(fd, &st) == 0 && st.st_dev == m_dev && st.st_ino == m_ino;
  close(fd);
  return same;
}

void* SharedMemory::Release(bool keepReservation) {
  if (!m_pView)
    return nullptr;
  void* view = m_pView;
  m_pView = nullptr;
  // The anonymous fixed mapping replaces the shared pages in place. If it fails, the range is
  // unmapped and nullptr is returned.
  if (keepReservation &&
      mmap(view, m_nSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
           0) != MAP_FAILED)
    return view;
  munmap(view, m_nSize);
  return nullptr;
}

bool Unlink(const std::string& name) { return shm_unlink(name.c_str()) == 0; }

} // namespace platform::shm
