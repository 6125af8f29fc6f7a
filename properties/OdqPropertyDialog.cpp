#include "OdqPropertyDialog.h"

#include "IqPropControl.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QCoreApplication>

OdqPropertyDialog::OdqPropertyDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_layouts.append(layout);
}

OdqPropertyDialog::~OdqPropertyDialog() = default;

QBoxLayout *OdqPropertyDialog::topLayout() const
{
    return m_layouts.isEmpty() ? nullptr : m_layouts.last().data();
}

QWidget *OdqPropertyDialog::addWidget(QWidget *widget, int stretch, Qt::Alignment alignment)
{
    QBoxLayout *top = topLayout();
    if (!widget || !top)
        return nullptr;
    top->addWidget(widget, stretch, alignment);
    return widget;
}

QBoxLayout *OdqPropertyDialog::pushLayout(QBoxLayout *layout, int stretch)
{
    QBoxLayout *top = topLayout();
    if (!top)
        return nullptr;
    if (!layout) {
        if (qobject_cast<QVBoxLayout *>(top))
            layout = new QHBoxLayout;
        else
            layout = new QVBoxLayout;
    }
    // The new layout belongs to the one it is added to; the stack only points to it.
    top->addLayout(layout, stretch);
    m_layouts.append(layout);
    return layout;
}

bool OdqPropertyDialog::popLayout()
{
    if (m_layouts.size() <= 1)
        return false;
    m_layouts.removeLast();
    return true;
}

bool OdqPropertyDialog::removeWidget(QWidget *widget)
{
    QBoxLayout *top = topLayout();
    if (!widget || !top)
        return false;
    top->removeWidget(widget);
    return true;
}

void OdqPropertyDialog::addButtonBox(QDialogButtonBox::StandardButtons buttons)
{
    QBoxLayout *top = topLayout();
    if (buttons == QDialogButtonBox::NoButton || !top)
        return;
    auto *box = new QDialogButtonBox(buttons, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(box, 0);
}

int OdqPropertyDialog::exec()
{
    return QDialog::exec();
}

bool OdqPropertyDialog::selectFirstPage()
{
    return false;
}

void OdqPropertyDialog::deliverPendingEdits()
{
    // Controls report an edit through a queued call to themselves (a line edit's editingFinished
    // on Enter, or on the focus going to the button clicked); an item view's editor commits
    // through a queued call to its delegate. Only those calls are delivered here, nothing else
    // waiting in the queue.
    QList<QPointer<QObject>> receivers;
    for (QWidget *widget : findChildren<QWidget *>()) {
        if (getIqPropControl(widget))
            receivers << widget;
        if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
            if (QAbstractItemDelegate *delegate = view->itemDelegate()) {
                receivers << delegate;
                for (QAbstractItemDelegate *inner : delegate->findChildren<QAbstractItemDelegate *>())
                    receivers << inner;
            }
        }
    }
    // An edit may refill the page or close the dialog: each receiver is checked before its turn.
    for (const QPointer<QObject> &receiver : qAsConst(receivers))
        if (receiver)
            QCoreApplication::sendPostedEvents(receiver, QEvent::MetaCall);
}

void OdqPropertyDialog::done(int result)
{
    const QPointer<OdqPropertyDialog> self(this);
    const int endings = ++m_endings;
    deliverPendingEdits();
    // A delivered edit may have ended the dialog already (its source accepts or rejects it).
    if (self && m_endings == endings)
        QDialog::done(result);
}
