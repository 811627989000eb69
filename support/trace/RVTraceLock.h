// Serialises initialisation and termination: the process-local mutex (the
// critical section of the original) and, inside it, the inter-process lock that
// guards creating the block and claiming or freeing process slots. Re-entrant
// within a thread.
#pragma once

namespace platform::shm {
class NamedLock;
}

class RVDEBUG_CacheLock {
public:
  RVDEBUG_CacheLock();
  ~RVDEBUG_CacheLock();
  RVDEBUG_CacheLock(const RVDEBUG_CacheLock&) = delete;
  RVDEBUG_CacheLock& operator=(const RVDEBUG_CacheLock&) = delete;

private:
  platform::shm::NamedLock* m_pNamedLock = nullptr;
};

// Helpers of the cache module for initialisation and termination.
bool RVDEBUG_GM_ViewIsCurrent();
bool RVDEBUG_GM_HasClaimedSlot();
void RVDEBUG_GM_BumpGeneration();
// When no process holds a reference any more: unlink the block and drop the view.
bool RVDEBUG_GM_ReleaseIfUnused(const char* name);
// This process no longer owns a slot (its last reference was removed).
void RVDEBUG_GM_ForgetClaim();
