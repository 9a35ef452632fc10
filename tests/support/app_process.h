#pragma once
// The set-up of a program that drives the app's screens offscreen against a local server (the
// tests, the benchmarks over the demo backend): the app's own process and application set-up (its
// fonts, theme and style sheet), no credential store, loopback only.

#include <QString>

namespace testutil {

// Before the QApplication is made.
void prepareScreenProcess();
// Once it is made; `organization` keeps the program's settings apart from the app's.
void configureScreenApplication(const QString& organization);

}  // namespace testutil
