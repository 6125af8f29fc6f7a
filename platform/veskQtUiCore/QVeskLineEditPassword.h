// A one-line edit that shows placeholders instead of the typed characters and
// offers no copying of them.
#pragma once

#include "QVeskModal.h"

#include <QLineEdit>

namespace vesk_qt_ui_core {

class VESKQTUICORE_EXPORT QVeskLineEditPassword : public QLineEdit
{
public:
    explicit QVeskLineEditPassword(QWidget *parent = nullptr);
};

} // namespace vesk_qt_ui_core
