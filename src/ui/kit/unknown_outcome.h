#pragma once
// A write whose answer never came may have been carried out. What was sent stays held as it was
// sent, the user can check, and a write to the same target waits until a read decides the earlier
// one (see write_road.h).
//
// The texts live here so that the forms, the sheets and the invoice entries say the same thing.

#include "core/api_client.h"

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace kit {

namespace unknown {
inline QString note() { return QStringLiteral("لم يصل رد الخادم؛ ربما تم الحفظ"); }
inline QString check() { return QStringLiteral("تحقق"); }
inline QString sendAgain() { return QStringLiteral("إرسال مرة أخرى"); }
inline QString goOnEditing() { return QStringLiteral("متابعة التعديل"); }
// Before a held write that no read can find goes again.
inline QString resendQuestion() {
  return QStringLiteral("لم يصل رد الخادم على الإرسال السابق وربما تم حفظه. الإرسال مرة أخرى قد يسجّل العملية مرتين. هل تريد الإرسال مرة أخرى؟");
}
// Before the same create or action as one a read could not confirm goes: `found` names what a read
// found that could be it (may be empty).
inline QString unconfirmedQuestion(const QString& found) {
  if (found.isEmpty()) return resendQuestion();
  return QStringLiteral("لم يُمكن التأكد من وصول الإرسال السابق، وعلى الخادم ما قد يكون هو (%1). الإرسال مرة أخرى قد يسجّل العملية مرتين. هل تريد الإرسال مرة أخرى؟")
      .arg(found);
}
// A held invoice that a read of the app's own found stored.
inline QString heldInvoiceLanded() { return QStringLiteral("وصلت الفاتورة إلى الخادم؛ اضغط «تحقق» لعرضها"); }
inline QString checkFailedNote() { return QStringLiteral("تعذر التحقق من حفظ السجل، حاول مرة أخرى"); }
inline QString checkFailed() { return QStringLiteral("تعذر التحقق من حفظ الفاتورة السابقة، حاول مرة أخرى"); }
inline QString changeNote() { return QStringLiteral("لم يصل رد الخادم على آخر تغيير؛ ربما تم تنفيذه. يتم التحقق عند كل تحديث"); }
// The same create (or payment, message) again after the earlier one was found stored: `what` names
// what is stored (may be empty).
inline QString storedQuestion(bool create, const QString& what) {
  const QString named = what.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(what);
  return create ? QStringLiteral("وصل الحفظ السابق إلى الخادم%1. الحفظ مرة أخرى يسجّل سجلاً جديداً بالقيم نفسها. هل تريد المتابعة؟").arg(named)
                : QStringLiteral("وصلت العملية السابقة إلى الخادم%1. الإرسال مرة أخرى يسجّل عملية جديدة مثلها. هل تريد المتابعة؟").arg(named);
}
inline QString sendNew() { return QStringLiteral("إرسال"); }
inline QString createNote() {
  return QStringLiteral("لم يصل رد الخادم على حفظ سجل جديد في هذه القائمة؛ ربما تم حفظه. يتم التحقق عند كل تحديث");
}
inline QString landedNotice() { return QStringLiteral("وصل التغيير السابق إلى الخادم"); }
// The read before a choice showed the server holding another entry than the screen showed when the
// user chose: nothing was sent, and the screen now shows the server's.
inline QString serverChangedNotice() {
  return QStringLiteral("تغيّر ما على الخادم منذ عرضه، فلم يُرسل شيء. تظهر الآن القيمة المسجلة على الخادم؛ اختر مرة أخرى");
}
// A write waits while an earlier one to the same record may still arrive (see write_road.h).
inline QString waitTitle() { return QStringLiteral("بانتظار تغيير سابق"); }
inline QString stopWaiting() { return QStringLiteral("إيقاف الانتظار"); }
inline QString earlierChange() { return QStringLiteral("تغيير سابق لهذا السجل"); }
inline QString earlierCreate() { return QStringLiteral("حفظ سابق بالقيم نفسها"); }
inline QString earlierAction() { return QStringLiteral("عملية سابقة مثلها"); }
// "خلال N ثانية" as the count reads in Arabic (one, two, three to ten, more).
inline QString withinSeconds(int seconds) {
  if (seconds == 1) return QStringLiteral("خلال ثانية واحدة");
  if (seconds == 2) return QStringLiteral("خلال ثانيتين");
  if (seconds >= 3 && seconds <= 10) return QStringLiteral("خلال %1 ثوانٍ").arg(seconds);
  return QStringLiteral("خلال %1 ثانية").arg(seconds);
}
inline QString mayStillArrive(const QString& what, int seconds) {
  return QStringLiteral("لم يصل رد الخادم على %1، وقد يصل إليه %2. يُرسل ما طلبته بعد أن يتبيّن ذلك، وما أدخلته باقٍ كما هو.")
      .arg(what, withinSeconds(seconds));
}
inline QString pastBoundChecking() {
  return QStringLiteral("مضت المهلة التي كان يمكن أن يصل فيها الطلب السابق؛ جارٍ التحقق منه على الخادم…");
}
inline QString waitReadFailed() { return QStringLiteral("تعذر الاتصال بالخادم للتحقق؛ تتم المحاولة مرة أخرى…"); }
// How a read past the bound decided an earlier write.
inline QString earlierNotStored() { return QStringLiteral("لم يُحفظ الطلب السابق على الخادم، ولن يصل إليه بعد الآن"); }
inline QString earlierUnshown() {
  return QStringLiteral("مضت المهلة التي كان يمكن أن يصل فيها الطلب السابق، وما أرسله لا يظهر عند القراءة فلا يمكن التأكد منه");
}
// "تحقق" of a write whose answer never came, by what the read showed.
inline QString checkNotStored() {
  return QStringLiteral("لم يُحفظ الطلب السابق على الخادم ولن يصل إليه بعد الآن، فلا خطر في إرساله مرة أخرى");
}
// Past its bound, a write no read can show: the server may or may not hold it. `what` names what no
// read shows (a password, a picture), empty for a whole write; `asks`: sending it again asks first.
inline QString unconfirmedNote(const QString& what, bool asks, const QString& found = {}) {
  if (asks && !found.isEmpty())
    return QStringLiteral("مضت المهلة ولا يمكن التأكد من وصول الطلب السابق: على الخادم ما قد يكون هو (%1). ما أدخلته باقٍ، "
                          "والإرسال مرة أخرى قد يسجّله مرتين فيُسأل عنه أولاً")
        .arg(found);
  if (asks)
    return QStringLiteral("مضت المهلة ولا يمكن التأكد من وصول الطلب السابق: ربما حفظه الخادم وربما لم يحفظه. ما أدخلته باقٍ، "
                          "والإرسال مرة أخرى قد يسجّله مرتين فيُسأل عنه أولاً");
  if (what.isEmpty())
    return QStringLiteral("مضت المهلة ولا يمكن التأكد من وصول الطلب السابق: ما يظهر على الخادم لا يبيّن إن كان قد حفظه. "
                          "ما أدخلته باقٍ، واحفظ مرة أخرى ليُحفظ بلا شك");
  return QStringLiteral("لم يُمكن التأكد من حفظ %1: لا تظهر عند القراءة، فربما يحملها الخادم وربما لا. ما أدخلته باقٍ، "
                        "واحفظ مرة أخرى ليُحفظ بلا شك")
      .arg(what);
}
inline QString checkMayArrive(int seconds) {
  return QStringLiteral("لم يظهر الطلب على الخادم بعد، وقد يصل إليه %1؛ يتبيّن ذلك بعدها").arg(withinSeconds(seconds));
}
inline QString goneNotice() { return QStringLiteral("هذا السجل محذوف بالفعل"); }
// No search by the record's own values finds it any more: deleted, or changed on another till.
inline QString notFoundNotice() {
  return QStringLiteral("لم يُعثر على هذا السجل على الخادم بقيمه المعروضة؛ ربما حُذف أو تغيّرت بياناته. حدّث القائمة");
}
// A second "تأكيد" of a delete that is out already.
// A delete whose answer never came, decided not stored by a read past its bound.
inline QString deleteNotStored() { return QStringLiteral("لم يُحذف السجل: لم يصل طلب الحذف إلى الخادم، ولن يصل إليه بعد الآن"); }
inline QString deleteUnderWay() { return QStringLiteral("حذف هذا السجل جارٍ بالفعل؛ انتظر رد الخادم"); }
// The read just before a switch, a status or a choice went shows the server holding it already.
inline QString heldAlready() { return QStringLiteral("الخادم يحمل هذه القيمة بالفعل، فلم يُرسل شيء"); }
// The read just before a write went failed: nothing went.
inline QString readBeforeFailed() {
  return QStringLiteral("تعذر قراءة السجل من الخادم قبل الإرسال، فلم يُرسل شيء. حاول مرة أخرى");
}
// What a busy control says of itself.
inline QString savingNow() { return QStringLiteral("جارٍ الحفظ…"); }
// The server changed the record since the screen read it: the screen shows its values now.
inline QString staleNotice() {
  return QStringLiteral("تغيّر هذا السجل على الخادم منذ عرضه، فلم يُرسل شيء. تظهر الآن القيم الحالية؛ اختر مرة أخرى");
}
}  // namespace unknown

// Whether sending `request` twice may store two records: a POST, unless it edits a record it
// names (`_method` PUT, PATCH or DELETE in its query, JSON body or form, or a path ending in the
// record's id).
bool mayCreate(const ApiRequest& request);

// The question before a held write that no read can find goes again, or before the same create
// follows one found stored; true only on `confirm`.
QCoro::Task<bool> askResend(QWidget* owner, QString question = unknown::resendQuestion(), QString confirm = unknown::sendAgain());

}  // namespace kit
