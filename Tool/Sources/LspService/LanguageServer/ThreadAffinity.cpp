/*
 * Throws the wrong-thread usage error for the inline owner check.
 */
#include "ThreadAffinity.h"

#include "LinkUsageError.h"

void ThreadAffinity::refuse()
{
    throw LinkUsageError(LinkUsageError::Kind::wrongThread);
}
