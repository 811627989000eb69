// Serialises initialisation and termination: the process-local mutex (the
// critical section of the original) and, inside it, the inter-process lock that
// guards creating the block and claiming or freeing process slots. Re-entrant
// within a thread.
//
// The inter-process lock is flock on the shared block's own object, which is
// ours (owner and mode checked) or not used at all: no other user can plant a
// lock that makes us run without one. A block the lock had to create and that
// nobody sized by the end of the section is removed again, so locking leaves
// nothing behind.
#pragma once

class RVDEBUG_CacheLock {
public:
  RVDEBUG_CacheLock();
  ~RVDEBUG_CacheLock();
  RVDEBUG_CacheLock(const RVDEBUG_CacheLock&) = delete;
  RVDEBUG_CacheLock& operator=(const RVDEBUG_CacheLock&) = delete;

  // False when the block's object could not be taken (someone else's object
  // under our name): the caller must leave the shared block alone.
  bool Locked() const;
};

// Helpers of the cache module for initialisation and termination.
bool RVDEBUG_GM_ViewIsCurrent();
bool RVDEBUG_GM_HasClaimedSlot();
void RVDEBUG_GM_BumpGeneration();
// When no process holds a reference any more: unlink the block and drop the view.
bool RVDEBUG_GM_ReleaseIfUnused(const char* name);
// This process no longer owns a slot (its last reference was removed).
void RVDEBUG_GM_ForgetClaim();
