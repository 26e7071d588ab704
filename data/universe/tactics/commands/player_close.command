// Closes on the target to short range; a hostile target is fired at.
name "Player_Close"
Rule
	Event CommandInit
	:Action
		tClearGuard();
		tClearAwayAll();
		tMoveTo(commandTarget, 2, 0);
		tFireTo(commandTarget, 2)
	:end
END
