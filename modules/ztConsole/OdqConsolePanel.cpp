/*
 * Implements the console dock: a read-only history above a prompt label and an input line.
 * ConsoleInputLine turns Enter, Esc, Up and Down into recall navigation and signals, and the panel
 * re-emits those signals as its own. appendText sends incoming text through shownText, which caps
 * each history line at kShownLineLength characters. The m_lineShown and m_lineOmitted counters
 * carry a partly written line from one call to the next.
 */
#include "OdqConsolePanel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include <limits>

namespace {

// Lines kept for recall with Up and Down.
constexpr int kRecallLines = 200;

} // namespace

ConsoleInputLine::ConsoleInputLine(QWidget *parent)
    : QLineEdit(parent)
{
    // A pasted line reaches its command whole, however long.
    setMaxLength(std::numeric_limits<int>::max());
}

// Every key this switch handles returns without calling QLineEdit's handler, so Enter, Esc, Up and
// Down never reach the base editor.
void ConsoleInputLine::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const QString line = text();
        clear();
        if (!line.trimmed().isEmpty()) {
            // A line equal to the most recent entry is not stored twice, so pressing Enter
            // repeatedly on one command leaves a single recall entry.
            if (m_recall.isEmpty() || m_recall.last() != line)
                m_recall.append(line);
            // Drops the oldest entries once the list exceeds kRecallLines; with 201 entries, the
            // first is removed.
            while (m_recall.size() > kRecallLines)
                m_recall.removeFirst();
        }
        // An index equal to size() means "past the newest entry", so the next Up shows the newest
        // line.
        m_recallIndex = m_recall.size();
        // Blank lines are emitted as well; they are only kept out of the recall list.
        emit lineEntered(line);
        return;
    }
    case Qt::Key_Escape:
        clear();
        m_recallIndex = m_recall.size();
        emit escapePressed();
        return;
    case Qt::Key_Up:
        if (m_recallIndex > 0)
            setText(m_recall.at(--m_recallIndex));
        return;
    case Qt::Key_Down:
        // For 3 stored lines at index 1, Down shows index 2; at index 2 or past the end, it clears
        // the input and returns to the past-the-end state.
        if (m_recallIndex < m_recall.size() - 1) {
            setText(m_recall.at(++m_recallIndex));
        } else {
            m_recallIndex = m_recall.size();
            clear();
        }
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

OdqConsolePanel::OdqConsolePanel(QWidget *parent)
    : QDockWidget(tr("Command Line"), parent)
{
    // Names are built at run time, not as QStringLiteral: the main window may
    // keep a dock's name after the dock is gone, and the literal's data would
    // vanish with this module's code.
    setObjectName(QString::fromLatin1("ztConsoleDock"));
    setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);

    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    m_history = new QPlainTextEdit(body);
    m_history->setObjectName(QString::fromLatin1("ztConsoleHistory"));
    m_history->setReadOnly(true);
    m_history->setUndoRedoEnabled(false);
    // Once kHistoryLines blocks exist, the document removes the oldest blocks itself.
    m_history->setMaximumBlockCount(kHistoryLines);
    // With ClickFocus, Tab skips the history, but the user can still click it to select and copy
    // text.
    m_history->setFocusPolicy(Qt::ClickFocus);
    layout->addWidget(m_history, 1);

    auto *row = new QHBoxLayout;
    m_prompt = new QLabel(body);
    m_prompt->setObjectName(QString::fromLatin1("ztConsolePrompt"));
    m_input = new ConsoleInputLine(body);
    m_input->setObjectName(QString::fromLatin1("ztConsoleInput"));
    row->addWidget(m_prompt);
    row->addWidget(m_input, 1);
    layout->addLayout(row);
    setWidget(body);
    // Focusing the dock itself lands in the input line.
    setFocusProxy(m_input);

    connect(m_input, &ConsoleInputLine::lineEntered, this, &OdqConsolePanel::lineEntered);
    connect(m_input, &ConsoleInputLine::escapePressed, this, &OdqConsolePanel::escapePressed);
}

// Counts carry across calls. If 4000 characters of a line are already shown and 200 more arrive
// without "\n", 96 are taken and 104 are counted as omitted. When the "\n" comes, the note for 104
// characters is written and both counts reset.
QString OdqConsolePanel::shownText(const QString &text)
{
    QString shown;
    int start = 0;
    while (start < text.size()) {
        int end = text.indexOf(QLatin1Char('\n'), start);
        const bool lineEnds = end >= 0;
        if (!lineEnds)
            end = text.size();
        int taken = qMin(end - start, qMax(0, kShownLineLength - m_lineShown));
        // A cut never parts the two halves of a surrogate pair.
        if (taken > 0 && start + taken < end && text.at(start + taken - 1).isHighSurrogate())
            --taken;
        shown += text.midRef(start, taken);
        m_lineShown += taken;
        // Characters dropped by the surrogate step above are counted as omitted, so the note's
        // count stays exact.
        m_lineOmitted += end - start - taken;
        start = end;
        if (lineEnds) {
            if (m_lineOmitted > 0)
                shown += tr(" ... (%1 more characters not shown)").arg(m_lineOmitted);
            shown += QLatin1Char('\n');
            m_lineShown = 0;
            m_lineOmitted = 0;
            ++start;
        }
    }
    return shown;
}

void OdqConsolePanel::appendText(const QString &text)
{
    if (text.isEmpty())
        return;
    QTextCursor cursor(m_history->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(shownText(text));
    // Tested on the raw text, not on the shown text, so a note appended before the "\n" does not
    // affect the result.
    m_atLineStart = text.endsWith(QLatin1Char('\n'));
    QScrollBar *bar = m_history->verticalScrollBar();
    // Each append scrolls the history to its end, even if the user had scrolled up.
    bar->setValue(bar->maximum());
}

QString OdqConsolePanel::historyText() const
{
    return m_history->toPlainText();
}

void OdqConsolePanel::setPrompt(const QString &prompt)
{
    // Only the label is trimmed; startPrompt still emits the prompt exactly as given.
    m_prompt->setText(prompt.trimmed());
}

void OdqConsolePanel::startPrompt(const QString &prompt)
{
    setPrompt(prompt);
    focusInput();
    emit promptStarted(prompt);
}

void OdqConsolePanel::focusInput()
{
    m_input->setFocus(Qt::OtherFocusReason);
}
