#pragma once
// The delete of a listed record, one set of steps for every list: the screen's question first (a
// no or a dismissed dialog sends nothing), then DELETE <base>/<id> on the write road with the row
// as what the screen shows of it (an answer that never came, or a 404, reads the list again), the
// screen's notices, and last the screen's own way of showing the row gone (a reload, or the row
// taken out in place), skipped when a read of the road's has already shown the list without it.

#include "core/json.h"
#include "ui/kit/record_actions.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

class QWidget;

namespace kit {

class ListPage;

// Whether the deleted row may still be on screen: the delete succeeded and no read since has
// shown the list without it.
bool stillListed(const ActResult& deleted);

// Asks `question` on `owner`'s window; on yes deletes `record` (a record, or its id) under `base`
// from `owner` with `texts`, watched through its row of `page`. A record without a readable id
// shows `texts.failed` and sends nothing. `afterward` runs once stillListed() holds and `owner`
// lives. A no resolves as skipped. A yes given after a delete of the same record ended while the
// question was open (one sent before it) sends nothing: it says the record is gone already and
// resolves skipped as done.
QCoro::Task<ActResult> confirmDelete(QWidget* owner, ListPage* page, QString base, Json record, Question question,
                                     ActTexts texts, std::function<void()> afterward = {});

}  // namespace kit
