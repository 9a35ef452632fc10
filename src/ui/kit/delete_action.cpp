#include "ui/kit/delete_action.h"

#include "ui/kit/list_page.h"
#include "ui/ui_components.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace kit {

namespace {
// When each record was last deleted (its delete answered, or a read found it gone), by record
// key, as a count that only grows: a question asked before that count knows the record is gone.
struct Gone {
  quint64 serial = 0;
  QHash<QString, quint64> at;
};
Gone& gone() {
  static Gone one;
  return one;
}
}  // namespace

bool stillListed(const ActResult& deleted) { return deleted.ok && !deleted.landed; }

// Arguments and results of an await are named locals: GCC 12 mishandles temporaries there.
QCoro::Task<ActResult> confirmDelete(QWidget* owner, ListPage* page, QString base, Json record, Question question,
                                     ActTexts texts, std::function<void()> afterward) {
  QPointer<QWidget> alive(owner);
  const std::optional<qint64> id = idOf(record);
  const QString key = id ? recordKey(base, *id) : QString();
  const quint64 asked = gone().serial;
  QCoro::Task<bool> asking = ask(owner, std::move(question));
  const bool yes = co_await asking;
  if (!yes || !alive) {
    ActResult no;
    no.skipped = true;
    no.why = NotSent::Cancelled;
    co_return no;
  }
  // A delete of the same record ended while the question was open (one sent before it): the
  // record is gone, and a second delete would only be refused as not found.
  if (id && gone().at.value(key) > asked) {
    showToast(owner, unknown::goneNotice(), true);
    ActResult done;
    done.skipped = true;
    done.why = NotSent::Done;
    co_return done;
  }
  std::optional<ApiRequest> request = recordRequest("DELETE", base, record);
  Reread reread = Reread::rowGone(page, id.value_or(0));
  QCoro::Task<ActResult> sending = act(owner, std::move(request), std::move(texts), std::move(reread));
  const ActResult done = co_await sending;
  const bool isGone = done.ok || (done.skipped && done.why == NotSent::Done);
  if (id && isGone) gone().at.insert(key, ++gone().serial);
  if (afterward && alive && stillListed(done)) afterward();
  co_return done;
}

}  // namespace kit
