#pragma once
// A form's save held by the demo backend past the client's time-out, then stored: how the form
// judges it once the user presses "تحقق". The proof is that very write read back, so a form whose
// reads cannot show every value it sent must stay held, whatever the server stored.

#include "support/demo_backend.h"

#include <QString>

namespace kit { class FormHost; }

namespace testutil {

enum class HeldCheck {
  Proven,    // "تحقق" found it: the form closed with the landed notice
  Unconfirmed,  // every value but a password or picture no read shows read back; past its bound it can
                // no longer arrive, and the form is the user's again with what was typed, saying the
                // value could not be confirmed (never that it was saved)
  Unproven,  // stored, yet the form stays held: its read could not show it
  Failed,    // a step did not happen (nothing held, the success notice shown unproven, ...)
};

// Whether `text` is what "تحقق" says of a write that may still arrive (the seconds left vary).
bool mayStillArriveSaid(const QString& text);

// Saves `form` while `fault` ("METHOD /path hold") holds its write, waits for the form to say the
// outcome is unknown (its success notice `done` must not show), stores the write, then presses
// "تحقق"; when that can only say it may still arrive, waits for the app's own read at the bound.
// The faults are ended whatever the outcome.
HeldCheck saveHeldThenCheck(DemoBackend& backend, kit::FormHost* form, const QString& fault, const QString& done,
                            int clientMs = 1500);

// The form's outcome once the demo backend answered its save with `fault` ("METHOD /path cut": the
// write is stored and its answer cut in half; "html": nothing is stored and the answer is a page):
// Proven when the road's read right after showed it (the form closed, `done` shown), Unproven when
// the form stays held as sent.
HeldCheck saveAnsweredWith(DemoBackend& backend, kit::FormHost* form, const QString& fault, const QString& done);

}  // namespace testutil
