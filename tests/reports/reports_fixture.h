#pragma once
// The report screens in a window with a page stack against a loopback server.

#include "core/json.h"
#include "support/page_window.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"
#include "ui/navigator.h"

#include <QListView>
#include <QtTest>
#include <memory>
#include <optional>

namespace reporttest {

using testutil::ok;

// Every later GET of `path` gets this answer (replacing the one set before).
inline void setReply(TestServer& server, const QString& path, const ScriptedAnswer& answer) {
  server.onHandler("GET", path, [answer](const RecordedRequest&) { return answer; });
}
inline void setAnswer(TestServer& server, const QString& path, const Json& body) {
  setReply(server, path, ScriptedAnswer::json(body));
}

struct Window {
  TestServer server;
  std::unique_ptr<Navigator> nav;

  explicit Window(int width = 1100, int height = 860) {
    testutil::resetApp(&server);
    nav = testutil::shownNavigator({width, height});
  }
  // Opens `screen` as the window's only page.
  template <typename S>
  S* open(S* screen) {
    nav->replaceAll(screen);
    return screen;
  }
  QList<RecordedRequest> gets(const QString& path) const { return server.requestsTo("GET", path); }
};

// The query of a request as "key=value&..." in the order sent, decoded.
inline QString queryOf(const RecordedRequest& r) { return r.query.toString(QUrl::FullyDecoded); }

inline int rowCount(QListView* view) { return view->model() ? view->model()->rowCount() : 0; }

// Clicks row `index` of a painted list at `inRow` (row coordinates), or at its centre.
inline void clickRow(QListView* view, int index, std::optional<QPoint> inRow = std::nullopt) {
  const QRect rect = view->visualRect(view->model()->index(index, 0));
  const QPoint at = inRow ? rect.topLeft() + *inRow : rect.center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace reporttest
