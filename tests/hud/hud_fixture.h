#pragma once
// The tactical screen over a tactical scene without a device: own ships (race 0, the player's) and
// foreign ships (race 2) without models, placed on the screen by hand (their screen rectangles), and
// orders that record what they were given. Events reach the screen as the game's queue hands them.
#include <gtest/gtest.h>

#include <strings.h>

#include <string>
#include <vector>

#include "hud/commands/cmd_bar.h"
#include "hud/commands/tactical_command.h"
#include "hud/screen/gs_tactical.h"
#include "newgui/input/gui_event.h"
#include "tactical/tactical_fixture.h"

// An order that records every unit it was given, with its target; it accepts what Accepts allows.
class RecordingCommand : public TacticalCommand {
public:
    explicit RecordingCommand(std::string name, bool takesTarget = true)
        : mName(std::move(name)), mTakesTarget(takesTarget)
    {
        RegisterTacticalCommand(this);
    }
    ~RecordingCommand() override { UnregisterTacticalCommand(this); }
    const char* Name() const override { return mName.c_str(); }
    bool Disabled() const override { return mDisabled; }
    bool CanApply(cScriptObject* unit, cScriptObject* target) const override
    {
        for (cScriptObject* r : mRefused)
            if (r == unit)
                return false;
        return unit && (!target || target != unit);
    }
    bool Apply(cScriptObject* unit, cScriptObject* target, TGroup* group, bool) override
    {
        mGiven.push_back({unit, target, group});
        mRunning.push_back(unit);
        return true;
    }
    bool RunBy(cScriptObject* unit) const override
    {
        for (cScriptObject* r : mRunning)
            if (r == unit)
                return true;
        return false;
    }
    bool TakesTarget() const override { return mTakesTarget; }

    struct Given {
        cScriptObject* Unit;
        cScriptObject* Target;
        TGroup* Group;
    };
    std::string mName;
    bool mTakesTarget = true;
    bool mDisabled = false;
    std::vector<cScriptObject*> mRefused;
    std::vector<cScriptObject*> mRunning;
    std::vector<Given> mGiven;
};

class NullQueue : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

class HudTest : public TacticalTest {
protected:
    HudTest()
    {
        Screen = new GSTactical(&Queue);
        Screen->mWidth = 800;
        Screen->mHeight = 600;
        Screen->SetScene(Scene.get());
        TacticalReturnState = 0;
        Screen->Show();
    }
    ~HudTest() override
    {
        delete Screen;
        HudState.ResetForBattle();
    }

    // A ship of the race drawn on the screen in the rectangle; foreign ships are detected by the
    // player's race unless asked otherwise.
    TShip* ShipAt(int race, float left, float top, float right, float bottom, bool detected = true, int shipClass = 1)
    {
        TShip* s = ModelessShip(NewUShip(shipClass, race));
        s->CanBePicked = s->CanBeSelected = s->CountsAsUnit = s->CanBePlaced = 1;
        s->OnScreenIn[0] = 1;
        s->ScreenRect[0][0] = left;
        s->ScreenRect[0][1] = top;
        s->ScreenRect[0][2] = right;
        s->ScreenRect[0][3] = bottom;
        s->Detected[0] = detected ? 1 : 0;
        s->Index = ++Numbered;
        return s;
    }

    bool Send(const GuiEvent& e) { return Screen->HandleEvent(e); }
    void Move(float x, float y, int mods = 0)
    {
        GuiEvent e;
        e.InitMouseMove({x, y}, mods);
        Send(e);
    }
    bool Press(uint32_t code, int mods = 0)
    {
        GuiEvent e;
        e.InitPress(code, mods);
        return Send(e);
    }
    bool Release(uint32_t code, int mods = 0)
    {
        GuiEvent e;
        e.InitRelease(code, mods);
        return Send(e);
    }
    void Click(float x, float y, int mods = 0)
    {
        Move(x, y, mods);
        Press(GuiButtonLeft, mods);
        Release(GuiButtonLeft, mods);
    }
    void RightClick(float x, float y)
    {
        Move(x, y);
        Press(GuiButtonRight, GuiModRight);
        Release(GuiButtonRight);
    }
    // The selection as ship numbers, in order.
    std::vector<int> Selected() const
    {
        std::vector<int> out;
        for (int i = 0; i < HudState.Selection.Count(); ++i)
            out.push_back(HudState.Selection.ShipAt(i) ? HudState.Selection.ShipAt(i)->Index : -1);
        return out;
    }

    NullQueue Queue;
    GSTactical* Screen = nullptr;
    int Numbered = 0;
};
