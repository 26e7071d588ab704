#pragma once
// The network session base. At most one session (a client or a server) runs at a time; the frame
// and the device-loss handling only test whether one exists: while it does, frames keep running
// when the drawing device is lost, and sounds are not paused.
class GNetBase {
public:
    virtual ~GNetBase() = default;
};

// The running session, or none outside multiplayer games. The variable belongs to the application
// frame (basic/app/dapplication.h), which tests it without knowing the session's type.
extern GNetBase* NetGame;
