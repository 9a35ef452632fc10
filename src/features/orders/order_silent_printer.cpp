/*
 * Prints a store order on the saved printer without showing a preview. One coroutine goes through
 * the stages in turn: settings, order, store profile, drawing, connection and writing. A failure
 * found here is thrown as PrintFailure with a text that names it, and the writing step is reached
 * only after the receipt has been drawn.
 */
#include "features/orders/order_silent_printer.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "features/orders/order_invoice_image_builder.h"
#include "features/orders/order_record.h"
#include "services/escpos_raster.h"
#include "services/print_failure.h"
#include "services/print_jobs.h"
#include "services/print_settings.h"
#include "services/silent_pos_printer.h"
#include "services/store_profile.h"

namespace {
QString requestErrorText(const ApiError& e) {
  if (!e.detail.isEmpty()) return e.detail;
  if (e.kind == ApiError::Kind::Refused) return QStringLiteral("HTTP %1").arg(e.status);
  return QStringLiteral("Network error");
}
}  // namespace

QCoro::Task<> OrderSilentPrinter::printOrder(qint64 orderId, QPointer<QWidget> askOn) {
  const PrintSettings settings = PrintSettings::load();
  // Checked before the requests, so that nothing is fetched without a printer; the dereference at
  // the end relies on it.
  if (!settings.printerAddress || settings.printerAddress->isEmpty()) throw PrintFailure(printmsg::kNoPrinterSaved);

  const auto client = ApiClient::getClient();
  const ApiResult orderAnswer = co_await client->get(collections::orders() + QLatin1Char('/') + QString::number(orderId));
  if (!orderAnswer.ok()) throw PrintFailure(requestErrorText(orderAnswer.error()));
  // The request went through, but the answer does not report success.
  if (!envelope::statusTrue(orderAnswer.body())) throw PrintFailure(printmsg::kOrderFetchFailed);

  const Json business = co_await StoreProfile::fetch();
  const Json& order = json::at(orderAnswer.body(), "data");
  if (!order.is_object()) throw PrintFailure(QStringLiteral("data: the order is not an object"));
  if (!business.is_object()) throw PrintFailure(QStringLiteral("business: the store profile is not an object"));

  RenderedReceipt receipt;
  // Only the building is covered: a form error becomes a PrintFailure with its own words, and
  // other exceptions pass through unchanged.
  try {
    receipt = co_await OrderInvoiceImageBuilder::build(order, business, settings.fontFamily, settings.align());
  } catch (const OrderFormError& e) {
    throw PrintFailure(e.message());
  }
  // Asks while an earlier job may still print, connects, converts and writes; a write the link
  // reports as failed fails the print too.
  co_await SilentPosPrinter::connectAndWrite(*settings.printerAddress, std::move(receipt), settings.widthDots(),
                                             std::move(askOn), PrintJobs::orderDocument(orderId));
}
