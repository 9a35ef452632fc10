// How the entries' invoices are numbered and how a saved or found one is read, one table for the
// four kinds: an answer is read where that kind's answer carries it, a found row by its own keys,
// and nothing is read from a save that stored nothing.

#include "support/test_main.h"
#include "ui/entry/invoice_post.h"

#include "ui/bidi_text.h"

#include <QtTest>
#include <algorithm>

namespace {

// Builds invoice posts in memory and checks the number they go under, the id and figures read back
// from a result, and the texts for a saved or failed one. postOf makes a post of the asked kind,
// and answered wraps a JSON body in a result whose outcome the test sets by hand, so reading is
// tested apart from how an outcome is decided. No server or window takes part. Each _data slot
// fills the table for the slot of the same name, which Qt Test runs once per row. An order takes
// no number, so postOf ignores its second argument for that kind.
InvoicePost postOf(const QString& kind, const std::optional<QString>& number = QStringLiteral("INV-7")) {
  if (kind == QLatin1String("sale")) return InvoicePost::sale(Json::object(), number, 100);
  if (kind == QLatin1String("purchase")) return InvoicePost::purchase(Json::object(), number, 100);
  if (kind == QLatin1String("instalment")) return InvoicePost::instalment(Json::object(), number, 100);
  return InvoicePost::order(Json::object(), 100, {}, std::nullopt);
}

// `body` for a found one: its row, or [its row, the invoice as read alone].
InvoicePostResult answered(const InvoicePost& post, InvoicePostResult::Outcome outcome, const char* body) {
  InvoicePostResult r = InvoicePostResult::of(post);
  r.outcome = outcome;
  const Json parsed = Json::parse(body);
  // An array body gives a found invoice two sources: element 0 becomes its row and element 1 its
  // record, so such a body must hold both. An object body leaves the record unset.
  if (outcome == InvoicePostResult::Outcome::Found && parsed.is_array()) {
    r.found = parsed.at(0);
    r.record = parsed.at(1);
  } else if (outcome == InvoicePostResult::Outcome::Found) {
    r.found = parsed;
  } else {
    // Saved and Refused bodies both arrive as an HTTP 200 answer, so the outcome set above is what
    // tells the two apart.
    r.answer = ApiResult(ApiResponse{200, parsed, {}});
  }
  return r;
}

QString shown(const Json& v) { return v.is_null() ? QStringLiteral("<none>") : QString::fromStdString(v.dump()); }

}  // namespace

class InvoicePostTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void numberGoesTrimmedAndADashIsNone_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");  // "<none>": the entry has loaded no number
    QTest::addColumn<QString>("number");
    // Order is left out because its post is built without a number.
    for (const char* kind : {"sale", "purchase", "instalment"}) {
      const QString k = QString::fromLatin1(kind);
      QTest::addRow("%s as loaded", kind) << k << "INV-00007" << "INV-00007";
      QTest::addRow("%s spaces", kind) << k << "  INV-00007 " << "INV-00007";
      // Trimming comes before the dash test: " - " becomes "-", which counts as no number. In
      // "A-1" the dash is part of the number and stays.
      QTest::addRow("%s dash", kind) << k << " - " << "";
      QTest::addRow("%s dash inside", kind) << k << "A-1" << "A-1";
      QTest::addRow("%s none", kind) << k << "<none>" << "";
    }
  }
  void numberGoesTrimmedAndADashIsNone() {
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(QString, number);
    const InvoicePost post = postOf(kind, typed == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(typed));
    QCOMPARE(post.number, number);
    // The result must carry the number as the post cleaned it, not as it was typed.
    QCOMPARE(InvoicePostResult::of(post).number, number);
  }

  void storedInvoiceIsReadWhereItsKindCarriesIt_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("due");
    // Outcomes go through the table as ints and are cast back in the test.
    const int saved = int(InvoicePostResult::Outcome::Saved), found = int(InvoicePostResult::Outcome::Found),
              refused = int(InvoicePostResult::Outcome::Refused);
    QTest::newRow("sale saved") << "sale" << saved << R"({"status":true,"data":{"sale_id":41,"total":"100.00","due":0}})"
                                << "41" << R"("100.00")" << "0";
    // An id sent as text still reads as the number 41. Below, "x" cannot be read as one and gives
    // no id instead of a zero.
    QTest::newRow("sale id as text") << "sale" << saved << R"({"status":true,"data":{"sale_id":"41"}})" << "41" << "<none>" << "<none>";
    QTest::newRow("sale id at the top is not its place") << "sale" << saved << R"({"status":true,"sale_id":41})" << "<none>" << "<none>" << "<none>";
    QTest::newRow("sale data a list") << "sale" << saved << R"({"status":true,"data":[41]})" << "<none>" << "<none>" << "<none>";
    QTest::newRow("sale id unreadable") << "sale" << saved << R"({"status":true,"data":{"sale_id":"x"}})" << "<none>" << "<none>" << "<none>";
    // A found row is known by its own "id", here 9; the sale_id of 3 beside it must not be taken.
    // Its figures come from totalAmount and dueAmount, where a saved answer has total and due.
    QTest::newRow("sale found") << "sale" << found << R"({"id":9,"totalAmount":"100.00","dueAmount":"0.00","sale_id":3})"
                                << "9" << R"("100.00")" << R"("0.00")";
    // Both places hold an id, so the row shows which one counts: 77 from the top level, not 5 from
    // data. For a sale it is the other way round.
    QTest::newRow("order saved") << "order" << saved << R"({"status":true,"order_id":77,"data":{"order_id":5}})" << "77" << "<none>" << "<none>";
    QTest::newRow("order id under data is not its place") << "order" << saved << R"({"status":true,"data":{"order_id":5}})" << "<none>" << "<none>" << "<none>";
    // A found order reads "total", so 30 wins over the 99 in totalAmount, the key a found sale or
    // purchase uses.
    QTest::newRow("order found") << "order" << found << R"({"id":12,"total":30,"totalAmount":99})" << "12" << "30" << "<none>";
    QTest::newRow("purchase saved") << "purchase" << saved << R"({"status":true,"data":{"total":250.5,"due":50}})" << "<none>" << "250.5" << "50";
    QTest::newRow("purchase found") << "purchase" << found << R"({"id":3,"totalAmount":"250.50","dueAmount":"50"})" << "3" << R"("250.50")" << R"("50")";
    QTest::newRow("purchase found, its figures only in its record")
        << "purchase" << found << R"([{"id":3,"invoiceNumber":"P-3"},{"id":3,"totalAmount":"250.50","dueAmount":"50","items":[]}])"
        << "3" << R"("250.50")" << R"("50")";
    // The fallback works figure by figure: the row's total of 250.50 beats the record's 9, while
    // the due, which the row lacks, comes from the record as "0".
    QTest::newRow("purchase found, its row first") << "purchase" << found << R"([{"id":3,"totalAmount":"250.50"},{"id":3,"totalAmount":"9","dueAmount":"0"}])"
                                                  << "3" << R"("250.50")" << R"("0")";
    QTest::newRow("purchase figures at the top are not theirs") << "purchase" << saved << R"({"status":true,"total":1,"due":1})" << "<none>" << "<none>" << "<none>";
    // The answer does hold an id of 4 under data, yet none is reported for a saved instalment.
    QTest::newRow("instalment saved") << "instalment" << saved << R"({"status":true,"data":{"id":4}})" << "<none>" << "<none>" << "<none>";
    // The body carries a full id and total, so the refusal alone must keep them from being read.
    QTest::newRow("refused sale") << "sale" << refused << R"({"status":false,"data":{"sale_id":41,"total":1}})" << "<none>" << "<none>" << "<none>";
  }
  void storedInvoiceIsReadWhereItsKindCarriesIt() {
    QFETCH(QString, kind);
    QFETCH(int, outcome);
    QFETCH(QString, body);
    QFETCH(QString, id);
    QFETCH(QString, total);
    QFETCH(QString, due);
    using Figure = InvoicePostResult::Figure;
    const InvoicePostResult r = answered(postOf(kind), InvoicePostResult::Outcome(outcome), body.toUtf8().constData());
    QCOMPARE(r.id() ? QString::number(*r.id()) : QStringLiteral("<none>"), id);
    QCOMPARE(shown(r.figure(Figure::Total)), total);
    QCOMPARE(shown(r.figure(Figure::Due)), due);
  }

  // The notice of a stored one whose screen went: an invoice by the number it went under, an
  // order by the id the server gave it.
  void savedNoticeNamesWhatTheUserKnowsItBy_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("notice");
    QTest::newRow("sale") << "sale" << R"({"status":true,"data":{"sale_id":41}})" << "تم حفظ الفاتورة رقم INV-7 ✅";
    QTest::newRow("purchase") << "purchase" << R"({"status":true,"data":{}})" << "تم حفظ الفاتورة رقم INV-7 ✅";
    QTest::newRow("order") << "order" << R"({"status":true,"order_id":77})" << "✅ تم إنشاء الطلب بنجاح، رقم الطلب: 77";
    // Without an id the notice drops the whole number clause instead of ending in an empty one.
    QTest::newRow("order without its id") << "order" << R"({"status":true})" << "✅ تم إنشاء الطلب بنجاح";
  }
  void savedNoticeNamesWhatTheUserKnowsItBy() {
    QFETCH(QString, kind);
    QFETCH(QString, body);
    QFETCH(QString, notice);
    QCOMPARE(answered(postOf(kind), InvoicePostResult::Outcome::Saved, body.toUtf8().constData()).savedNotice(), notice);
    // With "-" for a number an invoice's notice loses its number clause. The order's notice stays
    // the same, since it is named by the server's id and its post had no number to lose.
    QCOMPARE(answered(postOf(kind, QStringLiteral("-")), InvoicePostResult::Outcome::Saved, body.toUtf8().constData()).savedNotice(),
             kind == QLatin1String("order") ? notice : QStringLiteral("تم حفظ الفاتورة ✅"));
  }

  // A failure notice with a Latin part reads as written in a right-to-left toast: `first` is what
  // stands at its left end, character for character as the text has it.
  void failureTextReadsAsWritten_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("errorKind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");  // the refusal's answer, JSON
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("first");
    const int timeout = int(ApiError::Kind::ReceiveTimeout), refused = int(ApiError::Kind::Refused),
              bad = int(ApiError::Kind::BadAnswer);
    // Status 0 means no HTTP answer came, and the purchase text shows it as a dash.
    QTest::newRow("purchase, no answer") << "purchase" << timeout << 0 << "null" << "timeout" << "timeout (HTTP: -)";
    // The Arabic reason runs from the right, so the status in its Latin brackets is what stands at
    // the left end.
    QTest::newRow("purchase, Arabic reason") << "purchase" << refused << 422 << R"({"message":"المورد موقوف"})" << ""
                                             << "(HTTP: 422)";
    // The body is a bare JSON string, not an object with a message, and that string itself is the
    // reason shown.
    QTest::newRow("purchase, Latin text answer") << "purchase" << refused << 502 << R"("upstream down")" << ""
                                                 << "upstream down (HTTP: 502)";
    // The status here is 200, but an unreadable answer still shows a dash in its place.
    QTest::newRow("purchase, unreadable answer") << "purchase" << bad << 200 << "null" << ApiError::badAnswerText() << "(HTTP: -)";
    QTest::newRow("sale, no answer") << "sale" << timeout << 0 << "null" << "timeout" << "timeout";
    QTest::newRow("order, no answer") << "order" << timeout << 0 << "null" << "timeout" << "timeout";
  }
  void failureTextReadsAsWritten() {
    QFETCH(QString, kind);
    QFETCH(int, errorKind);
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, detail);
    QFETCH(QString, first);
    const ApiError e{ApiError::Kind(errorKind), status, Json::parse(body.toStdString()), detail};
    const QString text = postOf(kind).errorText(e);
    const QString read = testutil::readFromTheLeft(text);
    // Only the left end is compared, so a row does not fix what follows it. On failure the message
    // gives both the stored text and its reading from the left.
    QVERIFY2(read.startsWith(first), qPrintable(QStringLiteral("\"%1\" reads from the left as \"%2\"").arg(text, read)));
  }
};

// A Q_OBJECT class declared in a .cpp needs its moc output included after it, in this same file.
KESTROVA_TEST(InvoicePostTest)
#include "invoice_post_test.moc"
