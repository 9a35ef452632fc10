#pragma once
// A write whose answer never came may have been carried out. What was sent stays held as it was
// sent, the user can check, and a write to the same target goes only after a question that fits it:
// a second record for a create or a payment, an undone switch, an earlier edit landing after this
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
// Before a held write goes again.
inline QString resendQuestion() {
  return QStringLiteral("لم يصل رد الخادم على الإرسال السابق وربما تم حفظه. الإرسال مرة أخرى قد يسجّل العملية مرتين. هل تريد الإرسال مرة أخرى؟");
}
// An invoice the lookup did not find: its request may still be on its way.
inline QString notFoundQuestion() {
  return QStringLiteral("لم يتم العثور على الفاتورة على الخادم، لكن الطلب السابق قد يصل إليه لاحقاً فتُسجّل الفاتورة مرتين. هل تريد الإرسال مرة أخرى؟");
}
inline QString notFoundNote() {
  return QStringLiteral("لم يتم العثور على السجل على الخادم بعد، لكن الطلب السابق قد يصل إليه لاحقاً. انتظر قليلاً ثم تحقق مرة أخرى، أو أرسل مرة أخرى بعد التأكيد");
}
inline QString checkFailedNote() { return QStringLiteral("تعذر التحقق من حفظ السجل، حاول مرة أخرى"); }
inline QString checkFailed() { return QStringLiteral("تعذر التحقق من حفظ الفاتورة السابقة، حاول مرة أخرى"); }
inline QString changeNote() { return QStringLiteral("لم يصل رد الخادم على آخر تغيير؛ ربما تم تنفيذه. يتم التحقق عند كل تحديث"); }
inline QString switchQuestion() {
  return QStringLiteral("لم يصل رد الخادم على التغيير السابق، وقد يصل إليه لاحقاً. الضغط الآن قد يلغي ذلك التغيير، أو يلغيه ذلك التغيير إن وصل بعده. هل تريد المتابعة؟");
}
inline QString deleteQuestion() {
  return QStringLiteral("لم يصل رد الخادم على الحذف السابق، وربما تم الحذف. هل تريد إرسال الحذف مرة أخرى؟");
}
inline QString editQuestion() {
  return QStringLiteral("لم يصل رد الخادم على التغيير السابق، وقد يصل إليه لاحقاً بعد هذا التغيير. هل تريد المتابعة؟");
}
inline QString actionQuestion() {
  return QStringLiteral("لم يصل رد الخادم على العملية السابقة وربما تمت. الإرسال مرة أخرى قد يسجّلها مرتين. هل تريد الإرسال مرة أخرى؟");
}
// Another payment, credit or message while the earlier one's outcome is unknown.
inline QString otherActionQuestion() {
  return QStringLiteral("لم يصل رد الخادم على العملية السابقة، وقد تصل إليه لاحقاً فتُسجَّل مع هذه العملية. هل تريد المتابعة؟");
}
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
inline QString goneNotice() { return QStringLiteral("هذا السجل محذوف بالفعل"); }
// A second "تأكيد" of a delete that is out already.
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

// The question before a held write goes again; true only on "إرسال مرة أخرى".
// The question before a write that follows one whose outcome is unknown (or was found stored);
// true only on `confirm`.
QCoro::Task<bool> askResend(QWidget* owner, QString question = unknown::resendQuestion(), QString confirm = unknown::sendAgain());

}  // namespace kit
