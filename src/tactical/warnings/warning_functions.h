#pragma once
// The warning script functions: "tSetWarning", "tClearWarning" and "tDeleteWarning" (ship, number)
// raise, end and delete a warning in the ship's queue; a server passes each on to its clients.

// Registers them once (start-up only).
void RegisterWarningFunctions();
