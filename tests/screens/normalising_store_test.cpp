// Writes stored after the client gave up, on a server that keeps what it is sent in its own form
// (the demo backend's --normalise: texts trimmed with inner spaces collapsed, Latin digits, phones
// in one format, an empty slug filled, amounts rounded half to even, batches numbered from two
// counters, a freed id given again, orders listed oldest first). For every kind of create and edit
// the kit and the entries send, the verdict at the landing bound is saved or not confirmed, never
// "not stored"; the next press stores nothing new without a question; the server holds it once.
// Then the edges of the proof that need a scripted server: an invoice check the server answered but
// that cannot tell, many invoice numbers taken in a row, and a sign-out while a write is unknown.

#include "core/api_client.h"
#include "core/preferences.h"
#include "features/auth/login_screen.h"
#include "features/chat/chat_rules.h"
#include "features/chat/customer_chat_screen.h"
#include "features/finance/wallets_screens.h"
#include "features/instalments/installment_details_screen.h"
#include "features/orders/create_order_screen.h"
#include "features/parties/store_parties_screen.h"
#include "features/pos/pos_sale_screen.h"
#include "features/shell/shell_events.h"
#include "features/shell/store_shell_erp.h"
#include "features/stock/add_stock_batch_screen.h"
#include "features/store/store_pages_screen.h"
#include "features/units/units_screen.h"
#include "pos/pos_fixture.h"
#include "support/demo_backend_test.h"
#include "support/page_window.h"
#include "support/server_reads.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"
#include "ui/entry/entry_session.h"
#include "ui/kit/fields.h"
#include "ui/kit/form_host.h"
#include "ui/kit/list_page.h"
#include "ui/kit/proof_reads.h"
#include "ui/kit/remote_list.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"
#include "ui/ui_components.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <memory>

using testutil::click;
using testutil::waitUntil;

// Named apart: this program is built in unity batches with the other screens' tests.
namespace normalising_store {

// Short, so that each row's bound (three times it) is a few seconds; long enough for a loaded
// machine's requests.
constexpr int kClientMs = 2000;
// How long one read may take on a loaded machine.
constexpr int kReadMs = 8000;
// For a row that does more inside the bound.
constexpr int kLongClientMs = 3000;

// Every decision the memory makes about a write whose answer never came, while it lives.
class Decisions final : public QObject {
 public:
  Decisions() {
    connect(&kit::OutcomeEvents::instance(), &kit::OutcomeEvents::decided, this,
            [this](const kit::Decision& d) { fates.append(d.fate); });
  }
  QList<kit::Fate> fates;
};

const char* fateName(kit::Fate fate) {
  switch (fate) {
    case kit::Fate::Open: return "open";
    case kit::Fate::Landed: return "saved";
    case kit::Fate::NotStored: return "not stored";
    case kit::Fate::Unshown: return "not confirmed";
  }
  return "?";
}

// One kind of write through its real screen. Each step returns false when the screen did not do
// what it should.
struct Kind {
  QString write;                   // "METHOD /path" the backend holds
  std::function<bool()> open;      // the screen shown, the record typed
  std::function<void()> press;     // the save (or send) pressed, as typed
  std::function<bool()> unknown;   // its outcome is unknown, nothing out
  std::function<bool()> idle;      // the screen takes presses (nothing out, no question pending)
  std::function<bool()> meanwhile; // what another till does while it is held (may be unset)
  std::function<bool()> shown;     // the screen still holds the write (else it closed saved)
  std::function<int()> held;       // how many the server holds
  // The screen asks before anything goes (a question; a form may show its conflicts instead).
  std::function<bool()> asking = [] { return testutil::visibleConfirm() != nullptr; };
  // An edit: sent again, it sets the same values and stores nothing new, so after "not confirmed"
  // it may go unasked.
  bool repeats = false;
};

Json rowsAt(const QString& path, const QueryItems& query = {}) { return testutil::serverRows(path, query); }

int countText(const Json& rows, const char* key, const QString& text) {
  int n = 0;
  for (const Json& row : rows) n += json::text(json::at(row, key)) == text;
  return n;
}

template <typename Form>
QPointer<Form> loadedForm() {
  QPointer<Form> form = testutil::shownOne<Form>(10000);
  return form && waitUntil([form] { return form && form->loaded(); }, 10000) ? form : nullptr;
}

// A kit form saved by its "حفظ"; `opened` shows the screen, opens the form and types the record.
Kind formKind(QString write, std::shared_ptr<QPointer<kit::FormHost>> form, std::function<bool()> opened, std::function<int()> held) {
  Kind k;
  k.write = std::move(write);
  k.open = std::move(opened);
  k.press = [form] { click((*form)->saveButton()); };
  k.unknown = [form] { return *form && !(*form)->saving() && (*form)->outcomeUnknown(); };
  k.idle = [form] { return !*form || !(*form)->saving(); };
  k.shown = [form] { return *form && (*form)->isVisible(); };
  k.held = std::move(held);
  k.asking = [form] { return testutil::visibleConfirm() || (*form && (*form)->conflictNote()->open()); };
  return k;
}

// ----- the kinds

// A party typed with its name spaced and its phone in Arabic-Indic digits.
Kind partyCreate(Navigator& nav) {
  auto form = std::make_shared<QPointer<kit::FormHost>>();
  return formKind(
      QStringLiteral("POST /v1/store/parties"), form,
      [&nav, form] {
        auto* screen = testutil::showPage(nav, {1280, 800}, new StorePartiesScreen);
        if (!waitUntil([screen] { return !screen->loading(); }, 15000)) return false;
        screen->_openPartyForm();
        QPointer<PartyForm> f = loadedForm<PartyForm>();
        if (!f) return false;
        testutil::findField(f, QStringLiteral("الاسم"))->setText(QStringLiteral("  مورد   الواحة  "));
        testutil::findField(f, QStringLiteral("الهاتف"))->setText(QStringLiteral("٠٧٧١ ٢٣٤-٥٦٧٨"));
        testutil::findField(f, QStringLiteral("الرصيد الافتتاحي"))->setText(QStringLiteral("0"));
        *form = f.data();
        return true;
      },
      [] { return countText(rowsAt(QStringLiteral("/v1/store/parties"), {{QStringLiteral("search"), QStringLiteral("07712345678")}}), "name", QStringLiteral("مورد الواحة")); });
}

// A batch added to a product a purchase bought earlier: the purchase's batch carries a higher id
// than the one the server gives the new batch.
constexpr qint64 kBoughtProduct = 7;
Kind batchAfterPurchase(Navigator& nav) {
  const auto batchesOf = [] { return json::at(testutil::serverData(QStringLiteral("/v1/store/stocks/%1").arg(kBoughtProduct)), "stocks"); };
  auto form = std::make_shared<QPointer<kit::FormHost>>();
  return formKind(
      QStringLiteral("POST /v1/store/stocks/add-batch"), form,
      [&nav, form] {
        const Json purchase{{"party_id", 300}, {"payment_type_id", 1}, {"receive_amount", 0}, {"discountAmount", 0},
                            {"discount_type", "flat"}, {"shipping_charge", 0},
                            {"items", Json::array({{{"product_id", kBoughtProduct}, {"qty", 2}, {"price", 100}, {"sales_price", 150},
                                                    {"whole_sale_price", 0}, {"dealer_price", 0}}})}};
        if (!testutil::writeOnServer("POST", QStringLiteral("/v1/store/pos/purchases"), purchase)) return false;
        testutil::showPage(nav, {1100, 860}, new QWidget);
        auto* f = new AddStockBatchScreen(kBoughtProduct);
        nav.pushPage(f);
        QPointer<AddStockBatchScreen> alive(f);
        if (!waitUntil([alive] { return alive && alive->loaded(); }, 10000)) return false;
        testutil::choose(f->warehouseField()->box(), 1);
        testutil::typeText(testutil::findField(f, QStringLiteral("الكمية")), QStringLiteral("7"));
        testutil::typeText(testutil::findField(f, QStringLiteral("سعر الشراء")), QStringLiteral("1000"));
        *form = f;
        return true;
      },
      [batchesOf] {
        int n = 0;
        for (const Json& b : batchesOf()) n += lenient::number(json::at(b, "productStock")) == 7;
        return n;
      });
}

// A store page whose slug is left empty: the server fills it from the title.
Kind pageCreate(Navigator& nav) {
  auto form = std::make_shared<QPointer<kit::FormHost>>();
  return formKind(
      QStringLiteral("POST /v1/store/pages"), form,
      [&nav, form] {
        auto* screen = testutil::showPage(nav, {1100, 860}, new StorePagesScreen);
        if (!waitUntil([screen] { return !screen->loading(); }, 10000)) return false;
        click(screen->findChild<QPushButton*>(QStringLiteral("addButton")));
        QPointer<StorePageForm> f = loadedForm<StorePageForm>();
        if (!f) return false;
        testutil::typeText(f->findChild<QLineEdit*>(QStringLiteral("العنوان")), QStringLiteral("عروض الصيف"));
        f->findChild<QLineEdit*>(QStringLiteral("slugField"))->clear();
        *form = f.data();
        return true;
      },
      [] { return countText(rowsAt(QStringLiteral("/v1/store/pages")), "title", QStringLiteral("عروض الصيف")); });
}

// The edit of a page that clears its slug: the server fills it from the title again.
constexpr qint64 kPage = 2;  // "سياسة الاسترجاع", slug "return-policy"
Kind pageSlugCleared(Navigator& nav) {
  auto form = std::make_shared<QPointer<kit::FormHost>>();
  Kind k = formKind(
      QStringLiteral("PUT /v1/store/pages/2"), form,
      [&nav, form] {
        auto* screen = testutil::showPage(nav, {1100, 860}, new StorePagesScreen);
        if (!waitUntil([screen] { return !screen->loading() && !screen->rows().empty(); }, 10000)) return false;
        const std::optional<Json> row = kit::rowWithId(screen->rows(), kPage);
        if (!row) return false;
        screen->_openForm(*row);
        QPointer<StorePageForm> f = loadedForm<StorePageForm>();
        if (!f) return false;
        f->findChild<QLineEdit*>(QStringLiteral("slugField"))->clear();
        *form = f.data();
        return true;
      },
      [] {
        const std::optional<Json> row = kit::rowWithId(rowsAt(QStringLiteral("/v1/store/pages")), kPage);
        return row && json::text(json::at(*row, "slug")) == QStringLiteral("سياسة-الاسترجاع") ? 1 : 0;
      });
  k.repeats = true;
  return k;
}

// A unit created while another till deletes the newest unit: the server gives the new unit the
// freed id, one the read before it went held.
Kind unitGivenAFreedId(Navigator& nav) {
  auto form = std::make_shared<QPointer<kit::FormHost>>();
  auto newest = std::make_shared<qint64>(0);
  Kind k = formKind(
      QStringLiteral("POST /v1/store/units"), form,
      [&nav, form, newest] {
        if (!testutil::writeOnServer("POST", QStringLiteral("/v1/store/units"), Json{{"unitName", "وحدة مؤقتة"}, {"status", 1}}))
          return false;
        for (const Json& row : rowsAt(QStringLiteral("/v1/store/units"))) *newest = std::max(*newest, kit::idOf(row).value_or(0));
        auto* screen = testutil::showPage(nav, {1100, 860}, new UnitsScreen);
        kit::ListPage* page = screen->findChild<kit::ListPage*>();
        if (!page || !waitUntil([page] { return !page->list()->loading() && !page->list()->allRows().empty(); }, 10000)) return false;
        if (!kit::rowWithId(page->list()->allRows(), *newest)) return false;
        click(screen->findChild<QPushButton*>(QStringLiteral("addButton")));
        QPointer<UnitDialog> f = loadedForm<UnitDialog>();
        if (!f) return false;
        f->nameCtrl()->setText(QStringLiteral("  وحدة   الكرتون ٢٤  "));
        *form = f.data();
        return true;
      },
      // The unit as the server keeps its name, under the freed id.
      [newest] {
        int n = 0;
        for (const Json& row : rowsAt(QStringLiteral("/v1/store/units")))
          n += json::text(json::at(row, "name")) == QStringLiteral("وحدة الكرتون 24") && kit::idOf(row) == *newest;
        return n;
      });
  k.meanwhile = [newest] {
    return testutil::writeOnServer("DELETE", QStringLiteral("/v1/store/units/%1").arg(*newest), Json::object());
  };
  return k;
}

// A credit to the first wallet, its amount in Arabic-Indic digits and its reason spaced.
Kind walletCredit(Navigator& nav) {
  auto dialog = std::make_shared<QPointer<WalletAmountDialog>>();
  auto user = std::make_shared<qint64>(0);
  Kind k;
  k.write = QStringLiteral("POST /v1/store/wallets");
  k.open = [&nav, dialog, user] {
    auto* screen = testutil::showPage(nav, {1280, 800}, new UsersWalletsScreen);
    if (!waitUntil([screen] { return !screen->loading() && !screen->rows().empty(); }, 10000)) return false;
    const Json who = json::at(screen->rows()[0], "user");
    *user = kit::idOf(who).value_or(0);
    *dialog = screen->_openAmountDialog(WalletAmountDialog::Direction::Credit, who);
    if (!*dialog) return false;
    (*dialog)->amountInput()->setText(QStringLiteral("٢٥"));
    (*dialog)->reasonInput()->setText(QStringLiteral("  مكافأة   نهاية الشهر  "));
    return *user > 0;
  };
  k.press = [dialog] { click((*dialog)->actionButton()); };
  k.unknown = [dialog] { return *dialog && !(*dialog)->sending() && (*dialog)->outcomeUnknown(); };
  k.idle = [dialog] { return !*dialog || !(*dialog)->sending(); };
  k.shown = [dialog] { return *dialog && (*dialog)->isVisible(); };
  k.held = [user] {
    return countText(rowsAt(QStringLiteral("/v1/store/wallets/%1/transactions").arg(*user)), "reason", QStringLiteral("مكافأة نهاية الشهر"));
  };
  return k;
}

// A payment of the first unpaid instalment, its note spaced.
Kind instalmentPayment(Navigator& nav) {
  auto id = std::make_shared<qint64>(0);
  auto before = std::make_shared<int>(0);
  auto screen = std::make_shared<QPointer<InstallmentDetailsScreen>>();
  const auto payments = [id] {
    return int(json::at(testutil::serverData(QStringLiteral("/v1/store/installments/%1").arg(*id)), "payments").size());
  };
  Kind k;
  k.write = QStringLiteral("POST /v1/store/installments/pay");
  k.open = [&nav, id, before, screen, payments] {
    const Json invoices = testutil::serverData(QStringLiteral("/v1/store/installments/invoices"));
    for (const Json& row : invoices) {
      const qint64 invoice = kit::idOf(json::at(row, "id")).value_or(0);
      const Json plan = json::at(testutil::serverData(QStringLiteral("/v1/store/installments/invoices/%1").arg(invoice)), "installments");
      for (const Json& i : plan)
        if (!*id && !lenient::flag(json::at(i, "is_paid")) && lenient::number(json::at(i, "remaining")) >= 5) *id = kit::idOf(json::at(i, "id")).value_or(0);
      if (*id) break;
    }
    if (!*id) return false;
    *before = payments();
    *screen = testutil::showPage(nav, {1000, 900}, new InstallmentDetailsScreen(*id));
    return waitUntil([screen] { return *screen && !(*screen)->loading(); }, 10000);
  };
  k.press = [screen] {
    InstallmentDetailsScreen* p = *screen;
    if (!p->paySheet() || !p->paySheet()->isVisible()) {
      p->payButton()->click();
      if (!waitUntil([p] { return p->paySheet() && p->paySheet()->isVisible(); })) return;
    }
    if (QAbstractButton* again = testutil::findButton(p->paySheet(), kit::unknown::sendAgain())) {
      click(again);
      return;
    }
    p->amountField()->setText(QStringLiteral("3"));
    p->noteField()->setPlainText(QStringLiteral("  دفعة   نقدية ٣  "));
    click(testutil::findButton(p->paySheet(), QStringLiteral("تأكيد")));
  };
  k.unknown = [screen] { return *screen && (*screen)->outcomeUnknown() && !(*screen)->paying(); };
  k.idle = [screen] { return !*screen || !(*screen)->paying(); };
  k.shown = [screen] { return *screen && (*screen)->isVisible() && (*screen)->paySheet() && (*screen)->paySheet()->isVisible(); };
  k.held = [payments, before] { return payments() - *before; };
  return k;
}

// How many counter sales the server holds under `number`.
int salesNumbered(const QString& number) {
  return countText(rowsAt(QStringLiteral("/v1/store/pos/sales"), {{QStringLiteral("search"), number}}), "invoiceNumber", number);
}

// A counter sale of one line at 1750 with a 0.01 % discount: 1749.825, which the server keeps as
// 1749.82.
Kind counterSale(Navigator& nav) {
  auto counter = std::make_shared<QPointer<PosSaleScreen>>();
  auto number = std::make_shared<QString>();
  Kind k;
  k.write = QStringLiteral("POST /v1/store/pos/sales");
  k.open = [&nav, counter, number] {
    testutil::showPage(nav, {1280, 820}, new QWidget);
    auto* c = new PosSaleScreen;
    nav.pushPage(c);
    *counter = c;
    if (!waitUntil([c] { return !c->state().loading && c->state().invoiceNo; }, 10000)) return false;
    *number = *c->state().invoiceNo;
    const PosSaleState& s = c->state();
    std::optional<SaleProductRow> tea;
    for (int row = 0; row < int(s.shown.size()) && !tea; ++row)
      if (s.shownProduct(row).id == 5) tea = s.shownProduct(row);  // sold at 1750 in its first batch
    if (!tea) return false;
    c->_selectBatchAndAddToCart(*tea);
    QAbstractButton* first = nullptr;
    if (!waitUntil([&] { return (first = testutil::findButton(&nav, QStringLiteral("Batch No: B-0005-1"))); })) return false;
    click(first);
    if (!waitUntil([c] { return c->state().cart.lineCount() == 1; })) return false;
    auto* type = nav.findChild<QComboBox*>(QStringLiteral("نوع الخصم"));
    type->setCurrentIndex(1);
    Q_EMIT type->activated(1);
    QLineEdit* discount = testutil::findField(&nav, QStringLiteral("الخصم"));
    discount->selectAll();
    discount->insert(QStringLiteral("0.01"));
    click(testutil::findButton(&nav, QStringLiteral("دفع كامل المبلغ")));
    return true;
  };
  k.press = [&nav] { click(testutil::findButton(&nav, QStringLiteral("حفظ الفاتورة"))); };
  k.unknown = [counter] {
    EntrySession* s = *counter ? entrySessionOf(*counter) : nullptr;
    return s && s->outcomeUnknown() && !s->saving();
  };
  k.idle = [counter] { return !*counter || !entrySessionOf(*counter)->saving(); };
  k.shown = [counter] { return *counter && (*counter)->isVisible() && !(*counter)->resultDialog(); };
  k.held = [number] { return salesNumbered(*number); };
  return k;
}

// An order of the order entry's first customer, its address and notes spaced.
Kind onlineOrder(Navigator& nav) {
  auto screen = std::make_shared<QPointer<CreateOrderScreen>>();
  auto phone = std::make_shared<QString>();
  auto before = std::make_shared<int>(0);
  const auto ordersOf = [](const QString& search) {
    auto read = [](QString s) -> QCoro::Task<int> {
      auto reading = kit::readEveryPage(QStringLiteral("/v1/store/orders"), {{QStringLiteral("search"), s}});
      const std::optional<Json> rows = co_await reading;
      co_return rows ? int(rows->size()) : -1;
    };
    return QCoro::waitFor(read(search));
  };
  Kind k;
  k.write = QStringLiteral("POST /v1/store/admincheckout/submit");
  k.open = [&nav, screen, phone, before, ordersOf] {
    auto* s = testutil::showPage(nav, {1300, 900}, new CreateOrderScreen);
    *screen = s;
    if (!waitUntil([s] { return !s->state().loading; }, 10000)) return false;
    *phone = s->state().config.customers.value(0).phone;
    // More of the customer's orders than a page holds: the server lists them oldest first, so the
    // first page is not the newest.
    const Json order{{"customer_id", s->state().config.customers.value(0).id.value_or(0)}, {"payment_method_id", 1},
                     {"shipping_company_id", nullptr}, {"driver_id", nullptr}, {"address", "بغداد"}, {"city", ""}, {"province", ""},
                     {"country", ""}, {"notes", ""}, {"shipping_cost", 0},
                     {"items", Json::array({{{"product_id", 1}, {"stock_id", nullptr}, {"qty", 1}, {"price", 1000}, {"price_type", "sale"}}})}};
    while ((*before = ordersOf(*phone)) >= 0 && *before <= 12)
      if (!testutil::writeOnServer("POST", QStringLiteral("/v1/store/admincheckout/submit"), order)) return false;
    if (phone->isEmpty() || *before < 0) return false;
    const CreateOrderState& state = s->state();
    for (int row = 0; row < int(state.shown.size()) && state.cart.size() == 0; ++row) {
      const SaleProductRow& p = state.config.products[size_t(state.shown[size_t(row)])];
      if (p.id && *p.id % 3 == 0 && p.stock >= 5) s->productPlus(row);
    }
    s->addressField()->setText(QStringLiteral("  شارع   فلسطين ١٢  "));
    s->notesField()->setPlainText(QStringLiteral("  اتصل   قبل الوصول  "));
    return state.cart.size() == 1;
  };
  k.press = [screen] { click((*screen)->saveButton()); };
  k.unknown = [screen] {
    EntrySession* s = *screen ? entrySessionOf(*screen) : nullptr;
    return s && s->outcomeUnknown() && !s->saving();
  };
  k.idle = [screen] { return !*screen || !entrySessionOf(*screen)->saving(); };
  k.shown = [screen] { return *screen && (*screen)->isVisible() && entrySessionOf(*screen)->held(); };
  k.held = [phone, before, ordersOf] { return ordersOf(*phone) - *before; };
  return k;
}

// A message of the first conversation, spaced and with Arabic-Indic digits.
Kind chatMessage(Navigator& nav) {
  auto chat = std::make_shared<QPointer<CustomerChatScreen>>();
  const Json chats = rowsAt(QStringLiteral("/v1/store/chats"));
  const Json conversation = chats.empty() ? Json() : chats.front();
  const qint64 id = kit::idOf(conversation).value_or(0);
  Kind k;
  k.write = QStringLiteral("POST /v1/store/chats/%1/send").arg(id);
  k.open = [&nav, chat, conversation, id] {
    if (!id) return false;
    auto* c = testutil::showPage(nav, {1000, 800}, new CustomerChatScreen(chat::chatCustomer(conversation), id));
    *chat = c;
    return waitUntil([c] { return !c->loading() && !c->failed() && !c->bubbles().isEmpty(); }, 10000);
  };
  k.press = [chat] {
    (*chat)->messageField()->setPlainText(QStringLiteral("  هل   وصل طلبي؟ رقم ٧٧  "));
    click((*chat)->findChild<QPushButton*>(QStringLiteral("chatSend")));
  };
  k.unknown = [chat] {
    for (ChatBubble* b : (*chat)->bubbles())
      if (b->delivery() == ChatBubble::Delivery::Unknown) return true;
    return false;
  };
  k.idle = [chat] {
    for (ChatBubble* b : (*chat)->bubbles())
      if (b->delivery() == ChatBubble::Delivery::Sending) return false;
    return true;
  };
  k.shown = [chat] { return *chat && (*chat)->isVisible(); };
  k.held = [chat] {
    int n = 0;
    for (const Json& m : rowsAt(QStringLiteral("/v1/store/chats/%1/messages").arg((*chat)->conversationId())))
      n += json::text(json::at(m, "body")) == QStringLiteral("هل وصل طلبي؟ رقم 77") && kit::idOf(json::at(m, "sender_id")) == (*chat)->ownUserId();
    return n;
  };
  return k;
}

Kind kindNamed(const QString& name, Navigator& nav) {
  if (name == "party") return partyCreate(nav);
  if (name == "stock batch") return batchAfterPurchase(nav);
  if (name == "page, empty slug") return pageCreate(nav);
  if (name == "page edit clearing its slug") return pageSlugCleared(nav);
  if (name == "unit given a freed id") return unitGivenAFreedId(nav);
  if (name == "wallet credit") return walletCredit(nav);
  if (name == "instalment payment") return instalmentPayment(nav);
  if (name == "counter sale, half-cent discount") return counterSale(nav);
  if (name == "online order") return onlineOrder(nav);
  return chatMessage(nav);
}

// ----- a scripted server's invoice search

// An answer of the counter sales' search that names rows of `number` and no end the app can reach.
enum class Paging { TooManyPages, NoEnd };
ScriptedAnswer salesPage(const RecordedRequest& r, const QString& number, Paging paging) {
  const int page = std::max(1, r.query.queryItemValue(QStringLiteral("page")).toInt());
  const Json row{{"id", 900 + page}, {"invoiceNumber", number.toStdString()}, {"totalAmount", 10}, {"saleDate", "2024-05-01"}};
  Json pagination{{"current_page", page}};
  if (paging == Paging::TooManyPages) pagination["last_page"] = 9;
  return ScriptedAnswer::json(Json{{"status", true}, {"data", Json::array({row})}, {"pagination", pagination}});
}

}  // namespace normalising_store

class NormalisingStoreTest : public DemoBackendTest {
  Q_OBJECT

 protected:
  QStringList backendArgs() const override { return {QStringLiteral("--normalise")}; }

 private Q_SLOTS:
  // The faults, what they hold and the client's own time-out, whatever the test's outcome; and the
  // memory awake again after a sign-out row that did not reach its sign-in.
  void cleanup() {
    backend->endFaults();
    kit::signedInTo(kit::currentStore());
  }

  // The write is held by the server until the client gave up, then stored: at its bound the app's
  // read decides it saved or not confirmed, never not stored. The next press stores nothing new
  // without a question ("إلغاء" sends nothing), and the server holds it once.
  void storedAfterTheClientGaveUpIsNeverNotStored_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"party", "stock batch", "page, empty slug", "page edit clearing its slug", "unit given a freed id",
                             "wallet credit", "instalment payment", "counter sale, half-cent discount", "online order", "chat message"})
      QTest::newRow(name) << QString::fromLatin1(name);
  }
  void storedAfterTheClientGaveUpIsNeverNotStored() {
    using namespace normalising_store;
    QFETCH(QString, name);
    Navigator nav;
    nav.setLayoutDirection(Qt::RightToLeft);
    Kind k = kindNamed(name, nav);
    QVERIFY2(k.open(), "the screen did not open with the record typed");
    QCOMPARE(k.held(), 0);
    const int writes = backend->writesTo(k.write);
    QVERIFY(backend->setFaults({k.write + QStringLiteral(" hold")}));
    ApiClient::setTimeouts(kClientMs);
    Decisions decided;
    k.press();
    QVERIFY2(waitUntil(k.unknown, 15000), "the write did not end unknown");
    if (k.meanwhile) QVERIFY2(k.meanwhile(), "another till's step did not go");
    QVERIFY2(backend->storeTheHeldWrite(), "the held write was not stored once");
    QCOMPARE(k.held(), 1);

    // At the bound the app's own read decides.
    QVERIFY2(waitUntil([&] { return !decided.fates.isEmpty(); }, kit::landingBoundMs() + kReadMs), "no read decided the write");
    QVERIFY(testutil::answersHandled());
    QVERIFY2(!decided.fates.contains(kit::Fate::NotStored), "a write the server holds was decided not stored");
    const kit::Fate fate = decided.fates.last();
    qInfo() << name << "decided" << fateName(fate);

    // The next press: asked first when not confirmed; "إلغاء" sends nothing.
    if (k.shown()) {
      k.press();
      QVERIFY(waitUntil([&] { return k.asking() || k.idle(); }, 15000));
      QVERIFY(testutil::answersHandled());
      if (fate == kit::Fate::Unshown && !k.repeats) QVERIFY2(k.asking(), "the same write went again unasked after \"not confirmed\"");
      // An edit's own value the server may hold (its slug, filled where the edit left none) is no
      // other till's change to ask about.
      if (k.repeats) QVERIFY2(!k.asking(), "the user's own value was asked about as the server's change");
      if (testutil::visibleConfirm()) QVERIFY(testutil::answerConfirm(QStringLiteral("إلغاء")));
      QVERIFY(waitUntil(k.idle, 15000) && testutil::answersHandled());
    }
    QVERIFY(!testutil::visibleConfirm());
    // An edit sent again sets what it set: the record is as the first left it.
    const int went = backend->writesTo(k.write) - writes;
    QVERIFY2(went == 1 || (k.repeats && went == 2), qPrintable(QString::number(went)));
    QCOMPARE(k.held(), 1);
  }

  // A held sale whose check the server answers but that cannot tell (its number's search runs past
  // the pages a read walks, or names no end): at the bound it is not confirmed, never read on
  // without end. The next press asks, and "إلغاء" sends nothing; the entry then saves the next
  // invoice.
  void invoiceCheckThatCannotTellEnds_data() {
    QTest::addColumn<int>("paging");
    QTest::newRow("more than five pages") << int(normalising_store::Paging::TooManyPages);
    QTest::newRow("no paging end") << int(normalising_store::Paging::NoEnd);
  }
  void invoiceCheckThatCannotTellEnds() {
    using namespace normalising_store;
    QFETCH(int, paging);
    posfixture::Fixture f;
    ApiClient::setTimeouts(kClientMs);
    QVERIFY(f.loaded());
    f.screen->_changeQtyForProductCard(0, +1);
    QVERIFY(waitUntil([&] { return f.screen->state().cart.lineCount() == 1; }));
    click(testutil::findButton(f.root(), QStringLiteral("دفع كامل المبلغ")));
    f.saleAnswer.hang = true;
    Decisions decided;
    click(testutil::findButton(f.root(), QStringLiteral("حفظ الفاتورة")));
    EntrySession* session = entrySessionOf(f.screen);
    QVERIFY(waitUntil([&] { return session->outcomeUnknown() && !session->saving(); }, 15000));
    f.server.onHandler("GET", "/v1/store/pos/sales", [paging](const RecordedRequest& r) {
      if (r.query.queryItemValue(QStringLiteral("search")) == QLatin1String("INV-0042")) return salesPage(r, QStringLiteral("INV-0042"), Paging(paging));
      return ScriptedAnswer::json(Json{{"status", true}, {"data", Json::array()}});
    });
    QVERIFY2(waitUntil([&] { return !decided.fates.isEmpty(); }, kit::landingBoundMs() + kReadMs), "the check that cannot tell never ended");
    QCOMPARE(decided.fates, QList<kit::Fate>{kit::Fate::Unshown});
    QVERIFY(testutil::answersHandled());
    QCOMPARE(f.server.count("POST", "/v1/store/pos/sales"), 1);

    click(testutil::findButton(f.root(), QStringLiteral("حفظ الفاتورة")));
    QVERIFY2(testutil::waitConfirm(10000), "the held sale went again unasked");
    QVERIFY(testutil::answerConfirm(QStringLiteral("إلغاء")));
    QVERIFY(waitUntil([&] { return !session->saving(); }) && testutil::answersHandled());
    QCOMPARE(f.server.count("POST", "/v1/store/pos/sales"), 1);

    QAbstractButton* goOn = testutil::findButton(f.root(), kit::unknown::goOnEditing());
    QVERIFY(goOn && goOn->isEnabled());
    click(goOn);
    f.saleAnswer = ScriptedAnswer::json(Json{{"status", true}, {"data", {{"sale_id", 10}}}});
    click(testutil::findButton(f.root(), QStringLiteral("حفظ الفاتورة")));
    if (testutil::waitConfirm(3000)) QVERIFY(testutil::answerConfirm(kit::unknown::sendNew()));
    QVERIFY2(waitUntil([&] { return f.screen->resultDialog() && !f.screen->state().saving; }, 15000), "the entry did not save the next invoice");
    QCOMPARE(f.server.count("POST", "/v1/store/pos/sales"), 2);
    // The held number may be stored: the next invoice goes under another.
    QVERIFY(f.server.requestsTo("POST", "/v1/store/pos/sales")[1].json()["invoiceNumber"] != Json("INV-0042"));
  }

  // Every invoice number that goes was read just before it went: twelve numbers in a row found
  // stored, the thirteenth is read and goes; a number with no digits at its end, found stored, has
  // no next one and goes as the server handed it out, after its read.
  void everyNumberThatGoesWasRead_data() {
    QTest::addColumn<QString>("handedOut");
    QTest::addColumn<int>("stored");  // how many numbers in a row from it the server holds
    QTest::addColumn<QString>("goes");
    QTest::newRow("twelve taken in a row") << QStringLiteral("INV-0042") << 12 << QStringLiteral("INV-0054");
    QTest::newRow("no digits at its end") << QStringLiteral("INV-A") << 1 << QStringLiteral("INV-A");
  }
  void everyNumberThatGoesWasRead() {
    QFETCH(QString, handedOut);
    QFETCH(int, stored);
    QFETCH(QString, goes);
    posfixture::Fixture f;
    QVERIFY(f.loaded());
    if (handedOut != QLatin1String("INV-0042")) {
      Json config = posfixture::saleConfig();
      config["invoice_no"] = handedOut.toStdString();
      f.configAnswer = ScriptedAnswer::json(Json{{"status", true}, {"data", config}});
      f.screen->_loadConfig();
      QVERIFY(waitUntil([&] { return f.screen->state().invoiceNo == handedOut; }));
    }
    QStringList held{handedOut};
    for (int i = 1; i < stored; ++i) held.append(QStringLiteral("INV-%1").arg(42 + i, 4, 10, QLatin1Char('0')));
    f.server.onHandler("GET", "/v1/store/pos/sales", [held](const RecordedRequest& r) {
      const QString number = r.query.queryItemValue(QStringLiteral("search"));
      Json rows = Json::array();
      if (held.contains(number)) rows.push_back(Json{{"id", 500 + held.indexOf(number)}, {"invoiceNumber", number.toStdString()}});
      return ScriptedAnswer::json(Json{{"status", true}, {"data", rows}});
    });
    f.screen->_changeQtyForProductCard(0, +1);
    QVERIFY(waitUntil([&] { return f.screen->state().cart.lineCount() == 1; }));
    click(testutil::findButton(f.root(), QStringLiteral("دفع كامل المبلغ")));
    f.server.clearRequests();
    click(testutil::findButton(f.root(), QStringLiteral("حفظ الفاتورة")));
    QVERIFY2(waitUntil([&] { return f.screen->resultDialog() && !f.screen->state().saving; }, 15000), qPrintable(testutil::toastTexts().join(QLatin1String(" | "))));
    QCOMPARE(f.server.count("POST", "/v1/store/pos/sales"), 1);
    QCOMPARE(f.server.requestsTo("POST", "/v1/store/pos/sales")[0].json()["invoiceNumber"], Json(goes.toStdString()));
    // The searches before it went: each number in turn, the one that went last.
    QStringList searched;
    for (const RecordedRequest& r : f.server.requests()) {
      if (r.method == "POST") break;
      if (r.path.endsWith(QLatin1String("/v1/store/pos/sales"))) searched.append(r.query.queryItemValue(QStringLiteral("search")));
    }
    QStringList expected = held;
    if (!expected.contains(goes)) expected.append(goes);
    QCOMPARE(searched, expected);
  }

  // A credit whose answer never came, then a sign-out through the shell: while no one is signed in
  // the app asks the server nothing, past the credit's bound too. Signed in again to the same store,
  // the app reads it and finds it stored.
  void signedOutNothingIsRead() {
    using namespace normalising_store;
    Navigator nav;
    nav.setLayoutDirection(Qt::RightToLeft);
    QPointer<StoreShellERP> shell = testutil::showPage(nav, {1280, 800}, new StoreShellERP(0));
    QVERIFY(waitUntil([] { return !profileReadOut(); }, 15000) && testutil::answersHandled());
    auto* wallets = new UsersWalletsScreen;
    nav.pushPage(wallets);
    QVERIFY(waitUntil([wallets] { return !wallets->loading() && !wallets->rows().empty(); }, 10000));
    const Json user = json::at(wallets->rows()[0], "user");
    const QString movements = QStringLiteral("/v1/store/wallets/%1/transactions").arg(kit::idOf(user).value_or(0));
    QPointer<WalletAmountDialog> dialog = wallets->_openAmountDialog(WalletAmountDialog::Direction::Credit, user);
    QVERIFY(dialog);
    dialog->amountInput()->setText(QStringLiteral("40"));
    dialog->reasonInput()->setText(QStringLiteral("إيداع قبل الخروج"));
    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/wallets hold")}));
    // A longer bound: the sign-out below comes well inside it on a loaded machine.
    ApiClient::setTimeouts(kLongClientMs);
    Decisions decided;
    QElapsedTimer sent;
    sent.start();
    click(dialog->actionButton());
    QVERIFY(waitUntil([dialog] { return dialog && !dialog->sending() && dialog->outcomeUnknown(); }, 15000));
    QVERIFY(testutil::answersHandled());
    // Stored now, with the session's token; nothing reads it before the sign-out.
    QVERIFY(backend->storeTheHeldWrite());
    dialog->close();
    QVERIFY(testutil::answerConfirm(QStringLiteral("تجاهل")));
    QVERIFY(waitUntil([dialog] { return !dialog; }));

    shell->logout();
    QVERIFY(waitUntil([&] { return qobject_cast<LoginScreen*>(nav.top()); }, 15000) && testutil::answersHandled());
    QVERIFY2(decided.fates.isEmpty(), "the credit was decided before the sign-out");
    QVERIFY(backend->clearRequests());
    // Past the bound, and past a few reads the memory would make.
    testutil::pause(int(std::max<qint64>(0, kit::landingBoundMs() - sent.elapsed())) + 4 * kit::waitReadMs());
    const std::optional<QStringList> resting = backend->requests();
    QVERIFY(resting);
    QVERIFY2(resting->isEmpty(), qPrintable(resting->join(QLatin1Char('\n'))));
    QVERIFY(decided.fates.isEmpty());

    auto* login = qobject_cast<LoginScreen*>(nav.top());
    testutil::findField(login, QStringLiteral("email"))->setText(QStringLiteral("manager@kestrova.test"));
    testutil::findField(login, QStringLiteral("password"))->setText(QStringLiteral("demo1234"));
    click(qobject_cast<QPushButton*>(testutil::findButton(login, QStringLiteral("loginButton"))));
    QVERIFY2(waitUntil([&] { return !decided.fates.isEmpty(); }, kReadMs + 2 * kit::waitReadMs()), "the credit was not read after the sign-in");
    const std::optional<QStringList> after = backend->requests();
    QCOMPARE(decided.fates, QList<kit::Fate>{kit::Fate::Landed});
    QVERIFY(after && after->filter(QStringLiteral("GET ") + movements).size() >= 1);
  }
};

KESTROVA_TEST(NormalisingStoreTest)
#include "normalising_store_test.moc"
