#pragma once
// Texts as a server may store what it was sent: trimmed, inner runs of blanks collapsed, another
// letter case, Arabic-Indic digits as Latin ones, a phone in its own format. What proves a write
// read back, or rules a stored row out, compares texts so.

#include <QString>

namespace loose {

// A text as such a server may store it: Latin digits, single spaces, case folded; a phone by its
// digits and a leading plus.
QString text(const QString& text);
// Whether a server may store `text` otherwise than it is written (runs of blanks, Arabic-Indic
// digits): a search by it may then miss what the server stored.
bool keptOtherwise(const QString& text);

}  // namespace loose
