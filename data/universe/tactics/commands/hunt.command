// The computer's ships without orders: wait for a hostile ship anywhere in range, then close on it and
// fire; the hunting move (move flag 2) takes the next hostile ship when its prey is gone. A hunter does
// not back off from a ship that is hurting it (forbid bit 8: no keep-away of its own fear): the hull
// does not heal in battle, so the fear never went, and two hunters that had hurt each other turned away
// at the edge of sight every time they met again and never fought to the end.
name "Hunt"
Rule
	Event CommandInit
	:Action
		tSetForbid(8);
		tRequestShipInRangeEvent(5, 2)
	:end
END
Rule
	Event CO_ShipInRange
	Condition "E.ship = this"
	:Action
		tMoveTo(E.shipinrange, 2, 2);
		tFireTo(E.shipinrange, 2)
	:end
END
Rule
	Event ClearCommand
	Action "tClearForbid(8)"
END
