#pragma once
// The keyword test of the effect readers: the files write their keywords in any case.
#include <strings.h>

inline bool IsFxKeyword(const char* keyword, const char* name) { return strcasecmp(keyword, name) == 0; }
