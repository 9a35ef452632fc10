#pragma once
// A desk scanner on USB as the window system delivers it: each character of the code as its key
// (Shift and the key for a capital or a shifted sign, as the scanner's keyboard report sends
// them), then Enter, to whatever has the keyboard. The keys carry the times they were pressed,
// `msPerKey` apart, so a burst is the same burst however slowly the machine handles it.

#include <QString>

namespace testutil {
void scannerTypes(const QString& code, int msPerKey);
}  // namespace testutil
