#pragma once
// The rounded top corners of the borderless tool windows.
class TForm;

// Gives the form a window region: its rectangle without the 20 by 20 squares at the
// two top corners, plus the ellipses inscribed in the boxes (0, 0, 40, 40) and
// (width - 40, 0, width + 1, 40), so that both corners are quarter circles of
// radius 20 that mirror each other. The bottom corners stay square.
void RoundTopCorners(TForm* Form);
