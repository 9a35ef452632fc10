#pragma once
// The mouse wheel never changes a value the user did not pick: a drop-down, a spin box, a date
// field, a slider or a tab bar takes the wheel only while it has the keyboard focus. Otherwise
// the turn scrolls the page under it (the nearest scroll area), and the control keeps its value.
// The wheel no longer gives these controls the focus either (their policy becomes StrongFocus).

class QApplication;

// Installs the one filter on the application; a second call does nothing.
void installWheelGuard(QApplication& app);
