/*
 * Implements a clickable, two-state button that may own a caption box and a picture and may belong
 * to radio groups. Setup creates the children according to the style, and the button then passes
 * page, visibility, dirty state, updates and drawing on to them. Radio names read from the page
 * are kept as text until AfterLoad turns them into links, which both ends record so that either
 * button can be destroyed first. Input changes the state through SetSelected, which also clears
 * the listed buttons, and is then reported by sound, notification and callback. Update emits the
 * background, borders and arrow that Draw later renders.
 */
#include "gui/components/gc_button.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "basic/device/dspace.h"
#include "basic/files/in_file.h"
#include "basic/texture/texture.h"
#include "gui/components/gc_edit_box.h"
#include "gui/components/gc_keyword.h"
#include "gui/components/gc_simple.h"
#include "gui/core/gc_page.h"
#include "gui/core/gc_read_budget.h"
#include "gui/core/gc_work_count.h"
#include "gui/gc_desktop.h"
#include "script/text/text_table.h"

namespace {

// The arrow of the drop-down look: one texture for all buttons, loaded by the first button set up
// while none holds it, and let go by any button destroyed (the next one set up loads it again).
DTexture* Arrow = nullptr;

}  // namespace

GcButton::GcButton(GcDesktop* desktop) : GcComponent(desktop) { }

GcButton::~GcButton()
{
    // The button owns both children; deleting a null pointer does nothing, so styles without them
    // need no test.
    delete CaptionBox;
    delete Picture;
    if (Arrow)
        Arrow->Release();
    Arrow = nullptr;
    // Must happen before the object goes away: other buttons may still hold pointers to this one
    // in their RadioGroup or ListedBy.
    LeaveRadioGroups();
}

// Makes a one-way link: selecting this button clears member, but the reverse needs a link from
// member's side. Each end stores its index in the other's list, so a link can be undone without a
// search. For two unlinked buttons both indices are 0.
void GcButton::JoinRadioGroup(GcButton* member)
{
    RadioGroup.push_back(RadioEntry{member, member->ListedBy.size()});
    member->ListedBy.push_back(RadioListing{this, RadioGroup.size() - 1});
    ++RadioLive;
    ++GcWorkCount::Get().RadioSteps;
}

void GcButton::LeaveRadioGroups()
{
    // Each entry is let go in a few steps, whatever the groups' sizes: the groups that list this
    // button mark their entry empty, and each member of this button's group drops its listing by
    // moving its last listing into the place.
    GcWorkCount& work = GcWorkCount::Get();
    for (const RadioListing& l : ListedBy) {
        // The entry is emptied, not erased, because erasing it would shift the later entries,
        // whose positions are stored in their members' listings.
        l.Lister->RadioGroup[l.Entry].Member = nullptr;
        --l.Lister->RadioLive;
        ++work.RadioSteps;
    }
    ListedBy.clear();
    for (const RadioEntry& e : RadioGroup) {
        if (!e.Member)
            continue;
        std::vector<RadioListing>& listings = e.Member->ListedBy;
        const RadioListing moved = listings.back();
        // With listings A, B, C and place 0 to be freed, C moves to place 0 and C's entry has its
        // Back set to 0. If the listing is already the last, it is copied onto itself and then
        // popped.
        listings[e.Back] = moved;
        moved.Lister->RadioGroup[moved.Entry].Back = e.Back;
        listings.pop_back();
        ++work.RadioSteps;
    }
    RadioGroup.clear();
    RadioLive = 0;
}

// Returns a copy without the emptied entries, so a caller's loop does not depend on RadioGroup
// staying unchanged.
std::vector<GcButton*> GcButton::RadioMembers() const
{
    std::vector<GcButton*> members;
    for (const RadioEntry& e : RadioGroup)
        if (e.Member)
            members.push_back(e.Member);
    return members;
}

GcComponent* GcButton::Read(GcDesktop* desktop, const char* name, InFile* file)
{
    auto b = std::make_unique<GcButton>(desktop);
    b->ReadHeader(file);
    for (bool& flag : b->StopFlags)
        flag = true;
    ButtonSettings s;
    std::vector<std::string> radio;
    char word[TokenBufferSize];
    char text[TokenBufferSize];
    while (GcComponent::NextWord(file, word, sizeof word)) {
        if (IsGcKeyword(word, "Border")) {
            s.Border = true;
        } else if (IsGcKeyword(word, "BorderColor")) {
            file->ReadColor(&s.BorderColor.r);
        } else if (IsGcKeyword(word, "IconStretch")) {
            s.IconStretch = true;
        } else if (IsGcKeyword(word, "BackGround")) {
            s.BackGround = true;
        } else if (IsGcKeyword(word, "BackGroundColor")) {
            file->ReadColor(&s.BackGroundColor.r);
        } else if (IsGcKeyword(word, "ClickSnd")) {
            s.ClickSnd = file->ReadInt();
        } else if (IsGcKeyword(word, "OnMouseSnd")) {
            s.OnMouseSnd = file->ReadInt();
        } else if (IsGcKeyword(word, "RadialHit")) {
            s.RadialHit = true;
        } else if (IsGcKeyword(word, "Radio")) {
            file->ReadString(text, sizeof text);
            if (radio.size() >= 256)
                file->InputError("Too many radio buttons");
            radio.emplace_back(text, strnlen(text, GcComponent::NameSize - 1));
        } else if (IsGcKeyword(word, "Title")) {
            file->ReadString(s.Caption, sizeof s.Caption);
        } else if (IsGcKeyword(word, "TextColor")) {
            file->ReadColor(&s.TextColor.r);
        } else if (IsGcKeyword(word, "Style")) {
            s.Style = file->ReadInt();
        } else if (IsGcKeyword(word, "tooltip")) {
            // The text is read so that it is not taken for the next keyword; it is not stored.
            file->ReadString(text, sizeof text);
        } else if (IsGcKeyword(word, "State")) {
            // A button has two states: another index is an input error.
            const int32_t index = file->ReadInt();
            // Checked before index is used to address States, which has no room for other values.
            if (index != 0 && index != 1)
                file->InputError("Invalid button state");
            file->ReadColor(&s.States[index].Color.r);
            file->ReadString(s.States[index].Texture, sizeof s.States[index].Texture);
        } else {
            b->ReadKeyword(file, word);
        }
    }
    b->Setup(name, s);
    // Charged after Setup because Weight counts the children, and they exist only from then on.
    GcReadBudget::Charge(file, b->Weight() - 1);
    // Kept as names for now, since the buttons they refer to may come later in the page.
    b->RadioNames = std::move(radio);
    // The title is a key into the text table; what is shown is the text found there.
    if (b->CaptionBox && s.Caption[0])
        b->CaptionBox->SetText(TextTable.Find(s.Caption));
    return b.release();
}

GcButton* GcButton::Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                           const ButtonSettings& settings)
{
    auto* b = new GcButton(desktop);
    b->SetHeader(x, y, width, height);
    for (bool& flag : b->StopFlags)
        flag = true;
    // Setup may make a caption box but leaves it without text; SetCaption fills it.
    b->Setup(name, settings);
    return b;
}

// Meant to run once per button: the children are created without deleting earlier ones.
void GcButton::Setup(const char* name, const ButtonSettings& settings)
{
    BatchCapacity = 4;
    Prepare(name);
    Settings = settings;
    if (!Arrow && Desktop && Desktop->Device)
        Arrow = Desktop->Device->GetTexture("icons\\downarrow");
    SetSelected(0);
    TypeCode = GcTypeButton;
    EditBoxSettings caption;
    caption.ReadOnly = true;
    caption.Align = 1;
    caption.TextColor = Settings.TextColor;
    if (Settings.Style == 0) {
        // Style 0 has a caption box of fixed size, made only if there is a caption. Without it,
        // SetCaption has no effect.
        if (Settings.Caption[0]) {
            caption.FontSize = Settings.CaptionFont;
            CaptionBox = GcEditBox::Create(Desktop, "caption", 0, 0, 118, 23, caption);
        }
        // One picture serves both states, so the first state with a texture creates it and the
        // loop ends.
        for (const ButtonState& state : Settings.States) {
            if (!state.Texture[0])
                continue;
            IconSettings icon;
            icon.KeepSize = Settings.IconStretch;
            icon.ForceFilter = true;
            Picture = GcIcon::Create(Desktop, "picture", float(Width / 2), float(Height / 2), Width, Height, icon);
            // Both textures are added, in this order, so that the picture's state number equals
            // Selected.
            Picture->AddState(Settings.States[0].Texture);
            Picture->AddState(Settings.States[1].Texture);
            Picture->SetParent(this);
            Picture->SetState(Selected);
            break;
        }
    } else if (Settings.Style == 1) {
        // Style 1 gets its caption box even when the caption is empty, and it covers the whole
        // button.
        caption.UpperCase = true;
        caption.FontSize = 0;
        CaptionBox = GcEditBox::Create(Desktop, "caption", 0, 0, Width, Height, caption);
    }
}

int64_t GcButton::Weight() const { return 1 + (CaptionBox ? 1 : 0) + (Picture ? 1 : 0); }

GcComponent* GcButton::Clone() const
{
    // The copy gets its own children from Setup but takes over no radio links: it lists no button
    // and no button lists it.
    auto* b = new GcButton(Desktop);
    b->CopyBaseFrom(*this);
    b->Setup(Name, Settings);
    return b;
}

void GcButton::SetCaption(const char* text)
{
    if (CaptionBox)
        CaptionBox->SetText(text);
}

void GcButton::SetSelected(int32_t state)
{
    // Leaves early when nothing changes, so neither the picture nor the group is touched.
    if (Selected == state)
        return;
    Selected = state;
    if (Picture)
        Picture->SetState(state);
    // Only selecting affects the others. They are set to 0, which does not come back to this loop,
    // so two buttons that list each other cannot recurse without end. Clearing a button selects no
    // other, so a group may have none selected.
    if (state == 1)
        for (GcButton* other : RadioMembers())
            if (other->Selected)
                other->SetSelected(0);
}

void GcButton::AfterLoad()
{
    for (const std::string& name : RadioNames) {
        GcComponent* found = Page ? Page->FindDeep(name.c_str()) : nullptr;
        // The type is checked before the cast, since a name may belong to another kind of
        // component. Names that are not found and the button's own name are passed over.
        if (found && found->TypeCode == GcTypeButton && found != this)
            JoinRadioGroup(static_cast<GcButton*>(found));
    }
    // Cleared so that a second call does not link the same buttons twice.
    RadioNames.clear();
}

void GcButton::Play(int32_t sound) const
{
    // Sound 0 means silence, and the hook may be unset.
    if (sound != 0 && GcDesktop::PlaySound)
        GcDesktop::PlaySound(sound);
}

bool GcButton::HitTest(int32_t x, int32_t y) const
{
    if (!Settings.RadialHit)
        return GcComponent::HitTest(x, y);
    // The radius is half the width whatever the height, and the rim counts as a hit. A 40 by 40
    // button at (100, 0) has its centre at (120, 20): (120, 0) gives 400 <= 400 and hits, while
    // (101, 1) gives 722 and misses.
    const float r = float(Width) / 2.0f;
    const float dx = float(x) - (X + r), dy = float(y) - (Y + float(Height) / 2.0f);
    return dx * dx + dy * dy <= r * r;
}

bool GcButton::OnInput(int32_t x, int32_t y, uint32_t message, int32_t param)
{
    if (!GcComponent::OnInput(x, y, message, param))
        return false;
    switch (message & 0xFFFF) {
    case gcmsg::LButtonDown:
    case gcmsg::RButtonDown: {
        const bool left = (message & 0xFFFF) == gcmsg::LButtonDown;
        if (!Picked)
            return false;
        // A nonzero param marks a double click: it is reported but leaves the selection alone.
        if (param != 0) {
            Notify(gcmsg::Notification, left ? ButtonLeftDouble : ButtonRightDouble);
            if (left && OnDoubleClick)
                OnDoubleClick(this);
            return true;
        }
        // A second click switches a plain button off, but a selected radio button stays on.
        // RadioLive counts the members still alive, so once they have all gone the button toggles
        // again.
        if (!Selected)
            SetSelected(1);
        else if (RadioLive == 0)
            SetSelected(0);
        Play(Settings.ClickSnd);
        // Sent after the change, so it carries the new state: the low 16 bits hold the kind of
        // click, and 65536 is added when the button is now selected.
        Notify(gcmsg::Notification, (left ? ButtonLeftClick : ButtonRightClick) + Selected * 65536);
        if (left && OnClick)
            OnClick(this);
        else if (!left && OnRightClick)
            OnRightClick(this);
        return true;
    }
    // Unlike a press, a release is reported without looking at Picked.
    case gcmsg::LButtonUp:
        Notify(gcmsg::Notification, ButtonLeftRelease);
        if (OnRelease)
            OnRelease(this);
        return true;
    case gcmsg::RButtonUp:
        Notify(gcmsg::Notification, ButtonRightRelease);
        if (OnRightRelease)
            OnRightRelease(this);
        return true;
    case gcmsg::Pick: Play(Settings.OnMouseSnd); return false;
    default: return false;
    }
}

bool GcButton::Show()
{
    // If the base class refuses, the children are left alone, so they stay in step with the
    // button; Hide works the same way.
    if (!GcComponent::Show())
        return false;
    if (CaptionBox)
        CaptionBox->Show();
    if (Picture)
        Picture->Show();
    return true;
}

bool GcButton::Hide()
{
    if (!GcComponent::Hide())
        return false;
    if (CaptionBox)
        CaptionBox->Hide();
    if (Picture)
        Picture->Hide();
    return true;
}

void GcButton::Enable()
{
    GcComponent::Enable();
    // The picture follows the enabled state; the caption box is not told.
    if (Picture)
        Picture->Enable();
}

void GcButton::Disable()
{
    GcComponent::Disable();
    if (Picture)
        Picture->Disable();
}

void GcButton::SetPage(GcPage* page)
{
    Page = page;
    if (CaptionBox)
        CaptionBox->SetPage(page);
    if (Picture)
        Picture->SetPage(page);
}

void GcButton::ClearPage()
{
    Page = nullptr;
    if (CaptionBox)
        CaptionBox->ClearPage();
    if (Picture)
        Picture->ClearPage();
}

// The children are drawn relative to the button's position and with its colours, so a change here
// makes them stale as well.
void GcButton::MarkDirty()
{
    Dirty = true;
    if (CaptionBox)
        CaptionBox->MarkDirty();
    if (Picture)
        Picture->MarkDirty();
}

void GcButton::SetHighlight(const ColorF& colour)
{
    SetAddColor(colour, 0);
    if (Picture)
        Picture->SetAddColor(colour, 0);
}

bool GcButton::Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                      const ColorF& addColor)
{
    if (!GcComponent::Update(originX, originY, dt, viewport, mulColor, addColor))
        return false;
    // Two opposite corners give the rectangle; they are read after the base update has succeeded.
    const float l = CornerX[0], t = CornerY[0], r = CornerX[3], b = CornerY[3];
    const ColorF border = TransformColor(Settings.BorderColor);
    if (Settings.Border) {
        // The circle has the same centre as the one in HitTest. Its radius is an integer, so a
        // width of 41 draws 20 where the hit test uses 20.5.
        if (Settings.RadialHit)
            EmitCircle(originX + X + float(Width) / 2.0f, originY + Y + float(Height) / 2.0f, Width / 2, border);
        else
            EmitFrame(l, t, r, b, border);
    }
    if (Settings.Style == 0) {
        // Placed from the button's own position and size, while the frame above follows the
        // corners.
        if (Settings.BackGround)
            EmitRect(originX + X, originY + Y, originX + X + float(Width), originY + Y + float(Height),
                     TransformColor(Settings.BackGroundColor), nullptr, 1);
        if (CaptionBox)
            CaptionBox->Update(originX + X, originY + Y, dt, viewport, MulColor, AddColor);
        if (Picture)
            Picture->Update(originX + X, originY + Y, dt, viewport, MulColor, AddColor);
    } else if (Settings.Style == 1) {
        DTexture* lace = Desktop ? Desktop->BlueLace : nullptr;
        if (Settings.BackGround) {
            // The order of these calls matters: the background comes first, the extra shape for
            // the selected state goes over it, and the frame and arrow follow. Unlike the plain
            // border, the cut frame does not depend on Settings.Border.
            EmitCutShape(l, t, r, b, 4, 1, TransformColor(Settings.BackGroundColor), lace, true, 1);
            if (Selected)
                EmitCutShape(l, t, r, b, 4, 1, ColorF{0, 0, 0, 0}, nullptr, false, 7);
        }
        EmitCutFrame(l, t, r, b, 4, 1, border);
        if (CaptionBox)
            CaptionBox->Update(l, t, dt, viewport, MulColor, AddColor);
        // Arrow becomes null whenever a button is destroyed, so the test is needed in each update;
        // until it is loaded again the arrow is left out.
        if (Arrow) {
            const float ax = CornerX[1] + 2.0f, ay = CornerY[1] + 1.0f;
            // Half the texture's size on either side centres the arrow on its point: a 16-pixel
            // width spans ax - 8 to ax + 8.
            const float w = float(Arrow->Width) / 2.0f, h = float(Arrow->Height) / 2.0f;
            EmitTexturedRect(Arrow, ax - w, ay - h, ax + w, ay + h, TransformColor(1, 1, 1, 1), 1, false, true);
        }
    }
    return true;
}

bool GcButton::Draw(const GcViewport* viewport)
{
    if (!GcComponent::Draw(viewport))
        return false;
    // What is drawn later covers what came before: the picture lies lowest, then the shapes
    // emitted by Update, and the caption stays readable on top.
    if (Picture)
        Picture->Draw(viewport);
    RenderBatches(viewport);
    if (CaptionBox)
        CaptionBox->Draw(viewport);
    return true;
}
