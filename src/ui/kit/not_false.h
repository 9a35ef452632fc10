#pragma once
// The rule of the lists and writes whose 2xx answer counts unless it says `"status": false`.

#include "ui/kit/record_actions.h"
#include "ui/kit/remote_list.h"

namespace kit {

// A write: `done` on success; a refusal or a failed request shows `failed`, a refusal by the
// server's reason first unless `refusal` is Fixed.
ActTexts notFalseTexts(const QString& done, const QString& failed, Refusal refusal = Refusal::Message);

// A list: a refusal keeps the rows in view and shows its notice (told as `refusal` says).
void keepRowsOnRefusal(ListConfig& config, Refusal refusal = Refusal::Message);

}  // namespace kit
