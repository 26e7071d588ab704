// Shadows the target from long range.
name "Player_Stealth"
Rule
	Event CommandInit
	:Action
		tClearFire();
		tClearGuard();
		tMoveTo(commandTarget, 4, 0)
	:end
END
