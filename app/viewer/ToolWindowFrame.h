#pragma once
// The frame that the viewer's tool windows share: borderless and on top, rounded
// top corners, moved by their title panel while translucent.
#include <string>

class TForm;
class TLabel;
class TWinControl;
class TwBlendPaint;

// Borderless, stay-on-top, the client size given.
void MakeToolWindow(TForm* Form, int ClientWidth, int ClientHeight);
// The title panel at the top: gradient from the dialog colour to the accent, its
// bold white title label at (12, 8) and the "X" label at the right end.
TwBlendPaint* MakeToolWindowTitle(TForm* Form, int Height, TLabel*& Title, TLabel*& Close);
// A white label of the dialog font on its parent's background.
TLabel* MakeToolWindowLabel(TForm* Form, TWinControl* Parent, const char* Name, int Left, int Top,
                            const std::string& Caption);
// Rounded top corners of radius 20, square bottom corners.
void SetRoundedRegion(TForm* Form);
// A press on the title: the window turns translucent (alpha 100), follows the mouse
// until the button is released, then turns opaque and comes to the front.
void TitleMouseDown(TForm* Form);
