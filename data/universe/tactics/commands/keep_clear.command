// The computer's unarmed ships without orders (haulers, tenders): they hold where they are until a
// hostile ship comes within long range (range class 4, 1100 units), then keep beyond that range of
// it, and of each further hostile ship that comes within it (the nearest three at a time). The pull
// away is stronger than the dodging a hunted ship's drive makes on its own (a dodge pushes the ship a
// random way at half again its speed), so the ship really runs instead of wandering under the
// hunter's guns; with the hunters abeam or astern it runs along its nose and turns away as it goes.
name "KeepClear"
Rule
	Event CommandInit
	:Action
		tAwayFromIntensity(3);
		tKeepClear(4)
	:end
END
Rule
	Event ClearCommand
	:Action
		tKeepClear(0);
		tClearAwayAll();
		tAwayFromIntensity(0)
	:end
END
