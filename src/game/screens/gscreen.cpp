/*
 * Keeps a list of the living screens, which the constructor and destructor maintain, and drives
 * showing, hiding, updating and drawing from it. Show takes effect at once, while Hide either
 * finishes at once or starts a countdown that Step completes through FinishHide. The static loops
 * for updating, drawing and filtering pass over screens whose Visible is false. List order, oldest
 * first, sets the calling order and which of two equal names is found.
 */
#include "game/screens/gscreen.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "gui/core/gc_page.h"
#include "gui/gc_desktop.h"

namespace {

// Every screen, in creation order.
std::vector<GScreen*>& Screens()
{
    // Built on first use, so a screen constructed during static initialization still finds a ready
    // list.
    static std::vector<GScreen*> screens;
    return screens;
}

}  // namespace

GScreen::GScreen() { Screens().push_back(this); }

GScreen::~GScreen()
{
    ReleaseListB();
    ReleaseListA();
    Page.reset();
    std::erase(Screens(), this);
}

const std::vector<GScreen*>& GScreen::All() { return Screens(); }

bool GScreen::LoadPage()
{
    const char* name = Name();
    if (!name || !name[0])
        return true;
    char pageName[160];
    std::snprintf(pageName, sizeof pageName, "gui\\%s", name);
    Page.reset(GcPage::Load(TheDesktop, pageName, this));
    if (Page) {
        Page->Screen = this;
        Page->ShowAll();
    }
    return true;
}

void GScreen::Show()
{
    if (Visible)
        return;
    // Set before the hooks run, so a Show from inside OnShow or AfterShow returns at once.
    Visible = true;
    if (Page)
        Page->Show();
    OnShow();
    AfterShow();
}

void GScreen::Hide()
{
    // A hide during the delay changes nothing: the countdown completes it.
    if (Hiding)
        return;
    if (HideDelay != 0.0f) {
        if (!Visible)
            return;
        // With a delay of 0.5 and steps of 0.2, the third step takes this below zero and finishes
        // the hide.
        HideRemaining = HideDelay;
        Hiding = true;
        StartHide();
        return;
    }
    FinishHide();
}

void GScreen::FinishHide()
{
    if (!Visible)
        return;
    Visible = false;
    if (Page)
        Page->Hide();
    ReleaseListB();
    // ListA's items outlive the hide and are only reset, while ListB's have just been destroyed.
    ResetListA();
    AfterHide();
}

void GScreen::Step(float dt)
{
    if (Hiding) {
        HideRemaining -= dt;
        if (HideRemaining <= 0.0f) {
            Hiding = false;
            FinishHide();
        }
        return;
    }
    UpdateScreen(dt);
    // Indexing with a fresh size each pass lets an item's Update append to the list.
    for (size_t i = 0; i < ListA.size(); ++i)
        ListA[i]->Update(dt);
    for (size_t i = 0; i < ListB.size(); ++i)
        ListB[i]->Update(dt);
}

void GScreen::ReleaseListA() { ListA.clear(); }
void GScreen::ReleaseListB() { ListB.clear(); }

void GScreen::ResetListA()
{
    for (auto& item : ListA)
        item->Reset();
}

GScreen* GScreen::Find(const char* name)
{
    if (!name)
        return nullptr;
    for (GScreen* s : Screens())
        if (strcasecmp(s->Name(), name) == 0)
            return s;
    return nullptr;
}

void GScreen::ShowByName(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (GScreen* s = Find(name))
            s->Show();
}

void GScreen::HideByName(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (GScreen* s = Find(name))
            s->Hide();
}

void GScreen::ShowOnly(std::initializer_list<const char*> names)
{
    // Taken before any Show, so screens that the show hooks bring up are not hidden below.
    std::vector<GScreen*> remembered;
    for (GScreen* s : Screens())
        if (s->Visible)
            remembered.push_back(s);
    for (const char* name : names)
        if (GScreen* s = Find(name)) {
            s->Show();
            std::erase(remembered, s);
        }
    for (GScreen* s : remembered)
        s->Hide();
}

void GScreen::UpdateAll(float dt)
{
    // A step may create or delete screens: the copy keeps the loop valid, and the lookup precedes
    // any use of the pointer.
    const std::vector<GScreen*> screens = Screens();
    for (GScreen* s : screens)
        if (std::find(Screens().begin(), Screens().end(), s) != Screens().end() && s->Visible)
            s->Step(dt);
}

void GScreen::RenderPass1All()
{
    for (GScreen* s : Screens())
        if (s->Visible)
            s->RenderPass1();
}

void GScreen::RenderPass2All()
{
    for (GScreen* s : Screens())
        if (s->Visible)
            s->RenderPass2();
}

bool GScreen::FilterAll(uint32_t message, uint64_t wParam, int64_t lParam)
{
    for (GScreen* s : Screens())
        if (s->Visible && s->FilterMessage(message, wParam, lParam))
            return true;
    return false;
}

bool GScreen::GetTopVisible()
{
    bool answer = false;
    // No early exit: each visible screen is refreshed, and the newest one's answer stands.
    for (GScreen* s : Screens())
        if (s->Visible)
            answer = s->Refresh();
    return answer;
}
