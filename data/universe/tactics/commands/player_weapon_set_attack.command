// Closes on the target and fires the ship's chosen weapon set at it.
name "Player_SpecAttack"
Rule
	Event CommandInit
	:Action
		tClearGuard();
		tClearAwayAll();
		tMoveTo(commandTarget, 1, 0);
		tFireTo(commandTarget, 2)
	:end
END
