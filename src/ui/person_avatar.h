#pragma once
// A person's round avatar: the person icon on a pale disc of the primary colour.

class QLabel;
class QString;

// `size` across with an icon of `iconSize`, named `name` (its style sheet is bound to the name).
QLabel* personAvatar(const QString& name, int size, int iconSize);
