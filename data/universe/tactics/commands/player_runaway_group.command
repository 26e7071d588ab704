// The group keeps out of the target's reach.
name "Player_RunAway_Group"
Rule
	Event CommandInit
	:Action
		tClearMove();
		tClearFire();
		tClearGuard();
		tAwayFrom(commandTarget, 5)
	:end
END
