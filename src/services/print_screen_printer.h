#pragma once
// The print screens' printer side (the saved-printer link and the raster job) and what their
// start-ups share: the saved settings and the drawn preview.

#include "services/print_settings.h"
#include "services/receipt_renderer.h"
#include "ui/print_screen_frame.h"

// The printer side of a screen that prints `document` (a PrintJobs key): it asks before a job
// while an earlier one, from any path, may still be printing.
PrintScreenPrinter printScreenPrinter(QString document);
// A print path's failure as the screens show it ("Exception: " and the message for PrintFailure).
QString printErrorText(const std::exception& e);

// Reads the saved print settings and hands the frame its printer and paper width.
PrintSettings loadPrintSettings(PrintScreenFrame& frame);
// Draws `document` off the interface thread and makes it the frame's preview. Throws PrintFailure
// with `failure` when no picture comes of it, and PrintScreenGone when the screen closed meanwhile.
QCoro::Task<> renderPreview(PrintScreenFrame& frame, ReceiptDocument document, QString failure);
