// The group fires at the target's devices.
name "Player_AttackDevice_Group"
Rule
	Event CommandInit
	:Action
		tClearGuard();
		tClearAwayAll();
		tMoveTo(commandTarget, 2, 0);
		tFireTo(commandTarget, 3)
	:end
END
