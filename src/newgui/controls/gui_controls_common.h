#pragma once
// What the controls share: the GUI's default font, and the hooks through which option fields tell
// their screen about changes (a screen that has option fields implements GuiFieldOwner).
class GuiFont;
class GuiWidget;
class GSBase;

// The GUI's default font: the small GUI font.
const GuiFont* GuiDefaultFont();

class GuiFieldOwner {
public:
    virtual ~GuiFieldOwner() = default;
    // An option selector stepped to another entry.
    virtual void OnCheckBoxChanged(GuiWidget*) { }
    // A value editor's text changed.
    virtual void OnEditChanged(GuiWidget*) { }
};

// The screen as a field owner, none when it is no such screen.
GuiFieldOwner* GuiFieldOwnerOf(GSBase* screen);
