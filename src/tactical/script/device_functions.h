#pragma once
// The script functions on the devices of tactical ships: "installDevice", "deleteDevice", "hasDevType",
// "inSet", "transferDevice", "transferSquadron", the switches ("activateDevice", "enableDevice",
// "activateDevType", "activateDevCat", "activateShieldComp", "deactivateEngine",
// "enableActivateEvents"), the weapon controls ("targetWeapon", "weaponMode", "setPrecision",
// "loadWeapon", "requestFiredEvent"), the per-race marks ("focusDevice", "Devicefocused",
// "setDevScanned", "getDevScanned") and the readers "getDefense", "purpose" and "weaponDamage".
// A reference that names no object of the needed kind, or a set, purpose, component, substance or race
// number out of range, changes nothing, yields 0 and writes one log line.

// Registers them once (start-up only).
void RegisterDeviceFunctions();
