#pragma once
// Work of the window that runs on a thread of its own (an export, a conversion), so that the
// window stays in use: a progress dialog beside the window, with a Cancel button, shows once the
// work has taken more than a moment. Its text is plain text (it names tables of the file, which
// are never markup); a report function brings it up to date every tenth of a second. Cancel asks
// the work to stop at its next step; the end of the work comes back on the window's thread. One
// piece of work at a time.

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>

class QProgressDialog;
class QThread;
class QTimer;
class QWidget;

namespace kova::app {

class BackgroundWork : public QObject {
    Q_OBJECT
public:
    explicit BackgroundWork(QObject* parent = nullptr);
    // Asks running work to stop and waits for it.
    ~BackgroundWork() override;

    bool running() const { return thread_ != nullptr; }
    // Whether the running work has returned while its end has not yet come back to the window's
    // thread (ended() is still to come).
    bool returned() const;
    // The progress dialog while work runs, else null.
    QProgressDialog* progress() const;
    // Whether Cancel was pressed for the work that ran last.
    bool cancelled() const { return cancelled_; }

    // The flag that Cancel sets, which the work reads between its steps.
    using Work = std::function<void(const std::atomic<bool>& cancelled)>;
    // Brings the dialog up to date with where the work is.
    using Report = std::function<void(QProgressDialog& progress)>;

    // Runs `work` on a thread of its own, with the progress dialog beside `window` saying `text` and
    // a bar from 0 to 1000, which `report` moves (and may change the text).
    void start(QWidget* window, const QString& text, Work work, Report report);

signals:
    // The work has returned; its progress dialog is gone.
    void ended();

private:
    void threadEnded();

    std::atomic<bool> cancelled_{false};
    QThread* thread_ = nullptr;
    QPointer<QProgressDialog> progress_;
    QTimer* timer_;
    Report report_;
};

} // namespace kova::app
