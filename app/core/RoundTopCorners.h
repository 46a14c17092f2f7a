#pragma once
// The rounded top corners of the borderless tool windows.
class TForm;

// Gives the form a window region: its rectangle without the 20 by 20 squares at the
// two top corners, plus the ellipses inscribed in the 40 by 40 squares there.
void RoundTopCorners(TForm* Form);
