/*
 * Presets that judge success by Success::NotFalse, for single acts and for lists.
 */
#include "ui/kit/not_false.h"

namespace kit {

ActTexts notFalseTexts(const QString& done, const QString& failed, Refusal refusal) {
  ActTexts texts;
  texts.done = done;
  // One wording serves both a refusal and a failure.
  texts.refused = texts.failed = failed;
  texts.success = Success::NotFalse;
  texts.refusal = refusal;
  return texts;
}

// Overwrites four fields in place; the rest of `config` stays as given.
void keepRowsOnRefusal(ListConfig& config, Refusal refusal) {
  config.success = Success::NotFalse;
  config.refusal = refusal;
  config.clearRowsOnRefusal = false;
  config.onRefusal = Show::Notice;
}

}  // namespace kit
