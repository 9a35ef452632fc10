#pragma once
// The mouse wheel never changes a value the user did not mean to change with it:
// - a closed drop-down never takes the wheel, focused or not (a drop-down picked with the mouse
//   keeps the focus, and the next turn is meant for the page);
// - a spin box or date field takes it only while the user is typing in it: it has the focus and
//   has had an editing key (a character, Backspace, Delete, the arrows up and down, Page Up and
//   Page Down) since it got the focus;
// - a slider or a tab bar takes it only while it has the focus.
// Otherwise the turn scrolls the page under it (the nearest scroll area), and the control keeps
// its value. The wheel no longer gives these controls the focus either (their policy becomes
// StrongFocus). An open drop-down's list is a window of its own and scrolls as usual.

class QApplication;

// Installs the one filter on the application; a second call does nothing.
void installWheelGuard(QApplication& app);
