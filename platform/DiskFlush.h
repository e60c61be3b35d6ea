#pragma once

#include <vector>

namespace arvenhold::platform {

// Makes what was written to each open file durable: when this returns, a
// power cut no longer loses it. A single file is flushed on its own; on
// Linux one syncfs per file system covers several files (one flush instead
// of one per file); elsewhere each file is flushed on its own. Any thread. Throws std::system_error when a flush
// fails, for instance after a write error that the system reported late.
void flushToDisk(const std::vector<int>& fds);

}  // namespace arvenhold::platform
