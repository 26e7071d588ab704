// Leaves the battle through the gate: the ship forms a leaving formation of its own bound for the
// gate, flies to it and jumps out once the gate has opened. Another order before the jump keeps the
// ship in the battle: the formation is ended.
name "Player_JumpOut"
Rule
	Event CommandInit
	:Action
		tClearMove();
		tClearFire();
		tClearGuard();
		tClearAwayAll();
		clearselect(1);
		additem(1, this);
		jumpFormation := startJump(1, this, commandTarget, 1)
	:end
END
Rule
	Event ClearCommand
	Action "if(isValid(jumpFormation), endFormation(jumpFormation), 0); jumpFormation := 0"
END
