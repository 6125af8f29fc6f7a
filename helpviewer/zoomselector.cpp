#include "zoomselector.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QtMath>

namespace {

QString fitWidthText()
{
    return QCoreApplication::translate("ZoomSelector", "Fit Width", "QVeskHelp");
}

QString fitPageText()
{
    return QCoreApplication::translate("ZoomSelector", "Fit Page", "QVeskHelp");
}

} // namespace

ZoomSelector::ZoomSelector(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    // A typed zoom is applied, not collected as a new item of the list.
    setInsertPolicy(QComboBox::NoInsert);

    addItem(fitWidthText());
    addItem(fitPageText());
    for (const char *percent : {"12%", "25%", "33%", "50%", "66%", "75%", "100%", "125%", "150%", "200%", "400%"})
        addItem(QString::fromLatin1(percent));
    // The size hint follows the entries as they are, so that the longest one (a fit
    // item, long in some languages) can be shown whole.
    setSizeAdjustPolicy(QComboBox::AdjustToContents);

    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (index >= 0)
            onCurrentTextChanged(itemText(index));
    });
    connect(lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // Leaving the field without typing keeps the zoom as it is: the shown
        // percentage is rounded and must not be applied back to the view.
        if (!lineEdit()->isModified())
            return;
        lineEdit()->setModified(false);
        onCurrentTextChanged(lineEdit()->text());
    });
}

// The combo box's own hint is made from the bare text widths; the edit field also
// keeps 2 pixels free on each side of its text and needs one more for the cursor.
QSize ZoomSelector::sizeHint() const
{
    QSize hint = QComboBox::sizeHint();
    const QFontMetrics metrics = lineEdit()->fontMetrics();
    int longest = 0;
    for (int i = 0; i < count(); ++i)
        longest = qMax(longest, metrics.horizontalAdvance(itemText(i)));
    const int needed = longest + 2 * 2 + style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, lineEdit());

    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.rect = QRect(QPoint(0, 0), hint);
    const int field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width();
    hint.rwidth() += qMax(0, needed - field);
    return hint;
}

void ZoomSelector::selectDefaultZoom()
{
    setCurrentIndex(1);
}

void ZoomSelector::showZoomFactor(qreal factor)
{
    showText(QString::number(qRound(factor * 100)) + QLatin1Char('%'));
}

// Shows the text and makes the matching item current (none when no item matches),
// so that picking any item of the list afterwards is a change that applies it.
void ZoomSelector::showText(const QString &text)
{
    const QSignalBlocker blocker(this);
    setCurrentIndex(findText(text));
    setEditText(text);
    m_shownText = text;
}

void ZoomSelector::onCurrentTextChanged(const QString &text)
{
    if (text == itemText(0)) {
        m_shownText = text;
        emit zoomModeChanged(QPdfView::FitToWidth);
        return;
    }
    if (text == itemText(1)) {
        m_shownText = text;
        emit zoomModeChanged(QPdfView::FitInView);
        return;
    }

    QString number = text;
    number.remove(QLatin1Char('%'));
    bool ok = false;
    const int percent = number.toInt(&ok);
    if (ok && percent <= 0) {
        // No page can be shown at zero or negative size: keep the zoom in force.
        showText(m_shownText);
        return;
    }
    const qreal factor = ok ? qBound(minimumZoomFactor, percent * 0.01, maximumZoomFactor) : 1.0;
    emit zoomModeChanged(QPdfView::CustomZoom);
    emit zoomFactorChanged(factor);
    showZoomFactor(factor);
}
