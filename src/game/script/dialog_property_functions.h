#pragma once
// The script functions through which scripts talk to the player and to other scripts:
// - dialogs: "dialog" (a definition's chain for an object, or one instance with its speaker, distortion,
//   expire event, object, time and priority), "hidedialog", "deletePendingDialogs";
// - properties of the calling object: "name", "race", "utype", "npc", "colony", "celestial", "system",
//   "Ulvax", "isat";
// - commands and calls: "actcommand", "ucall" and "call" (an event of the strategic or the tactical
//   subroutine script, nested at most 32 deep), "canPenetrate";
// - the player's pages: "tutorial", "notutorial", "title", "titlenotime", "notitle", and "precacheNPC".
// A call that cannot do its work (a dialog name that names no definition, an object or ship that is
// not there, no screen to show a title) yields 0 and writes one log line naming the call.

// Registers them once (start-up only).
void RegisterDialogPropertyFunctions();
