/*
 * Registers the splash screen's picture, with a readiness test that passes at once in any window.
 */
#include "gallery/gallery.h"

#include "ui/navigator.h"
#include "features/startup/splash_screen.h"

static GalleryRegistrar coreShots({
    {QStringLiteral("splash"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new SplashScreen, false);
       return nullptr;
     },
     {1280, 900, 400}, [](QWidget*) { return true; }, nullptr, false},
});
