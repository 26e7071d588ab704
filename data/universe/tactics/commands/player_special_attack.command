// Closes on the target for its special weapons.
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
