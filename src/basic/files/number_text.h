#pragma once
// Numbers as text, byte for byte as the C library's printf writes them, made without it: the saved
// games print hundreds of thousands of numbers, and the general printf machinery costs several times
// the conversion itself.
#include <cmath>
#include <cstdarg>
#include <cstddef>

// Room for any FormatGeneral output with the terminating zero (and the spare bytes it writes beyond).
inline constexpr size_t GeneralTextSize = 48;

// value as "%.<precision>G" writes it (precision 1..17), terminated; returns the end (the zero).
// Values the exact integer conversion cannot hold, infinities and NaNs go through snprintf.
char* FormatGeneral(char* text, double value, int precision);

// A NaN or an infinity as 0, any other value as it is. The files' readers refuse NaNs and infinities
// (a saved game holding one could not be loaded), so a file never gets one.
inline double FiniteNumber(double value) { return std::isfinite(value) ? value : 0.0; }

// vsnprintf(text, size, format, args) for the forms the files print ("%%", "%c", "%s", "%d", "%i", "%u",
// "%X" with a zero-padded width, "%G" and "%lG" with a precision, "%f" and "%lf" with a width and a
// precision): the same bytes, cut to size - 1 and terminated, except that a NaN or an infinity is
// written as 0 is (FiniteNumber). False (nothing promised in text) for any other form or a null
// string: the caller then formats with vsnprintf from a copy of args. With length, it receives
// strlen(text) on success.
bool FormatPrintf(char* text, size_t size, const char* format, va_list args, size_t* length = nullptr);

// FormatPrintf's text with every LF written as CR LF, made in one pass, when that text is whole: at
// most size - 1 bytes before the widening and at most size after it, and no "%c" of 0 in it. Then
// length receives the widened text's length (not terminated). False otherwise, or for a form that
// FormatPrintf declines: nothing promised in text. text has room for 2 * size bytes.
bool FormatPrintfLines(char* text, size_t size, const char* format, va_list args, size_t* length);
