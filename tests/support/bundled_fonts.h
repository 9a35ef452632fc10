#pragma once
// The tests and the gallery draw with the project's own fonts only (assets/fonts), whatever else
// the machine has: a fallback font of the machine changes line heights and widths, and with them
// what fits. KESTROVA_TEST_MACHINE_FONTS=1 leaves the fonts to the machine, to look at the app's
// text with the fonts a store's computer may have.

namespace testutil {
// Points fontconfig at the bundled fonts; called before the application object exists.
void useBundledFontsOnly();
// Whether this process draws with the bundled fonts only.
bool bundledFontsOnly();
}  // namespace testutil
