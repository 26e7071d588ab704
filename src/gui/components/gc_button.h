#pragma once
// GcButton ("BUTTON"): the push button of the old GUI, with an optional caption (an edit box), an
// optional picture of two states (an icon), a background and a border, two looks (a plain button and
// a drop-down panel with a cut corner and an arrow), a selected state that every click toggles, radio
// groups whose members unselect each other, and click sounds. Clicks reach the screen as
// notifications and through the component's click callbacks.
#include <string>
#include <vector>

#include "gui/core/gc_component.h"

class GcEditBox;
class GcIcon;

struct ButtonState {
    ColorF Color{0, 0, 0, 0};  // read, not used
    char Texture[128] = {};
};

struct ButtonSettings {
    bool RadialHit = false;
    bool Border = false;
    bool BackGround = false;
    ColorF BorderColor{0, 0, 0, 0}, BackGroundColor{0, 0, 0, 0};
    ColorF TextColor{0, 0, 0, 1};
    int32_t CaptionFont = 1;
    int32_t ClickSnd = 0, OnMouseSnd = 0;
    ButtonState States[2];
    char Caption[128] = {};
    int32_t Style = 0;  // 0 plain, 1 drop-down panel
    bool IconStretch = false;
};

// Notification parameters of buttons.
enum ButtonEvent : int32_t {
    ButtonLeftClick = 1000,  // + 65536 x the new selected state
    ButtonLeftDouble = 1001,
    ButtonRightClick = 1002,  // + 65536 x the new selected state
    ButtonRightDouble = 1003,
    ButtonLeftRelease = 1006,
    ButtonRightRelease = 1007,
};

class GcButton : public GcComponent {
public:
    explicit GcButton(GcDesktop* desktop);
    ~GcButton() override;
    static GcComponent* Read(GcDesktop* desktop, const char* name, InFile* file);
    static GcButton* Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                            const ButtonSettings& settings);

    bool Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                const ColorF& addColor) override;
    bool Draw(const GcViewport* viewport) override;
    bool HitTest(int32_t x, int32_t y) const override;
    bool OnInput(int32_t x, int32_t y, uint32_t message, int32_t param) override;
    bool Show() override;
    bool Hide() override;
    void Enable() override;
    void Disable() override;
    GcComponent* Clone() const override;
    int64_t Weight() const override;
    void SetPage(GcPage* page) override;
    void ClearPage() override;
    void AfterLoad() override;
    void MarkDirty() override;
    void SetHighlight(const ColorF& colour);

    void SetSelected(int32_t state);
    void SetCaption(const char* text);

    ButtonSettings Settings;
    GcEditBox* CaptionBox = nullptr;  // owned
    GcIcon* Picture = nullptr;  // owned
    // The buttons of this button's radio group that are alive, in the order the page named them.
    std::vector<GcButton*> RadioMembers() const;
    std::vector<std::string> RadioNames;
    int32_t Selected = 0;

private:
    void Setup(const char* name, const ButtonSettings& settings);
    void Play(int32_t sound) const;
    void JoinRadioGroup(GcButton* member);
    // Leaves the groups that list this button and lets go of its own, in steps linear in their
    // entries (a page of buttons is destroyed in time linear in its buttons' radio names).
    void LeaveRadioGroups();

    // A member of this button's group (null once destroyed), and where in the member's listings this
    // button's entry is.
    struct RadioEntry {
        GcButton* Member;
        size_t Back;
    };
    // A button whose group lists this one, and where in that group the entry is.
    struct RadioListing {
        GcButton* Lister;
        size_t Entry;
    };
    std::vector<RadioEntry> RadioGroup;
    size_t RadioLive = 0;  // the entries of RadioGroup whose member is alive
    std::vector<RadioListing> ListedBy;
};
