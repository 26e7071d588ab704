#pragma once
// The universe's access to the localized text table: the text of a key, or the key itself when the
// table has none (callers compare the result with the key to tell).
const char* LocalizedText(const char* key);
// The text of prefix + key, or none when the table has no such text.
const char* LocalizedTextOrNone(const char* prefix, const char* key);
