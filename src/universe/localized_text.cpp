// The universe's access to the localized text table (see localized_text.h).
#include "universe/localized_text.h"

const char* LocalizedText(const char* key) { return key ? key : ""; }

const char* LocalizedTextOrNone(const char*, const char*) { return nullptr; }
