/*
 * Formats a printf-style reason into the caller's string in two passes, one to measure and one to
 * write, and returns false on every path.
 */
#include "basic/core/read_failure.h"

#include <cstdarg>
#include <cstdio>

bool ReadFailure(std::string* error, const char* format, ...)
{
    if (!error)
        return false;
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n < 0) {
        error->assign(format);
    } else {
        error->assign(size_t(n) + 1, '\0');
        std::vsnprintf(error->data(), error->size(), format, again);
        error->resize(size_t(n));
    }
    va_end(again);
    return false;
}
