#include "ui/kit/delete_action.h"

#include "ui/kit/list_page.h"

#include <QPointer>
#include <QWidget>

namespace kit {

bool stillListed(const ActResult& deleted) { return deleted.ok && !deleted.landed; }

// Arguments and results of an await are named locals: GCC 12 mishandles temporaries there.
QCoro::Task<ActResult> confirmDelete(QWidget* owner, ListPage* page, QString base, Json record, Question question,
                                     ActTexts texts, std::function<void()> afterward) {
  QPointer<QWidget> alive(owner);
  QCoro::Task<bool> asking = ask(owner, std::move(question));
  const bool yes = co_await asking;
  if (!yes || !alive) {
    ActResult no;
    no.skipped = true;
    no.why = NotSent::Cancelled;
    co_return no;
  }
  std::optional<ApiRequest> request = recordRequest("DELETE", base, record);
  Reread gone = Reread::rowGone(page, idOf(record).value_or(0));
  QCoro::Task<ActResult> sending = act(owner, std::move(request), std::move(texts), std::move(gone));
  const ActResult done = co_await sending;
  if (afterward && alive && stillListed(done)) afterward();
  co_return done;
}

}  // namespace kit
