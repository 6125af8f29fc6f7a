// Times the console echoing one very long command line (100 KB and 1 MB), run
// directly, read from a script and pasted into the input line, up to the
// painted panel; the command receives the whole line. Prints the time of each run.
#include "OdqConsole.h"

#include <EdCommand.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

int g_received = 0;

// "take <word>": records the length of the word it receives.
class TakeCommand : public OdEdCommand
{
public:
    const OdString groupName() const override { return OdString(L"bench"); }
    const OdString globalName() const override { return OdString(L"take"); }
    void execute(OdEdCommandContext *context) override
    {
        g_received = int(context->userIO()->getString(OdString(L"Word: ")).getLength());
    }
};

// Lets the panel lay out and paint what was appended.
void settle(QMainWindow &window)
{
    QCoreApplication::processEvents();
    window.repaint();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1000, 700);
    window.show();
    OdqConsole console(nullptr, &window);
    odedRegCmds()->addCommand(OdRxObjectImpl<TakeCommand>::createObject());
    settle(window);
    QTemporaryDir temp;
    const QString script = temp.filePath(QStringLiteral("long.scr"));
    QLineEdit *input = window.findChild<QLineEdit *>(QStringLiteral("ztConsoleInput"));

    for (const int size : {100 * 1000, 1000 * 1000}) {
        const QString word(size, QLatin1Char('x'));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly) || file.write("take " + word.toLatin1()) != size + 5)
            return 1;
        file.close();
        for (const char *how : {"run", "script", "pasted"}) {
            g_received = 0;
            QElapsedTimer timer;
            timer.start();
            if (qstrcmp(how, "run") == 0) {
                console.executeCommand(QStringLiteral("take ") + word, true);
            } else if (qstrcmp(how, "script") == 0) {
                console.runScript(script);
            } else {
                input->setText(QStringLiteral("take ") + word);
                settle(window);
                QTest::keyClick(input, Qt::Key_Return);
            }
            settle(window);
            std::printf("%-6s %8d characters: %9.3f s (command received %d)\n", how, size,
                        timer.nsecsElapsed() / 1e9, g_received);
            std::fflush(stdout);
        }
    }
    odedRegCmds()->removeGroup(OdString(L"bench"));
    return 0;
}
