#pragma once
// A window with a page stack for driving the stock screens against the TestServer.

#include "support/cards.h"
#include "support/page_window.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"
#include "ui/ui_components.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace stocktest {

struct Window : testutil::PageWindow {
  Window() : PageWindow({900, 800}, Qt::RightToLeft) {}
};

using testutil::ok;
using testutil::setAnswer;

inline QString bodyOf(const RecordedRequest& r) { return QString::fromUtf8(r.body); }

using testutil::triggerCardItem;

}  // namespace stocktest
