#pragma once
// The screens the game state asks for by number, and the table of screens that live for the whole
// run. A screen number is served by the maker registered for it (the programs register the game's
// screens at start-up); a number without a maker makes nothing and is logged once. Most screens are
// made new each time and deleted when the game leaves them; a screen in the table (the tactical
// screen, screens that register themselves) is only hidden then and shown again later, and is deleted
// at shutdown.
#include <vector>

class GSBase;

// Makes the screen of one number and activates it (or shows the kept instance); null when it cannot.
using ScreenMaker = GSBase* (*)();

// Registers the maker of a screen number (a later registration of the same number replaces it; null
// removes it).
void RegisterScreenMaker(int id, ScreenMaker maker);
// Makes the screen of that number through its maker. Every call, a number without a screen included,
// asks the device to restart its frame timer, so that the time spent building a screen is not counted
// as the next frame's. Null for a number without a maker (logged once per number).
GSBase* CreateScreen(int id);
// Whether a maker is registered for the screen number (nothing is made).
bool HasScreenMaker(int id);

// The screens kept until shutdown, in the order they were added (the table owns them).
const std::vector<GSBase*>& ScreenTable();
// Adds the screen to the table unless it is in it already (or null).
void RegisterScreen(GSBase* screen);
bool InScreenTable(const GSBase* screen);
// A kept screen is hidden (deactivated without a transition) and stays alive; any other is deleted.
void ReleaseScreen(GSBase* screen);
// Deletes every screen of the table in table order and empties it.
void DestroyTableScreens();
