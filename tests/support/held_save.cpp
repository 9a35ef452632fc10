#include "support/held_save.h"

#include "core/api_client.h"
#include "support/widget_helpers.h"
#include "ui/kit/form_host.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QtTest>

namespace testutil {

namespace {
// Ends the faults (and what they hold) however the steps end.
struct Ending {
  DemoBackend& backend;
  ~Ending() { backend.endFaults(); }
};

bool doneShown(const QString& done) { return !done.isEmpty() && toastTexts().contains(done); }
}  // namespace

bool mayStillArriveSaid(const QString& text) {
  const QString head = kit::unknown::checkMayArrive(0).section(QLatin1Char('0'), 0, 0);
  return text.startsWith(head);
}

HeldCheck saveHeldThenCheck(DemoBackend& backend, kit::FormHost* form, const QString& fault, const QString& done,
                            int clientMs) {
  QPointer<kit::FormHost> held(form);
  const Ending ending{backend};
  if (!held || !held->loaded() || !backend.setFaults({fault})) return HeldCheck::Failed;
  ApiClient::setTimeouts(clientMs);
  clearToasts();
  click(held->saveButton());
  // No answer in time: the road reads again before the server stored it, and the form stays as sent.
  if (!waitUntil([&] { return held && !held->saving() && held->outcomeUnknown(); }, 15000)) {
    qWarning() << "the save was not held as sent";
    return HeldCheck::Failed;
  }
  if (doneShown(done)) return HeldCheck::Failed;
  if (!backend.storeTheHeldWrite()) {
    qWarning() << "the write did not reach the server once";
    return HeldCheck::Failed;
  }
  click(held->checkButton());
  const auto note = [&] { return held->findChild<QLabel*>(QStringLiteral("unknownOutcomeNote"))->text(); };
  const bool decided = waitUntil([&] {
    return !held || !held->isVisible() || toastTexts().contains(kit::unknown::checkFailedNote()) ||
           (!held->saving() && mayStillArriveSaid(note()));
  }, 15000);
  if (!decided || doneShown(done)) return HeldCheck::Failed;
  if (held && held->isVisible() && held->outcomeUnknown()) {
    // Before its bound the check can only say it may still arrive: the app's own read at the bound
    // decides, and the form follows it.
    if (!waitUntil([&] { return !held || !held->isVisible() || !held->outcomeUnknown(); }, kit::landingBoundMs() + 10000))
      return HeldCheck::Unproven;
  }
  ApiClient::setTimeouts(0);
  if (!held || !held->isVisible()) return toastTexts().contains(kit::unknown::landedNotice()) ? HeldCheck::Proven : HeldCheck::Failed;
  if (held->outcomeUnknown()) return HeldCheck::Unproven;
  // The user's again, saying what could not be confirmed, and never that it was saved.
  const QString shown = note();
  const bool unconfirmed = shown.startsWith(kit::unknown::unconfirmedNote(QStringLiteral("@"), false).section(QLatin1Char('@'), 0, 0)) ||
                           shown == kit::unknown::unconfirmedNote({}, false);
  return unconfirmed && held->saveButton()->isEnabled() && !toastTexts().contains(kit::unknown::landedNotice()) ? HeldCheck::Unconfirmed
                                                                                                                  : HeldCheck::Failed;
}

HeldCheck saveAnsweredWith(DemoBackend& backend, kit::FormHost* form, const QString& fault, const QString& done) {
  QPointer<kit::FormHost> sent(form);
  const Ending ending{backend};
  if (!sent || !sent->loaded() || !backend.setFaults({fault})) return HeldCheck::Failed;
  clearToasts();
  click(sent->saveButton());
  if (!waitUntil([&] { return !sent || !sent->isVisible() || (!sent->saving() && sent->outcomeUnknown()); }, 15000))
    return HeldCheck::Failed;
  if (!sent || !sent->isVisible()) return doneShown(done) ? HeldCheck::Proven : HeldCheck::Failed;
  return doneShown(done) ? HeldCheck::Failed : HeldCheck::Unproven;
}

}  // namespace testutil
