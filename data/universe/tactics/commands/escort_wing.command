// A ship command: follows a leader and reports back after a delay.
name "escort_wing"
Rule
	Event CommandInit
	:Action
		leader := E.leader;
		distance := max(E.distance, 150);
		delay(report, 5, U.escorts_reported := U.escorts_reported + 1, 0)
	:end
END
Rule
	Event ClearCommand
	Action "leader := 0; clearTimer(0)"
END
