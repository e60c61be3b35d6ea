#pragma once

namespace arvenhold::platform {

// Caps the C library's heap at two arenas (glibc; elsewhere nothing). By
// default glibc gives each new thread an arena of its own, up to eight per
// core, and a decoding thread's freed work space (megabytes per stream)
// stays in its arena: a full update held about 9 MiB more at its peak for
// it. With two arenas the next stream, on whichever thread, reuses that
// memory. Call once at the start of main, before other threads exist. The
// headless patcher does; the window's process, which hosts the browser
// engine and its many threads, keeps the heap's defaults.
// Failure is ignored: the heap then keeps its defaults.
void limitHeapArenas();

}  // namespace arvenhold::platform
