#pragma once
// A long run (intake, crop or fit all, saving all sheets, export): a progress bar with the count
// and, for runs that may stop early, a "Прервать" button; Escape asks to stop as well. While a
// run is on, the operator's other input to the blocked windows is dropped (not queued), so the
// photo set and the sheets cannot change under the run, and the window still repaints.
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;

class RunProgress : public QWidget {
    Q_OBJECT
public:
    explicit RunProgress(QWidget* parent = nullptr);
    ~RunProgress() override;

    // Shows the bar at 0 of total and blocks input to the given windows (and their children).
    void start(int total, bool cancellable, const QList<QWidget*>& blocked_windows);
    // done of total; lets pending window messages run (repaints; input stays blocked).
    void step(int done);
    // done of total, for runs that report from the event loop: no messages run here.
    void set_done(int done);
    void set_total(int total);
    void finish(); // hides the bar, unblocks input
    bool running() const { return running_; }
    bool cancelled() const { return cancelled_; }
    void cancel() { cancelled_ = running_ && cancellable_; }
    int total() const { return total_; }
    int done() const { return done_; }

    QProgressBar* bar() const { return bar_; }
    QToolButton* cancel_button() const { return cancel_button_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool blocks(QObject* target) const;

    QProgressBar* bar_;
    QLabel* count_;
    QToolButton* cancel_button_;
    QList<QPointer<QWidget>> blocked_;
    bool running_ = false;
    bool cancellable_ = false;
    bool cancelled_ = false;
    int total_ = 0;
    int done_ = 0;
};
