#pragma once
// The keyword test of the component readers: the files write their keywords in any case.
#include <strings.h>

inline bool IsGcKeyword(const char* word, const char* keyword) { return strcasecmp(word, keyword) == 0; }
