// Holds the place where the order was given and fires at what comes near.
name "Player_HoldPosition"
Rule
	Event CommandInit
	:Action
		tClearFire();
		tClearGuard();
		tClearAwayAll();
		tClearMove()
	:end
END
