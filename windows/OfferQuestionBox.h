#pragma once

#include "core/Views.h"

class QMessageBox;
class QWidget;

// The question about a DCC offer as a box that does not block: one per offer, shown at once,
// answering through `answered` (closing the box declines). The text is plain: it carries a
// peer's nick and file name, which must never render as markup. The box deletes itself.
QMessageBox *ShowOfferQuestion(QWidget *parent, const OfferQuestion &question,
                               std::function<void(OfferAnswer)> answered);
