#pragma once
// The frame that the viewer's tool windows share: borderless and on top, rounded
// top corners (RoundTopCorners), moved by their title panel while translucent
// (DragToolWindow).
#include <string>

class TControl;
class TForm;
class TLabel;
class TPanel;
class TWinControl;
class TwBlendPaint;
class TwColorBtn;
class TwkFlatCustomBtn;
class TwSlideBar;

// Borderless, stay-on-top, the client size given.
void MakeToolWindow(TForm* Form, int ClientWidth, int ClientHeight);
// The title panel at the top: gradient from the dialog colour to the accent, its
// bold white title label at (12, 8) and the "X" label at the right end.
TwBlendPaint* MakeToolWindowTitle(TForm* Form, int Height, TLabel*& Title, TLabel*& Close);
// The whole frame: the window, its body panel Panel1 filling the client area below
// the title strip of height 30, whose title label is named Label6 and shows Text and
// whose "X" label is named CloseName. Returns the body.
TPanel* MakeToolWindowFrame(TForm* Form, int ClientWidth, int ClientHeight, const std::string& Text,
                            const char* CloseName, TwBlendPaint*& Title, TLabel*& Caption, TLabel*& Close);
// The background panel BACKGROUND over the whole client area with the title panel of
// height 30 at its top: the body's controls count from the window's top edge.
TPanel* MakeToolWindowBackground(TForm* Form, TwBlendPaint*& Title, TLabel*& Caption, TLabel*& Close);
// The white dialog font.
void SetToolWindowFont(TControl* Control);
// A colour button in the accent colour with the dialog font.
TwColorBtn* MakeToolWindowButton(TForm* Form, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                                 int Height, const std::string& Caption);
// A white label of the dialog font on its parent's background.
TLabel* MakeToolWindowLabel(TForm* Form, TWinControl* Parent, const char* Name, int Left, int Top,
                            const std::string& Caption);
// A panel of the dialog colour, without bevel or caption.
TPanel* MakeToolWindowPanel(TForm* Form, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                            int Height);
// A flat check box or radio button: bold white caption beside the glyph on the dialog
// colour, the glyph on the accent in its white frame.
void PlaceFlatButton(TwkFlatCustomBtn* Button, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                     const std::string& Caption);
// A horizontal slider from 0 to Max at Value.
TwSlideBar* MakeToolWindowSlider(TForm* Form, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                                 int Max, int Value);
