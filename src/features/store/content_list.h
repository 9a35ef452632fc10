#pragma once
// What the shop-content lists (advertisements, pages) share: the list page searched on submit,
// the card's switch, edit and delete buttons, and their requests.

#include "core/json.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/remote_list.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

class QHBoxLayout;
class QWidget;
class SubmitSearch;
namespace kit { class ListPage; }

namespace content {

// Lays `screen` out as the list page of GET <path>, sending the search term of `*search` as `q`;
// `*search` is set to the page's submit search with `hint`.
kit::ListPage* contentPage(QWidget* screen, const QString& path, kit::ListTexts texts, SubmitSearch** search,
                           const QString& hint);

// The end of a card: the status switch (it shows the server's state: it changes only with the
// reload after `toggle`), then the edit and delete buttons.
void addRecordButtons(QHBoxLayout* row, QWidget* owner, bool on, std::function<void()> toggle,
                      std::function<void()> edit, std::function<void()> remove);

// PATCH <path>/<id>/toggle, a row of `page` whose flag `key` (read by `read`) the server flips,
// as every list's switch goes (kit::switchRow); `reload` reads the list again.
QCoro::Task<> toggleRecord(kit::ListPage* page, QString path, Json record, QString key, QString failed,
                           std::function<void()> reload, kit::Reread::FlagRead read = {});
// Asks `question`, then DELETE <path>/<id> of a row of `page`; true when the server took it and
// the list has not been read since (a read of the road's found it gone): the list wants reading.
QCoro::Task<bool> deleteRecord(kit::ListPage* page, QString path, Json record, kit::Question question, kit::ActTexts texts);

}  // namespace content
