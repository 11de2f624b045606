#pragma once

// The two entry points of the proxy-checking library SDK/Kestrin.dll, shared
// by the library and the kernel that loads it. Both entries may be called
// from any thread, and several checks may run at once.

#include <cstdint>

extern "C" {

// "Init": (re)reads the checker's settings; called before every check. The
// kernel ignores its result: 0, or 1 when a setting is unusable (every check
// then answers kKestrinAnswerFailed).
typedef int (*KestrinInitFunction)(void);

// "ProxyVerify": checks one proxy. Texts are UTF-8; a null user or password
// means none. `kind` is kKestrinKindSocks or kKestrinKindHttp. Answers one of
// the kKestrinAnswer* values.
typedef int (*KestrinProxyVerifyFunction)(const char* server, uint32_t port, const char* user,
                                          const char* password, int kind);
}

inline constexpr char kKestrinInitEntry[] = "Init";
inline constexpr char kKestrinProxyVerifyEntry[] = "ProxyVerify";

inline constexpr int kKestrinKindSocks = 1;
inline constexpr int kKestrinKindHttp = 2;

// The proxy opened a tunnel to the check target.
inline constexpr int kKestrinAnswerWorks = 0;
// Anything else: nothing listening, a name that does not resolve, a protocol error.
inline constexpr int kKestrinAnswerFailed = 1;
// The proxy answered but refused the check: credentials or the tunnel denied.
inline constexpr int kKestrinAnswerRefused = 2;
// The check's time limit ended first: in name resolution, the connect or the handshake.
inline constexpr int kKestrinAnswerTimedOut = 4;
