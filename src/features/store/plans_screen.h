#pragma once
// The service plans the server offers and the store's own subscriptions: two read-only lists.

#include "core/json.h"

#include <QWidget>

namespace kit { class ListPage; }

class PlansScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit PlansScreen(QWidget* parent = nullptr);
  void loadPlans();
  bool loading() const;
  const Json& rows() const;
  static QWidget* _planCard(const Json& plan);

 private:
  kit::ListPage* m_page = nullptr;
};

class SubscribesScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit SubscribesScreen(QWidget* parent = nullptr);
  void loadSubs();
  bool loading() const;
  const Json& rows() const;
  static QWidget* _subCard(const Json& subscription);

 private:
  kit::ListPage* m_page = nullptr;
};
