// Flies to medium range of the target to look at it, firing only in defence.
name "Player_Recon"
Rule
	Event CommandInit
	:Action
		tClearFire();
		tClearGuard();
		tMoveTo(commandTarget, 3, 0)
	:end
END
