/*
 * Relies on glibc's malloc_trim; with another C library it does nothing.
 */
#include "platform/process/FreedMemory.h"

#include <malloc.h>

namespace kuvelo {

void ReturnFreedMemory()
{
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

}  // namespace kuvelo
