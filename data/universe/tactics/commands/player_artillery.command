// Shells the target from long range with its artillery.
name "Player_Artillery"
Rule
	Event CommandInit
	:Action
		tClearGuard();
		tClearAwayAll();
		tMoveTo(commandTarget, 3, 0);
		tFireTo(commandTarget, 4)
	:end
END
