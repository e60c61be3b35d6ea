#include "platform/HeapArenas.h"

#include <cstdlib>  // defines __GLIBC__ under glibc

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace arvenhold::platform {

void limitHeapArenas() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 2);
#endif
}

}  // namespace arvenhold::platform
