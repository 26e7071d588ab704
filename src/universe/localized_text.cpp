// The universe's access to the localized text table (see localized_text.h).
#include "universe/localized_text.h"

#include <string>

#include "script/text/text_table.h"

const char* LocalizedText(const char* key)
{
    if (!key)
        return "";
    return TextTable.Find(key);
}

const char* LocalizedTextOrNone(const char* prefix, const char* key)
{
    return TextTable.FindOrNull((std::string(prefix ? prefix : "") + (key ? key : "")).c_str());
}
