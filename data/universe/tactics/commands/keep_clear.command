// The computer's unarmed ships without orders (haulers, tenders): they hold where they are until a
// hostile ship comes within long range (range class 4, 1100 units), then keep beyond that range of
// it. The pull away is stronger than the dodging a hunted ship's drive makes on its own (a dodge
// pushes the ship a random way at half again its speed), so the ship really runs instead of
// wandering under the hunter's guns.
name "KeepClear"
Rule
	Event CommandInit
	:Action
		tAwayFromIntensity(3);
		tRequestShipInRangeEvent(4, 2)
	:end
END
Rule
	Event CO_ShipInRange
	Condition "E.ship = this"
	:Action
		tAwayFrom(E.shipinrange, 4);
		tRequestShipInRangeEvent(4, 2)
	:end
END
Rule
	Event ClearCommand
	:Action
		tClearAwayAll();
		tAwayFromIntensity(0)
	:end
END
