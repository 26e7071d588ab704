#pragma once
// The second program's render path. Both programs are linked from the same modules; the second one's
// entry calls InstallReducedRenderPath once, before anything is made: it records the reduced path
// (the device wrapper then makes the reduced device and keeps its flags) and installs the drawing
// forms of this folder in place of the first program's where they differ.
void InstallReducedRenderPath();
