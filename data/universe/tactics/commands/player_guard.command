// Stays close to the ship it guards.
name "Player_Guard"
Rule
	Event CommandInit
	:Action
		tClearMove();
		tClearFire();
		tClearAwayAll();
		tGuard(commandTarget, 1, 50)
	:end
END
