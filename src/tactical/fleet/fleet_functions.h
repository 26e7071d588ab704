#pragma once
// The script functions of traffic and long-range arrivals: "startTraffic" (selection, density) starts
// transport craft between the selected ships and yields the traffic object; "longRangeArrive" (ship)
// brings the ship in from long range (1; 0 without a ship).

// Registers them once (start-up only).
void RegisterFleetFunctions();
