#pragma once
// Finding the controls on the cards of a list screen by the card's title (its "cardName" label).

#include <QString>
#include <QStringList>

class QMenu;
class QToolButton;
class QWidget;

namespace testutil {

// Whether cards that are not shown (an earlier answer's, awaiting deletion) are looked at too.
enum class CardsSeen { All, ShownOnly };

// The tool button named `objectName` on the card titled `name` under `root`.
QToolButton* cardButton(QWidget* root, const QString& name, const char* objectName, CardsSeen seen = CardsSeen::All);
// The options menu of that card ("optionsButton").
QMenu* cardMenu(QWidget* root, const QString& name, CardsSeen seen = CardsSeen::All);
QStringList menuTexts(QMenu* menu);
// Triggers the item `item` of the options menu of the card titled `card`; false when none.
bool triggerCardItem(QWidget* root, const QString& card, const QString& item, CardsSeen seen = CardsSeen::All);

}  // namespace testutil
