// Stops and waits for the long-range drive.
name "Player_LongRange"
Rule
	Event CommandInit
	:Action
		tClearMove();
		tClearFire();
		tClearGuard()
	:end
END
