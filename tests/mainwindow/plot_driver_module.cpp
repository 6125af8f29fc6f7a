// A start-up module for the plot process test. It answers the plot dialog as
// a person would: the device "PDF" picked with the keyboard, "Save changes to
// layout" cleared (so that the drawing stays unchanged and the run can quit),
// then a click on OK; every other modal request goes to the handler before it (another
// test module's) or its default way (in a run without a person: message boxes logged and
// answered with their default button). Its
// command "tstplothistory" writes the command line's history into the file
// named by QD_PLOT_HISTORY. With QD_PLOT_DRIVER_SHOW=1 it only opens the
// dialog's extra options and leaves the dialog to a person (for screenshots).
// With QD_PLOT_DRIVER_AS_SHOWN=1 it answers the page setup manager instead:
// "Modify..." for the current layout, OK in the plot dialog as it shows the
// settings (nothing changed), then Close.
#include "PollingModule.h"

#include <EdCommand.h>
#include <QVeskModal.h>
#include <RxModule.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QtTest>

namespace {

using namespace vesk_qt_ui_core;

// The handler set before this module's.
ModalHandler g_previous;

// The page setup manager: the current layout's setup modified and accepted as shown.
ModalAnswer answerAsShown(const ModalRequest &request)
{
    QDialog *dialog = request.dialog;
    if (request.kind != ModalKind::Dialog || !dialog)
        return defaultModalAnswer(request);
    ModalAnswer answer;
    if (dialog->objectName() == QLatin1String("OdqPlotDialog")) {
        if (auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("ButtonBox")))
            buttons->button(QDialogButtonBox::Ok)->click();
        answer.result = dialog->result();
        return answer;
    }
    if (dialog->objectName() != QLatin1String("PageSetupManager"))
        return defaultModalAnswer(request);
    if (auto *modify = dialog->findChild<QPushButton *>(QStringLiteral("modifyButton")))
        modify->click();
    answer.result = QDialog::Rejected;
    return answer;
}

ModalAnswer answerAsPerson(const ModalRequest &request)
{
    if (qEnvironmentVariableIntValue("QD_PLOT_DRIVER_AS_SHOWN") == 1)
        return answerAsShown(request);
    QDialog *dialog = request.dialog;
    if (request.kind != ModalKind::Dialog || !dialog || dialog->objectName() != QLatin1String("OdqPlotDialog"))
        return g_previous ? g_previous(request) : defaultModalAnswer(request);
    if (qEnvironmentVariableIntValue("QD_PLOT_DRIVER_SHOW") == 1) {
        dialog->show();
        if (auto *more = dialog->findChild<QPushButton *>(QStringLiteral("MoreButton")))
            more->click();
        return defaultModalAnswer(request);
    }
    dialog->show();
    QApplication::setActiveWindow(dialog);
    auto *printer = dialog->findChild<QComboBox *>(QStringLiteral("PrinterPlotter"));
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("ButtonBox"));
    if (!printer || !buttons)
        return defaultModalAnswer(request);
    printer->setFocus();
    QTest::keyClick(printer, Qt::Key_P);
    if (auto *save = dialog->findChild<QCheckBox *>(QStringLiteral("ApplyToLayoutOnOk")))
        if (save->isChecked())
            QTest::mouseClick(save, Qt::LeftButton, {}, QPoint(4, save->height() / 2));
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    ModalAnswer answer;
    answer.result = dialog->result();
    return answer;
}

class HistoryCommand : public OdEdCommand
{
public:
    const OdString groupName() const override { return OdString(L"TSTPLOTDRIVER"); }
    const OdString globalName() const override { return OdString(L"tstplothistory"); }
    void execute(OdEdCommandContext *) override
    {
        QFile file(qEnvironmentVariable("QD_PLOT_HISTORY"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Text))
            file.write(consoleHistoryText().toUtf8());
    }
};

class PlotDriverModule : public OdRxModule
{
public:
    void initApp() override
    {
        m_previous = setModalHandler(&answerAsPerson);
        g_previous = m_previous;
        odedRegCmds()->addCommand(&m_history);
    }
    void uninitApp() override
    {
        odedRegCmds()->removeCmd(m_history.groupName(), m_history.globalName());
        setModalHandler(m_previous);
        g_previous = nullptr;
    }

private:
    OdStaticRxObject<HistoryCommand> m_history;
    ModalHandler m_previous;
};

} // namespace

OD_IMPLEMENT_MODULE(PlotDriverModule)
