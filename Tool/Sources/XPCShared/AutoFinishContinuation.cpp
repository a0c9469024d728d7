/*
 * Rethrows the stored error to learn its type, since an exception_ptr cannot be inspected
 * directly, and swaps only an XPCReplyError of code -100.
 */
#include "AutoFinishContinuation.h"

#include "CancellationError.h"
#include "XPCReplyError.h"

std::exception_ptr replyErrorWithCancellation(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const XPCReplyError &replied) {
        if (replied.code() == -100)
            return std::make_exception_ptr(CancellationError());
    } catch (...) {
    }
    return error;
}
