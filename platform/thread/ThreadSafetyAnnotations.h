#pragma once

// Lock contracts the compiler checks. Under clang (-Wthread-safety) these
// become its thread-safety attributes, so touching a member guarded by a lock
// without holding it, or leaving a function still holding a lock it took, is a
// compile error; under other compilers they expand to nothing.
//
// Only types marked TESSARY_CAPABILITY (platform::Mutex, platform::CriticalSection
// and their scoped lockers) are understood; std::lock_guard and friends are not.

#if defined(__clang__)
#define TESSARY_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define TESSARY_THREAD_ANNOTATION(x)
#endif

// On a lock type: what the analysis calls it in messages.
#define TESSARY_CAPABILITY(name) TESSARY_THREAD_ANNOTATION(capability(name))
// On an RAII locker: holds the capability from construction to destruction.
#define TESSARY_SCOPED_CAPABILITY TESSARY_THREAD_ANNOTATION(scoped_lockable)
// On a member or global: read and written only with the lock held.
#define TESSARY_GUARDED_BY(lock) TESSARY_THREAD_ANNOTATION(guarded_by(lock))
// On a function: the caller holds the lock(s) already.
#define TESSARY_REQUIRES(...) TESSARY_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// On a function: it takes the lock(s) and returns holding them.
#define TESSARY_ACQUIRE(...) TESSARY_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
// On a function: it returns `result` when it took the lock(s).
#define TESSARY_TRY_ACQUIRE(result, ...) \
  TESSARY_THREAD_ANNOTATION(try_acquire_capability(result __VA_OPT__(, ) __VA_ARGS__))
// On a function: it lets go of the lock(s) the caller held.
#define TESSARY_RELEASE(...) TESSARY_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// On a function whose locking the analysis cannot follow (deliberate re-entry
// of a recursive lock, say); say why beside it.
#define TESSARY_NO_THREAD_SAFETY_ANALYSIS TESSARY_THREAD_ANNOTATION(no_thread_safety_analysis)
// On a function: the lock is held once it returns (a body run under a lock
// its caller took, out of the analysis' sight).
#define TESSARY_ASSERT_CAPABILITY(lock) TESSARY_THREAD_ANNOTATION(assert_capability(lock))
// On a function: it returns a reference to the named lock.
#define TESSARY_RETURN_CAPABILITY(lock) TESSARY_THREAD_ANNOTATION(lock_returned(lock))
