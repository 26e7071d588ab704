// Closes on the target and fires at its hull.
name "Player_DestroyHull"
Rule
	Event CommandInit
	:Action
		tClearGuard();
		tClearAwayAll();
		tMoveTo(commandTarget, 2, 0);
		tFireTo(commandTarget, 2)
	:end
END
