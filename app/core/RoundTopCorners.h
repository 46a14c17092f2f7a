#pragma once
// The rounded top corners of the borderless tool windows.
class TForm;

// Gives the form a window region: its rectangle without the 20 by 20 squares at the
// two top corners, plus the ellipses inscribed in the boxes (0, 0, 40, 40) and
// (width - 40, 0, width + 1, 40): quarter circles of radius 20, the right one up to
// two pixels wider. The bottom corners stay square.
void RoundTopCorners(TForm* Form);
