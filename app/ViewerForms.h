#pragma once
// Fills the core's table of form constructors with the forms of the viewer and of
// the output; the executable does this before the entry runs.
void FillFormConstructors();
