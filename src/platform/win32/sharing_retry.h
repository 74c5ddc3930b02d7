#pragma once

#include <functional>

// How long a replace waits for a virus scanner or an indexer, which open a
// new file for a moment, to let it go: this many tries, a pause apart.
constexpr int SHARING_RETRIES = 40;
constexpr int SHARING_RETRY_PAUSE_MS = 50;

// Runs `attempt`, which returns a Windows error code (0 for success), until it
// succeeds or fails otherwise than by a sharing or lock violation, calling
// `pause` between two tries, at most `tries` times. Returns the last code.
unsigned long retry_sharing_violations(const std::function<unsigned long()>& attempt,
                                       const std::function<void()>& pause, int tries);
