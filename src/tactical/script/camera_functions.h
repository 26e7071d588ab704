#pragma once
// The mission camera's script functions: "tripleHead", "camTripleMode", "camGoRound", "camLinear",
// "camLookAt", "camShift", "camRoll", "camTurnTo", "camMoveTo", "camMoveToShip", "camMoveAndTurn",
// "camOrient", "camOrientRoll", "camOrientAbs", "camTargetView", "camLocate", "camWeaponView",
// "camViewedWeapon", "camBoatView" and "camViewedBoat". They yield 1; outside a battle, and where a
// ship or object the move needs is not named, they change nothing, yield 0 and write one log line.

// Registers them once (start-up only).
void RegisterCameraFunctions();
