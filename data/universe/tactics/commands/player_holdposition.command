// Holds the place where the order was given and fires at what comes near.
// While the order stands the ship does not turn away from a ship that is hurting it (forbid bit 8,
// as in the hunt): the hull does not heal in battle, so its fear would never go and it would keep
// out of reach of a pursuer as fast as itself, and the fight would never end.
name "Player_HoldPosition"
Rule
	Event CommandInit
	:Action
		tSetForbid(8);
		tClearFire();
		tClearGuard();
		tClearAwayAll();
		tClearMove()
	:end
END
Rule
	Event ClearCommand
	Action "tClearForbid(8)"
END
