// The group holds its place.
name "Player_HoldPosition_Group"
Rule
	Event CommandInit
	:Action
		tClearMove();
		tClearFire();
		tClearGuard();
		tClearAwayAll()
	:end
END
