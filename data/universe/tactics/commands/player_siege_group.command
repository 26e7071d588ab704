// The group besieges the target from medium range.
name "Player_Siege_Group"
Rule
	Event CommandInit
	:Action
		tClearGuard();
		tClearAwayAll();
		tMoveTo(commandTarget, 3, 0);
		tFireTo(commandTarget, 2)
	:end
END
