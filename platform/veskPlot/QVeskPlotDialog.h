// Base of the plotting library's dialogs: exec runs through the modal seam,
// so that tests and runs without a person never block on a plotting dialog.
#pragma once

#include <QDialog>

#define VESKPLOT_EXPORT __attribute__((visibility("default")))

class VESKPLOT_EXPORT QVeskPlotDialog : public QDialog
{
    Q_OBJECT
public:
    explicit QVeskPlotDialog(QWidget *parent = nullptr);

    // Hands the dialog to the seam's execDialog; the seam's real run comes
    // back here and runs QDialog's own loop.
    int exec() override;

private:
    bool m_inSeam = false;
};
