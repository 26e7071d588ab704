// A ship without orders keeps its place and fires at what comes into gun range.
name "Player_Idle"
Rule
	Event CommandInit
	:Action
		tClearMove();
		tClearFire();
		tClearGuard();
		tClearAwayAll()
	:end
END
