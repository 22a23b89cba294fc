/*
 * A status-bar progress widget for long runs. start() installs an application-wide event filter
 * and records the windows to block, step() and set_done() move the bar and its "done of total"
 * count, and finish() removes the filter and hides the widget. While running, eventFilter drops
 * input aimed at any widget whose top-level window is one of the blocked ones, except the cancel
 * button. Escape there becomes cancel(), which only sets a flag. The run itself must poll
 * cancelled() and stop.
 */
#include "run_progress.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

RunProgress::RunProgress(QWidget* parent)
    : QWidget(parent), bar_(new QProgressBar(this)), count_(new QLabel(this)), cancel_button_(new QToolButton(this))
{
    setObjectName(QStringLiteral("run_progress"));
    bar_->setObjectName(QStringLiteral("run_progress_bar"));
    bar_->setTextVisible(false);
    bar_->setFixedWidth(180);
    count_->setObjectName(QStringLiteral("run_progress_count"));
    cancel_button_->setObjectName(QStringLiteral("run_cancel"));
    cancel_button_->setText(QStringLiteral("Прервать"));
    cancel_button_->setToolTip(QStringLiteral("Остановить после текущего файла (Esc)"));
    cancel_button_->setFocusPolicy(Qt::NoFocus);
    connect(cancel_button_, &QToolButton::clicked, this, [this] { cancel(); });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(bar_);
    row->addWidget(count_);
    row->addWidget(cancel_button_);
    hide();
}

// The filter is installed only while running, so it is removed only then; otherwise qApp would
// keep calling a destroyed object.
RunProgress::~RunProgress()
{
    if (running_)
        qApp->removeEventFilter(this);
}

void RunProgress::start(int total, bool cancellable, const QList<QWidget*>& blocked_windows)
{
    // The guard keeps a second start() without finish() from installing the filter twice.
    if (!running_)
        qApp->installEventFilter(this);
    running_ = true;
    cancellable_ = cancellable;
    cancelled_ = false;
    total_ = qMax(total, 0);
    blocked_.clear();
    for (QWidget* w : blocked_windows)
        blocked_.append(w);
    // The maximum is at least 1: a total of 0 would give the range 0..0, which QProgressBar draws
    // as a busy indicator instead of an empty bar.
    bar_->setRange(0, qMax(total_, 1));
    cancel_button_->setVisible(cancellable);
    show();
    set_done(0);
}

void RunProgress::set_total(int total)
{
    total_ = qMax(total, 0);
    bar_->setRange(0, qMax(total_, 1));
    set_done(done_);
}

void RunProgress::set_done(int done)
{
    // Out-of-range reports are clamped, e.g. done 12 of total 10 shows "10 из 10", and a negative
    // done shows 0.
    done_ = qBound(0, done, total_);
    bar_->setValue(done_);
    count_->setText(QStringLiteral("%1 из %2").arg(done_).arg(total_));
}

void RunProgress::step(int done)
{
    set_done(done);
    // Pending events run here so the window repaints; input to blocked windows reaching this loop
    // is swallowed by the filter, not delivered later.
    QApplication::processEvents();
}

void RunProgress::finish()
{
    if (running_)
        qApp->removeEventFilter(this);
    running_ = false;
    cancellable_ = false;
    blocked_.clear();
    hide();
}

bool RunProgress::blocks(QObject* target) const
{
    if (!target->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(target);
    // The cancel button and its children stay usable even when they sit inside a blocked window.
    if (w == cancel_button_ || cancel_button_->isAncestorOf(w))
        return false;
    QWidget* top = w->window();
    for (const auto& b : blocked_)
        if (b && b->window() == top)
            return true;
    return false;
}

bool RunProgress::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // Escape on a blocked window cancels and is consumed; any other key press goes on to be
        // dropped like the rest of the input below.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && blocks(watched)) {
            cancel();
            return true;
        }
        [[fallthrough]];
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        if (blocks(watched)) {
            // Ignoring and returning true discards the event outright instead of queuing it for
            // after the run.
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
