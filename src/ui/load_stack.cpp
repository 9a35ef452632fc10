/*
 * Builds two widgets that tell the user about a failed load. The stack switches between three
 * pages by index and starts on the spinner, because QStackedWidget shows the first page added to
 * it. The notice is a strip with a message and a button. Neither loads anything: a retry only goes
 * out as their own signal, and whoever listens starts the load and changes what is shown.
 */
#include "ui/load_stack.h"

#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// These values are stack indexes, so they must keep the order of the addWidget() calls in the
// constructor: the third widget added is index 2, ContentPage.
enum LoadStackPage { SpinnerPage, FailurePage, ContentPage };
}  // namespace

LoadStack::LoadStack(QWidget* content, QWidget* parent) : QStackedWidget(parent) {
  auto* loading = new QWidget;
  (new QVBoxLayout(loading))->addWidget(new Spinner(nullptr, 30, 2.8, Palette::primary), 0, Qt::AlignCenter);
  addWidget(loading);
  m_failure = new ErrorPanel(QString());
  connect(m_failure, &ErrorPanel::retry, this, &LoadStack::retry);
  addWidget(m_failure);
  // The stack becomes the parent of `content` and deletes it with itself.
  addWidget(content);
}

void LoadStack::showLoading() { setCurrentIndex(SpinnerPage); }

void LoadStack::showFailed(const QString& message) {
  m_failure->setMessage(message);
  setCurrentIndex(FailurePage);
}

void LoadStack::showContent() { setCurrentIndex(ContentPage); }

// Read from the visible page, with no flag of its own, so showLoading() on a retry already makes
// it false.
bool LoadStack::failed() const { return currentIndex() == FailurePage; }

StaleNotice::StaleNotice(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("staleNotice"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("staleCard"));
  // The selector names the card because QLabel is a QFrame too: a bare QFrame rule would also
  // frame the labels inside.
  card->setStyleSheet(QStringLiteral("QFrame#staleCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                          .arg(Palette::css(Palette::tint(Palette::warning, 0.12)),
                               Palette::css(Palette::tint(Palette::warning, 0.45))));
  auto* line = new QHBoxLayout(card);
  line->setContentsMargins(12, 8, 8, 8);
  line->setSpacing(10);
  auto* icon = new QLabel;
  icon->setPixmap(appIconPixmap(QStringLiteral("warning"), 20, Palette::warning));
  line->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  QLabel* title = plainLabel(QStringLiteral("البيانات المعروضة غير محدّثة"));
  title->setFont(TextStyle::font(12.5, 800));
  title->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
  texts->addWidget(title);
  m_text = plainLabel();
  m_text->setObjectName(QStringLiteral("staleText"));
  m_text->setWordWrap(true);
  m_text->setStyleSheet(QStringLiteral("background: transparent; border: none; color: %1;").arg(Palette::css(Palette::muted)));
  texts->addWidget(m_text);
  // Joining the card's row gives the labels in `texts` their parent widget.
  line->addLayout(texts, 1);
  auto* again = new QPushButton(QStringLiteral("إعادة المحاولة"));
  again->setObjectName(QStringLiteral("staleRetry"));
  again->setProperty("kind", "outlined");
  again->setCursor(Qt::PointingHandCursor);
  connect(again, &QPushButton::clicked, this, &StaleNotice::retry);
  line->addWidget(again, 0, Qt::AlignVCenter);
  outer->addWidget(card);
}

void StaleNotice::setMessage(const QString& message) { m_text->setText(message); }
QString StaleNotice::message() const { return m_text->text(); }
