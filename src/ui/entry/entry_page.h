#pragma once
// The frame of an invoice entry: its app bar with the refresh action, and a body that shows a
// spinner while the configuration loads and the entry's own content after.

#include <QString>
#include <functional>

class AppBar;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

struct EntryPage {
  AppBar* bar = nullptr;
  QStackedWidget* body = nullptr;  // page 0 the spinner, page 1 the content
  QVBoxLayout* root = nullptr;     // the bar, the body, then what the entry adds under it

  // `refreshTip` names the bar's own refresh button; empty: the app's standard refresh action.
  // `action` goes on the bar before the refresh.
  EntryPage(QWidget* screen, const QString& title, QWidget* content, const std::function<void()>& refresh,
            const QString& refreshTip = {}, QWidget* action = nullptr);
  void showLoading(bool loading) const;
};
