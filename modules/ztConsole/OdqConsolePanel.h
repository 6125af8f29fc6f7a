// The command-line panel docked at the bottom of the main window: the history
// of commands and output above a prompt and the input line.
#pragma once

#include <QDockWidget>
#include <QLineEdit>
#include <QStringList>

class QLabel;
class QPlainTextEdit;

// The input line: Enter hands the text on, Esc asks to cancel, Up and Down
// recall the lines entered before.
class ConsoleInputLine : public QLineEdit
{
    Q_OBJECT
public:
    explicit ConsoleInputLine(QWidget *parent = nullptr);

signals:
    void lineEntered(const QString &text);
    void escapePressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList m_recall;
    int m_recallIndex = 0;
};

class OdqConsolePanel : public QDockWidget
{
    Q_OBJECT
public:
    explicit OdqConsolePanel(QWidget *parent = nullptr);

    // Appends text to the history; "\n" ends a line. Of each line the first
    // kShownLineLength characters are shown, and a note of how many were left
    // out ends a longer one.
    void appendText(const QString &text);
    // True when nothing has been written on the last line of the history.
    bool atLineStart() const { return m_atLineStart; }
    QString historyText() const;

    void setPrompt(const QString &prompt);
    // Shows the prompt of a command that waits for an answer and tells listeners.
    void startPrompt(const QString &prompt);
    void focusInput();

    // Lines of history kept; older lines are dropped.
    static constexpr int kHistoryLines = 5000;
    // Characters shown of one line of history.
    static constexpr int kShownLineLength = 4096;

signals:
    void lineEntered(const QString &text);
    void escapePressed();
    // A command waits for an answer to `prompt` in the input line.
    void promptStarted(const QString &prompt);

private:
    // What appendText shows of `text`; keeps count of the last line.
    QString shownText(const QString &text);

    QPlainTextEdit *m_history = nullptr;
    QLabel *m_prompt = nullptr;
    ConsoleInputLine *m_input = nullptr;
    bool m_atLineStart = true;
    int m_lineShown = 0;     // characters shown on the last line
    int m_lineOmitted = 0;   // characters left out of the last line
};
