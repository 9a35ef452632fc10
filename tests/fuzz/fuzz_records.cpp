// The readers that decode whole answers. The first byte picks the record; the rest is the answer.
// Only the documented OrderFormError may leave a reader, and only from the print paths.

#include "fuzz_support.h"

#include "features/chat/chat_rules.h"
#include "features/dashboard/dashboard_data.h"
#include "features/drivers/driver_record.h"
#include "features/orders/order_record.h"
#include "core/entry/pos_config.h"
#include "core/pos_sale_record.h"
#include "features/shipping/shipping_company_record.h"
#include "services/store_profile.h"

#include <cmath>

// Throws arbitrary bytes at the decoders of whole answers and aborts when a property breaks.
// LLVMFuzzerTestOneInput takes the first byte as the choice of record, parses the rest, and hands
// the parsed value to one of the functions in the namespace. Those call many readers only to see
// that they return, because a crash or a stray exception is a finding by itself; where a result
// has a rule, fuzz::check holds it. The configuration case also gets the raw bytes, so that two
// ways of decoding one answer can be compared.
KESTROVA_FUZZ_INIT

namespace {

void saleConfig(const Json& answer) {
  const PosConfig config = PosConfig::fromData(envelope::payloadObject(answer));
  const QList<LookupItem> customers = customersWithCash(config.customers);
  // The walk-in customer is the entry without an id, and it must come first even when the answer
  // lists no customers.
  fuzz::check(!customers.isEmpty() && !customers.front().id, "the walk-in customer is missing");
  for (const LookupItem& c : customers) (void)lookupNameWithPhone(c);
  // The filter ids come from the answer's own first category and brand, so the filters can match
  // something. An empty list, or a first entry without an id, leaves that filter unset.
  const std::optional<qint64> category = config.categories.isEmpty() ? std::nullopt : config.categories.front().id;
  const std::optional<qint64> brand = config.brands.isEmpty() ? std::nullopt : config.brands.front().id;
  // A null text, a single letter, and a digit with blanks around it, each combined with the two
  // filters.
  for (const QString& text : {QString(), QStringLiteral("a"), QStringLiteral(" 1 ")}) {
    for (int row : filterProducts(config.products, text, category, brand))
      fuzz::check(row >= 0 && std::size_t(row) < config.products.size(), "filter row out of range");
  }
  if (!config.products.empty()) {
    const int found = findProductByBarcode(config.products, config.products.back().code);
    // The sign test must come first, since a miss would otherwise index the vector with a huge
    // number. Codes are compared, not positions: if rows 0 and 1 both have code "12", a search for
    // the last one's code may return 0 and still pass.
    fuzz::check(found >= 0 && config.products[std::size_t(found)].code == config.products.back().code,
                "a product's own code does not find it");
  }
  for (const SaleProductRow& p : config.products) {
    fuzz::check(std::isfinite(p.salePrice) && std::isfinite(p.stock), "a product number is not finite");
    (void)p.lowStock();
  }
}

// Flattens a row into one text, so that two rows compare with a single == and a failure can print
// the whole row. A field left out here is a field in which the two decoders may differ unnoticed.
QString saleRowText(const SaleProductRow& r) {
  // Ids that are absent are written as -1. The separator keeps neighbouring fields apart: without
  // it, name "ab" with code "c" would equal name "a" with code "bc".
  return QStringList{QString::number(r.id.value_or(-1)), r.name, r.code, r.nameLower, r.codeLower,
                     QString::number(r.categoryId.value_or(-1)), QString::number(r.brandId.value_or(-1)),
                     numtext::decimal(r.salePrice), numtext::decimal(r.wholesalePrice), numtext::decimal(r.dealerPrice),
                     numtext::decimal(r.purchasePrice), numtext::decimal(r.stock), r.photo,
                     QString::fromUtf8(json::dump(r.idValue())), QString::fromUtf8(json::dump(r.stockId())),
                     QString::fromUtf8(json::dump(r.nameValue()))}
      .join(QChar(0x1F));
}

// The counter reads the answer's bytes straight into rows: the same configuration as the parsed answer.
void saleConfigFromBytes(const QByteArray& bytes, const Json& answer) {
  const std::optional<PosConfig> got = PosConfig::fromAnswer(bytes);
  fuzz::check(got.has_value() == envelope::statusTrue(answer), "the configuration's status is read differently");
  // The check above has already made both sides agree on the status, so a missing configuration
  // leaves nothing to compare.
  if (!got) return;
  const PosConfig want = PosConfig::fromData(json::at(answer, "data"));
  // Must stay ahead of the loop, which indexes got's products by the size of want's.
  fuzz::check(got->products.size() == want.products.size(), "a different number of products");
  for (std::size_t i = 0; i < want.products.size(); ++i)
    fuzz::check(saleRowText(got->products[i]) == saleRowText(want.products[i]), "a product reads differently",
                saleRowText(want.products[i]));
  // Customers and VAT rates are compared by count alone; the invoice number and the day are
  // compared by value.
  fuzz::check(got->customers.size() == want.customers.size() && got->vats.size() == want.vats.size() &&
                  got->invoiceNo == want.invoiceNo && got->today == want.today,
              "the configuration's lists read differently");
}

void saleRecord(const Json& answer) {
  static const char* const kHeader[] = {"invoiceNumber", "saleDate", "customer_name", "customer_phone", "payment_type",
                                        "shipping_company", "driver", "subtotal", "discountAmount", "vat_amount",
                                        "shipping_charge", "totalAmount", "paidAmount", "dueAmount", "change_amount",
                                        "note", "total"};
  static const char* const kItem[] = {"name", "code", "qty", "price", "total", "batch_no", "warehouse", "expire_date"};
  // An empty payload makes the answer itself the record, so both wrapped and bare records get past
  // this point.
  const Json record = envelope::payloadObject(answer).empty() ? answer : envelope::payloadObject(answer);
  for (SaleReader reader : {SaleReader::PrintScreen, SaleReader::SilentReceipt, SaleReader::Details, SaleReader::List}) {
    for (const char* key : kHeader) (void)PosSaleRecord::field(reader, record, key);
    const Json items = PosSaleRecord::items(record);
    fuzz::check(items.is_array(), "sale items are not a list");
    // The walk visits the list itself first and nested values too, all counted in the 32, so
    // itemField also meets values that are not objects.
    fuzz::forEachValue(items, 32, [&](const Json& item) {
      for (const char* key : kItem) (void)PosSaleRecord::itemField(reader, item, key);
    });
  }
  (void)PosSaleRecord::isOwing(record);
  fuzz::forEachValue(record, 64, [](const Json& v) {
    (void)saletext::valueText(v);
    (void)saletext::fallbackText(v);
    (void)saletext::personText(v);
    const QString money = saletext::moneyText(v);
    fuzz::check(!money.contains(u'e') && !money.contains(u'n') && !money.contains(u'I'), "money text is not a number",
                money);
    const Json n = saletext::lenientNumber(v);
    fuzz::check(n.is_number(), "lenient number is not a number");
    (void)saletext::lenientQuantity(v);
    // The value can be a text, a list or null as well as a number, and the due has to come out
    // finite for each.
    fuzz::check(std::isfinite(saletext::lenientDue(v)), "due is not finite");
  });
}

// Runs one read and swallows OrderFormError alone; any other exception passes through to libFuzzer
// and ends the run. A failed fuzz::check aborts instead of throwing, so it cannot be swallowed
// here.
template <typename F>
void orderRead(F&& read) {
  try {
    read();
  } catch (const OrderFormError&) {
    // The print paths refuse a value of the wrong form; that is their documented answer.
  }
}

void orderRecord(const Json& answer) {
  static const char* const kHeader[] = {"order_number", "status", "total", "customer_name", "customer_phone",
                                        "shipping_address", "shipping_company", "shipping_cost", "payment_method",
                                        "driver", "notes"};
  static const char* const kItem[] = {"product", "qty", "price", "total", "photo"};
  const Json order = envelope::payloadObject(answer).empty() ? answer : envelope::payloadObject(answer);
  (void)OrderRecord::addressText(order);
  (void)OrderRecord::rowId(order);
  // The calls up to the reader loop stand outside orderRead, so even an OrderFormError from them
  // counts as a finding.
  const QString status = json::text(json::at(order, "status"));
  (void)OrderStatus::label(status);
  (void)OrderStatus::color(status);
  for (OrderReader reader : {OrderReader::PrintScreen, OrderReader::SilentReceipt, OrderReader::Details,
                             OrderReader::ListCard}) {
    // Each key has its own orderRead: if "total" is refused, "customer_name" and the keys after it
    // are still read.
    for (const char* key : kHeader) orderRead([&] { (void)OrderRecord::field(reader, order, key); });
    orderRead([&] {
      const OrderTotals t = OrderRecord::totals(reader, order);
      (void)t;
    });
    // A refusal by items() skips the whole list for this reader. The inner orderRead calls stop a
    // refused field from unwinding through forEachValue, which would end the walk at the first bad
    // item.
    orderRead([&] {
      const Json items = OrderRecord::items(reader, order);
      fuzz::check(items.is_array(), "order items are not a list");
      fuzz::forEachValue(items, 32, [&](const Json& item) {
        for (const char* key : kItem) orderRead([&] { (void)OrderRecord::itemField(reader, item, key); });
        orderRead([&] { (void)OrderRecord::silentLineValue(item); });
      });
    });
  }
  fuzz::forEachValue(order, 64, [](const Json& v) { (void)OrderRecord::valueText(v); });
}

void dashboardData(const Json& answer) {
  const std::optional<Json> stats = dashboard::statsFromAnswer(answer);
  (void)dashboard::bannersFromAnswer(answer);
  // The business currency is worked out first because the current currency is read with it as an
  // argument.
  const std::optional<Json> business = dashboard::businessCurrencyFrom(answer, std::nullopt);
  const std::optional<Json> current = dashboard::currentCurrencyFrom(answer, business);
  // Done before the early return, so the choice is also tried with a null value in place of
  // missing statistics.
  const Json currency = dashboard::chooseCurrency(stats.value_or(Json()), current, business);
  if (!stats) return;
  for (const char* key : {"latest_orders", "top_products", "low_stock", "orders"}) {
    const Json list = dashboard::statsList(*stats, key);
    // Has to hold whatever the answer keeps under the key, including nothing at all.
    fuzz::check(list.is_array(), "a statistics list is not a list");
    fuzz::forEachValue(list, 32, [](const Json& row) {
      (void)dashboard::_statusMeta(json::at(row, "status"));
    });
  }
  // Each value visited is treated as an amount, a count and a status in turn, wherever it stood in
  // the statistics.
  fuzz::forEachValue(*stats, 64, [&](const Json& v) {
    fuzz::check(std::isfinite(lenient::numberFromAny(v)), "an amount is not finite");
    (void)dashboard::formatMoney(v, currency);
    (void)dashboard::countText(v);
    (void)dashboard::_statusMeta(v);
  });
}

void chatRecords(const Json& answer) {
  const std::optional<Json> conversations = chat::conversationsFrom(answer);
  fuzz::check(!conversations || conversations->is_array(), "conversations are not a list");
  // Most readers get both the field under its key and the bare value, so a count or a time is also
  // read from lists, objects and null.
  fuzz::forEachValue(answer, 64, [](const Json& v) {
    (void)chat::unreadBadge(chat::unreadCount(json::at(v, "unread_count")));
    (void)chat::unreadBadge(chat::unreadCount(v));
    (void)chat::timeHHmm(json::at(v, "created_at"));
    (void)chat::timeHHmm(v);
    (void)chat::customerName(v);
    (void)chat::matchesSearch(v, QStringLiteral(" A "));
    (void)chat::conversationId(json::at(v, "id"));
    (void)chat::chatCustomer(v);
    (void)chat::messageTime(v);
    (void)chat::isOwnMessage(v, 7);
    const Json live = chat::liveMessage(v);
    // The five keys are required for any input value, so a caller can rely on them even when the
    // message is malformed.
    fuzz::check(live.is_object() && live.size() == 5, "a live message does not have its five keys");
  });
}

void otherRecords(const Json& answer) {
  const std::optional<Json> rows = shipping::rowsFromAnswer(answer);
  // A list, an object and null are accepted; a bare text, number or boolean is not. An absent
  // result is not checked.
  if (rows) fuzz::check(rows->is_array() || rows->is_null() || rows->is_object(), "shipping rows of an odd form");
  const Json business = json::at(answer, "business");
  (void)StoreProfile::displayName(business);
  (void)StoreProfile::name(business);
  (void)StoreProfile::phone(business);
  (void)StoreProfile::address(business);
  (void)StoreProfile::logo(business);
  fuzz::forEachValue(answer, 64, [](const Json& row) {
    (void)drivers::isVerified(row);
    (void)drivers::shownNumber(row, "orders_count");
    (void)shipping::shownNumber(row, "cost");
    (void)drivers::deliveryStatusLabel(json::text(json::at(row, "status")));
    (void)drivers::deliveryStatusColor(json::text(json::at(row, "status")));
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The choice below needs one byte. An input of exactly one byte goes on with an empty answer.
  if (size < 1) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  const Json answer = json::parse(bytes);
  // The remainder makes every first byte valid: 7 picks case 1, the sale record, and a remainder
  // of 5 falls to the default.
  switch (data[0] % 6) {
    case 0:
      saleConfig(answer);
      saleConfigFromBytes(bytes, answer);
      break;
    case 1: saleRecord(answer); break;
    case 2: orderRecord(answer); break;
    case 3: dashboardData(answer); break;
    case 4: chatRecords(answer); break;
    default: otherRecords(answer); break;
  }
  return 0;
}
