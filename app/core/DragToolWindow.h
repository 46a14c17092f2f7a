#pragma once
// Moving a borderless tool window by its title: translucent while the pointer
// moves it, opaque and in front afterwards.
class TForm;

// Runs the interactive move; returns after the button is released.
void DragToolWindow(TForm* Form);
