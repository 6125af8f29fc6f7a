// A label whose text the mouse can select, selected whole by a double click; the cursor
// is an I-beam only over the text itself. The About box shows its values with it.
#pragma once

#include <QCursor>
#include <QLabel>
#include <QRect>

class SelectableLabel : public QLabel
{
public:
    explicit SelectableLabel(const QString &text);
    ~SelectableLabel() override;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect; // the text's extent from the label's top-left corner, measured when painted
    QCursor hoverCursor;
};
