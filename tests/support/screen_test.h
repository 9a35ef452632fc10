#pragma once
// What a screen test holds between its slots: a loopback server the app talks to, a window with a
// page stack and the screen shown in it. A test class takes ScreenTest (or WindowTest) as its
// second base, calls startServer() from init() and closeAll() from cleanup().

#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <functional>
#include <memory>

namespace testutil {

// The server and the window of a test whose screens are opened in several ways.
template <typename Window>
class WindowTest {
 protected:
  std::unique_ptr<TestServer> server;
  std::unique_ptr<Window> window;

  void startServer() { server = freshServer(); }
  // The window goes first, while the server its requests went to is still there.
  void closeAll() {
    window.reset();
    server.reset();
  }
};

// ...and the one screen a test opens as the window's only page.
template <typename Screen, typename Window>
class ScreenTest : public WindowTest<Window> {
 protected:
  Screen* screen = nullptr;

  // A new window showing a new screen; true once the screen has loaded and `ready`, when given,
  // holds.
  bool showScreen(const std::function<bool()>& ready = {}) {
    this->window = std::make_unique<Window>();
    screen = new Screen;
    this->window->nav->replaceAll(screen);
    return waitUntil([&] { return !screen->loading() && (!ready || ready()); });
  }
  void open() { QVERIFY(showScreen()); }
};

}  // namespace testutil
