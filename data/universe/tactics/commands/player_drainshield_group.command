// The group drains the target's shields.
name "Player_DrainShield_Group"
Rule
	Event CommandInit
	:Action
		tClearGuard();
		tClearAwayAll();
		tMoveTo(commandTarget, 2, 0);
		tFireTo(commandTarget, 1)
	:end
END
