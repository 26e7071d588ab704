#pragma once
// The campaign script functions: languages, the difficulty level, crew members and their skills, the
// story date, entering missions, videos (briefings are the game's own), mission dialogs by name and the strategic
// camera's targets.

// Registers them once, in their fixed order (start-up only).
void RegisterCampaignFunctions();
