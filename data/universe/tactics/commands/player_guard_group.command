// The group stays close to the ship it guards.
name "Player_Guard_Group"
Rule
	Event CommandInit
	:Action
		tClearMove();
		tClearFire();
		tClearAwayAll();
		tGuard(commandTarget, 1, 50)
	:end
END
