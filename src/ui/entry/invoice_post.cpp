#include "ui/entry/invoice_post.h"
#include "core/loose_text.h"

#include "core/collections.h"
#include "core/entry/entry_work.h"
#include "ui/bidi_text.h"
#include "ui/kit/edit_merge.h"

namespace {

// An invoice the entry numbers itself: posted to its list, and found there by its number.
InvoicePost numberedInvoice(const QString& list, Json body, const std::optional<QString>& number, double total) {
  InvoicePost post;
  post.path = list;
  post.body = std::move(body);
  post.number = invoiceNumberOf(number);
  post.listPath = list;
  post.total = total;
  return post;
}

// The text of a refused or failed purchase: the answer's message, its text body, the client's own
// description, else a fixed text; then the status code.
QString purchaseFailureText(const ApiError& e) {
  QString text = envelope::reason(e.body, envelope::Reason::Message).value_or(QString());
  if (text.isEmpty() && e.body.is_string()) text = json::text(e.body);
  if (text.trimmed().isEmpty()) text = e.detail;
  if (text.trimmed().isEmpty()) text = QStringLiteral("حدث خطأ أثناء الحفظ");
  const QString status = e.hasAnswer() ? QString::number(e.status) : QStringLiteral("-");
  // Shown in a right-to-left toast, "(HTTP: -)" would come out mirrored: the code is one island
  // after an Arabic text, and a text without Arabic reads left to right with its code, as written.
  const QString code = QStringLiteral("(HTTP: ") + status + QLatin1Char(')');
  return lineDirection(text) == Qt::LeftToRight ? isolateText(text + QLatin1Char(' ') + code)
                                                : text + QLatin1Char(' ') + isolateText(code);
}

// Whether an order as listed or read alone is of this customer: its phone and its name where both
// show them; nullopt when it shows neither.
std::optional<bool> orderOfCustomer(const Json& order, const QString& name, const QString& phone) {
  const auto either = [&](const char* first, const char* second) {
    const Json& value = json::at(order, first);
    return json::text(value.is_null() ? json::at(order, second) : value).trimmed();
  };
  const QString shownPhone = either("phone", "customer_phone");
  const QString shownName = either("customer", "customer_name");
  // As a server may keep them: spaces, letter case, digits, a phone's own format.
  std::optional<bool> same;
  if (!phone.isEmpty() && !shownPhone.isEmpty()) same = loose::text(shownPhone) == loose::text(phone);
  if (same != false && !name.isEmpty() && !shownName.isEmpty()) same = loose::text(shownName) == loose::text(name);
  return same;
}

// An order found stored, in the user's words.
QString describeOrder(const Json& row) {
  QString text = QStringLiteral("الطلب ") + json::text(json::at(row, "order_number")).trimmed();
  const QString customer = json::text(json::at(row, "customer")).trimmed();
  if (!customer.isEmpty()) text += QStringLiteral(" للعميل ") + customer;
  return text;
}

}  // namespace

QString invoiceNumberOf(const std::optional<QString>& shown) {
  const QString number = shown.value_or(QString()).trimmed();
  return number == QLatin1String("-") ? QString() : number;
}

InvoicePost InvoicePost::sale(Json body, const std::optional<QString>& number, double total) {
  InvoicePost post = numberedInvoice(collections::posSales(), std::move(body), number, total);
  post.refusedText = QStringLiteral("فشل الحفظ");
  post.errorText = [](const ApiError& e) { return QStringLiteral("حدث خطأ أثناء الحفظ: ") + e.detail; };
  post.answerIdKey = QStringLiteral("sale_id");
  return post;
}

InvoicePost InvoicePost::purchase(Json body, const std::optional<QString>& number, double total) {
  InvoicePost post = numberedInvoice(collections::posPurchases(), std::move(body), number, total);
  // A stored purchase line gives the price paid back as its `purchase_price`.
  post.linePriceKey = QStringLiteral("purchase_price");
  post.refusedText = QStringLiteral("فشل حفظ المشتريات");
  post.errorText = purchaseFailureText;
  return post;
}

InvoicePost InvoicePost::instalment(Json body, const std::optional<QString>& number, double total) {
  InvoicePost post = numberedInvoice(collections::installmentInvoices(), std::move(body), number, total);
  post.refusedText = QStringLiteral("فشل الإنشاء");
  post.errorText = [](const ApiError&) { return QStringLiteral("خطأ أثناء إنشاء الفاتورة"); };
  return post;
}

InvoicePost InvoicePost::order(Json body, double total, const QList<LookupItem>& customers, std::optional<qint64> customerId) {
  InvoicePost post;
  post.path = collections::adminCheckout() + QStringLiteral("/submit");
  post.body = std::move(body);
  post.listPath = collections::orders();
  post.totalKey = QStringLiteral("total");
  post.total = total;
  post.describe = describeOrder;
  post.checkFailedText = QStringLiteral("تعذر التحقق من حفظ الطلب السابق، حاول مرة أخرى");
  post.landedText = QStringLiteral("وصل الطلب إلى الخادم؛ اضغط «تحقق» لعرضه");
  for (const LookupItem& c : customers) {
    if (c.id != customerId) continue;
    const QString name = c.name.trimmed(), phone = c.phone.trimmed();
    if (!phone.isEmpty() || !name.isEmpty()) post.lookup = {{QStringLiteral("search"), phone.isEmpty() ? name : phone}};
    post.sameParty = [name, phone](const Json& order) { return orderOfCustomer(order, name, phone); };
  }
  post.refusedText = QStringLiteral("فشل الإنشاء");
  post.errorText = [](const ApiError& e) { return QStringLiteral("خطأ أثناء إنشاء الطلب: ") + e.detail; };
  // The new order's id stands at the answer's top.
  post.answerIdKey = QStringLiteral("order_id");
  post.answerAtTop = true;
  post.savedNotice = [](const InvoicePostResult& r) {
    const std::optional<qint64> id = r.id();
    return id ? QStringLiteral("✅ تم إنشاء الطلب بنجاح، رقم الطلب: ") + QString::number(*id) : QStringLiteral("✅ تم إنشاء الطلب بنجاح");
  };
  return post;
}

InvoicePostResult InvoicePostResult::of(const InvoicePost& invoice) {
  InvoicePostResult result;
  result.number = invoice.number.trimmed();
  result.answerIdKey = invoice.answerIdKey;
  result.answerAtTop = invoice.answerAtTop;
  result.foundTotalKey = invoice.totalKey;
  result.savedText = invoice.savedNotice;
  return result;
}

const Json& InvoicePostResult::figure(Figure f) const {
  static const Json none;
  if (outcome == Outcome::Found) {
    // The row that found it, else the invoice as its proof read it alone (a list row may leave a
    // figure out).
    const std::string key = f == Figure::Id ? "id" : f == Figure::Total ? foundTotalKey.toStdString() : "dueAmount";
    const Json& listed = json::at(found, key.c_str());
    return listed.is_null() ? json::at(record, key.c_str()) : listed;
  }
  if (outcome != Outcome::Saved || !answer) return none;
  const Json& body = answer->body();
  const Json& figures = answerAtTop ? body : json::at(body, "data");
  switch (f) {
    case Figure::Id: return answerIdKey.isEmpty() ? none : json::at(figures, answerIdKey.toStdString().c_str());
    case Figure::Total: return json::at(figures, "total");
    case Figure::Due: return json::at(figures, "due");
  }
  return none;
}

QString InvoicePostResult::savedNotice() const { return savedText ? savedText(*this) : savedInvoiceText(number); }
