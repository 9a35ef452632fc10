#include "support/bundled_fonts.h"

#include <QtGlobal>

bool testutil::bundledFontsOnly() { return !qEnvironmentVariableIsSet("KESTROVA_TEST_MACHINE_FONTS"); }

void testutil::useBundledFontsOnly() {
  // fontconfig reads this file alone: it names assets/fonts and nothing of the machine's.
  if (bundledFontsOnly()) qputenv("FONTCONFIG_FILE", KESTROVA_TEST_FONTS_CONF);
}
