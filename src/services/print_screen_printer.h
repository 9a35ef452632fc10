#pragma once
// The print screens' printer side: the saved-printer link and the raster job.

#include "ui/print_screen_frame.h"

PrintScreenPrinter printScreenPrinter();
// A print path's failure as the screens show it ("Exception: " and the message for PrintFailure).
QString printErrorText(const std::exception& e);
