// The group fires at the target's hull.
name "Player_Destroy_Group"
Rule
	Event CommandInit
	:Action
		tClearGuard();
		tClearAwayAll();
		tMoveTo(commandTarget, 2, 0);
		tFireTo(commandTarget, 2)
	:end
END
