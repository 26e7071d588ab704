// Closes on the target and drains its shields.
name "Player_DrainShield"
Rule
	Event CommandInit
	:Action
		tClearGuard();
		tClearAwayAll();
		tMoveTo(commandTarget, 2, 0);
		tFireTo(commandTarget, 1)
	:end
END
