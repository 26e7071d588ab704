#include "newgui/screen/screen_table.h"

#include <algorithm>
#include <map>
#include <set>

#include "basic/core/log.h"
#include "basic/device/dspace.h"
#include "newgui/screen/gs_base.h"

namespace {

std::vector<GSBase*>& Table()
{
    static std::vector<GSBase*> table;
    return table;
}

std::map<int, ScreenMaker>& Makers()
{
    static std::map<int, ScreenMaker> makers;
    return makers;
}

// The numbers already reported as having no screen, so that a mode entered again and again logs once.
std::set<int>& ReportedIds()
{
    static std::set<int> ids;
    return ids;
}

}  // namespace

void RegisterScreenMaker(int id, ScreenMaker maker)
{
    if (maker)
        Makers()[id] = maker;
    else
        Makers().erase(id);
}

GSBase* CreateScreen(int id)
{
    GSBase* screen = nullptr;
    auto it = Makers().find(id);
    if (it != Makers().end())
        screen = it->second();
    else if (ReportedIds().insert(id).second)
        LogPrint("CreateScreen: there is no screen number %d; no screen is made", id);
    if (DS)
        DS->ResetTiming = true;
    return screen;
}

bool HasScreenMaker(int id) { return Makers().count(id) != 0; }

const std::vector<GSBase*>& ScreenTable() { return Table(); }

bool InScreenTable(const GSBase* screen)
{
    return screen && std::find(Table().begin(), Table().end(), screen) != Table().end();
}

void RegisterScreen(GSBase* screen)
{
    if (screen && !InScreenTable(screen))
        Table().push_back(screen);
}

void ReleaseScreen(GSBase* screen)
{
    if (!screen)
        return;
    if (InScreenTable(screen)) {
        screen->Deactivate(false);
        return;
    }
    delete screen;
}

void DestroyTableScreens()
{
    // Each entry is cleared before its screen is deleted, so a screen's destructor never finds itself
    // (or an already deleted screen) in the table.
    std::vector<GSBase*>& table = Table();
    for (GSBase*& entry : table) {
        GSBase* screen = entry;
        entry = nullptr;
        delete screen;
    }
    table.clear();
}
