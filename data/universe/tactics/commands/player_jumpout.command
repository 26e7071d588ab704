// Flies to the gate to leave through it.
name "Player_JumpOut"
Rule
	Event CommandInit
	:Action
		tClearFire();
		tClearGuard();
		tMoveTo(commandTarget, 1, 0)
	:end
END
