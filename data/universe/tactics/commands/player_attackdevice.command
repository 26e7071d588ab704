// Closes on the target and fires at its devices.
name "Player_AttackDevice"
Rule
	Event CommandInit
	:Action
		tClearGuard();
		tClearAwayAll();
		tMoveTo(commandTarget, 2, 0);
		tFireTo(commandTarget, 3)
	:end
END
