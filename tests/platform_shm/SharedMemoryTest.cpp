/*
 * Tests the shared-memory wrapper and NamedLock within one process and across a forked child. Each
 * test's name comes from UserObjectName, made unique by the pid and a counter. TearDown unlinks
 * both the block and its .lock object so that later runs start clean. The tests cover creation
 * with zeros and mode 0600, size and permission checks, staleness after unlink, a reserved address
 * kept by Release, and a lock freed when its holder dies.
 */
#include "platform/shm/NamedLock.h"
#include "platform/shm/SharedMemory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::shm::NamedLock;
using platform::shm::SharedMemory;

namespace {

class SharedMemoryTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The static counter keeps names apart between tests in one process, and the pid keeps them
    // apart between processes.
    static int counter = 0;
    m_name = platform::shm::UserObjectName("lumo_shm_test_" + std::to_string(getpid()) + "_" +
                                           std::to_string(++counter));
  }
  void TearDown() override {
    platform::shm::Unlink(m_name);
    platform::shm::Unlink(m_name + ".lock");
  }
  std::string m_name;
};

} // namespace

TEST_F(SharedMemoryTest, NameCarriesTheUid) {
  EXPECT_EQ(platform::shm::UserObjectName("X"), "/X_" + std::to_string(geteuid()));
}

TEST_F(SharedMemoryTest, CreatorGetsZerosAndOthersShareTheBlock) {
  SharedMemory first, second;
  ASSERT_EQ(first.Open(m_name, 8192), SharedMemory::Result::Created);
  const auto* bytes = static_cast<const unsigned char*>(first.View());
  for (std::size_t i = 0; i < 8192; ++i)
    ASSERT_EQ(bytes[i], 0) << i;
  struct stat st{};
  // POSIX shared memory objects appear under /dev/shm on Linux, so stat can check the object's
  // mode.
  ASSERT_EQ(stat(("/dev/shm" + m_name).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ASSERT_EQ(second.Open(m_name, 8192), SharedMemory::Result::Opened);
  std::strcpy(static_cast<char*>(second.View()) + 100, "shared");
  EXPECT_STREQ(static_cast<const char*>(first.View()) + 100, "shared");
  EXPECT_TRUE(first.IsCurrent(m_name));

  SharedMemory third;
  EXPECT_EQ(third.Open(m_name, 4096), SharedMemory::Result::Failed); // other size
}

TEST_F(SharedMemoryTest, RefusesAnObjectOpenToOthers) {
  // The object is created directly with mode 0666, and Open must refuse it with EACCES.
  const int fd = shm_open(m_name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 4096), 0);
  ASSERT_EQ(fchmod(fd, 0666), 0);
  close(fd);
  SharedMemory shm;
  EXPECT_EQ(shm.Open(m_name, 4096), SharedMemory::Result::Failed);
  EXPECT_EQ(shm.LastError(), EACCES);
  EXPECT_FALSE(shm.IsOpen());
  EXPECT_EQ(NamedLock(m_name).Locked(), false);
}

TEST_F(SharedMemoryTest, OpenExistingNeverCreates) {
  SharedMemory shm;
  EXPECT_EQ(shm.OpenExisting(m_name, 4096), SharedMemory::Result::NoObject);
  EXPECT_NE(access(("/dev/shm" + m_name).c_str(), F_OK), 0);
  // A name without a leading slash is refused.
  EXPECT_EQ(shm.Open("no-slash", 4096), SharedMemory::Result::Failed);
}

TEST_F(SharedMemoryTest, UnlinkedAndRecreatedIsNotCurrent) {
  SharedMemory old;
  ASSERT_EQ(old.Open(m_name, 4096), SharedMemory::Result::Created);
  ASSERT_TRUE(platform::shm::Unlink(m_name));
  EXPECT_FALSE(old.IsCurrent(m_name));
  SharedMemory fresh;
  ASSERT_EQ(fresh.Open(m_name, 4096), SharedMemory::Result::Created);
  // IsCurrent stays false even after a new object takes the same name, so it compares the object
  // itself and not just the name.
  EXPECT_FALSE(old.IsCurrent(m_name));
  EXPECT_TRUE(fresh.IsCurrent(m_name));
}

TEST_F(SharedMemoryTest, ReleaseKeepsAHarmlessReservationThatCanBeMappedAgain) {
  SharedMemory shm;
  ASSERT_EQ(shm.Open(m_name, 4096), SharedMemory::Result::Created);
  auto* view = static_cast<char*>(shm.View());
  std::strcpy(view, "block");
  // Release(true) replaces the mapping with private zero pages at the same address. Reopening with
  // that address maps the block there again, and the block still holds block because the write to
  // view[1] went to the private page.
  void* reserved = shm.Release(true);
  ASSERT_EQ(reserved, view);
  EXPECT_EQ(view[0], 0);  // private zero page, not the block
  view[1] = 'x';          // and writable without touching the block
  ASSERT_EQ(shm.Open(m_name, 4096, reserved), SharedMemory::Result::Opened);
  EXPECT_EQ(shm.View(), reserved);
  EXPECT_STREQ(view, "block");
}

TEST_F(SharedMemoryTest, NamedLockExcludesOtherProcessesAndDiesWithItsHolder) {
  const std::string lockName = m_name + ".lock";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  // The child takes the lock, reports through the pipe, and waits in pause until it is killed.
  if (child == 0) {
    NamedLock lock(lockName);
    const char ok = lock.Locked() ? 1 : 0;
    if (write(ready[1], &ok, 1) != 1)
      _exit(1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  ASSERT_EQ(ok, 1);

  const int fd = shm_open(lockName.c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);

  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  NamedLock lock(lockName); // would block forever if the crash had kept it
  EXPECT_TRUE(lock.Locked());
  // A second flock on another descriptor still fails while this process holds the lock, because
  // flock locks belong to the open file description. After Unlock it succeeds.
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  lock.Unlock();
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
}
