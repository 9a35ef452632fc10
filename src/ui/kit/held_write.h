#pragma once
// A write a screen holds as it went because its answer never came, and what the screen says and
// shows of it until a read decides it. The forms, the wallet's credit and debit, the instalment's
// payment and the invoice entries all hold their writes through this one piece, so they agree:
//
// - saved only when a read shows the write on the server (the screen's own success follows);
// - not stored when a read made past its bound does not show it: it can no longer arrive, the
//   screen is the user's again with everything typed, and sending again risks nothing;
// - not confirmed when nothing a read shows can prove it (a password, a picture, a create whose
//   list could not tell what was new): the server may or may not hold it; the screen is the user's
//   again with what was typed, never called saved. Sending a password or a picture again is
//   harmless and asks nothing; a create or a payment asks first;
// - before the bound, a read cannot tell yet: the note counts the seconds down until one can.
// Each send is judged on its own: what is said is the fate of this very send, the latest one.

#include "core/api_client.h"
#include "ui/kit/write_road.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

class QTimer;

namespace kit {

class HeldWrite final : public QObject {
  Q_OBJECT
 public:
  enum class Verdict {
    Saved,        // a read shows it on the server
    NotStored,    // a read past its bound does not: it can no longer arrive
    Unconfirmed,  // past its bound, and no read can show it: the server may or may not hold it
    MayArrive,    // before its bound: a read cannot tell yet
    CheckFailed,  // the read failed: nothing new is known
  };
  // What a screen says and does once a read told something of its held write.
  struct Told {
    Verdict verdict = Verdict::MayArrive;
    QString note;    // the note's text now (empty: the note goes)
    QString notice;  // a notice to show, with `success` its colour
    bool success = false;
    // The screen is the user's again (not stored, or not confirmed): what was typed stays.
    bool freeAgain() const { return verdict == Verdict::NotStored || verdict == Verdict::Unconfirmed; }
  };

  explicit HeldWrite(QObject* parent = nullptr);

  // Holds the write `request` whose answer never came, as the road knows it (`key`). `change`
  // decides whether sending it again after "not confirmed" asks first (a create or an action does);
  // `unshown` names what no read shows ("كلمة المرور", "الصورة"), said when it cannot be confirmed;
  // `savedText` is the screen's own success notice (default: the write reached the server).
  void hold(QString key, ApiRequest request, Change change, QString unshown = {}, QString savedText = {});
  // Nothing is held any more (answered, found, or the user let it go).
  void release();
  // Held and not decided yet.
  bool held() const { return m_request.has_value() && !m_decided; }
  const std::optional<ApiRequest>& request() const { return m_request; }
  const QString& key() const { return m_key; }
  // The note while it is held and nothing is decided.
  QString note() const { return m_note; }
  // After "not confirmed", whether sending it again must ask first (a create, an action); the
  // screen clears it when it asked or the user changed what goes.
  bool asksBeforeResend() const { return m_asks; }
  // The user said yes to sending it again (the road asks nothing more of the same write).
  void resendAsked();
  // The question before it goes again after "not confirmed", naming what a read found that could
  // be it.
  QString resendQuestion() const;

  // "تحقق": reads now and tells what the read shows (also through `told`).
  QCoro::Task<Told> check();
  // What the memory knows now, without a read (the same as `told` would say).
  std::optional<Told> knownNow() const;

 Q_SIGNALS:
  // A read decided the held write (this one's check, a read of the memory's own at its bound, or
  // any screen's), or said how long before one can; also each second of the count down.
  void told(const kit::HeldWrite::Told& told);

 private:
  Told tellOf(const Checked& checked) const;
  void decided(const Told& t);
  void follow();
  void tick();
  QString m_key;
  std::optional<ApiRequest> m_request;
  Change m_change = Change::Edit;
  QString m_unshown;
  QString m_savedText;
  QString m_note;
  bool m_asks = false;
  QString m_maybe;  // what a read found that could be it (not confirmed)
  bool m_checking = false;
  bool m_decided = false;  // a read decided it: a check still says how
  qint64 m_deadline = 0;  // ms since the epoch when a read can tell (a count down runs until then)
  QTimer* m_tick = nullptr;
};

}  // namespace kit
