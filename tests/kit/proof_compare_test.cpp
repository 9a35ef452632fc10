// How a form's save is found in a record the server gives back: each value by what it is and as a
// server may keep it (a text trimmed, its spaces, letter case and digits its own, a phone in its
// own format; an amount within half a cent; an optional value sent empty as the server's empty; a
// list in any order), and an edit that sends a password or a picture, which no read gives back,
// found only by a value the user changed with it or a new picture address. An edit is not there
// only when what it changed reads as it was before it went; a value that reads as neither cannot
// tell. A created row is ruled out only by its name.

#include "support/test_main.h"
#include "support/widget_helpers.h"
#include "ui/kit/fields.h"
#include "ui/kit/form_host.h"
#include "ui/kit/proof_reads.h"

#include <QTemporaryDir>

using testutil::waitUntil;

namespace proofcompare {

const QString kLoadedPhoto = QStringLiteral("http://pictures.test/old.png");

// A person's form as an edit form opens it: its inputs filled from the record, a password field
// and a photo the user may pick.
class PersonEditForm final : public kit::FormHost {
 public:
  PersonEditForm() : FormHost(Shown::Dialog, {QStringLiteral("تعديل")}) {
    fields()->addWidget(m_name = new LabeledField(QStringLiteral("الاسم")));
    fields()->addWidget(m_phone = new LabeledField(QStringLiteral("الهاتف")));
    fields()->addWidget(m_balance = new NumberField(QStringLiteral("الرصيد")));
    fields()->addWidget(m_password = new LabeledField(QStringLiteral("كلمة المرور")));
    m_phone->setPhone();
    m_password->setPassword();
    m_name->setText(QStringLiteral("سالم"));
    m_phone->setText(QStringLiteral("0501234567"));
    serverField(QStringLiteral("name"), m_name);
    serverField(QStringLiteral("phone"), m_phone);
    serverField(QStringLiteral("balance"), m_balance);
    serverField(QStringLiteral("password"), m_password);
    readsPicture(QStringLiteral("photo"), QStringLiteral("photo"), kLoadedPhoto);
  }
  LabeledField* name() const { return m_name; }
  LabeledField* phone() const { return m_phone; }
  NumberField* balance() const { return m_balance; }
  LabeledField* password() const { return m_password; }
  void pickPhoto(const QString& path) { m_photo = path; }

  // The record as it stood just before the edit went: the form's inputs as they are now.
  void loadedAsIs() { m_earlier = saveRequest(false); }
  // The save as it would go now, and how the memory would judge a record (or a listed row) by it.
  kit::Seen judge(const Json& record, bool create) {
    const ApiRequest request = *saveRequest(create);
    if (create) return savedRecordMatcher(request)(record);
    return editLanded(request, m_earlier)(&record);
  }

 protected:
  std::optional<ApiRequest> saveRequest() override { return saveRequest(false); }

 private:
  std::optional<ApiRequest> saveRequest(bool create) const {
    MultipartForm form;
    form.add(QStringLiteral("name"), m_name->text());
    form.add(QStringLiteral("phone"), m_phone->text());
    form.add(QStringLiteral("balance"), m_balance->normalized());
    for (const char* id : {"3", "1"}) form.add(QStringLiteral("ids[]"), QLatin1String(id));
    if (!m_password->text().isEmpty()) form.add(QStringLiteral("password"), m_password->text());
    if (!m_photo.isEmpty()) form.addFile(QStringLiteral("photo"), m_photo, QStringLiteral("photo.png"));
    ApiRequest request = kit::request("POST", create ? QStringLiteral("/v1/test/people") : QStringLiteral("/v1/test/people/5"));
    request.form = std::move(form);
    return request;
  }

  LabeledField* m_name = nullptr;
  LabeledField* m_phone = nullptr;
  NumberField* m_balance = nullptr;
  LabeledField* m_password = nullptr;
  QString m_photo;
  std::optional<ApiRequest> m_earlier;
};

// The record as the server holds it once the form loaded, with `changes` over it.
Json heldPerson(const Json& changes) {
  Json record{{"id", 5}, {"name", "سالم"}, {"phone", "0501234567"}, {"balance", nullptr}, {"ids", Json::array({1, 3})},
              {"photo", kLoadedPhoto.toStdString()}};
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    if (it.value().is_string() && it.value() == "<absent>") record.erase(it.key());
    else record[it.key()] = it.value();
  }
  return record;
}

}  // namespace proofcompare

using namespace proofcompare;

class ProofCompareTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void valuesComparedByWhatTheyAre_data() {
    QTest::addColumn<QString>("balanceBefore");  // the amount as the record held it before the save
    QTest::addColumn<QString>("name");     // typed over the loaded "سالم"
    QTest::addColumn<QString>("phone");    // typed over the loaded "0501234567"
    QTest::addColumn<QString>("balance");  // typed over the amount before
    QTest::addColumn<bool>("password");    // a password typed
    QTest::addColumn<bool>("photo");       // a photo picked
    QTest::addColumn<bool>("create");      // judged as a create's listed row, not an edit's record
    QTest::addColumn<Json>("held");        // what the server holds over the loaded record
    QTest::addColumn<int>("seen");
    const QString same = QStringLiteral("سالم"), phone = QStringLiteral("0501234567"), newPhone = QStringLiteral("0507654321");
    const int landed = int(kit::Seen::Landed), notYet = int(kit::Seen::NotYet), unread = int(kit::Seen::Unread);
    // Texts, a phone number among them, are text, as a server may keep it.
    QTest::newRow("phone as sent") << "" << same << newPhone << "" << false << false << false << Json{{"phone", newPhone.toStdString()}} << landed;
    QTest::newRow("phone in the server's format") << "" << same << newPhone << "" << false << false << false
                                                  << Json{{"phone", "050 765-4321"}} << landed;
    QTest::newRow("phone as it was") << "" << same << newPhone << "" << false << false << false << Json::object() << notYet;
    QTest::newRow("phone without its leading zero: neither") << "" << same << newPhone << "" << false << false << false
                                                             << Json{{"phone", 507654321}} << unread;
    QTest::newRow("text read back trimmed") << "" << QStringLiteral(" سالم الجديد ") << phone << "" << false << false << false
                                            << Json{{"name", "سالم الجديد"}} << landed;
    QTest::newRow("name with its spaces and digits the server's") << "" << QStringLiteral("سالم  ٣") << phone << "" << false << false
                                                                  << false << Json{{"name", "سالم 3"}} << landed;
    QTest::newRow("name of another till") << "" << QStringLiteral("سالم علي") << phone << "" << false << false << false
                                         << Json{{"name", "سالم حسن"}} << unread;
    QTest::newRow("empty text stored as null") << "" << same << "" << "" << false << false << false << Json{{"phone", nullptr}} << landed;
    QTest::newRow("empty text stored as 0") << "" << same << "" << "" << false << false << false << Json{{"phone", 0}} << landed;
    // A value emptied that the server fills proves nothing alone.
    QTest::newRow("empty text, the server's own stored") << "" << same << "" << "" << false << false << false << Json{{"phone", 7}} << unread;
    QTest::newRow("empty text, the server's own, a name read back") << "" << QStringLiteral("سالم علي") << "" << "" << false << false
                                                                    << false << Json{{"name", "سالم علي"}, {"phone", 7}} << landed;
    // Amounts by value, within half a cent.
    QTest::newRow("amount written another way") << "" << same << phone << "5000" << false << false << false
                                                << Json{{"balance", "5000.00"}} << landed;
    QTest::newRow("amount rounded by the server") << "" << same << phone << "12.345" << false << false << false
                                                  << Json{{"balance", 12.35}} << landed;
    QTest::newRow("amount a cent off: neither") << "" << same << phone << "12.5" << false << false << false << Json{{"balance", 12.49}}
                                                << unread;
    // An optional amount sent empty is what the server stores for empty.
    QTest::newRow("empty amount stored as 0") << "250" << same << phone << "" << false << false << false << Json{{"balance", 0}} << landed;
    QTest::newRow("empty amount stored as 0.00") << "250" << same << phone << "" << false << false << false << Json{{"balance", "0.00"}}
                                                 << landed;
    QTest::newRow("empty amount stored as empty text") << "250" << same << phone << "" << false << false << false
                                                       << Json{{"balance", ""}} << landed;
    QTest::newRow("empty amount, the balance as it was") << "250" << same << phone << "" << false << false << false
                                                         << Json{{"balance", 250}} << notYet;
    // What the edit left as it was says nothing of it, whatever it reads.
    QTest::newRow("nothing changed but a list another till changed") << "" << same << phone << "" << false << false << false
                                                                     << Json{{"ids", {1, 2}}} << landed;
    // A password or a picture is found by a value the user changed with it, or a new address.
    QTest::newRow("password alone") << "" << same << phone << "" << true << false << false << Json::object() << unread;
    QTest::newRow("password with a changed name read back") << "" << QStringLiteral("سالم علي") << phone << "" << true << false << false
                                                            << Json{{"name", "سالم علي"}} << landed;
    QTest::newRow("password with a changed name not there") << "" << QStringLiteral("سالم علي") << phone << "" << true << false << false
                                                            << Json::object() << notYet;
    QTest::newRow("photo alone, a new address") << "" << same << phone << "" << false << true << false
                                                << Json{{"photo", "http://pictures.test/new.png"}} << landed;
    QTest::newRow("photo alone, still the loaded address") << "" << same << phone << "" << false << true << false << Json::object() << notYet;
    QTest::newRow("photo alone, no address read") << "" << same << phone << "" << false << true << false << Json{{"photo", "<absent>"}}
                                                  << unread;
    QTest::newRow("photo with a changed name, no address read") << "" << QStringLiteral("سالم علي") << phone << "" << false << true << false
                                                                << Json{{"name", "سالم علي"}, {"photo", "<absent>"}} << landed;
    // A created row: every value given back as sent, else ruled out only by another name.
    QTest::newRow("created as sent") << "" << QStringLiteral("فرع جديد") << phone << "" << false << false << true
                                     << Json{{"name", "فرع جديد"}} << landed;
    QTest::newRow("created with an empty amount stored as 0") << "" << QStringLiteral("فرع جديد") << phone << "" << false << false << true
                                                              << Json{{"name", "فرع جديد"}, {"balance", 0}} << landed;
    QTest::newRow("created with an empty text the server filled") << "" << QStringLiteral("فرع جديد") << "" << "" << false << false << true
                                                                  << Json{{"name", "فرع جديد"}, {"phone", "0700000000"}} << landed;
    QTest::newRow("created, name in the server's case and spaces") << "" << QStringLiteral("Branch  ONE") << phone << "" << false << false
                                                                   << true << Json{{"name", "branch one"}} << landed;
    QTest::newRow("created, list in another order") << "" << QStringLiteral("فرع جديد") << phone << "" << false << false << true
                                                    << Json{{"name", "فرع جديد"}, {"ids", {3, 1}}} << landed;
    QTest::newRow("created, phone without its leading zero: could be") << "" << same << phone << "" << false << false << true
                                                                       << Json{{"phone", "501234567"}} << unread;
    QTest::newRow("created, list of other members: could be") << "" << same << phone << "" << false << false << true
                                                              << Json{{"ids", {1, 2}}} << unread;
    QTest::newRow("created, another name") << "" << QStringLiteral("فرع جديد") << phone << "" << false << false << true
                                           << Json{{"name", "فرع قديم"}} << notYet;
  }
  void valuesComparedByWhatTheyAre() {
    QFETCH(QString, balanceBefore);
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QString, balance);
    QFETCH(bool, password);
    QFETCH(bool, photo);
    QFETCH(bool, create);
    QFETCH(Json, held);
    QFETCH(int, seen);
    QTemporaryDir dir;
    auto form = std::make_unique<PersonEditForm>();
    QVERIFY(waitUntil([&] { return form->loaded(); }));
    form->balance()->setText(balanceBefore);
    form->loadedAsIs();
    // What the user typed after the record loaded.
    form->name()->setText(name);
    form->phone()->setText(phone);
    form->balance()->setText(balance);
    if (password) form->password()->setText(QStringLiteral("s3cret-pass"));
    if (photo) form->pickPhoto(dir.filePath(QStringLiteral("photo.png")));
    Json record = heldPerson(held);
    if (!balanceBefore.isEmpty() && !held.contains("balance")) record["balance"] = balanceBefore.toDouble();
    QCOMPARE(int(form->judge(record, create)), seen);
  }

  // A record is found in a list by its id alone, whatever else the list holds.
  void rowFoundByItsId_data() {
    QTest::addColumn<Json>("rows");
    QTest::addColumn<Json>("found");  // null: none
    const Json seven{{"id", 7}, {"name", "سالم"}};
    QTest::newRow("among others") << Json::array({Json{{"id", 6}}, seven}) << seven;
    QTest::newRow("id as text") << Json::array({Json{{"id", "7"}, {"name", "سالم"}}}) << Json{{"id", "7"}, {"name", "سالم"}};
    QTest::newRow("a bare number before it") << Json::array({7, seven}) << seven;
    QTest::newRow("a bare number alone") << Json::array({7, "7"}) << Json();
    QTest::newRow("same name, other id") << Json::array({Json{{"id", 8}, {"name", "سالم"}}}) << Json();
    QTest::newRow("no list") << Json{{"id", 7}} << Json();
  }
  void rowFoundByItsId() {
    QFETCH(Json, rows);
    QFETCH(Json, found);
    const std::optional<Json> row = kit::rowWithId(rows, 7);
    QCOMPARE(row.value_or(Json()), found);
  }
};

KESTROVA_TEST(ProofCompareTest)
#include "proof_compare_test.moc"
