#pragma once
// The one way the file and message readers report why they refused their input: each takes an
// optional `std::string* error` and ends a refusal with `return ReadFailure(error, "...", ...)`.
#include <string>

// Formats the reason into *error (when error is given) and returns false.
bool ReadFailure(std::string* error, const char* format, ...) __attribute__((format(printf, 2, 3)));
