// Theories and tech categories (see theory.h).
#include "universe/definitions/theory.h"

#include <algorithm>

#include "basic/files/in_file.h"
#include "universe/definitions/definition_reading.h"
#include "universe/universe.h"

// Reads theories and tech categories and keeps a theory's scanned points between 0 and its
// maximum.
bool UTheory::Read(InFile& file, const char* keyword)
{
    if (UDefinition::Read(file, keyword))
        return true;
    if (!KeyIs(keyword, "Point"))
        return false;
    Point = file.ReadInt();
    return true;
}

void UTheory::AddPoints(int32_t n)
{
    // Summed in 64 bits so that a large n cannot overflow before the clamp. With Point 100 and
    // Scanned 90, adding 25 gives 100 and adding -200 gives 0.
    const int64_t sum = int64_t(Scanned) + n;
    Scanned = int32_t(std::clamp<int64_t>(sum, 0, std::max(Point, 0)));
}

float UTheory::Progress() const
{
    // Avoids dividing by zero.
    if (Point <= 0)
        return 1.0f;
    return float(Scanned) / float(Point);
}

void TechCategory::Read(InFile& file, const Universe& universe)
{
    ReadKeywords(file, "TECHCAT", [&](const char* k) {
        if (KeyIs(k, "Theory")) {
            const int32_t id = file.ReadInt();
            // The theory must already be defined when a category names it.
            if (id < 1 || id >= TheoryCount || !universe.Theories[id].Defined())
                file.InputError("Invalid theory ID");
            Theory = id;
        } else if (KeyIs(k, "MaxPoints")) {
            MaxPoints = file.ReadInt();
        } else {
            return false;
        }
        return true;
    });
}
