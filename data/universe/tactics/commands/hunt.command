// The computer's ships without orders: wait for a hostile ship anywhere in range, then close on it and
// fire; the hunting move (move flag 2) takes the next hostile ship when its prey is gone.
name "Hunt"
Rule
	Event CommandInit
	Action "tRequestShipInRangeEvent(5, 2)"
END
Rule
	Event CO_ShipInRange
	Condition "E.ship = this"
	:Action
		tMoveTo(E.shipinrange, 2, 2);
		tFireTo(E.shipinrange, 2)
	:end
END
