// Property editor controls that ask for their value in a chooser: a folder (line edit
// with a "..." button) and a colour reference (a button painted in its colour).
#pragma once

#include "OdqPropControlImpl.h"

#include <QColor>
#include <QPushButton>
#include <QWidget>

class QLineEdit;

class OdqPropControlFolder : public QWidget, public OdqPropControlImpl
{
    Q_OBJECT
    Q_INTERFACES(IqPropControl)
public:
    explicit OdqPropControlFolder(const QString &folder, QWidget *parent = nullptr);
    ~OdqPropControlFolder() override;
    QVariant value() const override;
    void setValue(const QVariant &value) override;
    void connectEditSignal() override;

    QLineEdit *lineEdit() const { return m_edit; }
    QPushButton *button() const { return m_button; }
signals:
    void propEdited(QWidget *pWidget);
protected slots:
    void selectDirectory();
    void notifyParent();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_edit;
    QPushButton *m_button;
};

class OdqPropControlColorref : public QPushButton, public OdqPropControlImpl
{
    Q_OBJECT
    Q_INTERFACES(IqPropControl)
public:
    explicit OdqPropControlColorref(QWidget *parent = nullptr);
    ~OdqPropControlColorref() override;
    // The colour as alpha << 24 | blue << 16 | green << 8 | red.
    QVariant value() const override;
    // Takes a QColor, a colour name, or a number laid out as value() answers it.
    void setValue(const QVariant &value) override;
    void connectEditSignal() override;

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
signals:
    void propEdited(QWidget *pWidget);
protected slots:
    void notifyParent();
    void pickColor();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QColor m_color;
};

// The colour of a colour-reference number (alpha << 24 | blue << 16 | green << 8 | red);
// only its red, green and blue bytes are read, so the colour is opaque.
QColor colorFromColorref(quint32 colorref);
// The colour-reference number of `color`, alpha in the top byte.
quint32 colorrefFromColor(const QColor &color);
