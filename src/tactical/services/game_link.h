#pragma once
// What the battle asks of the game state above it. The game state lies in a higher layer, so the battle
// declares this small interface and the game registers it at start-up (none until then).

class TacticalGameLink {
public:
    virtual ~TacticalGameLink() = default;
    // Whether the game currently shows the battle (its tactical mode), not a map or a menu over it.
    virtual bool ShowsBattle() const = 0;
};

// The game's link while a game exists, else none.
extern TacticalGameLink* TacticalGame;

// Whether the battle is on screen. Without a game (a scene run on its own by a tool or a test) the battle is
// all there is, so it counts as shown.
bool GameShowsBattle();
